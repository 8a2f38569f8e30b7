// The nine module pictograms: one per module, all different, none outside 0..8; and a sheet of
// them, with the shell's further icons, at the sizes the screens use.
#include "shared/module_icons.h"

#include "core/v_theme_x.h"
#include "features/shell/brand_mark.h"
#include "shared/v_icons.h"
#include "tests/support/grab_png.h"
#include "tests/support/ui_harness.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <vector>

namespace tesmaro::test {
namespace {

TEST(ModuleIcons, NineDifferentPictogramsAndNoneOutsideTheModules) {
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ModuleIcons::of(i).isNull());
        // Comparing with the earlier ones alone covers each pair once.
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(ModuleIcons::of(i), ModuleIcons::of(j));
        }
    }
    // The nearest indexes on both sides of 0..8 give a null icon.
    EXPECT_TRUE(ModuleIcons::of(-1).isNull());
    EXPECT_TRUE(ModuleIcons::of(9).isNull());
}

TEST(ModuleIcons, EveryIconAndTheBrandMarksAreValidDrawings) {
    std::vector<VIcon> icons;
    for (int i = 0; i < 9; ++i) {
        icons.push_back(ModuleIcons::of(i));
    }
    for (const VIcon &icon : {VIcons::sun(), VIcons::moon(), VIcons::menu(), VIcons::chevronRight(), VIcons::lock(),
                              VIcons::signOut(), VIcons::trash(), VIcons::person()}) {
        icons.push_back(icon);
    }
    const VColors p = VThemeX::v();
    // Nine module icons, eight further ones and two brand marks make 19 columns of 56 pixels. With
    // a margin of 8 on each side the sheet is 19 * 56 + 16 = 1080 wide and 3 * 56 + 16 = 184 high.
    QImage sheet((icons.size() + 2) * 56 + 16, 3 * 56 + 16, QImage::Format_ARGB32);
    sheet.fill(p.panel);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        // elements() holds just the inner shapes, so they need an svg root around them before the
        // renderer can parse them.
        const QSvgRenderer renderer(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
                                                   "fill=\"none\" stroke=\"black\">%1</svg>")
                                        .arg(icons[i].elements())
                                        .toUtf8());
        EXPECT_TRUE(renderer.isValid());
        const double x = 8 + 56.0 * static_cast<double>(i);
        // One column for each icon, with rows at 8, 64 and 120 for the sizes 18, 24 and 48.
        icons[i].paint(painter, QRectF(x, 8, 56, 56), 18, p.textSecondary);
        icons[i].paint(painter, QRectF(x, 64, 56, 56), 24, p.text);
        icons[i].paint(painter, QRectF(x, 120, 56, 56), 48, p.text);
    }
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        QSvgRenderer mark(BrandMark::resourceFor(dark));
        EXPECT_TRUE(mark.isValid());
        // The marks take the two columns after the icons: 8 + 56 * 17 = 960 for the first and 1016
        // for the dark one. The 48 pixel square is centred in the cell of the bottom row, 4 pixels
        // in from each side.
        const double x = 8 + 56.0 * static_cast<double>(icons.size() + (dark ? 1 : 0));
        mark.render(&painter, QRectF(x + 4, 124, 48, 48));
    }
    // The painter has to let go of the sheet before it is written.
    painter.end();
    // The shell's grab folder may not exist yet when this test runs first.
    ASSERT_TRUE(QDir().mkpath(grabDir() + QStringLiteral("/shell")));
    EXPECT_TRUE(writeGrabPng(sheet, grabDir() + QStringLiteral("/shell/icons.png")));
}

} // namespace
} // namespace tesmaro::test
