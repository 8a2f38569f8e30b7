// The side panel's small controls driven by the mouse and keys: kind chips, drop-downs with
// swatches and multi-line rows, switch rows, structure tools and their pictures; grabs of all of
// them in both palettes.
#include "features/configurator/panel/kind_picker.h"
#include "features/configurator/panel/panel_select.h"
#include "features/configurator/panel/panel_switch.h"
#include "features/configurator/panel/panel_toggle.h"
#include "features/configurator/panel/panel_tool.h"
#include "features/configurator/painting/tool_painter.h"

#include "data/catalog/catalog.h"
#include "shared/v_wrap_layout.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <numeric>

namespace tesmaro {
namespace {

QColor swatchOfColour(const Catalog &catalog, const ColorRef &colour) {
    // The iterator is compared with end() from a further colorHex() call, which holds only while
    // colorHex() returns a reference to one and the same map. A colour without an entry falls back
    // to white. fromRgba() keeps the alpha of the stored value, which QColor's constructor from a
    // QRgb would ignore.
    const auto found = catalog.colorHex().find(colour.id);
    return found != catalog.colorHex().end() ? QColor::fromRgba(found->second) : QColor(Qt::white);
}

// Lists the kinds in the picker's own order and marks one whose chip is absent or hidden, as in
// "missing door". A single comparison with the expected list thus checks order, number and
// visibility, and a failure names the chip at fault.
QStringList chipNames(const KindPicker &picker) {
    QStringList names;
    for (const QString &kind : picker.kinds()) {
        VAbstractButton *chip = picker.chip(kind);
        names << (chip != nullptr && chip->isVisible() ? kind : QStringLiteral("missing ") + kind);
    }
    return names;
}

// The picker reports a click and leaves its checked chip alone until setKind() is called: after
// the click on "sliding", "door" is still checked. The balcony door's chip appears with
// setKind("balcony_door") and goes again with the next kind, so the row changes between five and
// six chips.
TEST(KindPicker, FiveChipsOrSixWithBalconyDoorSecondWhileItIsTheKind) {
    QStringList picked;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *picker = new KindPicker(QStringLiteral("door"), [&picked](const QString &kind) { picked << kind; });
    column->addWidget(picker);
    column->addStretch(1);
    test::DialogScreen screen(Lang::en, QSize(420, 200), page);

    EXPECT_EQ(chipNames(*picker), (QStringList{"window", "door", "sliding", "fixed", "shutter"}));
    EXPECT_TRUE(picker->chip(QStringLiteral("door"))->state().checked);
    test::click(picker->chip(QStringLiteral("sliding")));
    EXPECT_EQ(picked, QStringList{QStringLiteral("sliding")});
    // The owner decides what is shown.
    EXPECT_TRUE(picker->chip(QStringLiteral("door"))->state().checked);

    picker->setKind(QStringLiteral("balcony_door"));
    test::processEvents();
    EXPECT_EQ(chipNames(*picker), (QStringList{"window", "balcony_door", "door", "sliding", "fixed", "shutter"}));
    EXPECT_TRUE(picker->chip(QStringLiteral("balcony_door"))->state().checked);
    EXPECT_FALSE(picker->chip(QStringLiteral("door"))->state().checked);
    // A click on the chip that is already checked is reported too.
    test::click(picker->chip(QStringLiteral("balcony_door")));
    EXPECT_EQ(picked.last(), QStringLiteral("balcony_door"));
    EXPECT_EQ(picker->chip(QStringLiteral("shutter"))->height(), KindPicker::kChipHeight);

    picker->setKind(QStringLiteral("window"));
    test::processEvents();
    EXPECT_EQ(chipNames(*picker), (QStringList{"window", "door", "sliding", "fixed", "shutter"}));
}

TEST(KindPicker, ChipsWrapSixPixelsApartAndSpeakTheScreensLanguage) {
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *picker = new KindPicker(QStringLiteral("balcony_door"), {});
    column->addWidget(picker);
    column->addStretch(1);
    test::DialogScreen screen(Lang::sq, QSize(300, 200), page);
    const QRect window = picker->chip(QStringLiteral("window"))->geometry();
    const QRect balcony = picker->chip(QStringLiteral("balcony_door"))->geometry();
    // QRect::right() is the last column inside the rectangle, left + width - 1, so a further 1
    // comes off to get the gap: a chip ending at column 79 and the next starting at 86 stand 86 -
    // 79 - 1 = 6 px apart.
    EXPECT_EQ(balcony.left() - window.right() - 1, KindPicker::kSpacing);
    const QRect shutter = picker->chip(QStringLiteral("shutter"))->geometry();
    EXPECT_GT(shutter.top(), window.top()); // a second run
    EXPECT_EQ(picker->chip(QStringLiteral("shutter"))->accessibleName(), QStringLiteral("Roletë"));
    EXPECT_EQ(KindPicker::kindLabel(S(Lang::sq), QStringLiteral("shutter")), QStringLiteral("Roletë"));
    EXPECT_EQ(KindPicker::kindLabel(S(Lang::sr), QStringLiteral("shutter")), QStringLiteral("Roletna"));
    EXPECT_EQ(KindPicker::kindLabel(S(Lang::en), QStringLiteral("fixed")), QStringLiteral("Fixed"));
}

// A page with the colour select and the glass select of the demo catalogue.
struct SideSelectPage {
    SideSelectPage(Lang lang = Lang::en, QSize size = {420, 720}) : catalog(Catalog::demo()) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        // The swatch callback keeps this pointer, and the change callbacks keep `this`. The page
        // must therefore stay where it was built: a copied or moved page would leave the callbacks
        // pointing at the old one.
        const Catalog *cat = &catalog;
        // The second colour is the current one, so an index of 1 later on cannot be mistaken for a
        // default of 0.
        colour = new PanelSelect<ColorRef>({.label = QStringLiteral("Colour inside"),
                                            .value = catalog.colors().at(1),
                                            .items = catalog.colors(),
                                            .labelOf = [](const ColorRef &c) { return QString::fromStdString(c.name); },
                                            .swatchOf = [cat](const ColorRef &c) { return swatchOfColour(*cat, c); },
                                            .onChanged = [this](const ColorRef &c) { colours.push_back(c.id); },
                                            .same = [](const ColorRef &a, const ColorRef &b) { return a.id == b.id; }});
        colour->setObjectName(QStringLiteral("colourSelect"));
        std::vector<GlassRef> glassItems = catalog.glasses();
        // This name is long enough to run into the limit of four lines. Added at the end, it is
        // found by the last index.
        glassItems.emplace_back(false, 1.0, "long", "Triple glazing 4/14/4/14/4 with two low-e coats, warm edge spacer "
                                                  "in black and argon filling, safety glass on both faces, for doors",
                                120, 80, 0.3);
        glass = new PanelSelect<GlassRef>(
            {.label = QStringLiteral("Glass"),
             .value = catalog.glasses().front(),
             .items = glassItems,
             .labelOf = [](const GlassRef &g) {
                 return (g.isFavorite ? QStringLiteral("★ ") : QString()) + QString::fromStdString(g.name);
             },
             .onChanged = [this](const GlassRef &g) { glasses.push_back(g.id); },
             .multiline = true,
             .same = [](const GlassRef &a, const GlassRef &b) { return a.id == b.id; }});
        glass->setObjectName(QStringLiteral("glassSelect"));
        column->addWidget(colour);
        column->addWidget(glass);
        column->addStretch(1);
        screen = std::make_unique<test::DialogScreen>(lang, size, page);
    }
    [[nodiscard]] QWidget *list() const { return screen->top(); }

