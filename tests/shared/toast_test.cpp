/*
 * Checks how short messages queue, fade, lie and look on a Navigator. Messages enter through
 * showVToast or directly through the host that messages() returns; the host shows one at a time
 * and keeps the others waiting, and the tests read the result from current() and queued(). Time
 * moves only when the ManualAnimationDriver is told to, so the timed tests create it before the
 * Screen and every duration is exact. The Screen goes before the driver at the end of its scope.
 */
#include "shared/show_v_toast.h"

#include "core/frame_driver.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tesmaro {
namespace {

// A shown Navigator of a given size. It is fully shown before the constructor returns, so a test
// can post a message and read its geometry straight away.
struct Screen {
    explicit Screen(int width = 900, int height = 600) {
        navigator = std::make_unique<Navigator>();
        navigator->resize(width, height);
        test::showAndWait(navigator.get());
    }
    [[nodiscard]] VToast *toast() const { return navigator->messages()->current(); }
    // Gives an empty string when no message is on screen, so tests can compare texts without a
    // null check.
    [[nodiscard]] QString shown() const { return toast() != nullptr ? toast()->text() : QString(); }
    std::unique_ptr<Navigator> navigator;
};

TEST(Toast, TwoToastsInQuickSuccessionShowOneAfterTheOtherForFourSecondsEach) {
    test::ManualAnimationDriver driver;
    Screen screen;
    showVToast(screen.navigator.get(), QStringLiteral("Saved"));
    showVToast(screen.navigator.get(), QStringLiteral("Sent"), true);
    EXPECT_EQ(screen.shown(), QStringLiteral("Saved"));
    EXPECT_EQ(screen.navigator->messages()->queued(), 1);
    // 3984 is one 16 ms step short of 4000, so the first message must still stand here and be gone
    // after the next step.
    driver.advance(3984);
    EXPECT_EQ(screen.shown(), QStringLiteral("Saved"));
    driver.advance(16);
    EXPECT_EQ(screen.shown(), QStringLiteral("Sent"));
    EXPECT_TRUE(screen.toast()->error());
    EXPECT_EQ(screen.navigator->messages()->queued(), 0);
    // The second message gets its own full 4000 ms, counted from when it appeared and not from
    // when it was posted.
    driver.advance(3984);
    EXPECT_EQ(screen.shown(), QStringLiteral("Sent"));
    driver.advance(16);
    EXPECT_EQ(screen.toast(), nullptr);
    // One more frame after the last message went; if an animation were left registered, the frame
    // driver would not be idle.
    driver.frame();
    EXPECT_TRUE(FrameDriver::instance().idle());
}

// A message that stays until tapped (a notification) holds no later message back: the user's
// own "Saved" or error shows at once, and the waiting message comes back after it.
TEST(Toast, AMessageThatStaysMakesWayForLaterOnesAndComesBack) {
    test::ManualAnimationDriver driver;
    Screen screen;
    VToastHost *messages = screen.navigator->messages();
    const VToastHost::Action stays{.label = QStringLiteral("Open"), .onTap = {}, .durationMs = 6000, .persist = true};
    messages->show(QStringLiteral("Measurement sent"), false, stays);
    messages->show(QStringLiteral("Quote accepted"), false, stays);
    // Longer than the 6000 ms in the action: with `persist` set the duration does not end the
    // message. The second staying message waits its turn, as it does not push out one of its own
    // kind.
    driver.advance(8000);
    EXPECT_EQ(screen.shown(), QStringLiteral("Measurement sent"));
    showVToast(screen.navigator.get(), QStringLiteral("Saved"));
    EXPECT_EQ(screen.shown(), QStringLiteral("Saved"));
    showVToast(screen.navigator.get(), QStringLiteral("Not allowed"), true);
    // Waiting are "Measurement sent", pushed back by "Saved", "Quote accepted" and "Not allowed".
    // The last came in latest but is shown next, because messages that time out go ahead of those
    // that stay.
    EXPECT_EQ(messages->queued(), 3);
    driver.advance(4000);
    EXPECT_EQ(screen.shown(), QStringLiteral("Not allowed"));
    driver.advance(4000);
    EXPECT_EQ(screen.shown(), QStringLiteral("Measurement sent"));
    driver.advance(8000);
    EXPECT_EQ(screen.shown(), QStringLiteral("Measurement sent"));
    VToast *first = screen.toast();
    // closeRect() is in the toast's own coordinates, as click() gets the toast itself. `first` is
    // not used after this, since closing takes that toast off the screen.
    test::click(first, first->closeRect().center());
    EXPECT_EQ(screen.shown(), QStringLiteral("Quote accepted"));
    EXPECT_EQ(messages->queued(), 0);
}

// Closing everything (a sign-out) takes the message on screen and those waiting, the ones that
// stay until tapped too, and the open layers with them.
TEST(Toast, ClosingEverythingTakesEveryMessageAndLayer) {
    test::ManualAnimationDriver driver;
    Screen screen;
    VToastHost *messages = screen.navigator->messages();
    const VToastHost::Action stays{.label = QStringLiteral("Open"), .onTap = {}, .durationMs = 6000, .persist = true};
    messages->show(QStringLiteral("You were added to Beta"), false, stays);
    showVToast(screen.navigator.get(), QStringLiteral("Saved"));
    auto *content = new QWidget;
    content->resize(200, 100);
    (void)screen.navigator->open(new OverlayLayer(content, {}));
    // Well inside the 4000 ms of "Saved", so closeAll() meets one message on screen, one staying
    // message waiting behind it and one open layer.
    driver.advance(400);
    ASSERT_EQ(screen.navigator->layerCount(), 1);
    ASSERT_EQ(messages->queued(), 1);
    screen.navigator->closeAll();
    EXPECT_EQ(screen.toast(), nullptr);
    EXPECT_EQ(messages->queued(), 0);
    EXPECT_EQ(screen.navigator->layerCount(), 0);
    // Longer than both the 4000 and the 6000 ms, so a forgotten timer or a message put back later
    // would show up here.
    driver.advance(8000);
    EXPECT_EQ(screen.toast(), nullptr);
}

TEST(Toast, FadesInAndOutWithinItsTime) {
    test::ManualAnimationDriver driver;
    Screen screen;
    showVToast(screen.navigator.get(), QStringLiteral("Saved"));
    VToast *toast = screen.toast();
    ASSERT_NE(toast, nullptr);
    EXPECT_DOUBLE_EQ(toast->presence(), 0.0);
    driver.advance(96);
    EXPECT_GT(toast->presence(), 0.0);
    EXPECT_LT(toast->presence(), 1.0);
    driver.advance(1000);
    EXPECT_DOUBLE_EQ(toast->presence(), 1.0);
    // The time is now 96 + 1000 + 2800 = 3896 ms, 104 ms before the end: the fade-out is part of
    // the 4000 ms and not added to it.
    driver.advance(2800);
    EXPECT_LT(toast->presence(), 1.0);
}

TEST(Toast, FloatsAboveTheBottomEdge420Wide) {
    test::ManualAnimationDriver driver;
    for (const int width : {900, 600, 400}) {
        SCOPED_TRACE(width);
        Screen screen(width, 500);
        // Without a widget the message goes to the current Navigator, here the Screen of this
        // pass.
        showVToast(nullptr, QStringLiteral("The quote was saved."));
        driver.advance(400);
        // box() is relative to the toast, so its position is added to compare with the window's
        // measures.
        const QRect box = screen.toast()->box().translated(screen.toast()->pos());
        // 900 and 600 leave room for the full 420; 400 gives 400 - 32 = 368, a margin of 16 on
        // each side.
        EXPECT_EQ(box.width(), std::min(420, width - 32));
        // QRect::center() rounds down for an even width: 420 in 900 spans 240 to 659, whose centre
        // is 449 and not 450.
        EXPECT_EQ(box.center().x(), width / 2 - (box.width() % 2 == 0 ? 1 : 0));
        EXPECT_EQ(box.bottom() + 1, 500 - VToastHost::kBottom);
        driver.advance(4000);
    }
}

struct InkCase {
    bool dark;
    const char *background;
    const char *text;
};

// Without this GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const InkCase &c, std::ostream *os) {
    *os << (c.dark ? "dark" : "light");
}

