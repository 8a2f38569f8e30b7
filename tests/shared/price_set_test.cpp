#include "shared/price_set.h"

#include "shared/price_deviation.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tesmaro {
namespace {

struct PriceCase {
    const char *text;
    std::optional<double> price;
};
void PrintTo(const PriceCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class PriceText : public ::testing::TestWithParam<PriceCase> {};

TEST_P(PriceText, ReadsAsTheTableSays) {
    const auto read = PriceSet::fromText(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(read.has_value(), GetParam().price.has_value());
    if (read) {
        EXPECT_DOUBLE_EQ(read->price(), *GetParam().price);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PriceText,
    ::testing::Values(PriceCase{"1.234,56", 1234.56}, PriceCase{"1234.56", 1234.56},
                      PriceCase{"1234,567", 1234.57}, PriceCase{"1.234", 1.23}, PriceCase{"1,234.5", 1.23},
                      PriceCase{"120,00", 120.0}, PriceCase{"", std::nullopt}, PriceCase{"  ", std::nullopt},
                      PriceCase{"-5", std::nullopt}, PriceCase{"-0,01", std::nullopt}, PriceCase{"0", 0.0},
                      PriceCase{"12 €", 12.0}, PriceCase{" 1 234,50 € ", 1234.5},
                      PriceCase{"1\u00a0234,50\u00a0€", 1234.5}, PriceCase{"€", std::nullopt},
                      PriceCase{"1,2,3", std::nullopt}, PriceCase{"abc", std::nullopt},
                      PriceCase{"0,005", 0.01}, PriceCase{"99,994", 99.99}, PriceCase{",5", 0.5}));

TEST(PriceSet, KeepsWholeCentsAndNoNegativeZero) {
    EXPECT_DOUBLE_EQ(PriceSet(10.125).price(), 10.13);
    EXPECT_DOUBLE_EQ(PriceSet(10.124).price(), 10.12);
    EXPECT_FALSE(std::signbit(PriceSet::fromText(QStringLiteral("-0"))->price()));
    EXPECT_EQ(PriceSet(4.5), PriceSet(4.5));
}

TEST(PriceSet, StartingTextHasTwoDecimalsAfterACommaAndNoThousands) {
    struct Case {
        double current;
        const char *text;
    };
    for (const Case &c : {Case{1234.5, "1234,50"}, Case{0, "0,00"}, Case{-0.0, "0,00"}, Case{120, "120,00"},
                          Case{1234567.89, "1234567,89"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PriceSet::inputText(c.current), QString::fromLatin1(c.text));
        // The starting text reads back as the price in force.
        EXPECT_DOUBLE_EQ(PriceSet::fromText(PriceSet::inputText(c.current))->price(), c.current);
    }
}

TEST(PriceChoice, IsASetPriceOrTheOneResetValue) {
    const PriceChoice set = PriceSet(99.9);
    const PriceChoice reset = priceReset;
    EXPECT_EQ(std::get<PriceSet>(set).price(), 99.9);
    EXPECT_TRUE(std::holds_alternative<PriceReset>(reset));
    EXPECT_EQ(reset, PriceChoice(PriceReset{}));
    EXPECT_NE(set, reset);
}

struct DeviationCase {
    const char *name;
    double price;
    std::optional<double> catalogue;
    const char *text;  // nullptr: no deviation line
    bool atOrAbove;
};
void PrintTo(const DeviationCase &c, std::ostream *os) { *os << c.name; }

class Deviation : public ::testing::TestWithParam<DeviationCase> {};

TEST_P(Deviation, ShowsThePercentageAwayFromTheCataloguePrice) {
    const DeviationCase &c = GetParam();
    const auto deviation = PriceDeviation::of(c.price, c.catalogue);
    if (!c.text) {
        EXPECT_FALSE(deviation) << deviation->text.toStdString();
        return;
    }
    ASSERT_TRUE(deviation);
    EXPECT_EQ(deviation->text, QString::fromLatin1(c.text));
    EXPECT_EQ(deviation->atOrAbove, c.atOrAbove);
}

INSTANTIATE_TEST_SUITE_P(
    Prices, Deviation,
    ::testing::Values(DeviationCase{"ten_percent_above", 110, 100.0, "+10.0%", true},
                      DeviationCase{"five_percent_below", 95, 100.0, "-5.0%", false},
                      DeviationCase{"equal", 100, 100.0, nullptr, false},
                      DeviationCase{"one_cent_above", 100.01, 100.0, "+0.0%", true},
                      DeviationCase{"one_cent_below_shows_its_minus", 99.99, 100.0, "-0.0%", false},
                      DeviationCase{"one_cent_apart_in_binary", 0.29, 0.28, "+3.6%", true},
                      DeviationCase{"less_than_a_cent", 100.004, 100.0, nullptr, false},
                      DeviationCase{"catalogue_price_zero", 50, 0.0, nullptr, false},
                      DeviationCase{"no_catalogue_price", 50, std::nullopt, nullptr, false},
                      DeviationCase{"twice", 200, 100.0, "+100.0%", true},
                      DeviationCase{"free", 0, 100.0, "-100.0%", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro
