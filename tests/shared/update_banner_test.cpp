// The update notice: when it asks for a newer build (at creation, each 180 s on the clock, on
// resuming) and what it does with the answer.
#include "shared/update_banner.h"

#include "l10n/strings_scope.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/event_wait.h"
#include "tests/support/ui_harness.h"

#include <QApplicationStateChangeEvent>
#include <QCoreApplication>
#include <QTimerEvent>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace tesmaro {
namespace {

// The application going to the background and coming back, as the platform tells it.
void sendAppState(Qt::ApplicationState state) {
    // sendEvent returns only after delivery, so a test can read the effect on the very next line.
    QApplicationStateChangeEvent event(state);
    QCoreApplication::sendEvent(qApp, &event);
}

// Both steps are needed: a resume is the return to active after having left it.
void resume() {
    sendAppState(Qt::ApplicationInactive);
    sendAppState(Qt::ApplicationActive);
}

// Delivers the periodic timer's event now, as the event loop would when it runs out.
void fireTimer(UpdateBanner &banner) {
    auto *timer = banner.findChild<QTimer *>(QStringLiteral("updateCheckTimer"));
    // A failed ASSERT leaves only this helper and not the calling test, whose own checks then fail
    // as well.
    ASSERT_NE(timer, nullptr);
    // A stopped timer has no valid id, and QTimer ignores an event whose id is not its own.
    ASSERT_TRUE(timer->isActive());
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

TEST(UpdateBanner, OnTheDesktopChecksAtStartEvery180SecondsAndOnResumeAndNeverShows) {
    test::ManualAnimationDriver driver;
    // No hooks are given here. The first check is made by the constructor, so the count is already
    // 1 on the next line.
    UpdateBanner banner(new QWidget);
    EXPECT_EQ(banner.checks(), 1);
    // The timer event is delivered one millisecond too early by the clock, so it must not lead to
    // a check. The banner asks the clock how much time has passed and does not trust the timer
    // alone; one more millisecond makes the next event count.
    driver.clock().advance(UpdateBanner::kPeriodMs - 1);
    fireTimer(banner);
    EXPECT_EQ(banner.checks(), 1);
    driver.clock().advance(1);
    fireTimer(banner);
    EXPECT_EQ(banner.checks(), 2);
    driver.clock().advance(UpdateBanner::kPeriodMs);
    fireTimer(banner);
    EXPECT_EQ(banner.checks(), 3);
    // A resume checks at once, although no time has passed on the clock since the last timed
    // check.
    resume();
    EXPECT_EQ(banner.checks(), 4);
    // Going to the background alone is no resume.
    sendAppState(Qt::ApplicationInactive);
    EXPECT_EQ(banner.checks(), 4);
    sendAppState(Qt::ApplicationActive);
    EXPECT_EQ(banner.checks(), 5);
    // The period counts from the last timed check, not from a resume.
    driver.clock().advance(UpdateBanner::kPeriodMs);
    fireTimer(banner);
    EXPECT_EQ(banner.checks(), 6);
    EXPECT_FALSE(banner.available());
    EXPECT_EQ(banner.pill(), nullptr);
}

TEST(UpdateBanner, TheChildFillsTheView) {
    auto *child = new QWidget;
    UpdateBanner banner(child);
    banner.resize(700, 400);
    test::showAndWait(&banner);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 700, 400));
    EXPECT_EQ(banner.pill(), nullptr);
}

// `latest` is what the hook answers, with nullopt for no known build; `shown` is whether the pill
// must then appear.
struct AnswerCase {
    const char *name;
    std::optional<QString> latest;
    bool shown;
};

void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, OnlyALaterStampShowsThePill) {
    const auto &c = GetParam();
    int asked = 0;
    // The hook does not suspend and a QCoro task starts running when called, so the answer has
    // been handled before the constructor returns and can be checked without an event loop.
    UpdateBanner banner(new QWidget, {.latestBuild =
                                          [&asked, latest = c.latest]() -> QCoro::Task<std::optional<QString>> {
                                              ++asked;
                                              co_return latest;
                                          },
                                      .reloadApp = [] {}});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(banner.available(), c.shown);
    EXPECT_EQ(banner.pill() != nullptr, c.shown);
    resume();
    // Once found, the build is not asked for again.
    EXPECT_EQ(asked, c.shown ? 1 : 2);
}