class ToastInk : public ::testing::TestWithParam<InkCase> {};

TEST_P(ToastInk, IsInvertedAgainstTheTheme) {
    const InkCase &c = GetParam();
    // Must be in force before the colours are read and the toast is painted, and stay so until the
    // grab is done.
    test::PaletteScope palette(c.dark ? VColors::darkPalette() : VColors::lightPalette());
    EXPECT_EQ(VToast::backgroundColor().name().toStdString(), c.background);
    EXPECT_EQ(VToast::textColor().name().toStdString(), c.text);
    test::ManualAnimationDriver driver;
    Screen screen(700, 300);
    showVToast(screen.navigator.get(), QStringLiteral("Could not save the position."), true);
    // Lets the fade-in finish, since a half-faded box would blend with what lies behind it and
    // miss the exact colour.
    driver.advance(400);
    VToast *toast = screen.toast();
    // 4 px in from the corner is box colour, clear of the text. The message is an error, and its
    // box is still expected in the ordinary background colour.
    const QPoint inside = toast->box().topLeft() + QPoint(4, 4);
    EXPECT_EQ(toast->grab().toImage().pixelColor(inside * toast->devicePixelRatio()).name().toStdString(),
              c.background);
    test::saveGrab(toast,
                   QStringLiteral("shared/toast_error_") + (c.dark ? QStringLiteral("dark") : QStringLiteral("light")));
    driver.advance(4000);
}

// Light: text (17181A) on it bg (F4F2ED); dark: surface (1E2023) and text (ECEAE4).
INSTANTIATE_TEST_SUITE_P(Palettes, ToastInk,
                         ::testing::Values(InkCase{false, "#17181a", "#f4f2ed"}, InkCase{true, "#1e2023", "#eceae4"}),
                         [](const auto &info) { return info.param.dark ? "dark" : "light"; });

TEST(Toast, WithoutANavigatorNothingHappens) {
    // The null case below means something only if no Navigator is left from an earlier test;
    // otherwise the message would go there.
    ASSERT_EQ(Navigator::current(), nullptr);
    showVToast(nullptr, QStringLiteral("Saved"));
    // A widget that is given but has no Navigator above it, which is a different path from passing
    // null.
    QWidget orphan;
    showVToast(&orphan, QStringLiteral("Saved"));
    SUCCEED();
}

TEST(Toast, ALongTextWrapsInsideTheBox) {
    test::ManualAnimationDriver driver;
    Screen screen;
    showVToast(screen.navigator.get(),
               QStringLiteral("You are the only owner of a company with a team. Make someone else an owner first in "
                              "Settings → Team."),
               true);
    driver.advance(400);
    const QRect box = screen.toast()->box();
    // Two lines of 22 px and 24 px of box around them make 68; a text that did not wrap would give
    // 46.
    EXPECT_EQ(box.height(), 2 * 22 + 24);
    test::saveGrab(screen.navigator.get(), QStringLiteral("shared/toast_long"));
    driver.advance(4000);
}

} // namespace
} // namespace tesmaro
