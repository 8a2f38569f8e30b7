// The configurator page driven by the mouse and keys: defaults, the one edit path and its
// history, presets, naming, the problems bar, the add action, the 980 px breakpoint, the 3-D
// stage, the undo keys, and the canvas with its menus and the dimension dialog; grabs of each.
#include "features/configurator/page/configurator_page.h"

#include "core/formatting.h"
#include "engine/design_ops.h"
#include "features/configurator/panel/config_panel.h"
#include "features/configurator/page/design_edits.h"
#include "features/configurator/panel/panel_select.h"
#include "shared/mm_field.h"
#include "features/configurator/painting/configurator_canvas.h"
#include "features/configurator/panel/dimension_input.h"
#include "features/configurator/panel/kind_picker.h"
#include "features/configurator/panel/opening_button.h"
#include "features/configurator/panel/price_card.h"
#include "features/configurator/view_3d/window_3d_open_controller.h"
#include "features/configurator/painting/window_painter.h"
#include "shared/animation_controller.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/features/configurator/canvas_hits.h"
#include "tests/features/configurator/configurator_catalog.h"
#include "tests/features/configurator/text_recorder.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

// A page on a screen of the program: the navigator under it, so that menus, dialogs and toasts
// open as they do in the program.
struct ConfiguratorScreen {
    // Builds the page, places it on a screen and waits until it has settled, so a test can click
    // at once. The initialisers run in the order in which the members are declared: the page has
    // to come before the screen that receives it. The default size of 1280 lies in the wide
    // layout, and the default catalogue is marked as demo, which is why the notice about it
    // appears in most of these tests.
    explicit ConfiguratorScreen(ConfiguratorPage::Config config, QSize size = {1280, 820},
                        std::shared_ptr<const Catalog> catalog = test::configuratorCatalog(true))
        : page(new ConfiguratorPage(std::move(config), std::move(catalog))), screen(Lang::en, size, page) {
        // Laying out comes first because it can start animations; finishing them after it leaves
        // positions that the hit tests can rely on.
        test::processEvents();
        driver.finish();
    }

    [[nodiscard]] QWidget *find(const QString &name) const { return test::findByName(page, name); }
    [[nodiscard]] ConfigPanel *panel() const { return page->panel(); }
    // The canvas point of a field's centre, and of the centre of a divider.
    [[nodiscard]] QPoint fieldPoint(const std::string &leafId) const {
        // The construction is made from the design as it is now. A point found before an edit may
        // lie on another field afterwards, so tests ask again after changing the design.
        const auto construction = Construction::of(page->design(), SystemGeometry());
        const QRect area = page->canvas()->drawingArea();
        // The object keeps a reference to the construction, so it must not outlive that local. It
        // also places the dimension chains once for the current design, which is why each helper
        // makes a new one per call instead of sharing one.
        const test::CanvasHits hits(construction, QSizeF(area.size()));
        for (int y = 0; y < area.height(); y += 4) {
            for (int x = 0; x < area.width(); x += 4) {
                const auto hit = hits.field(QPointF(x, y));
                // A point can belong to a field and to a dimension at once. Such points are
                // skipped, so that the tap is answered by the field and not by the dimension
                // dialog.
                if (hit == leafId && !hits.dimension(QPointF(x, y))) {
                    // A point well inside the field: keep scanning to its middle.
                    QPoint first(x, y);
                    // The first hit lies at the upper left of the field. Walking right along its
                    // row and down its column gives the far ends, and the middle of both is
                    // returned: from (100, 40) with ends 300 and 440 that is (200, 240).
                    int right = x;
                    while (hits.field(QPointF(right + 4, y)) == leafId) {
                        right += 4;
                    }
                    int bottom = y;
                    while (hits.field(QPointF(x, bottom + 4)) == leafId) {
                        bottom += 4;
                    }
                    // The scan runs in coordinates of the drawing area and a click in those of the
                    // canvas, hence the added corner.
                    return area.topLeft() + QPoint((first.x() + right) / 2, (first.y() + bottom) / 2);
                }
            }
        }
        // Records a failure and still returns a point, as a fatal assertion needs a function
        // returning void. The test then runs on with the canvas's own corner.
        ADD_FAILURE() << "no point on field " << leafId;
        return {};
    }
    [[nodiscard]] std::optional<QPoint> dividerPoint() const {
        const auto construction = Construction::of(page->design(), SystemGeometry());
        const QRect area = page->canvas()->drawingArea();
        const test::CanvasHits hits(construction, QSizeF(area.size()));
        // Begins at half the height, where a divider from top to bottom is sure to be crossed, and
        // tries each pixel across because the bar may be thinner than the steps used for fields.
        for (int y = area.height() / 2; y < area.height(); y += 2) {
            for (int x = 0; x < area.width(); ++x) {
                if (hits.divider(QPointF(x, y)) && !hits.dimension(QPointF(x, y))) {
                    return area.topLeft() + QPoint(x, y);
                }
            }
        }
        return std::nullopt;
    }
    // The two flags choose between the overall size and a part, and between width and height. The
    // first match from the top left is returned, so with several parts in a chain the caller does
    // not choose which one it gets.
    [[nodiscard]] std::optional<QPoint> dimPoint(bool overall, bool horizontal) const {
        const auto construction = Construction::of(page->design(), SystemGeometry());
        const QRect area = page->canvas()->drawingArea();
        const test::CanvasHits hits(construction, QSizeF(area.size()));
        for (int y = 0; y < area.height(); y += 2) {
            for (int x = 0; x < area.width(); x += 2) {
                const auto hit = hits.dimension(QPointF(x, y));
                if (hit && hit->overall == overall && hit->horizontal == horizontal) {
                    return area.topLeft() + QPoint(x, y);
                }
            }
        }
        return std::nullopt;
    }
    void tapCanvas(QPoint at) const {
        test::click(page->canvas(), at);
        test::processEvents();
    }
    void chooseMenu(const QString &value) const {
        QWidget *row = test::findByName(screen.top(), QStringLiteral("menu-") + value);
        // Leaves only this helper when the entry is absent. The test itself continues, so its next
        // expectations may fail as a consequence.
        ASSERT_NE(row, nullptr) << value.toStdString();
        test::click(row);
        test::processEvents();
    }
    // Lists the entries of the open menu without those for openings, which tests choose by their
    // full value such as "o:tilt". With no layer open the list is empty, so a comparison fails
    // instead of crashing.
    [[nodiscard]] QStringList menuValues() const {
        QStringList values;
        if (screen.top() == nullptr) {
            return values;
        }
        // The children come in the order in which they were added, so the tests compare the order
        // of the entries too.
        for (QWidget *w : screen.top()->findChildren<QWidget *>()) {
            if (w->objectName().startsWith(QStringLiteral("menu-")) && !w->objectName().startsWith(QStringLiteral("menu-o:"))) {
                values << w->objectName().mid(5);
            }
        }
        return values;
    }
    void grab(const QString &name) const {
        driver.finish();
        test::processEvents();
        test::saveGrab(screen.scope.get(), QStringLiteral("configurator/") + name);
    }

    // Mutable, since taking a picture from a const helper moves the animations on. Declared before
    // the page and the screen, it is there when they are built and goes after them.
    mutable test::ManualAnimationDriver driver;
    ConfiguratorPage *page;
    test::DialogScreen screen;
};

