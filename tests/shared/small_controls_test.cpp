// The chip, the section label, the key cap's neighbours, the ruler, the counting amount and
// the empty-list placeholder.
#include "core/formatting.h"
#include "core/frame_driver.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/counting_text.h"
#include "shared/empty_state.h"
#include "shared/kbd.h"
#include "shared/overline.h"
#include "shared/ruler.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace tesmaro {
namespace {

TEST(Ruler, TicksEveryEightPixelsAndLongOnesEveryEighty) {
    // Ticks stand at multiples of 8 below the given length, so 200 gives 25 of them, from 0 to
    // 192.
    const auto ticks = Ruler::ticks(200);
    ASSERT_EQ(ticks.size(), 25u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ticks[i].at, static_cast<int>(i) * 8);
        const bool longTick = ticks[i].at == 0 || ticks[i].at == 80 || ticks[i].at == 160;
        EXPECT_EQ(ticks[i].length, longTick ? 8 : 4);
    }
    EXPECT_EQ(ticks.back().at, 192);
    EXPECT_TRUE(Ruler::ticks(0).empty());
    // The end itself is excluded: a length of 8 holds just the tick at 0, and 9 is the first
    // length that also holds the one at 8.
    EXPECT_EQ(Ruler::ticks(8).size(), 1u);
    EXPECT_EQ(Ruler::ticks(9).size(), 2u);
}

TEST(Ruler, DrawsItsTicksFromTheOuterEdge) {
    const QColor tick = VThemeX::v().lineStrong;
    // The flag chooses the direction: false lays the ticks along x, true along y.
    Ruler horizontal(false);
    horizontal.resize(200, Ruler::kThickness);
    const QImage h = horizontal.grab().toImage();
    // Long ticks rise 8 px from the bottom edge, short ones 4 px.
    EXPECT_EQ(h.pixelColor(80, 2), tick);
    // A long tick covers rows 2 to 9, so row 1 is the first one free above it. A short tick covers
    // rows 6 to 9, which is why rows 6 and 5 are compared at x = 88.
    EXPECT_NE(h.pixelColor(80, 1), tick);
    EXPECT_EQ(h.pixelColor(88, 6), tick);
    EXPECT_NE(h.pixelColor(88, 5), tick);
    // Column 84 lies midway between the ticks at 80 and 88, and column 199 is past the last tick
    // at 192.
    EXPECT_NE(h.pixelColor(84, 9), tick);
    EXPECT_NE(h.pixelColor(199, 9), tick);

    Ruler vertical(true);
    vertical.resize(Ruler::kThickness, 200);
    const QImage v = vertical.grab().toImage();
    // Reaching in from the right edge.
    EXPECT_EQ(v.pixelColor(2, 160), tick);
    EXPECT_NE(v.pixelColor(1, 160), tick);
    EXPECT_EQ(v.pixelColor(6, 8), tick);
    EXPECT_NE(v.pixelColor(5, 8), tick);
}

TEST(CountingText, ShowsItsFirstValueAtOnceAndCountsToTheNext) {
    // Animation time moves only when the test advances it, so the readings do not depend on the
    // speed of the machine.
    test::ManualAnimationDriver driver;
    CountingText amount(100, [](double v) { return euro(v); });
    test::showAndWait(&amount);
    EXPECT_EQ(amount.shownText(), euro(100));
    amount.setValue(200);
    std::vector<double> seen;
    for (int at = 0; at < 700; at += 100) {
        // Each number is read before the clock moves, so seen[i] belongs to i × 100 ms and the
        // text checked below to 700 ms.
        seen.push_back(amount.shownNumber());
        driver.advance(100);
    }
    // Starts at 1 because seen[0] was read before any time had passed, when the number may still
    // be exactly 100.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i], 100.0);
        EXPECT_LT(seen[i], 200.0);
        EXPECT_GE(seen[i], seen[i - 1]);
    }
    // Ease-out: most of the way in the first half.
    EXPECT_GT(seen[4], 190.0);
    EXPECT_EQ(amount.shownText(), QStringLiteral("200,00 €"));
    // One more frame runs after the target is reached, and then nothing may be left animating.
    driver.frame();
    EXPECT_TRUE(FrameDriver::instance().idle());
}

TEST(CountingText, ATurnStartsFromTheNumberOnScreen) {
    test::ManualAnimationDriver driver;
    CountingText amount(0, [](double v) { return euro(v, 0); });
    amount.setValue(1000);
    // Stops partway through the count, so that the new target arrives while the number is still
    // moving.
    driver.advance(100);
    const double shown = amount.shownNumber();
    amount.setValue(0);
    // A new target must not make the number jump: the count back starts from what is shown, not
    // from 1000.
    EXPECT_DOUBLE_EQ(amount.shownNumber(), shown);
    driver.finish();
    EXPECT_EQ(amount.shownText(), QStringLiteral("0 €"));
}

