/*
 * Sends made-up mouse events to a SignaturePad and checks both ends of the path: the strokes that
 * arrive in the controller and the pixels the pad paints. The drag helper turns points in the
 * pad's units into widget positions through cardRect(), and send delivers them one at a time, so
 * results can be read straight after. Each test makes its controller before the pad that points to
 * it, so the pad is destroyed first. Most tests pass a fixed look, while the theme test leaves it
 * out to see the pad follow the palette.
 */
#include "shared/signature_pad.h"

#include "core/v_colors.h"
#include "core/v_text.h"
#include "shared/signature_controller.h"
#include "shared/v_paint.h"
#include "tests/support/grab_png.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"
#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

const SignaturePadLook kLook{QColor(0xC9, 0xC4, 0xB8), QFont(QStringLiteral("DejaVu Sans"), 13)};
const QString kHint = QStringLiteral("Sign here with your finger or mouse");

// Follows Qt's convention that a move names no button of its own, while `buttons` is the state
// after the event. A release therefore passes Qt::NoButton there.
void send(QWidget &pad, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, pad.mapToGlobal(at), button, buttons, Qt::NoModifier);
    // sendEvent returns once the pad has handled the event, so no event loop has to run before the
    // strokes are checked.
    QApplication::sendEvent(&pad, &event);
}

// A drag through the points, given in the pad's units and sent at the widget's scale.
void drag(SignaturePad &pad, const std::vector<QPointF> &units) {
    const QRectF card = pad.cardRect();
    const double scale = card.width() / SignatureController::padWidth;
    // Undoes the pad's own mapping: scale first, then shift by the card's corner, which is not at
    // (0, 0) when the widget's shape differs from the card's.
    auto widgetAt = [&](QPointF u) { return card.topLeft() + u * scale; };
    send(pad, QEvent::MouseButtonPress, widgetAt(units.front()), Qt::LeftButton);
    // A single point skips this loop and sends a press and a release with no move, which is a tap.
    for (std::size_t i = 1; i < units.size(); ++i) {
        send(pad, QEvent::MouseMove, widgetAt(units[i]), Qt::LeftButton);
    }
    // The release repeats the last position. The tests expect no extra point from it.
    send(pad, QEvent::MouseButtonRelease, widgetAt(units.back()), Qt::NoButton);
}

void saveGrab(QWidget &widget, const QString &name) {
    // A failed ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(QDir().mkpath(test::grabDir()));
    ASSERT_TRUE(test::writeGrabPng(widget.grab().toImage(), (test::grabDir() + QStringLiteral("/")) + name + QStringLiteral(".png")));
}