// Works for leaves that exist in the design: a wrong id or the id of a division would be
// dereferenced as null.
Opening pageOpening(const Design &design, const std::string &leafId) {
    return DesignOps::find(design.root(), leafId)->asLeaf()->opening();
}

// Pins the values a page starts with when its config is empty; many tests below build on them,
// above all the 1300 × 1400 size and the selected A2.
TEST(ConfiguratorPage, OpensOnTheTwoSashWindowWithTheLastFieldSelected) {
    ConfiguratorScreen s({});
    EXPECT_EQ(s.page->design().width(), 1300);
    EXPECT_EQ(s.page->design().height(), 1400);
    EXPECT_EQ(s.page->design().leaves().size(), 2u);
    EXPECT_EQ(s.page->kind(), "window");
    EXPECT_EQ(s.page->selected(), "A2");
    EXPECT_EQ(s.page->glass().id, "g-lowe");
    EXPECT_TRUE(s.page->subtitle().startsWith(QStringLiteral("1300 × 1400 mm · PVC 70")));
    EXPECT_EQ(s.page->itemName(), s.page->autoName());
    EXPECT_TRUE(s.page->wide());
    EXPECT_FALSE(s.find(QStringLiteral("close"))->isVisible());
    s.grab(QStringLiteral("page-wide"));
}


// Picks row `index` of the drop-down named `name` of the side panel.
void pagePick(ConfiguratorScreen &s, const QString &name, int index) {
    QWidget *select = s.find(name);
    ASSERT_NE(select, nullptr) << name.toStdString();
    // The click opens the list as a layer of its own, so the row is looked up there and not in the
    // page. Rows are named by their position, so reordering the items of a drop-down changes what
    // the calls of this helper choose.
    test::click(select);
    test::processEvents();
    QWidget *row = test::findByName(s.screen.top(), QStringLiteral("item-%1").arg(index));
    ASSERT_NE(row, nullptr) << name.toStdString() << " item " << index;
    test::click(row);
    test::processEvents();
}

// Types `text` into the number field named `name` and presses Enter.
void pageType(ConfiguratorScreen &s, const QString &name, const QString &text, bool enter = true) {
    auto *field = test::findByName<MmField>(s.page, name);
    ASSERT_NE(field, nullptr) << name.toStdString();
    field->editor()->setFocus();
    // With the old text selected, the typed text replaces it; otherwise 1500 would be added to the
    // digits already there.
    field->editor()->selectAll();
    test::typeText(field->editor(), text);
    // Without Enter the text stays uncommitted in the editor, which the test on leaving a field by
    // a click depends on.
    if (enter) {
        test::pressKey(field->editor(), Qt::Key_Return);
    }
    test::processEvents();
}

// A missing field gives -1, which is no possible size, so the comparison in the test fails without
// a null access.
double pageFieldValue(ConfiguratorScreen &s, const QString &name) {
    auto *field = test::findByName<MmField>(s.page, name);
    return field != nullptr ? field->value() : -1;
}

// Four stored ids, three fates: the shutter and the motor article move into the design's shutter,
// the insect screen stays chosen, and the id unknown to the catalogue is dropped. The ids that
// became the shutter must leave the list, or they would stand in the item twice.
TEST(ConfiguratorPage, StoredShutterArticlesBecomeTheShutterAndOnlyAddOnsStayChosen) {
    ConfiguratorScreen s({.extraIds = {"rol", "mot", "net", "gone"}});
    ASSERT_TRUE(s.page->design().shutter().has_value());
    EXPECT_EQ(s.page->design().shutter()->articleId(), "rol");
    EXPECT_EQ(s.page->design().shutter()->box(), 220);
    EXPECT_EQ(s.page->design().shutter()->drive(), ShutterDrive::motor);
    EXPECT_EQ(s.page->extraIds(), std::vector<std::string>{"net"});
}

// The texts of the add-on list as painted, row by row.
std::vector<QString> pageExtrasTexts(ConfiguratorScreen &s) {
    QWidget *extras = s.find(QStringLiteral("extras"));
    if (extras == nullptr) return {};
    // The list paints its texts itself and has no labels to search, so it is rendered into a
    // device that records the words in the order in which they are painted.
    test::TextRecorder recorder(extras->size());
    extras->render(&recorder);
    return recorder.words();
}

TEST(ConfiguratorPanel, EachAddOnShowsItsQuantityUnitAndAmountAndATapChoosesIt) {
    ConfiguratorScreen s({});
    const Catalog &catalog = *s.panel()->inputs().catalog;
    // Insect screen and sill. The frame, the extension and the shutter articles of the same
    // catalogue do not count as add-ons.
    ASSERT_EQ(catalog.addOns().size(), 2u);
    std::vector<QString> expected;
    for (const CatalogArticle &article : catalog.addOns()) {
        const double qty = s.panel()->inputs().extraQty(article);
        EXPECT_GT(qty, 0) << article.id;
        // Painted right to left: the amount, then the name. "m2" is written m²; any other unit as stored.
        expected.push_back(qtyText(qty) + (article.unit == "m2" ? QStringLiteral(" m²") : QStringLiteral(" m")) +
                           QStringLiteral(" · ") + euro(qty * article.sellPrice));
        expected.push_back(QString::fromStdString(article.name));
    }
    // These expected texts are made with the program's own formatting and quantity functions. The
    // fixed text checked next guards against an error that both sides share: 1.3 × 1.4 is 1.82 m²,
    // and at 20 € that makes 36.40 €.
    EXPECT_EQ(pageExtrasTexts(s), expected);
    EXPECT_EQ(expected[0], QStringLiteral("1,82 m² · 36,40 €"));  // 1,3 × 1,4 m at 20 €

    QWidget *extras = s.find(QStringLiteral("extras"));
    // A tap at height 20 falls on the first row and one at 60 on the second. The ids are kept in
    // the order of tapping, and a second tap on a chosen row takes it out, so net and sill become
    // sill alone.
    test::click(extras, QPoint(extras->width() / 2, 20));
    test::processEvents();
    EXPECT_EQ(s.page->extraIds(), std::vector<std::string>{"net"});
    test::click(s.find(QStringLiteral("extras")), QPoint(extras->width() / 2, 60));
    test::processEvents();
    EXPECT_EQ(s.page->extraIds(), (std::vector<std::string>{"net", "sill"}));
    test::click(s.find(QStringLiteral("extras")), QPoint(extras->width() / 2, 20));
    test::processEvents();
    EXPECT_EQ(s.page->extraIds(), std::vector<std::string>{"sill"});
    s.grab(QStringLiteral("panel-addons-sill-chosen"));
}

// The catalogue keeps a system, a glass and a colour but has no articles. Without colours the page
// would show its empty state and there would be no panel to look at.
TEST(ConfiguratorPanel, WithoutAddOnsAHintStandsInsteadOfTheList) {
    Catalog::Contents c;
    c.systemsRaw.push_back(CatalogSystem{.uf = 1.3, .id = "sys-70", .name = "PVC 70"});
    c.glasses.emplace_back(false, 1.1, "g-lowe", "4/16/4 Low-E", 30, 18, 0.3);
    c.colors.emplace_back("c-white", "White", 0);
    ConfiguratorScreen s({}, {1280, 820}, std::make_shared<const Catalog>(std::move(c)));
    EXPECT_FALSE(s.find(QStringLiteral("extras"))->isVisible());
    bool hint = false;
    for (VLabel *label : s.panel()->findChildren<VLabel *>()) {
        // The hint is found by its text, and it must be visible as well, because a label that
        // exists but is hidden would not help the user.
        hint |= label->isVisible() && label->text() == QStringLiteral("Add nets or sills in Catalogue → Articles.");
    }
    EXPECT_TRUE(hint);
}

