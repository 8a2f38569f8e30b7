/*
 * Steps ThemeController through a palette switch by hand, with a ManualAnimationDriver in place of
 * real time. setPalette() sets the target at once, but VThemeX::v() keeps returning the old
 * palette until half of the 200 ms has passed; then paletteChanged fires once and widgets repaint.
 * The controller is a single instance shared by the tests, so the fixture sets it back to light
 * before and after each one.
 */
#include "core/frame_driver.h"
#include "core/theme_controller.h"
#include "core/v_theme_x.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// Fills itself with the page background of the palette in effect.
class Swatch : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        ++paints;
        QPainter(this).fillRect(rect(), VThemeX::v().bg);
    }
};

class ThemeSwitch : public ::testing::Test {
protected:
    // Passing false skips the animation, so light is in effect before the test body starts.
    void SetUp() override { ThemeController::instance().setPalette(VColors::lightPalette(), false); }
    void TearDown() override { ThemeController::instance().setPalette(VColors::lightPalette(), false); }

    // grab() renders the widget anew, so this is the colour it would paint now, not what was last
    // on screen.
    static QRgb shownColour(Swatch &swatch) { return swatch.grab().toImage().pixel(5, 5); }
};

TEST_F(ThemeSwitch, ShowsTheOldPaletteUntilHalfWayThenTheNewOneAtOnce) {
    test::ManualAnimationDriver driver;
    Swatch swatch;
    swatch.resize(20, 20);
    test::showAndWait(&swatch);
    QSignalSpy changed(&ThemeController::instance(), &ThemeController::paletteChanged);

    ThemeController::instance().setPalette(VColors::darkPalette());
    EXPECT_EQ(ThemeController::instance().target(), VColors::darkPalette());
    // 99 of 200 ms is a fraction of 0.495, the last whole millisecond before the switch.
    driver.advance(99);
    EXPECT_FALSE(VThemeX::v().dark);
    EXPECT_EQ(shownColour(swatch), VColors::lightPalette().bg.rgb());
    EXPECT_EQ(changed.count(), 0);

    // Taken after the grab above and compared before the next one, because a grab paints the
    // swatch too and would hide a missing repaint.
    const int paintsBefore = swatch.paints;
    driver.advance(1); // 100 of 200 ms
    EXPECT_TRUE(VThemeX::v().dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GT(swatch.paints, paintsBefore);
    EXPECT_EQ(shownColour(swatch), VColors::darkPalette().bg.rgb());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), VColors::darkPalette().bg);

    driver.finish();
    EXPECT_TRUE(VThemeX::v().dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(ThemeController::instance().fraction(), 1.0);
}

TEST_F(ThemeSwitch, TakesTwoHundredMilliseconds) {
    test::ManualAnimationDriver driver;
    ThemeController::instance().setPalette(VColors::darkPalette());
    driver.advance(150);
    // 150 / 200 is 0.75, so the fraction follows the time directly here, with no easing.
    EXPECT_DOUBLE_EQ(ThemeController::instance().fraction(), 0.75);
    driver.advance(50);
    EXPECT_DOUBLE_EQ(ThemeController::instance().fraction(), 1.0);
    driver.finish();
}

TEST_F(ThemeSwitch, WithoutAnimationSwitchesAtOnce) {
    ThemeController::instance().setPalette(VColors::darkPalette(), false);
    EXPECT_TRUE(VThemeX::v().dark);
    EXPECT_TRUE(ThemeController::instance().theme().dark);
    // onError is white in the light theme, so this shows that the theme was rebuilt and not merely
    // marked dark.
    EXPECT_EQ(ThemeController::instance().theme().onError, VColors::darkPalette().bg);
}

TEST_F(ThemeSwitch, ABackAndForthBeforeHalfWayNeverShowsTheOtherPalette) {
    test::ManualAnimationDriver driver;
    QSignalSpy changed(&ThemeController::instance(), &ThemeController::paletteChanged);
    ThemeController::instance().setPalette(VColors::darkPalette());
    // 48 of 200 ms is 0.24, so light is still in effect when the switch is turned back.
    driver.advance(48);
    ThemeController::instance().setPalette(VColors::lightPalette());
    driver.finish();
    EXPECT_FALSE(VThemeX::v().dark);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ThemeSwitch, SettingThePaletteInEffectAgainChangesNothing) {
    test::ManualAnimationDriver driver;
    QSignalSpy changed(&ThemeController::instance(), &ThemeController::paletteChanged);
    ThemeController::instance().setPalette(VColors::lightPalette());
    // Asked before finish(), this shows that no animation was started at all, not just one without
    // visible effect.
    EXPECT_TRUE(FrameDriver::instance().idle());
    driver.finish();
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
} // namespace tesmaro