    Catalog catalog;
    PanelSelect<ColorRef> *colour = nullptr;
    PanelSelect<GlassRef> *glass = nullptr;
    std::vector<std::string> colours;
    std::vector<std::string> glasses;
    // Declared last, so it is destroyed first, while the catalogue and the two vectors that the
    // callbacks refer to still exist.
    std::unique_ptr<test::DialogScreen> screen;
};

TEST(PanelSelect, ListsEveryItemWithItsSwatchAndReportsThePick) {
    SideSelectPage page;
    ASSERT_GE(page.catalog.colors().size(), 3u);
    EXPECT_EQ(page.colour->shown().label, QString::fromStdString(page.catalog.colors().at(1).name));
    ASSERT_TRUE(page.colour->shown().swatch.has_value());
    test::click(page.colour);
    ASSERT_EQ(page.screen->layers(), 1);
    QWidget *list = page.list();
    EXPECT_EQ(list->width(), page.colour->width());
    for (std::size_t i = 0; i < page.catalog.colors().size(); ++i) {
        QWidget *row = test::findByName(list, QStringLiteral("item-%1").arg(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->height(), PanelSelectBase::kRowHeight);
        EXPECT_EQ(row->accessibleName(), QString::fromStdString(page.catalog.colors()[i].name));
    }
    EXPECT_TRUE(page.colour->drawnItems().at(0).swatch.has_value());
    test::clickByName(list, QStringLiteral("item-2"));
    test::processEvents();
    EXPECT_EQ(page.colours, std::vector<std::string>{page.catalog.colors().at(2).id});
    EXPECT_EQ(page.screen->layers(), 0);
    // The owner decides what shows.
    EXPECT_EQ(page.colour->currentIndex(), 1);
}

// Two ways out are tried: a tap beside the list, then Escape after opening it with the Down key.
// The key goes to the layer on top, not to the select. Neither way may leave an entry in
// `colours`.
TEST(PanelSelect, ClosingWithoutAPickReportsNothing) {
    SideSelectPage page;
    test::click(page.colour);
    page.screen->tapOutside();
    test::processEvents();
    page.colour->setFocus();
    test::pressKey(page.colour, Qt::Key_Down);
    ASSERT_EQ(page.screen->layers(), 1);
    QTest::keyClick(page.screen->navigator->topLayer(), Qt::Key_Escape);
    test::processEvents();
    EXPECT_EQ(page.screen->layers(), 0);
    EXPECT_TRUE(page.colours.empty());
    EXPECT_FALSE(page.colour->menuOpen());
}

TEST(PanelSelect, MultiLineRowsTakeTheHeightTheyNeedUpToFourLines) {
    SideSelectPage page;
    test::click(page.glass);
    ASSERT_EQ(page.screen->layers(), 1);
    QWidget *list = page.list();
    const int last = static_cast<int>(page.glass->items().size()) - 1;
    QWidget *shortRow = test::requireByName(list, QStringLiteral("item-0"));
    QWidget *longRow = test::requireByName(list, QStringLiteral("item-%1").arg(last));
    ASSERT_TRUE(shortRow && longRow);
    EXPECT_EQ(shortRow->height(), PanelSelectBase::kRowHeight);
    // Four lines of the small text and 6 px above and below, no more.
    EXPECT_EQ(longRow->height(), 4 * 20 + 2 * PanelSelectBase::kMultilinePaddingY);
    // Reads as "if the first glass is a favourite, its label starts with the star", so the check
    // holds whichever glass the demo catalogue puts first.
    EXPECT_TRUE(page.glass->shown().label.startsWith(QStringLiteral("★ ")) ||
                !page.catalog.glasses().front().isFavorite);
    test::click(longRow);
    test::processEvents();
    EXPECT_EQ(page.glasses, std::vector<std::string>{"long"});
}

// The numbers run from 1 to 30, so the value 25 sits in the row named item-24. `same` is left out
// here, and the select still has to find the current item among the integers.
TEST(PanelSelect, ALongListStopsAt420PixelsAndScrolls) {
    std::vector<int> numbers(30);
    std::iota(numbers.begin(), numbers.end(), 1);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    std::vector<int> picked;
    auto *select = new PanelSelect<int>({.label = QStringLiteral("Extension below"),
                                         .value = 25,
                                         .items = numbers,
                                         .labelOf = [](const int &n) { return QStringLiteral("Extension %1 cm").arg(n); },
                                         .onChanged = [&picked](const int &n) { picked.push_back(n); }});
    column->addWidget(select);
    column->addStretch(1);
    // At 900 px the window has room for more than 420, so it is the list's own limit that shows
    // and not the edge of the window.
    test::DialogScreen screen(Lang::en, QSize(420, 900), page);
    test::click(select);
    test::processEvents();
    QWidget *list = screen.top();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->height(), PanelSelectBase::kMenuMaxHeight);
    QWidget *current = test::requireByName(list, QStringLiteral("item-24"));
    ASSERT_NE(current, nullptr);
    const QRect shown(current->mapTo(list, QPoint(0, 0)), current->size());
    // The list must open already scrolled to the current item. A row scrolled out of sight would
    // map to a place above or below the list's rectangle.
    EXPECT_TRUE(list->rect().contains(shown));
    test::click(current);
    test::processEvents();
    EXPECT_EQ(picked, std::vector<int>{25});
}

TEST(PanelToggle, TheSwitchReportsTheOppositeAndShowsWhatTheOwnerSays) {
    std::vector<bool> reported;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *toggle = new PanelToggle(QStringLiteral("Shutter above the window"), false,
                                   [&reported](bool on) { reported.push_back(on); });
    column->addWidget(toggle);
    column->addStretch(1);
    test::DialogScreen screen(Lang::en, QSize(380, 120), page);
    PanelSwitch *knob = toggle->switchButton();
    EXPECT_EQ(knob->geometry().right(), toggle->contentsRect().right());
    test::click(knob);
    EXPECT_EQ(reported, std::vector<bool>{true});
    EXPECT_FALSE(toggle->value());
    // Setting the value is not reported: the next entry in `reported` comes from the click, and it
    // is false because the switch now stands at true.
    toggle->setValue(true);
    test::click(knob);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    knob->setFocus(Qt::TabFocusReason);
    QTest::keyClick(knob, Qt::Key_Space);
    // Space acts like a click. The owner has not answered the last report, so this checks the
    // count and not the value.
    EXPECT_EQ(reported.size(), 3u);
}

TEST(PanelToggle, OnTheTrackIsThePrimaryColourAndTheThumbTheTextOnIt) {
    for (const bool dark : {false, true}) {
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        test::ManualAnimationDriver driver;
        PanelSwitch knob(true, {});
        // The switch stands in no layout here, so it needs its size set before it can be drawn.
        knob.resize(knob.sizeHint());
        const QImage on = knob.grab().toImage();
        const VColors p = VThemeX::v();
        // The track's right end beyond the thumb, and the thumb's centre.
        EXPECT_EQ(on.pixelColor(10, PanelSwitch::kHeight / 2), p.primary);
        // The thumb of a switched-on knob lies at the right end. Its centre is half the track's
        // height from that edge, so the point follows when kWidth or kHeight change.
        EXPECT_EQ(on.pixelColor(PanelSwitch::kWidth - PanelSwitch::kHeight / 2, PanelSwitch::kHeight / 2), p.onPrimary);
    }
}

// `lines` holds absolute coordinates for the one frame the test uses, that of a 52 × 44 tool. It
// has to be worked out again if the frame changes.
struct ToolLineCase {
    const char *name;
    ToolIcon icon;
    std::vector<QLineF> lines;
};

void PrintTo(const ToolLineCase &c, std::ostream *os) { *os << c.name; }

class ToolPictures : public ::testing::TestWithParam<ToolLineCase> {};

TEST_P(ToolPictures, DrawTheirLinesOnTheCentredFrame) {
    const auto &c = GetParam();
    // The 22 × 26 frame is centred: (52 - 22) / 2 = 15 and (44 - 26) / 2 = 9, so it reaches to x
    // 37 and y 35.
    const QRectF frame = ToolPainter::frame(QSizeF(52, 44));
    EXPECT_EQ(frame, QRectF(15, 9, 22, 26));
    // QLineF compares its points with a small tolerance, so the thirds in the cols3 case need not
    // match to the last bit. The order of the lines does count.
    EXPECT_EQ(ToolPainter::accentLines(c.icon, frame), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolPictures,
    ::testing::Values(ToolLineCase{"cols2", ToolIcon::cols2, {QLineF(26, 9, 26, 35)}},
                      ToolLineCase{"cols3", ToolIcon::cols3,
                                   {QLineF(15 + 22.0 / 3, 9, 15 + 22.0 / 3, 35), QLineF(15 + 44.0 / 3, 9, 15 + 44.0 / 3, 35)}},
                      ToolLineCase{"rows2", ToolIcon::rows2, {QLineF(15, 22, 37, 22)}},
                      ToolLineCase{"top", ToolIcon::top, {QLineF(15, 15, 37, 15)}},
                      ToolLineCase{"merge", ToolIcon::merge, {}}));

// Dashes are 2 long with gaps of 2, so they start at 0, 4, 8 and so on to 24: seven in all. The
// height of 25 is chosen so that the last one would end at 26 and has to be cut to 25.
TEST(ToolPainter, MergeIsADashedLineDownTheMiddleCutAtTheBottom) {
    const QRectF frame(0, 0, 22, 25);
    const std::vector<QLineF> dashes = ToolPainter::dashes(frame);
    ASSERT_EQ(dashes.size(), 7u);
    EXPECT_EQ(dashes.front(), QLineF(11, 0, 11, 2));
    EXPECT_EQ(dashes[1], QLineF(11, 4, 11, 6));
    EXPECT_EQ(dashes.back(), QLineF(11, 24, 11, 25));
    // Serves as the old painter in the three checks below: the same icon and palette need no
    // repaint, while a change in either one does.
    const ToolPainter a(ToolIcon::top, VColors::lightPalette());
    EXPECT_FALSE(ToolPainter(ToolIcon::top, VColors::lightPalette()).shouldRepaint(a));
    EXPECT_TRUE(ToolPainter(ToolIcon::merge, VColors::lightPalette()).shouldRepaint(a));
    EXPECT_TRUE(ToolPainter(ToolIcon::top, VColors::darkPalette()).shouldRepaint(a));
}

// Qt keeps its tooltip in a private label class, so it can only be recognised by its class name
// among the top-level widgets. A hidden one may still exist, hence the visibility check. With no
// tooltip on screen the text is empty.
QString shownTooltipText() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible()) {
            if (auto *label = qobject_cast<QLabel *>(w)) return label->text();
        }
    }
    return {};
}