TEST(VChip, HoldsDotAndLabelOnItsTint) {
    test::PaletteScope dark(VColors::darkPalette());
    // The colours are passed as pointers to members of VColors, so they name a palette entry and
    // not a fixed colour. The expected values are read from the palette in force, here the dark
    // one.
    VChip chip(QStringLiteral("Accepted"), &VColors::success, &VColors::successSoft);
    EXPECT_EQ(chip.sizeHint().height(), 22);
    chip.resize(chip.sizeHint());
    const QImage image = chip.grab().toImage();
    const VColors p = VThemeX::v();
    EXPECT_EQ(image.pixelColor(3, 11), p.successSoft);
    // The 6 px dot after 7 px of padding.
    EXPECT_EQ(image.pixelColor(7, 8), p.success);
    // The dot covers columns 7 to 12 and rows 8 to 13, centred in the height of 22. Its opposite
    // corners carry the full colour, so it is a square and not a circle.
    EXPECT_EQ(image.pixelColor(12, 13), p.success);
    EXPECT_EQ(image.pixelColor(13, 11), p.successSoft);
}

TEST(Kbd, NamesTheShortcutWithThePlatformsOwnModifier) {
    // The letter goes in as lower case and comes out as upper case on both platforms.
    EXPECT_EQ(Kbd::shortcut(QLatin1Char('k'), Kbd::Platform::apple), QStringLiteral("⌘K"));
    EXPECT_EQ(Kbd::shortcut(QLatin1Char('k'), Kbd::Platform::other), QStringLiteral("Ctrl+K"));
#if defined(Q_OS_DARWIN)
    EXPECT_EQ(Kbd::hostPlatform(), Kbd::Platform::apple);
#else
    EXPECT_EQ(Kbd::hostPlatform(), Kbd::Platform::other);
    // Without a platform argument the shortcut is written for the host.
    EXPECT_EQ(Kbd::shortcut(QLatin1Char('K')), QStringLiteral("Ctrl+K"));
#endif
}

TEST(Overline, UpperCasesItsText) {
    Overline overline(QStringLiteral("Recent quotes"));
    EXPECT_EQ(overline.shownText(), QStringLiteral("RECENT QUOTES"));
}

TEST(Overline, AControlThatLeavesTheTextNoRoomGoesUnderIt) {
    auto *control = new VButton({.label = QStringLiteral("Add position"), .onPressed = [] {}});
    Overline overline(QStringLiteral("Positions · 12"), control);
    // The size hint is the width at which text and control fit side by side, so 40 px more keeps
    // them on one line and 10 px less forces the control below.
    const int beside = overline.sizeHint().width();
    for (const int width : {beside + 40, beside - 10}) {
        SCOPED_TRACE(width);
        // The height depends on the width, since stacking needs more of it, so it is asked for
        // again at each width.
        overline.resize(width, overline.heightForWidth(width));
        test::showAndWait(&overline);
        EXPECT_FALSE(overline.cut());
        EXPECT_TRUE(overline.rect().contains(control->geometry()));
        EXPECT_EQ(control->y() >= Overline::kSpacing, width < beside); // under the text, or beside it
    }
}

TEST(EmptyState, StacksIconTitleBodyAndAction) {
    // Declared before the widget because the button's handler holds a reference to it.
    int presses = 0;
    EmptyState empty(
        {.title = QStringLiteral("No quotes yet"),
         .body = QStringLiteral("Draw the first window and the price follows. A second sentence makes "
                                "the text longer than the widest a body may be."),
         .action = new VButton({.label = QStringLiteral("New quote"), .onPressed = [&presses] { ++presses; }}),
         .icon = VIcons::document()});
    empty.resize(800, 500);
    test::showAndWait(&empty);
    auto *box = test::requireByName<QWidget>(&empty, QStringLiteral("iconBox"));
    auto *title = test::requireByName<VLabel>(&empty, QStringLiteral("title"));
    auto *body = test::requireByName<VLabel>(&empty, QStringLiteral("body"));
    auto *action = empty.findChild<VButton *>();
    ASSERT_TRUE(box && title && body && action);
    EXPECT_EQ(box->size(), QSize(56, 56));
    EXPECT_EQ(box->geometry().center().x(), empty.rect().center().x());
    // QRect::bottom() is the last row inside the rectangle, so the extra 1 gives the true gap. A
    // box 56 px high at y = 100 has its bottom at 155, and a title at 172 is then 16 px away.
    EXPECT_EQ(title->y() - box->geometry().bottom() - 1, 16);
    EXPECT_EQ(body->y() - title->geometry().bottom() - 1, 6);
    EXPECT_EQ(action->y() - body->geometry().bottom() - 1, 20);
    // The body wraps at 360 px and is centred.
    for (const QString &line : body->lines(body->width())) {
        EXPECT_LE(VPaint::textWidth(VText::bodyS, line), 360.0);
    }
    // Without this, a body that fitted on one line would meet the width limit and show nothing
    // about wrapping.
    EXPECT_GT(body->lines(body->width()).size(), 1);
    test::click(action);
    EXPECT_EQ(presses, 1);
    test::saveGrab(&empty, QStringLiteral("shared/empty_state"));
}

} // namespace
} // namespace tesmaro
