// The colour arithmetic shared by the drawings.
#include "core/color_math.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

TEST(ColorMath, LuminanceFollowsTheContrastRatioDefinition) {
    // White and black are the ends of the range. A full channel linearises to 1 and the three
    // channel weights add up to 1.
    EXPECT_DOUBLE_EQ(ColorMath::luminance(Qt::white), 1.0);
    EXPECT_DOUBLE_EQ(ColorMath::luminance(Qt::black), 0.0);
    // Channels below 0.03928 are linear; the rest follow the 2.4 power.
    EXPECT_NEAR(ColorMath::luminance(QColor(0x3B, 0x40, 0x45)), 0.05026, 1e-5);
    EXPECT_NEAR(ColorMath::luminance(QColor(0xB4, 0x7A, 0x3C)), 0.23949, 1e-5);
    // 10 / 255 is about 0.0392, just under the limit, so the linear branch applies and gives about
    // 0.00304. With three equal channels the weights drop out.
    EXPECT_NEAR(ColorMath::luminance(QColor(0x0A, 0x0A, 0x0A)), 10.0 / 255 / 12.92, 1e-9);
    EXPECT_NEAR(ColorMath::luminance(QColor(0xE6, 0xEC, 0xEC)), 0.82870, 1e-5);
    // Opacity plays no part.
    EXPECT_DOUBLE_EQ(ColorMath::luminance(QColor(255, 255, 255, 10)), 1.0);
}

TEST(ColorMath, MixMovesTowardTheTarget) {
    const QColor grey(100, 100, 100);
    EXPECT_EQ(ColorMath::mix(grey, Qt::white, 0).rgba(), grey.rgba());
    EXPECT_EQ(ColorMath::mix(grey, Qt::white, 1).rgba(), QColor(Qt::white).rgba());
    const QColor towardWhite = ColorMath::mix(grey, Qt::white, 0.06);
    // 100 + 155 * 0.06 is 109.3, or 0.4286 of full scale. The tolerance is finer than one 8-bit
    // step, so a mix rounded to 109 (0.4275) would fail.
    EXPECT_NEAR(towardWhite.redF(), (100 + (255 - 100) * 0.06) / 255, 1e-4);
    const QColor towardBlack = ColorMath::mix(grey, Qt::black, 0.18);
    EXPECT_NEAR(towardBlack.greenF(), 100 * 0.82 / 255, 1e-4);
    // Alpha moves too, and the amount is clamped.
    EXPECT_NEAR(ColorMath::mix(QColor(0, 0, 0, 0), Qt::white, 0.5).alphaF(), 0.5, 1e-4);
    EXPECT_EQ(ColorMath::mix(grey, Qt::white, 3).rgba(), QColor(Qt::white).rgba());
    EXPECT_EQ(ColorMath::mix(grey, Qt::white, -1).rgba(), grey.rgba());
}

TEST(ColorMath, LightnessKeepsHueSaturationAndAlpha) {
    const QColor oak(0xB4, 0x7A, 0x3C, 200);
    const double l = ColorMath::lightness(oak);
    // HSL lightness is the mean of the largest and smallest channel: (180 + 60) / 2 = 120, or
    // about 0.4706.
    EXPECT_NEAR(l, (0xB4 + 0x3C) / 2.0 / 255, 1e-3);
    const QColor darker = ColorMath::withLightness(oak, l * 0.55);
    EXPECT_NEAR(ColorMath::lightness(darker), l * 0.55, 1e-3);
    // Hue and saturation are read back through a new HSL conversion, hence the slack for rounding.
    EXPECT_NEAR(darker.toHsl().hslHueF(), oak.toHsl().hslHueF(), 1e-3);
    EXPECT_NEAR(darker.toHsl().hslSaturationF(), oak.toHsl().hslSaturationF(), 1e-3);
    EXPECT_EQ(darker.alpha(), 200);
    // Targets outside 0 to 1 count as the nearer end: 1.7 gives white whatever the hue, -0.2 gives
    // black. rgb() is compared because oak has an alpha of 200.
    EXPECT_EQ(ColorMath::withLightness(oak, 1.7).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(ColorMath::withLightness(Qt::gray, -0.2).rgb(), QColor(Qt::black).rgb());
}

struct StoredColourCase {
    const char *stored;
    std::uint32_t argb;
};
// googletest finds PrintTo by argument-dependent lookup and names the failing row with it;
// otherwise it would print the struct's raw bytes.
void PrintTo(const StoredColourCase &c, std::ostream *os) { *os << '"' << c.stored << '"'; }

class ColorMathStored : public ::testing::TestWithParam<StoredColourCase> {};

TEST_P(ColorMathStored, ReadsSixDigitsOrWhite) {
    // Both readers are held to one value. rgba() has the alpha in its top byte, so the 0xFF of the
    // table is checked too.
    EXPECT_EQ(ColorMath::readArgb(GetParam().stored), GetParam().argb);
    EXPECT_EQ(ColorMath::read(GetParam().stored).rgba(), GetParam().argb);
}

// A # is dropped wherever it stands, and six hex digits must remain: "##B4#7A3C" leaves B47A3C.
// "0x3B40" has six characters too, but x is no hex digit, so it reads as white.
INSTANTIATE_TEST_SUITE_P(
    Values, ColorMathStored,
    ::testing::Values(StoredColourCase{"#3B4045", 0xFF3B4045u}, StoredColourCase{"1e1e1e", 0xFF1E1E1Eu},
                      StoredColourCase{"##B4#7A3C", 0xFFB47A3Cu}, StoredColourCase{"#000000", 0xFF000000u},
                      // Three or eight digits would be see-through or garbled: white, opaque.
                      StoredColourCase{"#FFF", 0xFFFFFFFFu}, StoredColourCase{"#000", 0xFFFFFFFFu},
                      StoredColourCase{"#803B4045", 0xFFFFFFFFu}, StoredColourCase{"#3B40451", 0xFFFFFFFFu},
                      StoredColourCase{"", 0xFFFFFFFFu}, StoredColourCase{"oak", 0xFFFFFFFFu},
                      StoredColourCase{"#3B 045", 0xFFFFFFFFu}, StoredColourCase{"0x3B40", 0xFFFFFFFFu}));

} // namespace
} // namespace tesmaro
