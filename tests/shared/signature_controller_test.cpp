/*
 * Feeds strokes to a SignatureController point by point and checks how they are kept and how they
 * come out as a PNG. The first tests look at strokes(), isEmpty() and the changed signal. The
 * later ones pass the result of toPng() through pngOf, which waits for the task and decodes the
 * bytes, and then look at the image's size and pixels. The expected sizes follow one rule: the
 * bounds of the points plus 8 units on each side, at two pixels per unit, held at 2000 pixels a
 * side.
 */
#include "shared/signature_controller.h"

#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/grab_dir.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tesmaro {
namespace {

using test::waitForTask;

// When the controller yields no PNG this gives a null image, so a caller has to check isNull() or
// the size before it reads pixels.
QImage pngOf(const SignatureController &controller) {
    const auto bytes = waitForTask(controller.toPng());
    if (!bytes) {
        return {};
    }
    // These eight bytes open each PNG file. None of them is zero, so the plain string literal is
    // compared in full.
    EXPECT_TRUE(bytes->startsWith("\x89PNG\r\n\x1a\n"));
    return QImage::fromData(*bytes, "PNG");
}

void expectTransparentCorners(const QImage &image) {
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)}) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0);
    }
}

// Even a faint antialiased pixel counts as ink, so a false result means the pixel is fully
// transparent.
bool inked(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; }

TEST(SignatureController, AFreshControllerIsEmptyAndGivesNoPng) {
    SignatureController controller;
    EXPECT_TRUE(controller.isEmpty());
    EXPECT_FALSE(waitForTask(controller.toPng()));
}

TEST(SignatureController, EveryChangeIsAnnounced) {
    SignatureController controller;
    QSignalSpy changed(&controller, &SignatureController::changed);
    controller.start({10, 10});
    controller.extend({20, 12});
    controller.extend({30, 15});
    controller.start({40, 40});
    // One signal per call: two starts and two extends make four, and the clear() below brings the
    // count to five.
    EXPECT_EQ(changed.count(), 4);
    // An ASSERT, since the lines after it index into the strokes and must not run on a shorter
    // list.
    ASSERT_EQ(controller.strokes().size(), 2u);
    EXPECT_EQ(controller.strokes()[0].size(), 3u);
    EXPECT_EQ(controller.strokes()[1], SignatureStroke{QPointF(40, 40)});

    controller.clear();
    EXPECT_EQ(changed.count(), 5);
    EXPECT_TRUE(controller.isEmpty());
    EXPECT_FALSE(waitForTask(controller.toPng()));
}

TEST(SignatureController, ExtendingWithoutAStrokeStartsOne) {
    SignatureController controller;
    controller.extend({5, 6});
    ASSERT_EQ(controller.strokes().size(), 1u);
    EXPECT_EQ(controller.strokes()[0], SignatureStroke{QPointF(5, 6)});
}

TEST(SignatureController, PointsThatAreNotFiniteAreDropped) {
    SignatureController controller;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One bad coordinate drops the whole point, and the dropped start leaves no empty stroke
    // behind.
    controller.start({nan, 3});
    EXPECT_TRUE(controller.isEmpty());
    controller.start({1, 1});
    controller.extend({std::numeric_limits<double>::infinity(), 1});
    EXPECT_EQ(controller.strokes()[0].size(), 1u);
}

struct PngCase {
    const char *name;
    std::vector<SignatureStroke> strokes;
    int width;
    int height;
};
// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const PngCase &c, std::ostream *os) { *os << c.name; }

class SignaturePng : public ::testing::TestWithParam<PngCase> {};

TEST_P(SignaturePng, IsTheBoundsWithEightUnitsAroundAtTwoPixelsPerUnit) {
    const PngCase &c = GetParam();
    SignatureController controller;
    for (const SignatureStroke &stroke : c.strokes) {
        // Each case needs at least one point per stroke, because front() on an empty vector is
        // undefined.
        controller.start(stroke.front());
        for (std::size_t i = 1; i < stroke.size(); ++i) {
            controller.extend(stroke[i]);
        }
    }
    const QImage image = pngOf(controller);
    ASSERT_FALSE(image.isNull());
    // For two_strokes_share_the_bounds, x runs from 10 to 200 and y from 10 to 150, so the image
    // is 2 × (190 + 16) = 412 by 2 × (140 + 16) = 312.
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_TRUE(image.hasAlphaChannel());
    expectTransparentCorners(image);
}