// Reads the items as the drop-down draws them, with prices and units already in the text. A
// missing drop-down gives an empty list, which no comparison here accepts.
QStringList pageSelectLabels(ConfiguratorScreen &s, const char *name) {
    QStringList labels;
    auto *select = test::findByName<PanelSelectBase>(s.page, QString::fromUtf8(name));
    if (select == nullptr) return labels;
    for (const PanelSelectItem &item : select->drawnItems()) labels << item.label;
    return labels;
}

TEST(ConfiguratorPanel, TheShutterSelectsShowPricesPerUnitAndTheDriveSurcharge) {
    ConfiguratorScreen s({});
    // Several rows of the panel hold a child named "switch", so it is searched inside its own row
    // and not in the whole page.
    test::click(test::findByName<QWidget>(s.find(QStringLiteral("shutterSwitch")), QStringLiteral("switch")));
    test::processEvents();
    ASSERT_TRUE(s.page->design().shutter().has_value());
    // The article with its price per unit, "m2" as m²; the kind's two items.
    EXPECT_EQ(pageSelectLabels(s, "shutterArticle"), QStringList{QStringLiteral("Roller PVC · 50,00 €/m²")});
    EXPECT_EQ(pageSelectLabels(s, "raff"), (QStringList{QStringLiteral("Roller shutter"), QStringLiteral("Raff store")}));
    // Only a drive whose article is priced carries " · +" and its price.
    EXPECT_EQ(pageSelectLabels(s, "drive"),
              (QStringList{QStringLiteral("Strap (manual)"), QStringLiteral("Motor with wall switch · +80,00 €"),
                           QStringLiteral("Motor with remote control")}));
    EXPECT_FALSE(s.find(QStringLiteral("shutterMissing"))->isVisible());

    // The drop-downs are used after their labels were checked, since each choice edits the design
    // and can change what the panel shows.
    pagePick(s, QStringLiteral("raff"), 1);
    EXPECT_TRUE(s.page->design().shutter()->raff());
    pagePick(s, QStringLiteral("drive"), 0);
    EXPECT_EQ(s.page->design().shutter()->drive(), ShutterDrive::strap);
    pagePick(s, QStringLiteral("side"), 0);
    EXPECT_EQ(s.page->design().shutter()->side(), "left");
    s.grab(QStringLiteral("panel-shutter-raff-strap"));
}

// The catalogue without shutter articles lacks the motor too, so the shutter can still be switched
// on, but the drive's label carries no price.
TEST(ConfiguratorPanel, WithoutAShutterArticleTheErrorLineStandsInsteadOfTheSelect) {
    ConfiguratorScreen s({}, {1280, 820}, test::configuratorCatalog(true, false));
    test::click(test::findByName<QWidget>(s.find(QStringLiteral("shutterSwitch")), QStringLiteral("switch")));
    test::processEvents();
    ASSERT_TRUE(s.page->design().shutter().has_value());
    EXPECT_TRUE(s.find(QStringLiteral("shutterMissing"))->isVisible());
    EXPECT_FALSE(s.find(QStringLiteral("shutterArticle"))->isVisible());
    // value() answers an empty string when the list is too short, so a missing item is a failed
    // comparison and not an access out of range.
    EXPECT_EQ(pageSelectLabels(s, "drive").value(1), QStringLiteral("Motor with wall switch"));
}

TEST(ConfiguratorPage, TheSubtitleEndsWithUwAndTheWeightExceptForAShutterAlone) {
    ConfiguratorScreen window({});
    // The pattern fixes the form of the line and leaves the numbers open: two decimals after a
    // comma for Uw and whole kilograms for the weight, both computed from the design.
    const QRegularExpression full(QStringLiteral("^1300 × 1400 mm · PVC 70 · Uw \\d,\\d\\d · ≈ \\d+ kg$"));
    EXPECT_TRUE(full.match(window.page->subtitle()).hasMatch()) << window.page->subtitle().toStdString();

    ConfiguratorScreen shutter({.kind = "shutter"});
    // The config sets the kind and the preset applies the matching design, so both are those of a
    // shutter when the line is read.
    shutter.page->preset("shutter");
    test::processEvents();
    EXPECT_FALSE(shutter.page->subtitle().contains(QStringLiteral("Uw"))) << shutter.page->subtitle().toStdString();
    EXPECT_FALSE(shutter.page->subtitle().contains(QStringLiteral("kg"))) << shutter.page->subtitle().toStdString();
}

TEST(ConfiguratorPage, HundredAndOneOpeningTapsKeepAHundredStepsAndTheSameOpeningCountsTwice) {
    ConfiguratorScreen s({});
    QWidget *tilt = s.find(QStringLiteral("opening-tilt"));
    ASSERT_NE(tilt, nullptr);
    test::click(tilt);
    test::click(tilt);
    EXPECT_EQ(s.page->undoCount(), 2u);
    // Two taps plus 99 make 101, one more than the history holds, so the count stops at 100. The
    // first two taps show that a step is recorded even when the opening is already the chosen one.
    for (int i = 0; i < 99; ++i) {
        test::click(tilt);
    }
    EXPECT_EQ(s.page->undoCount(), 100u);
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::tilt);
    // A part size the engine refuses records nothing.
    pageType(s, QStringLiteral("partSize"), QStringLiteral("1101"));
    // A part of 1101 mm out of 1300 would leave 199 mm for the other field, under the minimum of
    // 200, so the size is refused.
    EXPECT_EQ(s.page->undoCount(), 100u);
    EXPECT_EQ(s.page->redoCount(), 0u);
}

TEST(ConfiguratorPage, UndoAfterAPresetKeepsTheKindAndRedoFollows) {
    ConfiguratorScreen s({});
    test::click(s.page->panel()->findChild<KindPicker *>()->chip(QStringLiteral("door")));
    test::processEvents();
    EXPECT_EQ(s.page->kind(), "door");
    EXPECT_EQ(s.page->design().height(), 2150);
    EXPECT_EQ(s.page->selected(), "A1");
    test::pressKey(s.page, Qt::Key_Z, Qt::ControlModifier);
    test::processEvents();
    // The history holds designs and not the kind: the old window is back with its width of 1300,
    // while the page still treats it as a door.
    EXPECT_EQ(s.page->design().width(), 1300);
    EXPECT_EQ(s.page->kind(), "door");
    // The field of the old window is offered the door's openings.
    ASSERT_NE(s.find(QStringLiteral("opening-doorInLeft")), nullptr);
    EXPECT_EQ(s.find(QStringLiteral("opening-tiltTurnLeft")), nullptr);
    auto *redo = test::findByName<VAbstractButton>(s.page, QStringLiteral("redo"));
    EXPECT_TRUE(redo->state().enabled);
    test::pressKey(s.page, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.page->design().height(), 2150);
    // Control and Meta lead to the same undo, and Shift turns either of them into a redo. The
    // height tells which design is on the stage: 2150 for the door, 1400 for the window.
    test::pressKey(s.page, Qt::Key_Z, Qt::MetaModifier);
    EXPECT_EQ(s.page->design().height(), 1400);
    test::pressKey(s.page, Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.page->design().height(), 2150);
    // Other modifiers do nothing.
    test::pressKey(s.page, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(s.page->design().height(), 2150);
    // An edit after an undo empties the redo stack.
    test::pressKey(s.page, Qt::Key_Z, Qt::ControlModifier);
    test::click(s.find(QStringLiteral("opening-fixed")));
    EXPECT_EQ(s.page->redoCount(), 0u);
    // The button's pointer was fetched before several undos and redos, so the button has to live
    // through them; only its state changes.
    EXPECT_FALSE(redo->state().enabled);
}

TEST(ConfiguratorPage, UndoKeysLeaveTheDesignAloneWhileATextInputHasTheFocus) {
    ConfiguratorScreen s({});
    test::click(s.find(QStringLiteral("opening-fixed")));
    ASSERT_EQ(s.page->undoCount(), 1u);
    auto *width = test::findByName<MmField>(s.page, QStringLiteral("width"));
    width->editor()->setFocus();
    test::processEvents();
    // The key goes to the editor, where it belongs to the text. Were it passed on to the page as
    // well, the opening would go back and the count would fall to 0.
    test::pressKey(width->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.page->undoCount(), 1u);
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::fixed);
}

