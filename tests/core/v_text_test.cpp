/*
 * Checks the VText styles against a table, then the helpers that build and vary them. The table
 * gives line height in pixels and tracking as a share of the font size, whereas VTextStyle reports
 * height as a multiple of the size and letter spacing in pixels, so the loop converts between
 * them. A weight has two forms, a step from 100 to 900 and the exact axis value. The last test
 * follows a style into a QFont.
 */
#include "core/v_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tesmaro {
namespace {

struct StyleCase {
    const char *name;
    VTextStyle style;
    double size;
    // In pixels; height() is this divided by the size, 48 / 44 for displayL.
    double lineHeight;
    int weight;
    // A share of the font size: -0.03 at size 44 makes a letter spacing of -1.32 px.
    double tracking;
    bool mono;
};

const StyleCase kTextStyles[] = {
    {"displayL", VText::displayL, 44, 48, 400, -0.03, false},
    {"headingL", VText::headingL, 28, 34, 500, -0.02, false},
    {"headingM", VText::headingM, 20, 28, 500, -0.01, false},
    {"headingS", VText::headingS, 16, 24, 600, -0.005, false},
    {"bodyL", VText::bodyL, 17, 28, 400, -0.005, false},
    {"body", VText::body, 14, 22, 400, 0, false},
    {"bodyS", VText::bodyS, 13, 20, 400, 0, false},
    {"label", VText::label, 12, 16, 500, 0.01, false},
    {"overline", VText::overline, 11, 16, 500, 0.08, true},
    {"numL", VText::numL, 32, 36, 400, -0.03, true},
    {"numM", VText::numM, 20, 26, 400, -0.02, true},
    {"num", VText::num, 14, 22, 400, -0.01, true},
    {"numS", VText::numS, 12, 16, 400, 0, true},
    {"dimension", VText::dimension, 11, 12, 500, 0.02, true},
};

TEST(VText, FourteenStylesAsListed) {
    static_assert(std::size(kTextStyles) == 14);
    for (const auto &c : kTextStyles) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.style.size(), c.size);
        EXPECT_DOUBLE_EQ(c.style.height(), c.lineHeight / c.size);
        // Dividing by the size and multiplying back can miss the last bits, hence a tolerance.
        EXPECT_NEAR(c.style.lineHeightPx(), c.lineHeight, 1e-9);
        EXPECT_EQ(c.style.weight(), c.weight);
        EXPECT_DOUBLE_EQ(c.style.wght(), c.weight);
        EXPECT_DOUBLE_EQ(c.style.letterSpacing(), c.tracking * c.size);
        EXPECT_EQ(c.style.mono(), c.mono);
        EXPECT_EQ(c.style.family(), QLatin1String(c.mono ? "GeistMono" : "Geist"));
        // tnum gives digits of equal width, so figures line up in columns in both families; only
        // the mono styles add the slashed zero. The lists are compared in order.
        const QStringList features =
            c.mono ? QStringList{QStringLiteral("tnum"), QStringLiteral("zero")} : QStringList{QStringLiteral("tnum")};
        EXPECT_EQ(c.style.features(), features);
    }
}

TEST(VText, HeadingSTracksMinusPointZeroEightPxOnOneAndAHalfLines) {
    // 16 * -0.005 is -0.08, and 24 / 16 is 1.5.
    EXPECT_DOUBLE_EQ(VText::headingS.letterSpacing(), -0.08);
    EXPECT_DOUBLE_EQ(VText::headingS.height(), 1.5);
}

struct WeightCase {
    double weight;
    int step;
};

TEST(VText, WeightRoundsToTheNearestStepAndKeepsTheExactAxisValue) {
    // Halves go up, 450 to 500 and 850 to 900, and the step stays within 100 to 900: -50 gives 100
    // and 1000 gives 900. The axis value is neither rounded nor limited, so wght() still returns
    // -50 or 1000.
    const WeightCase cases[] = {{450, 500}, {50, 100},  {1000, 900}, {449, 400}, {100, 100}, {900, 900},
                                {149.9, 100}, {150, 200}, {0, 100},   {-50, 100}, {850, 900}, {600, 600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.weight);
        const VTextStyle styled = VText::weight(VText::body, c.weight);
        EXPECT_EQ(styled.weight(), c.step);
        EXPECT_DOUBLE_EQ(styled.wght(), c.weight);
        // A style built directly follows the same rounding as one whose weight is changed later.
        EXPECT_EQ(VText::_s(14, 22, c.weight, 0).weight(), c.step);
    }
}

TEST(VText, WeightLeavesEverythingElse) {
    const VTextStyle styled = VText::weight(VText::overline, 600);
    EXPECT_DOUBLE_EQ(styled.size(), VText::overline.size());
    EXPECT_DOUBLE_EQ(styled.height(), VText::overline.height());
    EXPECT_DOUBLE_EQ(styled.letterSpacing(), VText::overline.letterSpacing());
    EXPECT_TRUE(styled.mono());
    EXPECT_EQ(styled.weight(), 600);
    // Buttons: body at 500.
    EXPECT_EQ(VText::weight(VText::body, 500).weight(), 500);
    // weight() returns a changed copy. The shared body style must stay at 400, or everything drawn
    // with it would change.
    EXPECT_EQ(VText::body.weight(), 400);
}

TEST(VText, MakesStylesLikeTheTable) {
    EXPECT_EQ(VText::_s(16, 24, 600, -0.005), VText::headingS);
    EXPECT_EQ(VText::_s(11, 12, 500, 0.02, true), VText::dimension);
    // Leaving out the last argument means not mono, so the same numbers make a different style
    // from dimension.
    EXPECT_NE(VText::_s(11, 12, 500, 0.02), VText::dimension);
}

TEST(VText, FontCarriesSizeWeightAndSpacing) {
    const QFont font = VText::headingS.font();
    EXPECT_EQ(font.family(), QStringLiteral("Geist"));
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    // Absolute spacing is counted in pixels; as a percentage the same number would mean something
    // else entirely.
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    // QFont keeps the spacing in steps of 1/64 px, so -0.08 comes back as about -0.078.
    EXPECT_NEAR(font.letterSpacing(), -0.08, 0.01);
    EXPECT_EQ(VText::numL.font().family(), QStringLiteral("GeistMono"));
}

} // namespace
} // namespace tesmaro