TEST(PanelTool, ADisabledToolShowsItsTooltipAndIgnoresTaps) {
    int taps = 0;
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    // An empty tap callback is what makes a tool disabled; there is no separate flag.
    auto *disabled = new PanelTool(ToolIcon::cols2, QStringLiteral("Split into columns · 2"), {});
    auto *enabled = new PanelTool(ToolIcon::top, QStringLiteral("Add top light"), [&taps] { ++taps; });
    row->addWidget(disabled);
    row->addWidget(enabled);
    row->addStretch(1);
    test::DialogScreen screen(Lang::en, QSize(300, 120), page);
    for (PanelTool *tool : {disabled, enabled}) {
        // The event is built and sent by hand, so the test need not wait for the hover delay. It
        // carries the position twice, in the tool's coordinates and on the screen, where a tooltip
        // is placed.
        QHelpEvent help(QEvent::ToolTip, tool->rect().center(), tool->mapToGlobal(tool->rect().center()));
        QApplication::sendEvent(tool, &help);
        EXPECT_EQ(shownTooltipText(), tool->label());
        QToolTip::hideText();
    }
    test::click(disabled);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(disabled->state().enabled);
    test::click(enabled);
    EXPECT_EQ(taps, 1);
    // Giving the disabled tool a callback enables it. Adding 10 tells its tap from the other
    // tool's: 1 + 10 = 11.
    disabled->setOnTap([&taps] { taps += 10; });
    test::click(disabled);
    EXPECT_EQ(taps, 11);
}