TEST(ConfiguratorPage, ShutterOnAndOffKeepsTheOuterHeight) {
    ConfiguratorScreen s({});
    test::click(test::findByName<QWidget>(s.find(QStringLiteral("shutterSwitch")), QStringLiteral("switch")));
    test::processEvents();
    ASSERT_TRUE(s.page->design().shutter().has_value());
    // The opening in the wall stays the same: the box of 220 mm is taken from the 1400 mm and
    // leaves 1180 for the window. The height field shows the outer size, so it still reads 1400.
    EXPECT_EQ(s.page->design().height(), 1180);
    EXPECT_EQ(pageFieldValue(s, QStringLiteral("height")), 1400);
    EXPECT_EQ(static_cast<VLabel *>(s.find(QStringLiteral("shutterInfo")))->text(),
              QStringLiteral("Box 220 mm + window 1180 mm = 1400 mm"));
    s.grab(QStringLiteral("panel-shutter"));
    test::click(test::findByName<QWidget>(s.find(QStringLiteral("shutterSwitch")), QStringLiteral("switch")));
    test::processEvents();
    EXPECT_FALSE(s.page->design().shutter().has_value());
    // Switching off gives the box's height back to the window, 1180 + 220, so on and off together
    // change nothing.
    EXPECT_EQ(s.page->design().height(), 1400);
}

TEST(ConfiguratorPage, ALowWindowGrowsByTheBox) {
    ConfiguratorScreen s({.initialDesign = Design::single(800, 450)});
    test::click(test::findByName<QWidget>(s.find(QStringLiteral("shutterSwitch")), QStringLiteral("switch")));
    test::processEvents();
    // Taking the box out of 450 mm would leave a window of 230 mm. The window keeps its height
    // instead and the outer size grows to 450 + 220 = 670.
    EXPECT_EQ(s.page->design().height(), 450);
    EXPECT_EQ(pageFieldValue(s, QStringLiteral("height")), 670);
}

TEST(ConfiguratorPage, AnExtensionOnTheLeftIsPaidByTheFrameAndNoted) {
    ConfiguratorScreen s({});
    // The fourth item is the 50 mm profile. The frame pays for it, 1300 - 50 = 1250, while the
    // width field goes on showing the outer 1300.
    pagePick(s, QStringLiteral("extLeft"), 3);
    EXPECT_EQ(s.page->design().extLeft(), 50);
    EXPECT_EQ(s.page->design().width(), 1250);
    EXPECT_EQ(pageFieldValue(s, QStringLiteral("width")), 1300);
    auto *note = static_cast<VLabel *>(s.find(QStringLiteral("extNote")));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("The window itself: 1250 × 1400 mm. The opening stays 1300 × 1400 mm."));
}

// A stored 25 mm is not among the six listed items, so it is added as the seventh and selected,
// and opening the item does not change its size. The label rounds to whole centimetres, 2.5 to 3.
// Item 3 has a price because the catalogue holds an extension article of 50 mm.
TEST(ConfiguratorPage, AStoredExtensionOutsideTheListIsItsOwnLastItem) {
    ConfiguratorScreen s({.initialDesign = Design::single(1000, 1200).copyWith({.extBottom = 25})});
    auto *select = test::findByName<PanelSelectBase>(s.page, QStringLiteral("extBottom"));
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(select->drawnItems().size(), 7u);
    EXPECT_EQ(select->drawnItems().back().label, QStringLiteral("Extension 3 cm"));
    EXPECT_EQ(select->drawnItems()[3].label, QStringLiteral("Extension 5 cm · 6,00 €/m"));
    EXPECT_EQ(select->currentIndex(), 6);
}

// What the panel shows depends on the kind and on the design together, so the test sets them
// against each other: first both are a shutter, then a shutter design stands under the kind
// window, and last a door carries a shutter.
TEST(ConfiguratorPage, TheKindDecidesTheSections) {
    ConfiguratorScreen shutter({.kind = "shutter"});
    shutter.page->preset("shutter");
    test::processEvents();
    EXPECT_FALSE(shutter.find(QStringLiteral("shutterSwitch"))->isVisible());
    EXPECT_TRUE(shutter.find(QStringLiteral("shutterInfo"))->isVisible());
    EXPECT_FALSE(shutter.find(QStringLiteral("system"))->isVisible());
    EXPECT_FALSE(shutter.find(QStringLiteral("extLeft"))->isVisible());
    EXPECT_FALSE(shutter.find(QStringLiteral("tool-top"))->isVisible());
    EXPECT_TRUE(shutter.find(QStringLiteral("width"))->isVisible());
    EXPECT_FALSE(shutter.page->subtitle().contains(QStringLiteral("PVC")));
    shutter.grab(QStringLiteral("preset-shutter"));
    // After an undo under another kind, the windowless design still hides the window's sections.
    test::click(shutter.page->panel()->findChild<KindPicker *>()->chip(QStringLiteral("window")));
    test::pressKey(shutter.page, Qt::Key_Z, Qt::ControlModifier);
    // Picking the window is one step, so a single undo brings the shutter design back, while the
    // kind stays at window.
    EXPECT_TRUE(shutter.page->design().shutterOnly());
    EXPECT_FALSE(shutter.find(QStringLiteral("tool-top"))->isVisible());
    EXPECT_FALSE(shutter.find(QStringLiteral("extLeft"))->isVisible());

    const Design shuttered = Design::single(1000, 2150).copyWith({.shutter = DesignEdits::defaultShutter("rol")});
    ConfiguratorScreen door({.initialDesign = shuttered, .kind = "door"});
    // The design has a shutter, yet for a door neither its switch nor its line is offered: here
    // the kind decides.
    EXPECT_FALSE(door.find(QStringLiteral("shutterInfo"))->isVisible());
    EXPECT_FALSE(door.find(QStringLiteral("shutterSwitch"))->isVisible());
}