void expectPoints(const SignatureStroke &stroke, const std::vector<QPointF> &expected) {
    // Sizes have to match first, or the loop would read past the end of a shorter stroke.
    ASSERT_EQ(stroke.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Units go to widget pixels and back through floating point, so the comparison allows a
        // tiny error.
        EXPECT_NEAR(stroke[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(stroke[i].y(), expected[i].y(), 1e-9) << i;
    }
}

TEST(SignaturePad, PointsAreTakenInThePadsOwnUnitsAtAnySize) {
    // The first two sizes have the card's shape and the others do not. In 600 × 400 the card is
    // 600 × 250 with 75 px above and below, and in 300 × 300 it is 300 × 125 starting at y = 87.5,
    // so the offset is tested with a fraction too.
    for (const QSize size : {QSize(480, 200), QSize(960, 400), QSize(600, 400), QSize(300, 300)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        SignatureController controller;
        SignaturePad pad(&controller, kHint, kLook);
        pad.resize(size);
        pad.show();

        const QRectF card = pad.cardRect();
        EXPECT_NEAR(card.width() / card.height(), 480.0 / 200.0, 1e-9);
        EXPECT_NEAR(card.center().x(), size.width() / 2.0, 1e-9);
        EXPECT_NEAR(card.center().y(), size.height() / 2.0, 1e-9);

        drag(pad, {{100, 100}, {150, 120}, {300, 100}});
        ASSERT_EQ(controller.strokes().size(), 1u);
        expectPoints(controller.strokes()[0], {{100, 100}, {150, 120}, {300, 100}});
    }
}

TEST(SignaturePad, ATapLeavesADotAndEachPressStartsANewStroke) {
    SignatureController controller;
    SignaturePad pad(&controller, kHint, kLook);
    pad.resize(480, 200);
    pad.show();

    drag(pad, {{50, 60}});
    drag(pad, {{70, 80}, {90, 85}});
    ASSERT_EQ(controller.strokes().size(), 2u);
    expectPoints(controller.strokes()[0], {{50, 60}});
    expectPoints(controller.strokes()[1], {{70, 80}, {90, 85}});
}

TEST(SignaturePad, MovesWithoutAPressOrWithAnotherButtonDrawNothing) {
    SignatureController controller;
    SignaturePad pad(&controller, kHint, kLook);
    pad.resize(480, 200);
    pad.show();

    send(pad, QEvent::MouseMove, {10, 10}, Qt::NoButton);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(20, 20), pad.mapToGlobal(QPointF(20, 20)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&pad, &right);
    // The move comes with a button held, so the pad may not draw merely because some button is
    // down: a left press has to come first.
    send(pad, QEvent::MouseMove, {30, 30}, Qt::RightButton);
    EXPECT_TRUE(controller.isEmpty());
}

TEST(SignaturePad, DragsBeyondThePadAreRecordedAsTheyCome) {
    SignatureController controller;
    SignaturePad pad(&controller, kHint, kLook);
    pad.resize(480, 200);
    pad.show();

    // At this size 520 and 560 lie past the right edge and -20 above the top. They must come back
    // unchanged, neither clamped nor dropped.
    drag(pad, {{400, 100}, {520, 110}, {560, -20}});
    expectPoints(controller.strokes()[0], {{400, 100}, {520, 110}, {560, -20}});
}

TEST(SignaturePad, ShowsTheHintUntilSomethingIsDrawnAndAgainAfterClear) {
    SignatureController controller;
    SignaturePad pad(&controller, kHint, kLook);
    pad.resize(480, 200);
    pad.show();
    // The hint is centred; the middle band of the card holds its grey text only while empty.
    auto hintInk = [&] {
        const QImage image = pad.grab().toImage();
        int grey = 0;
        for (int x = 120; x < 360; ++x) {
            for (int y = 90; y < 110; ++y) {
                const QColor c = image.pixelColor(x, y);
                // Counts red values strictly between 0x90 and 0xF0. The white card, at 0xFF, falls
                // outside that range, so a blank band gives zero.
                grey += c.red() < 0xF0 && c.red() > 0x90 ? 1 : 0;
            }
        }
        return grey;
    };
    EXPECT_GT(hintInk(), 50);
    saveGrab(pad, QStringLiteral("signature_pad_empty"));

    // This stroke stays near the top left corner, outside the sampled band of x 120 to 359 and y
    // 90 to 109, so its ink cannot affect the count.
    drag(pad, {{20, 20}, {25, 25}});
    EXPECT_EQ(hintInk(), 0);
    // The clear goes to the controller and not to the pad, which has to bring the hint back from
    // the controller's state.
    controller.clear();
    EXPECT_GT(hintInk(), 50);
}

TEST(SignaturePad, ADrawnSignatureIsSavedForAPersonToLookAt) {
    SignatureController controller;
    SignaturePad pad(&controller, kHint, kLook);
    // The card becomes 720 × 300, which leaves 20 px above and below and makes one unit 1.5 px.
    pad.resize(720, 340);  // wider than tall: the card is centred with room above and below
    pad.show();

    drag(pad, {{40, 140}, {60, 90}, {75, 55}, {90, 90}, {110, 140}});
    drag(pad, {{55, 110}, {95, 108}});
    drag(pad, {{125, 140}, {128, 105}, {140, 100}, {155, 110}, {158, 140}});
    drag(pad, {{215, 110}, {195, 102}, {178, 120}, {190, 140}, {212, 130}, {218, 108}, {220, 140}, {232, 138}});
    drag(pad, {{30, 160}, {110, 164}, {200, 158}, {260, 155}});
    drag(pad, {{250, 90}});
    saveGrab(pad, QStringLiteral("signature_pad_drawn"));

    const QImage image = pad.grab().toImage();
    const QRectF card = pad.cardRect();
    // White card, ink on it, the parent's background outside it.
    EXPECT_EQ(image.pixelColor(card.topLeft().toPoint() + QPoint(40, 20)), QColor(Qt::white));
    const double scale = card.width() / 480;
    // The bar of the "A" is the straight segment from (55, 110) to (95, 108).
    const QPoint onStroke = (card.topLeft() + QPointF(75, 109) * scale).toPoint();
    // The point (75, 109) is the middle of the bar and lands near (112, 184) in the widget. The
    // limit of 120 leaves room for a blended edge pixel while white, at 255, still fails.
    EXPECT_LT(image.pixelColor(onStroke).lightness(), 120);
}

TEST(SignaturePad, TakesItsBorderAndHintFromTheThemeAndFollowsIt) {
    const VColors &light = VColors::lightPalette();
    const VColors &dark = VColors::darkPalette();
    EXPECT_EQ(SignaturePadLook::of(light).border, light.lineStrong);
    EXPECT_EQ(SignaturePadLook::of(dark).border, dark.lineStrong);
    EXPECT_EQ(SignaturePadLook::of(light).hint.pixelSize(), VPaint::font(VText::body).pixelSize());
    EXPECT_EQ(SignaturePadLook::of(light).hint.family(), VPaint::font(VText::body).family());

    SignatureController controller;
    // With no look given, the pad takes its border and hint from the palette in force.
    SignaturePad pad(&controller, kHint);
    pad.resize(480, 200);
    pad.show();
    // The left edge of the card, half-way down, is all border.
    auto edge = [&pad] { return pad.grab().toImage().pixelColor(0, 100).rgb(); };
    EXPECT_EQ(edge(), light.lineStrong.rgb());
    {
        // The dark palette holds until the end of this block, and the check after it expects the
        // same pad to have gone back to the light border.
        test::PaletteScope palette(dark);
        EXPECT_EQ(edge(), dark.lineStrong.rgb());
        // The card stays white with its grey baseline whatever the theme.
        EXPECT_EQ(pad.grab().toImage().pixelColor(240, 20), QColor(Qt::white));
        drag(pad, {{60, 120}, {110, 80}, {160, 130}, {230, 90}});
        test::saveGrab(&pad, QStringLiteral("forms/signature_pad_dark"));
    }
    EXPECT_EQ(edge(), light.lineStrong.rgb());
}

} // namespace
} // namespace tesmaro