TEST(PanelTool, ADisabledPictureIsDrawnFaint) {
    PanelTool disabled(ToolIcon::rows2, QStringLiteral("Split into rows · 2"), {});
    PanelTool enabled(ToolIcon::rows2, QStringLiteral("Split into rows · 2"), [] {});
    disabled.resize(disabled.sizeHint());
    enabled.resize(enabled.sizeHint());
    const QColor back = VThemeX::v().surface;
    // Sums the differences of the three channels: from white, a colour of 200, 210, 220 is 55 + 45
    // + 35 = 135 away.
    const auto distance = [&back](const QColor &c) {
        return std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue());
    };
    // The row line through the middle of the frame, away from the frame's own stroke.
    const int strong = distance(enabled.grab().toImage().pixelColor(26, 22));
    // The same point as for the enabled tool. In a 52 × 44 tool the row line runs at y 22, as the
    // ToolPictures case for rows2 shows, and x 26 is its middle.
    const int faint = distance(disabled.grab().toImage().pixelColor(26, 22));
    // Makes sure the point really hits the line; near the background colour, the ratio below would
    // compare mere noise.
    EXPECT_GT(strong, 60);
    EXPECT_LT(faint * 2, strong);
}

// Chips, switch rows and tools on one sheet.
QWidget *sideControlsSheet() {
    // The sheet is returned without a parent, so the caller has to hand it to a screen or delete
    // it.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(new KindPicker(QStringLiteral("window"), {}));
    column->addWidget(new KindPicker(QStringLiteral("balcony_door"), {}));
    column->addWidget(new PanelToggle(QStringLiteral("Shutter above the window"), true, {}));
    column->addWidget(new PanelToggle(QStringLiteral("Low threshold (door)"), false, {}));
    auto *tools = new QWidget;
    auto *wrap = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, tools);
    // Tools with {} as their callback are drawn disabled, those with [] {} enabled. The last two
    // repeat cols2 and merge as enabled, so both looks of these pictures stand on one sheet.
    wrap->addWidget(new PanelTool(ToolIcon::cols2, QStringLiteral("Split into columns · 2"), {}));
    wrap->addWidget(new PanelTool(ToolIcon::cols3, QStringLiteral("Split into columns · 3"), {}));
    wrap->addWidget(new PanelTool(ToolIcon::rows2, QStringLiteral("Split into rows · 2"), {}));
    wrap->addWidget(new PanelTool(ToolIcon::top, QStringLiteral("Add top light"), [] {}));
    wrap->addWidget(new PanelTool(ToolIcon::merge, QStringLiteral("Merge field"), {}));
    wrap->addWidget(new PanelTool(ToolIcon::cols2, QStringLiteral("Split into columns · 2"), [] {}));
    wrap->addWidget(new PanelTool(ToolIcon::merge, QStringLiteral("Merge field"), [] {}));
    column->addWidget(tools);
    column->addStretch(1);
    return page;
}

