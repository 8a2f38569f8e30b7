#include "core/animation.h"
#include "core/curve.h"
#include "core/frame_driver.h"
#include "tests/support/ui_harness.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tesmaro {
namespace {

struct CurvePoint {
    double t;
    double standard;
    double easeOut;
};

TEST(Curve, EasesLikeTheCubicsOfTheControls) {
    // Reference values found by bisection on the Bézier, independently of Curve.
    const CurvePoint points[] = {{0.0, 0.0, 0.0},          {0.1, 0.15625, 0.494391},  {0.25, 0.60722, 0.825622},
                                 {0.5, 0.877834, 0.971779}, {0.75, 0.97548, 0.997677}, {0.9, 0.996459, 0.999878},
                                 {1.0, 1.0, 1.0}};
    for (const auto &p : points) {
        SCOPED_TRACE(p.t);
        EXPECT_NEAR(Curve::standard().transform(p.t), p.standard, 1e-5);
        EXPECT_NEAR(Curve::easeOut().transform(p.t), p.easeOut, 1e-5);
        EXPECT_NEAR(Curve::linear().transform(p.t), p.t, 1e-9);
    }
    EXPECT_EQ(Curve::standard().transform(-1), 0.0);
    EXPECT_EQ(Curve::standard().transform(2), 1.0);
}

// Counts its paints, so that a test sees the frames an animation asks for.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

TEST(Animation, StepsWithTheFakeClockAndRepaintsItsWidget) {
    test::ManualAnimationDriver driver;
    PaintCounter widget;
    widget.resize(40, 40);
    test::showAndWait(&widget);
    Animation hover(&widget);
    EXPECT_DOUBLE_EQ(hover.value(), 0.0);

    hover.start(0, 1, 140, Curve::standard());
    EXPECT_TRUE(hover.running());
    EXPECT_DOUBLE_EQ(hover.value(), 0.0);
    const int before = widget.paints;
    driver.advance(35);
    EXPECT_DOUBLE_EQ(hover.progress(), 0.25);
    EXPECT_NEAR(hover.value(), 0.60722, 1e-5);
    EXPECT_GT(widget.paints, before);

    driver.advance(105);
    EXPECT_FALSE(hover.running());
    EXPECT_DOUBLE_EQ(hover.value(), 1.0);
    driver.frame();
    EXPECT_TRUE(FrameDriver::instance().idle());
}

TEST(Animation, TurnsFromWhereItIs) {
    test::ManualAnimationDriver driver;
    PaintCounter widget;
    Animation press(&widget, 1.0);
    press.start(1.0, 0.98, 80);
    driver.advance(40);
    EXPECT_NEAR(press.value(), 0.99, 1e-9);
    press.animateTo(1.0, 80);
    EXPECT_NEAR(press.value(), 0.99, 1e-9);
    driver.advance(40);
    EXPECT_NEAR(press.value(), 0.995, 1e-9);
    driver.finish();
    EXPECT_DOUBLE_EQ(press.value(), 1.0);
}

TEST(Animation, SetJumpsAndAZeroDurationEndsAtOnce) {
    test::ManualAnimationDriver driver;
    PaintCounter widget;
    Animation a(&widget);
    a.set(0.4);
    EXPECT_DOUBLE_EQ(a.value(), 0.4);
    EXPECT_FALSE(a.running());
    a.start(0, 5, 0);
    EXPECT_DOUBLE_EQ(a.value(), 5.0);
    driver.finish();
}

TEST(FrameDriver, ForgetsFramesOfDestroyedOwners) {
    test::ManualAnimationDriver driver;
    auto widget = std::make_unique<PaintCounter>();
    Animation a(widget.get());
    a.start(0, 1, 1000);
    EXPECT_FALSE(FrameDriver::instance().idle());
    widget.reset();
    driver.frame();
    EXPECT_TRUE(FrameDriver::instance().idle());
}

TEST(Animation, SetAndARestartEndTheFramesOfTheRunBefore) {
    // Begun on one clock and stopped by set(), a run must ask for no more frames: on the clock of
    // a later test its old end time may never come.
    test::ManualAnimationDriver driver;
    PaintCounter widget;
    Animation a(&widget);
    a.start(0, 1, 100000);
    a.set(1);
    driver.frame();
    EXPECT_TRUE(FrameDriver::instance().idle());

    a.start(0, 1, 100000);
    a.start(1, 0, 32);
    driver.advance(32);
    driver.frame();
    EXPECT_TRUE(FrameDriver::instance().idle());
}

// Time that passes the end between a frame's tick and the next look at the clock (a busy
// machine) still brings a last frame, which ticks at the end: a toast whose last tick saw it
// running stayed on screen and held back every message after it.
TEST(Animation, AFrameThatSawItRunningIsFollowedByOneAtItsEnd) {
    test::ManualAnimationDriver driver;
    QObject owner;
    std::vector<double> seen;
    Animation *fade = nullptr;
    Animation animation(&owner, [&] {
        seen.push_back(fade->value());
        if (seen.size() == 1) driver.clock().advance(500);
    });
    fade = &animation;
    animation.start(0, 1, 100);
    driver.frame();
    driver.frame();
    EXPECT_EQ(seen, (std::vector<double>{0.0, 1.0}));
    EXPECT_TRUE(FrameDriver::instance().idle());
}

TEST(FakeClock, MovesOnlyWhenTold) {
    test::FakeClock clock;
    const QDateTime start = clock.now();
    EXPECT_EQ(clock.elapsedMs(), 0);
    clock.advance(1500);
    EXPECT_EQ(clock.elapsedMs(), 1500);
    EXPECT_EQ(start.msecsTo(clock.now()), 1500);
    clock.setNow(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
}

} // namespace
} // namespace tesmaro
