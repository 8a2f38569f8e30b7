// The configurator page driven by the mouse and keys: defaults, the one edit path and its
// history, presets, naming, the problems bar, the add action, the 980 px breakpoint, the 3-D
// stage, the undo keys, and the canvas with its menus and the dimension dialog; grabs of each.
#include "features/configurator/configurator_page.h"

#include "engine/design_ops.h"
#include "features/configurator/config_panel.h"
#include "features/configurator/configurator_canvas.h"
#include "features/configurator/dimension_input.h"
#include "features/configurator/kind_picker.h"
#include "features/configurator/opening_button.h"
#include "features/configurator/price_card.h"
#include "features/configurator/window_3d_open_controller.h"
#include "features/configurator/window_painter.h"
#include "shared/animation_controller.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/features/configurator/configurator_catalog.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

// A page on a screen of the program: the navigator under it, so that menus, dialogs and toasts
// open as they do in the program.
struct PageScreen {
    // Builds the page, puts it on a screen and lets it settle before a test touches it. The page
    // is made first because the screen is constructed around it, which works only while the
    // members stay declared in that order. The default size gives the wide layout, and the default
    // catalogue is the demo one.
    explicit PageScreen(ConfiguratorPage::Config config, QSize size = {1280, 820},
                        std::shared_ptr<const Catalog> catalog = test::configuratorCatalog(true))
        : page(new ConfiguratorPage(std::move(config), std::move(catalog))), screen(Lang::en, size, page) {
        // The first events lay the page out and may start animations; finishing these afterwards
        // leaves the widgets at their final places.
        test::processEvents();
        driver.finish();
    }

    [[nodiscard]] QWidget *find(const QString &name) const { return test::findByName(page, name); }
    [[nodiscard]] ConfigPanel *panel() const { return page->panel(); }
    // The canvas point of a field's centre, and of the centre of a divider.
    [[nodiscard]] QPoint fieldPoint(const std::string &leafId) const {
        // Built anew from the current design on each call, so a point must be fetched again after
        // an edit that moves the fields.
        const auto construction = Construction::of(page->design(), SystemGeometry());
        // The hit tests count from the corner of the drawing area, while a click counts from the
        // corner of the canvas; therefore the corner is added to the answers.
        const QRect area = page->canvas()->drawingArea();
        for (int y = 0; y < area.height(); y += 4) {
            for (int x = 0; x < area.width(); x += 4) {
                const auto hit = WindowPainter::hit(construction, QSizeF(area.size()), QPointF(x, y));
                // An empty hit never equals an id. Points that also lie on a dimension are left
                // out, because the tap is meant for the field.
                if (hit == leafId && !WindowPainter::dimHit(construction, QSizeF(area.size()), QPointF(x, y))) {
                    // A point well inside the field: keep scanning to its middle.
                    QPoint first(x, y);
                    // From the first point found the scan walks right and down in steps of 4 while
                    // it stays in the field. A first point of (100, 40) with ends at 300 and 440
                    // gives (200, 240).
                    int right = x;
                    while (WindowPainter::hit(construction, QSizeF(area.size()), QPointF(right + 4, y)) == leafId) {
                        right += 4;
                    }
                    int bottom = y;
                    while (WindowPainter::hit(construction, QSizeF(area.size()), QPointF(x, bottom + 4)) == leafId) {
                        bottom += 4;
                    }
                    return area.topLeft() + QPoint((first.x() + right) / 2, (first.y() + bottom) / 2);
                }
            }
        }
        // Marks the test as failed without leaving the function, since a fatal assertion cannot be
        // used in a function that returns a value.
        ADD_FAILURE() << "no point on field " << leafId;
        return {};
    }
    [[nodiscard]] std::optional<QPoint> dividerPoint() const {
        const auto construction = Construction::of(page->design(), SystemGeometry());
        const QRect area = page->canvas()->drawingArea();
        // Starts at half the height, so a divider that runs from top to bottom is met near its
        // middle. Across, each pixel is tried, as a divider is narrow.
        for (int y = area.height() / 2; y < area.height(); y += 2) {
            for (int x = 0; x < area.width(); ++x) {
                if (WindowPainter::dividerHit(construction, QSizeF(area.size()), QPointF(x, y)) &&
                    !WindowPainter::dimHit(construction, QSizeF(area.size()), QPointF(x, y))) {
                    return area.topLeft() + QPoint(x, y);
                }
            }
        }
        return std::nullopt;
    }
    // Answers the first matching point from the top left, or nothing, which leaves it to the test
    // to decide whether that is a failure.
    [[nodiscard]] std::optional<QPoint> dimPoint(bool overall, bool horizontal) const {
        const auto construction = Construction::of(page->design(), SystemGeometry());
        const QRect area = page->canvas()->drawingArea();
        for (int y = 0; y < area.height(); y += 2) {
            for (int x = 0; x < area.width(); x += 2) {
                const auto hit = WindowPainter::dimHit(construction, QSizeF(area.size()), QPointF(x, y));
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
        // A fatal assertion leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(row, nullptr) << value.toStdString();
        test::click(row);
        test::processEvents();
    }
    [[nodiscard]] QStringList menuValues() const {
        QStringList values;
        if (screen.top() == nullptr) {
            return values;
        }
        for (QWidget *w : screen.top()->findChildren<QWidget *>()) {
            // The entries for openings, named "menu-o:", are left out; for the rest the five
            // characters of "menu-" are cut off, so "menu-cols" becomes "cols".
            if (w->objectName().startsWith(QStringLiteral("menu-")) && !w->objectName().startsWith(QStringLiteral("menu-o:"))) {
                values << w->objectName().mid(5);
            }
        }
        return values;
    }
    void grab(const QString &name) const {
        // Animations are brought to their end before the picture is taken, so that it does not
        // depend on timing.
        driver.finish();
        test::processEvents();
        test::saveGrab(screen.scope.get(), QStringLiteral("configurator/") + name);
    }

    // Mutable because the const helper that takes pictures advances it. As the first member it
    // exists before the page is built and is destroyed after the page and the screen.
    mutable test::ManualAnimationDriver driver;
    ConfiguratorPage *page;
    test::DialogScreen screen;
};

// The id must name a leaf of the design, since neither the lookup nor the cast is checked for
// null.
Opening pageOpening(const Design &design, const std::string &leafId) {
    return DesignOps::find(design.root(), leafId)->asLeaf()->opening();
}

TEST(ConfiguratorPage, OpensOnTheTwoSashWindowWithTheLastFieldSelected) {
    PageScreen s({});
    EXPECT_EQ(s.page->design().width(), 1300);
    EXPECT_EQ(s.page->design().height(), 1400);
    EXPECT_EQ(s.page->design().leaves().size(), 2u);
    EXPECT_EQ(s.page->kind(), "window");
    EXPECT_EQ(s.page->selected(), "A2");
    EXPECT_EQ(s.page->glass().id, "g-lowe");
    // Only the start is compared, as the line goes on with computed values.
    EXPECT_TRUE(s.page->subtitle().startsWith(QStringLiteral("1300 × 1400 mm · PVC 70")));
    EXPECT_EQ(s.page->itemName(), s.page->autoName());
    EXPECT_TRUE(s.page->wide());
    EXPECT_FALSE(s.find(QStringLiteral("close"))->isVisible());
    s.grab(QStringLiteral("page-wide"));
}

} // namespace
} // namespace tesmaro
