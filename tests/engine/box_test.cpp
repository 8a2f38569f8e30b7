/*
 * Checks the text form of a box and how its edges move under an inset. In the text table an exact
 * tie such as 0.25 prints as 0.2, while 0.05, stored slightly above its decimal value, prints as
 * 0.1. The fourth inset amount belongs to the bottom edge: 1200 − 64 − 20 leaves a height of 1116.
 */
#include "engine/box.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

struct TextCase {
    Box box;
    const char *text;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.text; }

class BoxText : public ::testing::TestWithParam<TextCase> {};

TEST_P(BoxText, OneDecimalAndTimesSign) {
    EXPECT_EQ(GetParam().box.toString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Box, BoxText,
    ::testing::Values(TextCase{{64, 64, 872, 1072}, "Box(64.0, 64.0, 872.0 × 1072.0)"},
                      TextCase{{650 - 0.35 * 84, 56, 0.7 * 84, 1288}, "Box(620.6, 56.0, 58.8 × 1288.0)"},
                      TextCase{{0, 0, 1000.0 / 3, 0.25}, "Box(0.0, 0.0, 333.3 × 0.2)"},
                      TextCase{{-12.5, 0.05, 0, 0}, "Box(-12.5, 0.1, 0.0 × 0.0)"}));

TEST(BoxInset, ShrinksByFourAmounts) {
    const Box frame{0, 0, 1000, 1200};
    const Box inner{64, 64, 872, 1116};
    EXPECT_EQ(frame.inset(64, 64, 64, 20), inner);
}

TEST(BoxInset, NegativeAmountsGrow) {
    const Box inner{64, 64, 872, 1072};
    const Box outer{56, 56, 888, 1088};
    EXPECT_EQ(inner.inset(-8, -8, -8, -8), outer);
}

TEST(BoxInset, NeverGivesANegativeSize) {
    // 110 wide less 76 on each side would be −42: it collapses at the middle instead.
    const auto glass = Box{100, 10, 110, 400}.inset(76, 76, 76, 76);
    EXPECT_EQ(glass.w, 0);
    // The middle of the original width, 100 + 110 / 2, while the height still has room: 400 − 152
    // = 248.
    EXPECT_DOUBLE_EQ(glass.x, 155);
    EXPECT_DOUBLE_EQ(glass.h, 248);
    EXPECT_DOUBLE_EQ(glass.y, 86);
}

} // namespace
} // namespace tesmaro
