// A gallery of the shared controls in both palettes, saved as grabs for a person to look at.
#include "core/formatting.h"
#include "core/v_colors.h"
#include "core/v_text.h"
#include "shared/counting_text.h"
#include "shared/empty_state.h"
#include "shared/kbd.h"
#include "shared/loader.h"
#include "shared/mm_field.h"
#include "shared/navigator.h"
#include "shared/overline.h"
#include "shared/page_header.h"
#include "shared/ruler.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_segmented.h"
#include "shared/v_table.h"
#include "shared/v_tabs.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// A page background behind the gallery, in the palette in effect.
class Page : public QWidget {
protected:
    // The colour is read at paint time, so the palette scope has to be alive when the page is
    // shown and grabbed, not just when it is built. The temporary painter ends at the semicolon,
    // before the child widgets paint themselves.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().bg); }
};

// Lines widgets up from the left at their own heights. Adding them to the layout makes the
// returned box their parent, so the caller has only the box to place in a layout of its own.
QWidget *row(std::initializer_list<QWidget *> widgets) {
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *w : widgets) {
        layout->addWidget(w, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, which keeps the widgets together on the left and not
    // spread across the page.
    layout->addStretch(1);
    return box;
}

// The gallery shows a button without a callback as its disabled state, so the enabled samples need
// one even though it does nothing.
std::function<void()> noop() {
    return [] {};
}

// Builds a grid with the four kinds as rows and four states as columns: with icon, with shortcut,
// busy and disabled. The last column leaves out onPressed. One expanded button follows below.
QWidget *buttons() {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const VButtonKind kinds[] = {VButtonKind::primary, VButtonKind::accent, VButtonKind::secondary, VButtonKind::ghost};
    for (VButtonKind kind : kinds) {
        layout->addWidget(row({
            new VButton(
                {.label = QStringLiteral("New quote"), .onPressed = noop(), .kind = kind, .icon = VIcons::plus()}),
            new VButton({.label = QStringLiteral("Search"),
                         .onPressed = noop(),
                         .kind = kind,
                         .shortcut = QStringLiteral("⌘K")}),
            new VButton({.label = QStringLiteral("Saving"), .onPressed = noop(), .kind = kind, .busy = true}),
            new VButton({.label = QStringLiteral("Disabled"), .kind = kind}),
        }));
    }
    // Added straight to the column and not through row(), whose trailing stretch would compete for
    // the width this button is meant to fill.
    layout->addWidget(new VButton({.label = QStringLiteral("Expanded to the full width"),
                                   .onPressed = noop(),
                                   .kind = VButtonKind::accent,
                                   .expand = true}));
    return column;
}

// Returns a page without a parent, which the caller has to own. The widgets created here end up
// below it, through the layouts or through the controls they are passed to, so deleting the page
// removes the whole tree.
QWidget *gallery() {
    auto *page = new Page;
    auto *layout = new QVBoxLayout(page);
    // No side margins here, so the header and the tabs reach the page edges. The body below them
    // sets its own margins of 24.
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(16);
    layout->addWidget(new PageHeader(
        {.title = QStringLiteral("Quotes"),
         .subtitle = QStringLiteral("12 OPEN · 3 SENT TODAY"),
         .actions = {new VButton(
                         {.label = QStringLiteral("Export"), .onPressed = noop(), .kind = VButtonKind::secondary}),
                     new VButton({.label = QStringLiteral("New quote"),
                                  .onPressed = noop(),
                                  .kind = VButtonKind::primary,
                                  .icon = VIcons::plus()})},
         .leading = new VIconButton(VIcons::back(), noop(), QStringLiteral("Back"))}));
    layout->addWidget(new VTabs({QStringLiteral("Profiles and articles"), QStringLiteral("Glass"),
                                 QStringLiteral("Colours"), QStringLiteral("Systems")},
                                1, [](int) {}));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(16);
    column->addWidget(new Overline(QStringLiteral("Buttons"), new Kbd(QStringLiteral("⇧↑"))));
    column->addWidget(buttons());
    column->addWidget(new Overline(QStringLiteral("Chips, switch and key caps")));
    // The chips are given members of VColors and not finished colours. The same construction code
    // can therefore serve both palettes.
    column->addWidget(row({new VChip(QStringLiteral("Sent"), &VColors::info, &VColors::infoSoft),
                           new VChip(QStringLiteral("Accepted"), &VColors::success, &VColors::successSoft),
                           new VChip(QStringLiteral("Converted"), &VColors::accentInk, &VColors::accentSoft),
                           new VChip(QStringLiteral("Rejected"), &VColors::danger, &VColors::dangerSoft),
                           new VChip(QStringLiteral("Draft"), &VColors::textSecondary, &VColors::sunken),
                           new Kbd(QStringLiteral("Esc")), new Kbd(QStringLiteral("⌘K"))}));
    // Each option pairs a value with its label, and the selection is given by value: "en" selects
    // English.
    auto *segmented = new VSegmented<QString>({{QStringLiteral("sq"), QStringLiteral("Shqip")},
                                               {QStringLiteral("en"), QStringLiteral("English")},
                                               {QStringLiteral("sr"), QStringLiteral("Srpski")}},
                                              QStringLiteral("en"), [](QString) {});
    segmented->setFixedWidth(300);
    // The formatter is passed in as a function because the control counts with a plain double and
    // needs to be told how to write it as money.
    column->addWidget(row({segmented, new CountingText(
                                          1234567.891, [](double v) { return euro(v); }, VText::numM)}));
    column->addWidget(new Overline(QStringLiteral("Measures")));
    // Three variants of the measure field: whole millimetres, a price with two decimals, and a
    // count without a label. The start values lie inside their ranges, 1300 between 200 and 6000
    // for example.
    column->addWidget(
        row({new MmField({.decimals = 0,
                          .value = 1300,
                          .label = QStringLiteral("Width"),
                          .min = 200,
                          .max = 6000,
                          .suffix = QStringLiteral("mm"),
                          .width = 140}),
             new MmField({.decimals = 2,
                          .value = 12.5,
                          .label = QStringLiteral("Price"),
                          .min = 0,
                          .max = 99999,
                          .suffix = QStringLiteral("€"),
                          .width = 140}),
             new MmField(
                 {.decimals = 0, .value = 3, .min = 1, .max = 99, .suffix = QStringLiteral("copë"), .width = 100})}));
    // The flag chooses the direction: false for the horizontal ruler, true for the vertical one.
    // Each is fixed along its length only, 400 wide and 60 high.
    auto *ruler = new Ruler(false);
    ruler->setFixedWidth(400);
    auto *vertical = new Ruler(true);
    vertical->setFixedHeight(60);
    column->addWidget(row({ruler, vertical}));
    column->addWidget(new Overline(QStringLiteral("List table")));
    // Made ahead of the table because it needs one more call after construction. The text is
    // longer than its column on purpose, so that the grab shows how it is cut.
    auto *name =
        new VLabel(QStringLiteral("Arta Krasniqi with a name long enough to be cut"), VText::body, &VColors::text);
    name->setMaxLines(1);
    // The cells of a row follow the order of the columns, four of each. The second total is
    // -0.004, less than half a cent below zero, so the grab shows how such an amount is written.
    column->addWidget(new VTable({{.label = QStringLiteral("Number"), .width = 110},
                                  {.label = QStringLiteral("Customer"), .flex = 3},
                                  {.label = QStringLiteral("Status"), .width = 140},
                                  {.label = QStringLiteral("Total"), .width = 120, .numeric = true}},
                                 {{new VLabel(QStringLiteral("Q-2026-014"), VText::numS, &VColors::text), name,
                                   new VChip(QStringLiteral("Sent"), &VColors::info, &VColors::infoSoft),
                                   new VLabel(euro(1234.5), VText::num, &VColors::text)},
                                  {new VLabel(QStringLiteral("Q-2026-015"), VText::numS, &VColors::text),
                                   new VLabel(QStringLiteral("No customer"), VText::body, &VColors::textMuted),
                                   new VChip(QStringLiteral("Accepted"), &VColors::success, &VColors::successSoft),
                                   new VLabel(euro(-0.004), VText::num, &VColors::text)}},
                                 [](int) {}));
    // The button is handed over as part of the options and is not added to a layout here.
    column->addWidget(new EmptyState({.title = QStringLiteral("No quotes yet"),
                                      .body = QStringLiteral("Draw the first window and the price follows."),
                                      .action = new VButton({.label = QStringLiteral("New quote"),
                                                             .onPressed = noop(),
                                                             .kind = VButtonKind::primary,
                                                             .icon = VIcons::plus()}),
                                      .icon = VIcons::document()}));
    layout->addWidget(body);
    layout->addStretch(1);
    return page;
}

// The parameter chooses the palette: true is dark, false is light. Every test of this suite runs
// once for each.
class Gallery : public ::testing::TestWithParam<bool> {};

TEST_P(Gallery, SavesTheControlsInThePalette) {
    const bool dark = GetParam();
    // The driver and the palette come before the page in all three tests. Locals are destroyed in
    // reverse order, so the widgets go first and do not outlive the palette or the animation clock
    // they were built under.
    test::ManualAnimationDriver driver;
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    std::unique_ptr<QWidget> page(gallery());
    // The height comes from the layout at its preferred size, so that the long column is not
    // squeezed into a default window.
    page->resize(900, page->sizeHint().height());
    test::showAndWait(page.get());
    const QString name = dark ? QStringLiteral("shared/gallery_dark") : QStringLiteral("shared/gallery_light");
    // The check is only that a picture was saved. Nothing compares its content, so a change in
    // appearance does not fail here and has to be seen by a person.
    EXPECT_FALSE(test::saveGrab(page.get(), name).isEmpty());
}

TEST_P(Gallery, SavesALoaderErrorAToastAndADialog) {
    const bool dark = GetParam();
    test::ManualAnimationDriver driver;
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    // The navigator is the top-level window of this test, since both toasts and the dialog are
    // shown through it. It lives on the stack, while the page given to it is on the heap.
    Navigator navigator;
    auto *page = new Page;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHeader({.title = QStringLiteral("Customers")}));
    // A loader whose task fails at once, to bring up its error view. The second function would
    // build the content from a loaded value, so this failure leaves it without one to work on.
    auto *loader = new Loader<int>(
        []() -> QCoro::Task<int> {
            throw std::runtime_error("Could not reach the server.\nstatus 503");
            // Not reached, yet needed: co_return makes the lambda a coroutine. Without it the
            // exception would leave the call itself and not be stored in the task.
            co_return 0;
        },
        [](QWidget *, const int &, std::function<void()>) { return new QWidget; });
    layout->addWidget(loader, 1);
    navigator.setPage(page);
    navigator.resize(760, 560);
    test::showAndWait(&navigator);
    // Gives pending events a turn, so the loader can react to the failure before the grab.
    test::processEvents();
    showVToast(&navigator, QStringLiteral("The quote was saved."));
    // Animation time is moved by hand, not by waiting, so the grab is taken at the same point of
    // the toast's animation in every run.
    driver.advance(400);
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    EXPECT_FALSE(test::saveGrab(&navigator, QStringLiteral("shared/loader_error_toast") + suffix).isEmpty());

    auto *body = new VLabel(QStringLiteral("The position and its measures will be removed from the quote. "
                                           "This cannot be undone."),
                            VText::body, &VColors::textSecondary);
    // Both buttons are created first and get their callbacks afterwards, because each callback
    // captures the pointer to its own button.
    auto *cancel = new VButton({.label = QStringLiteral("Cancel"), .kind = VButtonKind::secondary});
    // The button serves as the starting point for finding the dialog it sits in. Cancel closes it
    // without giving a value, while Remove closes it with true.
    cancel->setOnPressed([cancel] { Navigator::dismiss(cancel); });
    auto *remove = new VButton({.label = QStringLiteral("Remove"), .kind = VButtonKind::accent});
    remove->setOnPressed([remove] { popVDialog(remove, true); });
    // The answer is held but not awaited: neither button is pressed, so waiting for it would leave
    // the test hanging. Keeping it in a local also keeps the pending task alive while the dialog
    // is grabbed.
    auto answer = showVDialog<bool>(&navigator, body, QStringLiteral("Remove the position?"), {cancel, remove});
    // Shown while the dialog is open, so the grab has both at once. The last argument sets a flag
    // that the first toast left at its default.
    showVToast(&navigator, QStringLiteral("Could not save the position."), true);
    // Together with the 400 from before, the clock now stands at 4800. The events handled next let
    // widgets finish any work the new time has queued.
    driver.advance(4400);
    test::processEvents();
    EXPECT_FALSE(test::saveGrab(&navigator, QStringLiteral("shared/dialog") + suffix).isEmpty());
    // Closes the dialog that no button was pressed for, while the navigator and the pending answer
    // both still exist.
    navigator.topLayer()->dismiss();
}

TEST_P(Gallery, SavesHoverPressAndFocus) {
    const bool dark = GetParam();
    test::ManualAnimationDriver driver;
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    // The page is a local here and owns the widgets through its layout, so the raw pointers below
    // are valid until the test ends and must not be deleted by hand.
    Page page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *hovered =
        new VButton({.label = QStringLiteral("Hovered"), .onPressed = noop(), .kind = VButtonKind::primary});
    auto *pressed = new VButton({.label = QStringLiteral("Pressed"), .onPressed = noop(), .kind = VButtonKind::accent});
    auto *ghost =
        new VButton({.label = QStringLiteral("Hovered ghost"), .onPressed = noop(), .kind = VButtonKind::ghost});
    auto *focused =
        new VButton({.label = QStringLiteral("Focused by Tab"), .onPressed = noop(), .kind = VButtonKind::secondary});
    layout->addWidget(row({hovered, pressed, ghost, focused}));
    auto *tabs = new VTabs({QStringLiteral("Agenda"), QStringLiteral("Site measurements")}, 0, [](int) {});
    layout->addWidget(tabs);
    auto *table = new VTable({{.label = QStringLiteral("Name"), .flex = 1},
                              {.label = QStringLiteral("Total"), .width = 120, .numeric = true}},
                             {{new VLabel(QStringLiteral("Hovered row"), VText::body, &VColors::text),
                               new VLabel(euro(12), VText::num, &VColors::text)},
                              {new VLabel(QStringLiteral("Last row"), VText::body, &VColors::text),
                               new VLabel(euro(7.5), VText::num, &VColors::text)}},
                             [](int) {});
    layout->addWidget(table);
    // The size is set once the table is in place, because the size hint only then covers all the
    // content.
    page.resize(700, page.sizeHint().height());
    test::showAndWait(&page);
    // Several widgets are put into the hover state together, which one real pointer could not do,
    // so that a single picture shows them side by side.
    test::hover(hovered);
    test::hover(ghost);
    // The button stays down until after the grab; releasing it earlier would lose the pressed
    // look.
    test::press(pressed);
    test::hover(table->row(1), QPoint(4, 4));
    // Qt hands the reason on with the focus event, so a control can tell keyboard focus from a
    // mouse click. The Tab reason asks for the look a keyboard user gets.
    focused->setFocus(Qt::TabFocusReason);
    // Comes after all the state changes, so the transitions they start have moved on before the
    // picture is taken.
    driver.advance(200);
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    EXPECT_FALSE(test::saveGrab(&page, QStringLiteral("shared/states") + suffix).isEmpty());
    // Ends the press, so the button is not destroyed while still held down.
    test::release(pressed);
}

// Two palettes for three tests make six runs. The name function turns the flag into a word, so a
// run ends in /dark or /light and not in a bare index.
INSTANTIATE_TEST_SUITE_P(Palettes, Gallery, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace tesmaro
