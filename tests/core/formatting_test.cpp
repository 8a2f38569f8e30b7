/*
 * Checks the exact texts made for money, quantities, percentages and dates. euro() groups
 * thousands with dots, uses a decimal comma and writes U+2212 for minus, while qtyText() and pct()
 * share the comma but neither group nor use that sign. The three tables each feed a parameterised
 * suite, one row per test, and plain tests add what a table cannot show. _date() takes a QDate or
 * a QDateTime and yields an empty text for an invalid one.
 */
#include "core/formatting.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

// Texts are written with \u2212 where the minus sign U+2212 is meant.
struct EuroCase {
    double value;
    int decimals;
    // UTF-8, because the euro sign and U+2212 lie outside ASCII; the tests convert it with
    // fromUtf8.
    const char *text;
};

void PrintTo(const EuroCase &c, std::ostream *os) { *os << "euro(" << c.value << ", " << c.decimals << ")"; }

class EuroFormat : public ::testing::TestWithParam<EuroCase> {};

TEST_P(EuroFormat, MatchesTheTable) {
    const auto &c = GetParam();
    EXPECT_EQ(euro(c.value, c.decimals), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Money, EuroFormat,
                         ::testing::Values(EuroCase{1234567.891, 2, "1.234.567,89 €"},
                                           EuroCase{-1234.5, 2, "\u22121.234,50 €"},
                                           EuroCase{0.0, 2, "0,00 €"},
                                           EuroCase{-0.0, 2, "0,00 €"},
                                           // only an exact zero loses its sign
                                           EuroCase{-0.004, 2, "\u22120,00 €"},
                                           EuroCase{999.999, 2, "1.000,00 €"},
                                           EuroCase{1500, 0, "1.500 €"},
                                           EuroCase{12, 0, "12 €"},
                                           // grouping starts only with four digits
                                           EuroCase{999, 2, "999,00 €"},
                                           EuroCase{1000, 2, "1.000,00 €"},
                                           EuroCase{100000, 0, "100.000 €"},
                                           EuroCase{-1500, 0, "\u22121.500 €"},
                                           EuroCase{-0.0, 0, "0 €"},
                                           EuroCase{0.4, 0, "0 €"},
                                           EuroCase{-0.4, 0, "\u22120 €"},
                                           EuroCase{7.25, 1, "7,3 €"},
                                           // exact halves round away from zero, like computed amounts
                                           EuroCase{0.125, 2, "0,13 €"},
                                           EuroCase{-0.125, 2, "\u22120,13 €"},
                                           EuroCase{2.5, 0, "3 €"},
                                           EuroCase{-2.5, 0, "\u22123 €"},
                                           EuroCase{0.5, 0, "1 €"},
                                           EuroCase{0.05, 2, "0,05 €"}));

// A plain TEST may share the name EuroFormat, since the parameterised suite is registered as
// Money/EuroFormat. The value also shows the padding, 3.1 to 3,10.
TEST(EuroFormat, DefaultsToTwoDecimals) { EXPECT_EQ(euro(3.1), QString::fromUtf8("3,10 €")); }

TEST(EuroFormat, UsesTheMinusSignNotTheHyphen) {
    const QString text = euro(-5);
    // The two signs look nearly alike on screen, so the code unit is compared. U+2212 fits in a
    // single QChar, which makes at(0) the whole sign.
    EXPECT_EQ(text.at(0).unicode(), 0x2212);
    EXPECT_FALSE(text.contains(QLatin1Char('-')));
}

// One value with its text from qtyText() and from pct(). A null text skips that formatter for the
// row.
struct PlainCase {
    double value;
    const char *qty;
    const char *pct;
};

void PrintTo(const PlainCase &c, std::ostream *os) { *os << "value " << c.value; }

class QuantityAndPercent : public ::testing::TestWithParam<PlainCase> {};

TEST_P(QuantityAndPercent, MatchTheTable) {
    const auto &c = GetParam();
    if (c.qty != nullptr) {
        EXPECT_EQ(qtyText(c.value), QString::fromUtf8(c.qty));
    }
    if (c.pct != nullptr) {
        EXPECT_EQ(pct(c.value), QString::fromUtf8(c.pct));
    }
}

// qtyText() writes two decimals and pct() one, or none at all for a whole number. Wholeness is
// judged before rounding, so pct() turns 2.96 into 3,0 rather than 3. Negative zero counts as
// whole and loses its sign, while -0.001 is not whole and keeps it as -0,00.
INSTANTIATE_TEST_SUITE_P(Numbers, QuantityAndPercent,
                         ::testing::Values(PlainCase{2, "2", nullptr},
                                           PlainCase{2.5, "2,50", "2,5"},
                                           // no thousands separator
                                           PlainCase{1234.5, "1234,50", "1234,5"},
                                           // the ordinary hyphen minus
                                           PlainCase{-1.25, "-1,25", nullptr},
                                           // not whole, so decimals even when they round away
                                           PlainCase{2.999, "3,00", nullptr},
                                           PlainCase{12, "12", "12"},
                                           PlainCase{12.5, "12,50", "12,5"},
                                           PlainCase{2.96, "2,96", "3,0"},
                                           PlainCase{-0.0, "0", "0"},
                                           PlainCase{-3, "-3", "-3"},
                                           PlainCase{100000, "100000", "100000"},
                                           PlainCase{0.125, "0,13", "0,1"},
                                           PlainCase{12.25, "12,25", "12,3"},
                                           PlainCase{-0.05, "-0,05", "-0,1"},
                                           PlainCase{-0.001, "-0,00", "-0,0"}));

} // namespace
} // namespace tesmaro