TEST(SideControlsGrab, ChipsSwitchesToolsAndOpenSelectsInBothPalettes) {
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        {
            // The braces end this screen before the next one is built, so two screens never stand
            // side by side.
            test::DialogScreen screen(Lang::en, QSize(380, 420), sideControlsSheet());
            test::saveGrab(screen.scope.get(), QStringLiteral("configurator/side_controls") + suffix);
        }
        {
            // Stepped by hand, with the pointer parked where an earlier test left none: the grabs
            // show the settled lists, the same on every run.
            test::parkPointer();
            test::ManualAnimationDriver driver;
            SideSelectPage page(Lang::en, QSize(380, 620));
            test::click(page.colour);
            // Item 2 is hovered while item 1 is the current one, so the picture shows both kinds
            // of highlight on different rows.
            test::hover(test::requireByName(page.list(), QStringLiteral("item-2")));
            driver.finish();
            test::saveGrab(page.screen->scope.get(), QStringLiteral("configurator/select_colours_open") + suffix);
            // The colour list must be closed and its motion finished before the glass select is
            // clicked; otherwise the click could meet the layer still lying on top.
            page.screen->tapOutside();
            test::processEvents();
            driver.finish();
            test::click(page.glass);
            test::processEvents();
            driver.finish();
            test::saveGrab(page.screen->scope.get(), QStringLiteral("configurator/select_glass_open") + suffix);
        }
    }
}

} // namespace
} // namespace tesmaro
