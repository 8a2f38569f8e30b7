// The animation controller on the test clock: forward and reverse runs with their easings, the
// statuses they pass through, turning round half-way, jumps.
#include "shared/animation_controller.h"

#include "tests/support/ui_harness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using Status = AnimationController::Status;

// One sampled instant of a 200 ms run. The flag forward also fixes the start value, 0 or 1, so
// each case begins at the end it runs away from and has the full 200 ms ahead of it.
struct ControllerEaseCase {
    const char *name;
    Curve curve;
    bool forward;
    int atMs;
    double expected; // the value shown at that time of a 200 ms run
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be reported as raw bytes instead of by its name.
void PrintTo(const ControllerEaseCase &c, std::ostream *os) { *os << c.name; }

class ControllerEases : public ::testing::TestWithParam<ControllerEaseCase> {};

TEST_P(ControllerEases, FollowsItsCurveInTime) {
    const auto &c = GetParam();
    test::ManualAnimationDriver driver;
    AnimationController controller({.durationMs = 200, .curve = c.curve, .value = c.forward ? 0.0 : 1.0});
    if (c.forward) {
        controller.forward();
    } else {
        controller.reverse();
    }
    // The time may lie past the end of the run: 240 ms in the last case, where the value must rest
    // at 0 and not overshoot.
    driver.advance(c.atMs);
    EXPECT_NEAR(controller.value(), c.expected, 1e-6);
    // The raw value moves evenly with time whatever the curve, so its expectation is plain
    // arithmetic: 60 ms gives 0.3 forward, 50 ms gives 0.75 in reverse. The cap turns 240 / 200 =
    // 1.2 into 1.
    const double share = std::min(1.0, c.atMs / 200.0);
    EXPECT_NEAR(controller.rawValue(), c.forward ? share : 1 - share, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, ControllerEases,
    ::testing::Values(ControllerEaseCase{"linear forward", Curve::linear(), true, 50, 0.25},
                      ControllerEaseCase{"linear reverse", Curve::linear(), false, 50, 0.75},
                      // The standard easing is well past half-way at half the time, both ways.
                      ControllerEaseCase{"standard forward", Curve::standard(), true, 100, Curve::standard().transform(0.5)},
                      ControllerEaseCase{"standard reverse", Curve::standard(), false, 100,
                                         1 - Curve::standard().transform(0.5)},
                      ControllerEaseCase{"cubic forward", Curve::cubic(0.65, 0, 0.35, 1), true, 60,
                                         Curve::cubic(0.65, 0, 0.35, 1).transform(0.3)},
                      ControllerEaseCase{"forward ends", Curve::standard(), true, 200, 1.0},
                      ControllerEaseCase{"reverse ends", Curve::standard(), false, 240, 0.0}));

TEST(AnimationController, PassesThroughItsStatusesAndAnnouncesEachOnce) {
    test::ManualAnimationDriver driver;
    AnimationController controller({.durationMs = 100});
    QSignalSpy statuses(&controller, &AnimationController::statusChanged);
    EXPECT_EQ(controller.status(), Status::dismissed);
    controller.forward();
    EXPECT_TRUE(controller.isAnimating());
    EXPECT_EQ(controller.status(), Status::forward);
    // 20 ms beyond the end, so completion does not depend on hitting the last millisecond exactly.
    driver.advance(120);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(controller.status(), Status::completed);
    controller.reverse();
    driver.finish();
    EXPECT_EQ(controller.status(), Status::dismissed);
    // An ASSERT, because the lines below index the list and would read past its end if a status
    // were absent.
    ASSERT_EQ(statuses.size(), 4);
    EXPECT_EQ(statuses[0][0].value<Status>(), Status::forward);
    EXPECT_EQ(statuses[1][0].value<Status>(), Status::completed);
    EXPECT_EQ(statuses[2][0].value<Status>(), Status::reverse);
    EXPECT_EQ(statuses[3][0].value<Status>(), Status::dismissed);
}

TEST(AnimationController, TurningRoundHalfWayTakesHalfTheTimeWithoutAJump) {
    test::ManualAnimationDriver driver;
    AnimationController controller({.durationMs = 200, .curve = Curve::standard()});
    controller.forward();
    driver.advance(96);
    const double shown = controller.value();
    // The raw value is only 0.48 here, so a shown value above one half proves that the easing is
    // in effect. A fresh reverse run at the same raw value would show 1 - transform(0.52), below
    // one half, which is the jump the next check rules out.
    ASSERT_GT(shown, 0.5);
    controller.reverse();
    EXPECT_NEAR(controller.value(), shown, 1e-9);
    // The way back is 0.48 of the range, hence 0.48 * 200 = 96 ms. After 48 ms the run is still
    // going; the second 48 ms end it.
    driver.advance(48);
    EXPECT_TRUE(controller.isAnimating());
    EXPECT_LT(controller.value(), shown);
    driver.advance(48);
    EXPECT_EQ(controller.status(), Status::dismissed);
    EXPECT_EQ(controller.value(), 0.0);
}

TEST(AnimationController, ARunFromAGivenValueAndJumps) {
    test::ManualAnimationDriver driver;
    AnimationController controller({.durationMs = 1600});
    QSignalSpy changes(&controller, &AnimationController::changed);
    controller.forward(0.35);
    EXPECT_NEAR(controller.value(), 0.35, 1e-9);
    driver.advance(520); // 0.65 of the way left takes 1040 ms
    EXPECT_NEAR(controller.value(), 0.675, 1e-6);
    // One large advance must still be announced in many small steps, not as a single change.
    EXPECT_GT(changes.size(), 10);
    // An out-of-range value is clamped to 1, and the jump also ends the run in progress, with the
    // status that belongs to that end.
    controller.setValue(2.0);
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.status(), Status::completed);
    EXPECT_FALSE(controller.isAnimating());
    // Already at the end, so there is no way left to go and no run starts.
    controller.forward();
    EXPECT_EQ(controller.status(), Status::completed);
    EXPECT_FALSE(controller.isAnimating());
    controller.toggle();
    EXPECT_EQ(controller.status(), Status::reverse);
    controller.stop();
    const double stopped = controller.value();
    driver.advance(500);
    EXPECT_EQ(controller.value(), stopped);
    EXPECT_FALSE(controller.isAnimating());
}

} // namespace
} // namespace tesmaro