namespace tesmaro {
namespace {

struct DateCase {
    QDate date;
    const char *text;
};
// The expected text is enough to tell the rows apart in a failure.
void PrintTo(const DateCase &c, std::ostream *os) { *os << c.text; }

class DateFormat : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormat, DayAndMonthWithTwoDigitsAndTheYearAsItIs) {
    const DateCase &c = GetParam();
    EXPECT_EQ(_date(c.date), QString::fromUtf8(c.text));
    // One second before midnight, a time rounded up or moved to a zone further east would already
    // show the next day.
    EXPECT_EQ(_date(QDateTime(c.date, QTime(23, 59, 59))), QString::fromUtf8(c.text));
}

// Years of three and five digits show that the year has no fixed width: 987 gets no leading zero
// and 10000 is not cut. 10000 is divisible by 400 and so a leap year, which makes its 29 February
// a valid date.
INSTANTIATE_TEST_SUITE_P(Dates, DateFormat,
                         ::testing::Values(DateCase{QDate(2026, 3, 7), "07.03.2026"},
                                           DateCase{QDate(2026, 12, 31), "31.12.2026"},
                                           DateCase{QDate(2025, 1, 1), "01.01.2025"},
                                           // the year is not padded
                                           DateCase{QDate(987, 6, 5), "05.06.987"},
                                           DateCase{QDate(10000, 2, 29), "29.02.10000"}));

TEST(DateFormat, WritesTheZoneTheTimeCarriesWithoutConverting) {
    // Records convert to local time where they are read; the formatter keeps what it is given.
    const QDateTime lateUtc(QDate(2026, 3, 6), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(_date(lateUtc), QStringLiteral("06.03.2026"));
    // This is the same instant as lateUtc, because Tokyo is nine hours ahead of UTC and 8:30 there
    // is 23:30 the day before. The two texts still differ by a day, which a conversion to any
    // common zone would prevent.
    const QDateTime tokyo(QDate(2026, 3, 7), QTime(8, 30), QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(_date(tokyo), QStringLiteral("07.03.2026"));
}

TEST(DateFormat, AnInvalidDateIsEmpty) {
    // A default-constructed QDate or QDateTime is invalid. QString() compares equal to any empty
    // string, so null and empty both pass.
    EXPECT_EQ(_date(QDate()), QString());
    EXPECT_EQ(_date(QDateTime()), QString());
}

} // namespace
} // namespace tesmaro