TEST(ConfiguratorPage, ThresholdSwitchForTallWindowsAndToolsWithoutASelection) {
    ConfiguratorScreen tall({.initialDesign = Design::single(1000, 2000)});
    EXPECT_TRUE(tall.find(QStringLiteral("thresholdWindow"))->isVisible());
    ConfiguratorScreen lower({.initialDesign = Design::single(1000, 1800)});
    EXPECT_FALSE(lower.find(QStringLiteral("thresholdWindow"))->isVisible());
    // As low as the window before it, but with the threshold already set: the switch has to be
    // visible, or the user could not turn it off again.
    ConfiguratorScreen withThreshold({.initialDesign = Design::single(1000, 1800).copyWith({.threshold = true})});
    EXPECT_TRUE(withThreshold.find(QStringLiteral("thresholdWindow"))->isVisible());
    // A root leaf has no parent: the merge tool is dimmed, the top light works.
    auto *merge = test::findByName<VAbstractButton>(lower.page, QStringLiteral("tool-merge"));
    EXPECT_FALSE(merge->state().enabled);
    // The top light divides the root leaf, so one field becomes two, and the selection stays on a
    // field that exists after the change.
    test::click(lower.find(QStringLiteral("tool-top")));
    EXPECT_EQ(lower.page->design().leaves().size(), 2u);
    EXPECT_EQ(lower.page->selected(), "A1");
}

// Both fields of the starting window open, so the switch is offered. Making A2 fixed leaves one
// opening column, and the switch goes away.
TEST(ConfiguratorPage, TheAdapterSwitchNeedsTwoOpeningColumns) {
    ConfiguratorScreen s({});
    EXPECT_TRUE(s.find(QStringLiteral("adapter"))->isVisible());
    test::click(test::findByName<QWidget>(s.find(QStringLiteral("adapter")), QStringLiteral("switch")));
    EXPECT_EQ(s.page->design().adapters().size(), 1u);
    EXPECT_TRUE(s.find(QStringLiteral("passive"))->isVisible());
    test::click(s.find(QStringLiteral("opening-fixed")));
    EXPECT_FALSE(s.find(QStringLiteral("adapter"))->isVisible());
}

TEST(ConfiguratorPage, AValueTypedAndLeftByAClickElsewhereIsKept) {
    ConfiguratorScreen s({});
    pageType(s, QStringLiteral("width"), QStringLiteral("1500"), false);
    // The click on another control commits the typed width first, then acts.
    test::click(s.find(QStringLiteral("opening-fixed")));
    test::processEvents();
    EXPECT_EQ(s.page->design().width(), 1500);
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::fixed);
    // The part size belongs to A2, which is selected at this moment. The tap on A1 must first
    // store 900 for A2 and only then move the selection; in the other order the value would go to
    // A1.
    pageType(s, QStringLiteral("partSize"), QStringLiteral("900"), false);
    s.tapCanvas(s.fieldPoint("A1"));
    // The tap also opens the menu of the field. Escape goes to the layer on top if there is one,
    // so that the menu is closed and not the page addressed.
    test::pressKey(s.screen.top() != nullptr ? s.screen.top() : s.page, Qt::Key_Escape);
    test::processEvents();
    EXPECT_EQ(s.page->design().root()->asDivision()->parts()[1].size, 900);
    EXPECT_EQ(s.page->selected(), "A1");
}

// A window size with the layout expected at it.
struct PageBreakpointCase {
    int width;
    int height;
    bool wide;
    int stage; // the stage's height in the single list; 0: any
};

class ConfiguratorPageLayout : public ::testing::TestWithParam<PageBreakpointCase> {};

// 979 and 980 stand on the two sides of the breakpoint, so moving it by a single pixel fails one
// of the cases. The third case has a lower window and gets a lower stage.
TEST_P(ConfiguratorPageLayout, ColumnsFromNineHundredEighty) {
    const auto &c = GetParam();
    ConfiguratorScreen s({}, QSize(c.width, c.height));
    EXPECT_EQ(s.page->wide(), c.wide);
    EXPECT_EQ(s.find(QStringLiteral("sideColumn"))->isVisible(), c.wide);
    // In the wide layout the stage's height is not pinned, so the 0 of that case skips the
    // comparison.
    if (c.stage > 0) {
        EXPECT_EQ(s.page->stage()->height(), c.stage);
    }
    if (!c.wide && c.height == 700) {
        s.grab(QStringLiteral("page-narrow"));
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ConfiguratorPageLayout,
                         ::testing::Values(PageBreakpointCase{979, 820, false, 394}, PageBreakpointCase{980, 820, true, 0},
                                           PageBreakpointCase{700, 700, false, 360}));

TEST(ConfiguratorPage, ThreeDimensionsWithTheSashButton) {
    ConfiguratorScreen s({});
    auto *mode = s.find(QStringLiteral("mode"));
    // The halves of the control are found by position: three quarters of the width lies in the
    // right one, which is the 3-D view.
    QWidget *threeD = mode->childAt(QPoint(mode->width() * 3 / 4, mode->height() / 2));
    ASSERT_NE(threeD, nullptr);
    test::click(threeD);
    test::processEvents();
    EXPECT_TRUE(s.page->is3d());
    EXPECT_TRUE(s.find(QStringLiteral("view3d"))->isVisible());
    EXPECT_TRUE(s.find(QStringLiteral("dragHint"))->isVisible());
    auto *sashes = test::findByName<VButton>(s.page, QStringLiteral("sashes"));
    ASSERT_TRUE(sashes != nullptr && sashes->isVisible());
    EXPECT_EQ(sashes->label(), QStringLiteral("Open sashes"));
    test::click(sashes);
    // Runs the opening of the sashes to its end, so the value can be compared with exactly 1.0 and
    // no time has to be waited for.
    s.driver.finish();
    test::processEvents();
    EXPECT_EQ(s.page->openController()->value(), 1.0);
    // Fetched again, as the button may have been made anew with its other label.
    sashes = test::findByName<VButton>(s.page, QStringLiteral("sashes"));
    EXPECT_EQ(sashes->label(), QStringLiteral("Close sashes"));
    s.grab(QStringLiteral("stage-3d"));
    s.page->preset("shutter");
    test::processEvents();
    // A shutter on its own has no sashes to open. The button is hidden and not removed, so it can
    // still be asked for its visibility.
    EXPECT_FALSE(test::findByName<VButton>(s.page, QStringLiteral("sashes"))->isVisible());
}

TEST(ConfiguratorPage, ProblemsBarAndABlockedAdd) {
    // Declared before the screen, so it is destroyed after it: the save callback holds a reference
    // to this list.
    std::vector<ConfiguredItem> saved;
    ConfiguratorScreen s({.onSave = [&saved](ConfiguredItem item) { saved.push_back(std::move(item)); },
                  .initialDesign = Design::columns({Opening::fixed, Opening::fixed}, 6200, 1400)});
    auto *bar = s.find(QStringLiteral("problems"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(s.page->blocked());
    EXPECT_FALSE(s.page->priceCard()->addButton()->enabled());
    s.grab(QStringLiteral("problems-bar"));
    // Typing a permitted width clears the problem, and the bar and the add button have to follow
    // without any further action.
    pageType(s, QStringLiteral("width"), QStringLiteral("1800"));
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(s.page->priceCard()->addButton()->enabled());
    test::click(s.page->priceCard()->addButton());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].design.width(), 1800);
    EXPECT_EQ(saved[0].kind, "window");
    EXPECT_EQ(saved[0].systemId, "sys-70");
    EXPECT_EQ(saved[0].glassId, "g-lowe");
    EXPECT_EQ(saved[0].qty, 1);
    // No name was given, so the automatic one is saved with the item.
    EXPECT_EQ(QString::fromStdString(saved[0].name), s.page->autoName());
}

TEST(ConfiguratorPage, ANameEqualToTheAutomaticOneStaysAutomatic) {
    // A stored name that equals the automatic one counts as no name of its own, so it keeps
    // following the design when fields are added or the language changes.
    ConfiguratorScreen automatic({.name = QStringLiteral("Window · 2 fields"), .onSave = [](ConfiguredItem) {}});
    EXPECT_FALSE(automatic.page->customName().has_value());
    ConfiguratorScreen own({.name = QStringLiteral("  Kitchen  "), .onSave = [](ConfiguredItem) {}});
    // The blanks at both ends are cut off before the name is kept.
    EXPECT_EQ(own.page->customName(), QStringLiteral("Kitchen"));
    test::click(own.find(QStringLiteral("title")));
    test::processEvents();
    QWidget *back = test::findByName(own.screen.top(), QStringLiteral("backToAuto"));
    ASSERT_NE(back, nullptr);
    test::click(back);
    test::processEvents();
    EXPECT_FALSE(own.page->customName().has_value());
}

// A tap does two things, selecting the field and opening its menu. A split chosen there is one
// step of the history and makes three fields out of two.
TEST(ConfiguratorCanvas, ATapSelectsTheFieldAndOpensItsMenu) {
    ConfiguratorScreen s({});
    s.tapCanvas(s.fieldPoint("A1"));
    EXPECT_EQ(s.page->selected(), "A1");
    ASSERT_NE(s.screen.top(), nullptr);
    EXPECT_EQ(s.menuValues(), (QStringList{"panel", "cols", "rows", "adR", "merge"}));
    s.grab(QStringLiteral("menu-field"));
    s.chooseMenu(QStringLiteral("cols"));
    EXPECT_EQ(s.page->design().leaves().size(), 3u);
    EXPECT_EQ(s.page->undoCount(), 1u);
    // The scan uses the design after the split, so the point lies in the field that bears the id
    // A2 now.
    s.tapCanvas(s.fieldPoint("A2"));
    s.chooseMenu(QStringLiteral("o:tilt"));
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::tilt);
}