// The two cases past the limit are cut on the long side only. A width of 2 × (1000 + 16) = 2032 is
// held at 2000, and a height of 2 × (1400 + 16) = 2832 likewise, while the other side keeps its
// full size, as in 2 × (10 + 16) = 52.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SignaturePng,
    ::testing::Values(
        // 2 × (0 + 16) on each side.
        PngCase{"single_dot", {{{100, 100}}}, 32, 32},
        PngCase{"horizontal_stroke", {{{100, 100}, {300, 100}}}, 432, 32},
        // 26.3 × 2 = 52.6 rounds to 53; 16.2 × 2 = 32.4 rounds to 32.
        PngCase{"fractional_bounds", {{{0, 0}, {10.3, 0.2}}}, 53, 32},
        PngCase{"two_strokes_share_the_bounds", {{{10, 10}, {20, 30}}, {{200, 150}}}, 412, 312},
        // 984 + 16 units make exactly the limit.
        PngCase{"at_the_limit", {{{-200, 50}, {784, 50}}}, 2000, 32},
        PngCase{"wider_than_the_limit", {{{-300, 50}, {700, 50}}}, 2000, 32},
        PngCase{"taller_than_the_limit", {{{50, -600}, {60, 800}}}, 52, 2000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SignaturePng, ASingleTapIsADotOfRadiusOnePointTwoAtTheCentre) {
    SignatureController controller;
    controller.start({100, 100});
    const QImage image = pngOf(controller);
    ASSERT_EQ(image.size(), QSize(32, 32));
    // The point lies at 8 units = 16 px; the dot reaches 2.4 px around it and no further.
    EXPECT_TRUE(inked(image, 15, 15));
    EXPECT_TRUE(inked(image, 16, 16));
    // Pixel 20 begins 4 px below the centre at 16 and pixel 11 ends 4 px to its left, so both lie
    // outside the 2.4 px radius.
    EXPECT_FALSE(inked(image, 16, 20));
    EXPECT_FALSE(inked(image, 11, 16));
    const QRgb centre = image.pixel(16, 16);
    EXPECT_EQ(qAlpha(centre), 255);
    // QColor::rgb() sets the alpha byte to 0xFF, so the mask leaves just the colour to compare.
    EXPECT_EQ(QColor::fromRgba(centre).rgb() & 0xFFFFFF, 0x17181Au);
}

TEST(SignaturePng, AStrokeWiderThanTheLimitIsCutAtTheRight) {
    SignatureController controller;
    controller.start({-300, 50});
    controller.extend({700, 50});
    const QImage image = pngOf(controller);
    ASSERT_EQ(image.width(), 2000);
    // Starts 8 units in from the left edge; runs on through the right edge.
    EXPECT_FALSE(inked(image, 10, 16));
    EXPECT_TRUE(inked(image, 17, 16));
    // Ink in the last column tells cutting from shrinking: scaled to fit, the line would end near
    // column 1984 and leave a margin.
    EXPECT_TRUE(inked(image, 1999, 16));
    EXPECT_FALSE(inked(image, 1999, 0));
}

TEST(SignaturePng, ASignatureIsSavedForAPersonToLookAt) {
    SignatureController controller;
    // A hand-written "Ana" with an underline.
    const std::vector<SignatureStroke> strokes = {
        {{40, 140}, {60, 90}, {75, 55}, {90, 90}, {110, 140}},
        {{55, 110}, {95, 108}},
        {{125, 140}, {128, 105}, {140, 100}, {155, 110}, {158, 140}},
        {{215, 110}, {195, 102}, {178, 120}, {190, 140}, {212, 130}, {218, 108}, {220, 140}, {232, 138}},
        {{30, 160}, {110, 164}, {200, 158}, {260, 155}},
        {{250, 90}},
    };
    for (const SignatureStroke &stroke : strokes) {
        controller.start(stroke.front());
        for (std::size_t i = 1; i < stroke.size(); ++i) {
            controller.extend(stroke[i]);
        }
    }
    const auto bytes = waitForTask(controller.toPng());
    ASSERT_TRUE(bytes);
    const QImage image = QImage::fromData(*bytes, "PNG");
    // The points run from 30 to 260 across and from 55 to 164 down, hence 230 and 109, which makes
    // 492 × 250 pixels.
    EXPECT_EQ(image.size(), QSize(2 * (230 + 16), 2 * (109 + 16)));
    expectTransparentCorners(image);

    ASSERT_TRUE(QDir().mkpath(test::grabDir()));
    QFile file((test::grabDir() + QStringLiteral("/signature_png.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*bytes);
}

} // namespace
} // namespace tesmaro