// The stamps sit tightly around that of the running build: one ending in 22 is older and one in 23
// is equal, so both stay silent, while 24 is enough to show the pill. The last row differs from
// the first digits on, where a comparison of only the time part would go wrong.
INSTANTIATE_TEST_SUITE_P(UpdateBanner, Answers,
                         ::testing::Values(AnswerCase{"none", std::nullopt, false},
                                           AnswerCase{"the_running_build", QStringLiteral("20261203184723"), false},
                                           AnswerCase{"a_second_older", QStringLiteral("20261203184722"), false},
                                           AnswerCase{"a_second_newer", QStringLiteral("20261203184724"), true},
                                           AnswerCase{"next_year", QStringLiteral("20270101000000"), true}),
                         [](const ::testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

TEST(UpdateBanner, AFailedCheckIsSilentAndALaterOneStillFindsTheBuild) {
    int asked = 0;
    UpdateBanner banner(new QWidget, {.latestBuild = [&asked]() -> QCoro::Task<std::optional<QString>> {
                                          // Thrown inside a coroutine, the exception is kept in
                                          // the task and comes out where the banner awaits it, so
                                          // it is the banner that has to swallow it.
                                          if (++asked == 1) throw std::runtime_error("Failed to fetch");
                                          co_return QStringLiteral("20261204090000");
                                      },
                                      .reloadApp = [] {}});
    EXPECT_FALSE(banner.available());
    // Triggers the second check, which answers with a newer stamp: a failure must not end the
    // checking.
    resume();
    EXPECT_TRUE(banner.available());
}

TEST(UpdateBanner, ThePillFloatsCentred76AboveTheBottomAndReloads) {
    // Counted across both passes, which is why the check after the click expects 1 in light and 2
    // in dark.
    int reloads = 0;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        auto *screen = new QWidget;
        screen->setAutoFillBackground(true);
        auto *banner = new UpdateBanner(screen, {.latestBuild = []() -> QCoro::Task<std::optional<QString>> {
                                                     co_return QStringLiteral("20261204090000");
                                                 },
                                                 .reloadApp = [&reloads] { ++reloads; }});
        StringsScope scope(S(Lang::en), banner);
        // 800 wide puts the centre line at x = 400, the column scanned below; the 500 is the
        // height the bottom distance is taken from.
        scope.resize(800, 500);
        test::showAndWait(&scope);
        QWidget *pill = banner->pill();
        ASSERT_NE(pill, nullptr);
        EXPECT_TRUE(pill->isVisible());
        EXPECT_EQ(pill->accessibleName(), QStringLiteral("A new version of Tesmaro is out."));
        // The dark box: its centre on the view's centre line, its bottom 76 px above the edge.
        const QImage grab = banner->grab().toImage();
        int top = -1;
        int bottom = -1;
        // Walks down one column and keeps the first and last row in the box colour. Text pixels in
        // between do not matter. Rows are compared with view pixels afterwards, so this counts on
        // a grab at ratio 1.
        for (int y = 0; y < grab.height(); ++y) {
            // The same colour in both passes: the box does not follow the palette.
            if (grab.pixelColor(400, y) == QColor(0x17, 0x18, 0x1A)) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
        ASSERT_GE(top, 0);
        // Rows count from 0, so with 76 px free below, the last dark row is 500 - 76 - 1 = 423.
        EXPECT_EQ(bottom, 500 - UpdateBanner::kPillBottom - 1);
        // The pill widget reaches 14 px beyond the visible box on each side. The centre may be off
        // by one, because QRect rounds it down for an even width.
        const QRect box = pill->geometry().marginsRemoved(QMargins(14, 14, 14, 14));
        EXPECT_LE(std::abs(box.center().x() - 400), 1);
        test::saveGrab(&scope, QStringLiteral("update_banner/pill_%1").arg(dark ? "dark" : "light"));
        auto *reload = pill->findChild<QWidget *>(QStringLiteral("reload"));
        ASSERT_NE(reload, nullptr);
        test::click(reload);
        EXPECT_EQ(reloads, dark ? 2 : 1);
        // It stays: there is no way to close it.
        EXPECT_TRUE(pill->isVisible());
    }
}

TEST(UpdateBanner, AnAnswerArrivingAfterTheViewWentAwayTouchesNothing) {
    bool answered = false;
    // The type Hooks is written out because make_unique cannot deduce it from bare braces.
    auto banner = std::make_unique<UpdateBanner>(
        new QWidget, UpdateBanner::Hooks{.latestBuild = [&answered]() -> QCoro::Task<std::optional<QString>> {
                                             QTimer timer;
                                             timer.setSingleShot(true);
                                             // Keeps the answer pending: nothing runs the event
                                             // loop before the banner is destroyed, so the timer
                                             // cannot fire earlier.
                                             timer.start(20ms);
                                             co_await timer;
                                             answered = true;
                                             co_return QStringLiteral("20261204090000");
                                         },
                                         .reloadApp = [] {}});
    // A check counts as soon as it is asked, not when its answer comes.
    EXPECT_EQ(banner->checks(), 1);
    banner.reset();
    // Runs the event loop until the task has gone past its await, so the late answer really
    // arrives with no banner to receive it.
    EXPECT_TRUE(test::waitUntil([&] { return answered; }));
    // Nor does a resume reach the gone view.
    resume();
}

} // namespace
} // namespace tesmaro
