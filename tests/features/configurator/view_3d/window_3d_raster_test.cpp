// The edge strokes of the 3-D view, drawn straight into the frame's pixels, and the frame at a
// device pixel ratio of 2.
#include "features/configurator/view_3d/window_3d_raster.h"

#include "features/configurator/view_3d/window_3d_painter.h"
#include "features/configurator/view_3d/window_3d_scene.h"
#include "core/v_colors.h"
#include "engine/construction.h"
#include "engine/design.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace tesmaro {
namespace {

// The ink of an image: the sum of its alpha, in whole pixels.
double w3dRasterInk(const QImage &image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y)) / 255.0;
    }
    return sum;
}

struct W3dLineCase {
    double degrees;
    double length;
    double width;
};

void PrintTo(const W3dLineCase &c, std::ostream *os) { *os << c.degrees << "° " << c.length << " × " << c.width; }

class Window3DRasterLine : public ::testing::TestWithParam<W3dLineCase> {};

TEST_P(Window3DRasterLine, CoversTheBandOfTheLineAtAnyAngle) {
    const W3dLineCase &c = GetParam();
    Window3DRaster raster;
    QImage &image = raster.begin(QSize(200, 200), 1);
    const double a = c.degrees * std::numbers::pi / 180;
    const QPointF from(100.3 - std::cos(a) * c.length / 2, 100.6 - std::sin(a) * c.length / 2);
    const QPointF to(100.3 + std::cos(a) * c.length / 2, 100.6 + std::sin(a) * c.length / 2);
    Window3DRaster::line(image, from, to, c.width, qRgba(0, 0, 0, 255));
    // The band is as long as the line and half a width more at each end; drawing it the other way
    // round gives the same pixels.
    EXPECT_NEAR(w3dRasterInk(image), c.width * (c.length + c.width), 0.04 * c.width * c.length);
    QImage forward = image.copy();
    QImage &again = raster.begin(QSize(200, 200), 1);
    Window3DRaster::line(again, to, from, c.width, qRgba(0, 0, 0, 255));
    EXPECT_EQ(again, forward);
    // Nothing far from the line.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (qAlpha(again.pixel(x, y)) == 0) continue;
            const QPointF p(x + 0.5, y + 0.5);
            const QPointF d = to - from;
            const double t = std::clamp(QPointF::dotProduct(p - from, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            const QPointF n = p - (from + d * t);
            EXPECT_LT(std::hypot(n.x(), n.y()), c.width / 2 + 1.5) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, Window3DRasterLine,
                         ::testing::Values(W3dLineCase{0, 120, 0.7}, W3dLineCase{90, 120, 0.7}, W3dLineCase{17, 150, 0.7},
                                           W3dLineCase{45, 150, 0.7}, W3dLineCase{71, 150, 0.7},
                                           W3dLineCase{135, 150, 0.7}, W3dLineCase{200, 150, 1.4},
                                           W3dLineCase{-60, 150, 1.4}));

TEST(Window3DRaster, BlendsOverWhatIsThereAndStaysInsideTheImage) {
    Window3DRaster raster;
    QImage &image = raster.begin(QSize(40, 30), 1);
    image.fill(QColor(0xFF, 0xFF, 0xFF));
    // Through the image and far beyond it on both sides.
    Window3DRaster::line(image, QPointF(-500, 15.5), QPointF(500, 15.5), 1, qRgba(0, 0, 0, 255));
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(image.pixel(x, 15), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(x, 14), qRgb(0xFF, 0xFF, 0xFF));
    }
    // A half-covered row takes half the colour; a translucent colour blends by its alpha too.
    Window3DRaster::line(image, QPointF(-5, 5), QPointF(50, 5), 1, qPremultiply(qRgba(0, 0, 0, 255)));
    EXPECT_NEAR(qRed(image.pixel(20, 4)), 128, 2);
    EXPECT_NEAR(qRed(image.pixel(20, 5)), 128, 2);
    Window3DRaster::line(image, QPointF(-5, 25.5), QPointF(50, 25.5), 1, qPremultiply(qRgba(0, 0, 0, 102)));
    EXPECT_NEAR(qRed(image.pixel(20, 25)), 153, 2);
    EXPECT_EQ(qAlpha(image.pixel(20, 25)), 255);
    // Lines wholly outside, of no length or not finite draw nothing.
    const QImage before = image.copy();
    Window3DRaster::line(image, QPointF(-50, -10), QPointF(-5, -40), 1, qRgba(0, 0, 0, 255));
    Window3DRaster::line(image, QPointF(10, 10), QPointF(10, 10), 1, qRgba(0, 0, 0, 255));
    Window3DRaster::line(image, QPointF(10, 10), QPointF(std::nan(""), 10), 1, qRgba(0, 0, 0, 255));
    EXPECT_EQ(image, before);
}

TEST(Window3DRaster, AFrameAtTwiceThePixelsMatchesTheFrameAtOne) {
    Window3DPainter p;
    p.construction = std::make_shared<const Construction>(
        Construction::of(Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400), SystemGeometry()));
    p.palette = VColors::lightPalette();
    p.colorIn = Window3DScene::kProfileColor;
    p.colorOut = QColor(0x38, 0x3E, 0x42);
    p.yaw = -0.55;
    p.pitch = 0.16;
    p.open = 0.4;

    QImage one(400, 300, QImage::Format_ARGB32_Premultiplied);
    one.fill(VColors::lightPalette().bg);
    {
        QPainter painter(&one);
        p.paint(painter, QSizeF(400, 300));
    }
    QImage two(800, 600, QImage::Format_ARGB32_Premultiplied);
    two.setDevicePixelRatio(2);
    two.fill(VColors::lightPalette().bg);
    {
        QPainter painter(&two);
        p.paint(painter, QSizeF(400, 300));
    }
    two.setDevicePixelRatio(1);
    const QImage down = two.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = down.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // The same picture: on average well under one step of a channel per pixel.
    EXPECT_LT(difference / (400.0 * 300 * 3), 1.5);
    EXPECT_NE(one.pixel(200, 150), VColors::lightPalette().bg.rgb()); // something is drawn in the middle
}

} // namespace
} // namespace tesmaro
