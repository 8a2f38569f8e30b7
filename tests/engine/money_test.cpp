#include "engine/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace tesmaro {
namespace {

struct CentsCase {
    double amount;
    double cents;
};

void PrintTo(const CentsCase &c, std::ostream *os) {
    *os << c.amount << " -> " << c.cents;
}

class RoundCents : public ::testing::TestWithParam<CentsCase> {};

TEST_P(RoundCents, HalvesGoAwayFromZero) {
    const auto &c = GetParam();
    // the result must be the very double that the decimal literal names
    EXPECT_EQ(roundCents(c.amount), c.cents);
}

INSTANTIATE_TEST_SUITE_P(Money, RoundCents,
                         ::testing::Values(
                             // 1.005 is stored as 1.00499999999999989…; it still means a half cent
                             CentsCase{1.005, 1.01}, CentsCase{-1.005, -1.01},
                             // 10.005 + 0.001: 1000.6 cents
                             CentsCase{10.006, 10.01}, CentsCase{10.005 + 0.001, 10.01},
                             CentsCase{-10.006, -10.01},
                             // an exact half in binary
                             CentsCase{0.125, 0.13}, CentsCase{-0.125, -0.13},
                             // sums of decimals that land a hair off the half
                             CentsCase{0.1 + 0.235, 0.34}, CentsCase{2.675, 2.68}, CentsCase{1.115, 1.12},
                             CentsCase{0.1 + 0.2, 0.3},
                             // below and above a half stay where they belong
                             CentsCase{1.0049, 1.0}, CentsCase{1.0051, 1.01}, CentsCase{-1.0049, -1.0},
                             CentsCase{0.0, 0.0}, CentsCase{12.34, 12.34}, CentsCase{1234567.895, 1234567.9},
                             CentsCase{99999.994, 99999.99}));

TEST(RoundCentsEdge, LargeAmountsKeepTheirCents) {
    // the correction must never be worth a cent, however large the amount
    EXPECT_EQ(roundCents(123456789.444), 123456789.44);
    EXPECT_EQ(roundCents(-98765432.104), -98765432.1);
}

TEST(RoundCentsEdge, NonFiniteValuesPassThrough) {
    EXPECT_TRUE(std::isnan(roundCents(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(roundCents(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace tesmaro