// A refused split must leave no trace but the toast: the two fields remain, and nothing is
// recorded that an undo would have to step over.
TEST(ConfiguratorCanvas, ATooSmallSplitIsRefusedWithAToast) {
    ConfiguratorScreen s({.initialDesign = Design::columns({Opening::fixed, Opening::fixed}, 998, 1400)});
    s.tapCanvas(s.fieldPoint("A1"));
    s.chooseMenu(QStringLiteral("cols"));
    EXPECT_EQ(s.page->design().leaves().size(), 2u);
    EXPECT_EQ(s.page->undoCount(), 0u);
    EXPECT_EQ(s.screen.toast(), QStringLiteral("The field is too small to split."));
}

TEST(ConfiguratorCanvas, AMenuWhoseDesignChangedWhileOpenDropsItsEdit) {
    ConfiguratorScreen s({});
    test::click(s.find(QStringLiteral("opening-fixed")));
    s.tapCanvas(s.fieldPoint("A1"));
    ASSERT_NE(s.screen.top(), nullptr);
    // Called on the page directly, since the menu lies on top and would get the keys. The design
    // under the open menu is thereby no longer the one it was opened for.
    s.page->undo();
    s.chooseMenu(QStringLiteral("panel"));
    // The undo stands: the stale menu neither redid nor reverted it.
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::tiltTurnRight);
    EXPECT_EQ(DesignOps::find(s.page->design().root(), "A1")->asLeaf()->fill(), Fill::glass);
    // An edit would have emptied the redo stack, so the one step left there proves that the menu's
    // choice was dropped.
    EXPECT_EQ(s.page->redoCount(), 1u);
}

TEST(ConfiguratorCanvas, TheDividerMenuSelectsTheFieldBeforeItAndSetsTheAdapter) {
    ConfiguratorScreen s({});
    const auto at = s.dividerPoint();
    ASSERT_TRUE(at.has_value());
    // The divider has no selection of its own; the field before it is selected instead, which is
    // A1. The click on the fixed opening further down therefore acts on A1.
    s.tapCanvas(*at);
    EXPECT_EQ(s.page->selected(), "A1");
    EXPECT_EQ(s.menuValues(), (QStringList{"adapter0", "adapter1", "remove"}));
    s.grab(QStringLiteral("menu-divider"));
    s.chooseMenu(QStringLiteral("adapter1"));
    ASSERT_EQ(s.page->design().adapters().size(), 1u);
    EXPECT_EQ(s.page->design().adapters().front()->passive(), 1);
    // A fixed field in the pair refuses the swap.
    test::click(s.find(QStringLiteral("opening-fixed")));
    // The point is searched again, because the adapter and the fixed field have changed the design
    // since the first tap.
    s.tapCanvas(*s.dividerPoint());
    s.chooseMenu(QStringLiteral("adapter0"));
    EXPECT_EQ(s.screen.toast(), QStringLiteral("An adapter needs two opening sashes. Set the opening of both fields."));
}

TEST(ConfiguratorCanvas, TheDimensionDialogResizesAndRefusesATooLargePart) {
    ConfiguratorScreen s({});
    const auto overall = s.dimPoint(true, true);
    ASSERT_TRUE(overall.has_value());
    s.tapCanvas(*overall);
    ASSERT_NE(s.screen.dialog(), nullptr);
    auto *input = test::findByName<DimensionInput>(s.screen.top(), QStringLiteral("dimensionInput"));
    ASSERT_NE(input, nullptr);
    test::processEvents();
    s.grab(QStringLiteral("dimension-dialog"));
    // Nothing is selected by hand here, so the dialog itself must open with its text selected: the
    // typed digits have to replace the old width for it to become exactly 1500.
    test::typeText(input->input()->lineEdit(), QStringLiteral("1500"));
    test::pressKey(input->input()->lineEdit(), Qt::Key_Return);
    // Gives the event loop a moment to close the dialog and hand its value to the page.
    QTest::qWait(20);
    test::processEvents();
    EXPECT_EQ(s.page->design().width(), 1500);
    const auto part = s.dimPoint(false, true);
    ASSERT_TRUE(part.has_value());
    s.tapCanvas(*part);
    input = test::findByName<DimensionInput>(s.screen.top(), QStringLiteral("dimensionInput"));
    ASSERT_NE(input, nullptr);
    input->input()->lineEdit()->setFocus();
    input->input()->lineEdit()->selectAll();
    // Of the 1500 mm set before, 1301 would leave 199 for the neighbour, one less than the 200
    // named in the message. The count of steps stays at the one made by the overall width.
    test::typeText(input->input()->lineEdit(), QStringLiteral("1301"));
    test::click(test::findByName(s.screen.top(), QStringLiteral("dimensionSave")));
    test::processEvents();
    EXPECT_EQ(s.screen.toast(), QStringLiteral("This size leaves no room for the next field (min. 200 mm)."));
    EXPECT_EQ(s.page->undoCount(), 1u);
}

TEST(ConfiguratorPagePresets, GrabsOfEachKind) {
    for (const char *kind : {"window", "door", "sliding", "fixed", "balcony_door"}) {
        // A new screen for each kind, so the history starts empty and the single step can only be
        // the preset's.
        ConfiguratorScreen s({});
        s.page->preset(kind);
        test::processEvents();
        EXPECT_EQ(s.page->kind(), kind);
        EXPECT_EQ(s.page->undoCount(), 1u);
        s.grab(QStringLiteral("preset-") + QString::fromLatin1(kind));
    }
}

class ConfiguratorPanelGrab : public ::testing::TestWithParam<bool> {};

TEST_P(ConfiguratorPanelGrab, TheWholePanelWithAFieldSelectedAndTheDemoNotice) {
    const bool dark = GetParam();
    // In force before the page is built and until the test ends, so the widgets are made and
    // painted in the same colours.
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    // Starts with the shutter already in the design, which leaves 1780 mm of the 2000 for the
    // window.
    const Design design = DesignEdits::shutterOn(
        Design::columns({Opening::tiltTurnLeft, Opening::turnRight}, 1600, 2000), *test::configuratorCatalog());
    ConfiguratorScreen s({.extraIds = {"net"}, .initialDesign = design});
    test::click(test::findByName<QWidget>(s.find(QStringLiteral("adapter")), QStringLiteral("switch")));
    test::processEvents();
    EXPECT_TRUE(s.find(QStringLiteral("demoNotice"))->isVisible());
    // The box took 220 mm of the 2000: under 1900 the window offers no threshold.
    EXPECT_FALSE(s.find(QStringLiteral("thresholdWindow"))->isVisible());
    s.driver.finish();
    test::processEvents();
    // Takes the panel alone and not the screen, so the whole of it is in the picture even where
    // the page would have to be scrolled.
    test::saveGrab(s.page->panel(), QStringLiteral("configurator/panel-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

INSTANTIATE_TEST_SUITE_P(Palettes, ConfiguratorPanelGrab, ::testing::Values(false, true));

TEST(ConfiguratorPage, ANormThatFailsIsShownButDoesNotBlock) {
    ConfiguratorScreen s({.onSave = [](ConfiguredItem) {}}, {1280, 820}, test::configuratorCatalog(false, true, true));
    ASSERT_TRUE(s.page->result().has_value());
    ASSERT_FALSE(s.page->result()->warnings.empty());
    // rfind with position 0 looks only at the start of the text, so this asks whether the warning
    // begins with "norm".
    EXPECT_EQ(s.page->result()->warnings.front().rfind("norm", 0), 0u);
    EXPECT_TRUE(s.find(QStringLiteral("problems"))->isVisible());
    // The formula of the sill cannot be evaluated. The bar reports it, but the item can still be
    // added: a warning and a blocking problem are two different things for the page.
    EXPECT_FALSE(s.page->blocked());
    EXPECT_TRUE(s.page->priceCard()->addButton()->enabled());
}

TEST(ConfiguratorPage, ACatalogueWithoutColoursShowsAnEmptyStateThatCloses) {
    int closed = 0;
    ConfiguratorScreen s({.onClose = [&closed] { ++closed; }}, {1280, 820}, test::configuratorCatalog(false, true, false, true));
    EXPECT_FALSE(s.page->ready());
    ASSERT_NE(s.find(QStringLiteral("emptyCatalog")), nullptr);
    s.grab(QStringLiteral("empty-catalogue"));
    // A later change of language reaches its texts, and the same Close button stays.
    auto *close = test::findByName<VButton>(s.page, QStringLiteral("close"));
    // Changes the language of the living page, which has to replace its texts without being opened
    // again.
    s.screen.scope->setS(S(Lang::sq));
    test::processEvents();
    auto *title = test::findByName<VLabel>(s.find(QStringLiteral("emptyCatalog")), QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Katalogu nuk ka sisteme, xhama ose ngjyra"));
    EXPECT_EQ(test::findByName<VLabel>(s.find(QStringLiteral("emptyCatalog")), QStringLiteral("body"))->text(),
              QStringLiteral("Shtoni të paktën një sistem, një xham dhe një ngjyrë te Katalogu."));
    // Comparing the pointers shows that the button was given a new label and not built anew.
    EXPECT_EQ(test::findByName<VButton>(s.page, QStringLiteral("close")), close);
    EXPECT_EQ(close->label(), S(Lang::sq).close());
    s.grab(QStringLiteral("empty-catalogue-sq"));
    test::click(s.find(QStringLiteral("close")));
    EXPECT_EQ(closed, 1);
}

TEST(ConfiguratorPage, TheDemoNoticeLeavesOutARollerShutterOnItsOwn) {
    for (const char *kind : {"window", "shutter"}) {
        // Adds the kind to the message of a failure inside the loop, which would otherwise not
        // tell which round failed.
        SCOPED_TRACE(kind);
        ConfiguratorScreen s({.kind = kind});
        s.page->preset(kind);
        test::processEvents();
        EXPECT_EQ(s.find(QStringLiteral("demoNotice"))->isVisible(), std::string(kind) != "shutter");
    }
}

TEST(ConfiguratorCanvas, ATapOnAShutterOnItsOwnOpensNoMenu) {
    ConfiguratorScreen s({.kind = "shutter"});
    s.page->preset("shutter");
    test::processEvents();
    // The drawing is the shutter's one field: the pointer marks it and a tap selects it.
    QTest::mouseMove(s.page->canvas(), s.page->canvas()->drawingArea().center());
    test::processEvents();
    EXPECT_EQ(s.page->hoverId(), "A1");
    s.tapCanvas(s.page->canvas()->drawingArea().center());
    EXPECT_EQ(s.page->selected(), "A1");
    // No layer means that neither a menu nor a dialog was opened by the tap.
    EXPECT_EQ(s.screen.layers(), 0);
    s.grab(QStringLiteral("shutter-tapped"));
    // The one step is the preset's own; hovering and tapping add none.
    EXPECT_EQ(s.page->undoCount(), 1u);
}

// Three states of the text decide the result: seven digits are cut to six, then 1500 is typed,
// then the text is cleared. Saving with an empty input uses the last value that was typed, 1500,
// not the height of 1400 and not zero.
TEST(ConfiguratorCanvas, AClearedInputKeepsTheValueTypedBefore) {
    ConfiguratorScreen s({});
    s.tapCanvas(*s.dimPoint(true, false));
    auto *input = test::findByName<DimensionInput>(s.screen.top(), QStringLiteral("dimensionInput"));
    ASSERT_NE(input, nullptr);
    QLineEdit *edit = input->input()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    test::typeText(edit, QStringLiteral("1234567"));
    EXPECT_EQ(edit->text(), QStringLiteral("123456"));  // six digits at most
    edit->selectAll();
    test::typeText(edit, QStringLiteral("1500"));
    edit->selectAll();
    test::pressKey(edit, Qt::Key_Backspace);
    test::click(test::findByName(s.screen.top(), QStringLiteral("dimensionSave")));
    test::processEvents();
    EXPECT_EQ(s.page->design().totalHeight(), 1500);
    // Cancel changes nothing.
    s.tapCanvas(*s.dimPoint(true, false));
    test::click(test::findByName(s.screen.top(), QStringLiteral("dimensionCancel")));
    test::processEvents();
    // The step of the first dialog is still the only one, so cancelling recorded nothing.
    EXPECT_EQ(s.page->undoCount(), 1u);
}

// Types `text` into the dimension dialog opened by a tap at `at` and presses Enter.
void pageDimension(ConfiguratorScreen &s, QPoint at, const QString &text) {
    s.tapCanvas(at);
    auto *input = test::findByName<DimensionInput>(s.screen.top(), QStringLiteral("dimensionInput"));
    ASSERT_NE(input, nullptr);
    QLineEdit *edit = input->input()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    test::typeText(edit, text);
    test::pressKey(edit, Qt::Key_Return);
    // Return is handled over the event loop, so the closing of the dialog needs a short wait
    // before it can be checked.
    QTest::qWait(20);
    test::processEvents();
    // The dialog has to close whether the page takes the value or ignores it; both happen in the
    // test that follows.
    EXPECT_EQ(s.screen.layers(), 0);
}

TEST(ConfiguratorCanvas, AnOverallWidthUnderThreeHundredMillimetresOfFrameIsIgnored) {
    ConfiguratorScreen s({.initialDesign = Design::single(1000, 1200).copyWith({.extLeft = 30, .extRight = 30})});
    const auto overall = s.dimPoint(true, true);
    ASSERT_TRUE(overall.has_value());
    // The overall width includes both extensions: 359 - 30 - 30 leaves 299 mm of frame, one under
    // the limit, so nothing changes and no toast appears.
    pageDimension(s, *overall, QStringLiteral("359"));
    EXPECT_EQ(s.page->design().width(), 1000);
    EXPECT_EQ(s.page->undoCount(), 0u);
    EXPECT_EQ(s.screen.toast(), QString());
    pageDimension(s, *s.dimPoint(true, true), QStringLiteral("360"));
    // 360 - 60 is exactly 300, which is still accepted and makes the first step of the history.
    EXPECT_EQ(s.page->design().width(), 300);
    EXPECT_EQ(s.page->undoCount(), 1u);
}

TEST(ConfiguratorCanvas, AStaleDimensionDialogDropsItsValue) {
    ConfiguratorScreen s({});
    test::click(s.find(QStringLiteral("opening-fixed")));
    s.tapCanvas(*s.dimPoint(true, true));
    auto *input = test::findByName<DimensionInput>(s.screen.top(), QStringLiteral("dimensionInput"));
    ASSERT_NE(input, nullptr);
    input->input()->lineEdit()->selectAll();
    test::typeText(input->input()->lineEdit(), QStringLiteral("1600"));
    // Undoes the fixed opening while the dialog is open, so its value was typed for a design that
    // is gone.
    s.page->undo();
    test::click(test::findByName(s.screen.top(), QStringLiteral("dimensionSave")));
    test::processEvents();
    // Neither the typed 1600 nor the undone opening may return. The step still waiting to be
    // redone shows that no new edit was recorded.
    EXPECT_EQ(s.page->design().width(), 1300);
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::tiltTurnRight);
    EXPECT_EQ(s.page->redoCount(), 1u);
}

TEST(ConfiguratorCanvas, ThePointerMarksTheFieldOrTheDimensionUnderIt) {
    ConfiguratorScreen s({});
    ConfiguratorCanvas *canvas = s.page->canvas();
    QTest::mouseMove(canvas, s.fieldPoint("A1"));
    test::processEvents();
    EXPECT_EQ(s.page->hoverId(), "A1");
    // The page holds the mark and the canvas gets it through its inputs to paint it, so both must
    // agree.
    EXPECT_EQ(canvas->inputs().hover, "A1");
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(canvas, *s.dimPoint(false, true));
    test::processEvents();
    // Dimensions share one marker value in the place where otherwise the id of a field stands, so
    // a field and a dimension are never marked together.
    EXPECT_EQ(s.page->hoverId(), std::string(ConfiguratorCanvas::kDimHover));
    // A point near the upper right corner, outside the drawing: the mark and the hand cursor both
    // have to go.
    QTest::mouseMove(canvas, QPoint(canvas->width() - 30, 30));
    test::processEvents();
    EXPECT_EQ(s.page->hoverId(), std::nullopt);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
}

TEST(ConfiguratorPage, ResizingAcrossTheBreakpointMovesThePartsAndKeepsTheState) {
    ConfiguratorScreen s({});
    test::click(s.find(QStringLiteral("opening-fixed")));
    ASSERT_TRUE(s.page->wide());
    // Down to 900 and back to 1280 crosses the 980 breakpoint in both directions. The panel and
    // the price card must be visible in each layout, and the edit made before has to outlast both
    // moves.
    s.screen.scope->resize(900, 820);
    test::processEvents();
    EXPECT_FALSE(s.page->wide());
    EXPECT_TRUE(s.page->panel()->isVisible());
    EXPECT_TRUE(s.page->priceCard()->isVisible());
    // The same height as at a width of 979, since the windows are equally high.
    EXPECT_EQ(s.page->stage()->height(), 394);
    s.screen.scope->resize(1280, 820);
    test::processEvents();
    EXPECT_TRUE(s.page->wide());
    EXPECT_TRUE(s.page->panel()->isVisible());
    EXPECT_GT(s.page->stage()->height(), 600);
    EXPECT_EQ(s.page->undoCount(), 1u);
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::fixed);
}

TEST(ConfiguratorPage, ALanguageChangeRemakesThePanelWithTheSameValues) {
    ConfiguratorScreen s({});
    pageType(s, QStringLiteral("width"), QStringLiteral("1500"));
    s.screen.scope->setS(S(Lang::sq));
    test::processEvents();
    // A second round of events, because making the panel anew can itself post events that the
    // first round leaves behind.
    test::processEvents();
    auto *title = test::findByName<VLabel>(s.page, QStringLiteral("fieldTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("FUSHA A2"));
    EXPECT_EQ(pageFieldValue(s, QStringLiteral("width")), 1500);
    // The automatic name is made in the current language, so it changes along with the labels.
    EXPECT_EQ(s.page->itemName(), QStringLiteral("Dritare · 2 fusha"));
    // The new panel must work on the same design and selection as the old one, not merely show
    // them.
    test::click(s.find(QStringLiteral("opening-fixed")));
    EXPECT_EQ(pageOpening(s.page->design(), "A2"), Opening::fixed);
}

TEST(ConfiguratorPage, APanelFillOffersTheDoorPanelModel) {
    ConfiguratorScreen s({});
    EXPECT_FALSE(s.find(QStringLiteral("panelModel"))->isVisible());
    QWidget *fill = s.find(QStringLiteral("fill"));
    // The right half of the control is the panel fill, found by position as the halves are not
    // looked up by name.
    QWidget *panel = fill->childAt(QPoint(fill->width() * 3 / 4, fill->height() / 2));
    ASSERT_NE(panel, nullptr);
    test::click(panel);
    test::processEvents();
    EXPECT_EQ(DesignOps::find(s.page->design().root(), "A2")->asLeaf()->fill(), Fill::panel);
    // The choice of a model makes sense for a panel only, so it was hidden while the field held
    // glass and appears with the new fill.
    EXPECT_TRUE(s.find(QStringLiteral("panelModel"))->isVisible());
    EXPECT_EQ(s.page->undoCount(), 1u);
}

} // namespace
} // namespace tesmaro
