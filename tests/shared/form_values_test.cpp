/*
 * Pins down how form fields turn dates, numbers and text into strings and back. Dates have two
 * written forms, one for the backend and one for display, and only the backend form is read back.
 * Numbers are written with a point in the shortest exact form, while the parser also takes a
 * comma. Absent or unusable input becomes nullopt on reading, so the round-trip checks here tie
 * each writer to its parser.
 */
#include "shared/form_values.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace tesmaro {
namespace {

TEST(DateParam, WritesYearMonthAndDayForTheBackend) {
    struct Case {
        QDate date;
        const char *param;
    };
    // Month and day are padded to two digits, but the year is not padded to four: the year 987
    // gives 987-06-07.
    for (const Case &c : {Case{QDate(2026, 3, 5), "2026-03-05"}, Case{QDate(2026, 1, 1), "2026-01-01"},
                          Case{QDate(2099, 12, 31), "2099-12-31"}, Case{QDate(987, 6, 7), "987-06-07"}}) {
        SCOPED_TRACE(c.param);
        EXPECT_EQ(dateParam(c.date), QString::fromLatin1(c.param));
    }
}

TEST(FormDateText, ShowsDayMonthYearOrADashForNone) {
    EXPECT_EQ(formDateText(QDate(2026, 3, 5)), QStringLiteral("05.03.2026"));
    EXPECT_EQ(formDateText(QDate(2100, 1, 1)), QStringLiteral("01.01.2100"));
    EXPECT_EQ(formDateText(std::nullopt), QStringLiteral("–"));
}

TEST(DateFromParam, ReadsDateColumnsAndTimestampsAndNothingElse) {
    struct Case {
        const char *text;
        std::optional<QDate> date;
    };
    // A timestamp gives the date as written, with no shift to a local zone: 22:15 UTC on 5 March
    // is already 6 March at UTC+2, yet the result stays 5 March. Impossible days, unpadded parts
    // and the display form give nullopt.
    for (const Case &c : {Case{"2026-03-05", QDate(2026, 3, 5)},
                          Case{"2026-03-05T22:15:00+00:00", QDate(2026, 3, 5)},
                          Case{"2026-02-30", std::nullopt}, Case{"05.03.2026", std::nullopt},
                          Case{"2026-3-5", std::nullopt}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dateFromParam(QString::fromLatin1(c.text)), c.date);
    }
    const QDate sample(2031, 11, 9);
    EXPECT_EQ(dateFromParam(dateParam(sample)), sample);
}

TEST(PickerStartDate, IsTheStoredDateOrTodayWithinTwentyTwentyToTwentyOneHundred) {
    // Today is passed in, which keeps the results independent of the day the tests run.
    const QDate today(2026, 6, 15);
    EXPECT_EQ(pickerStartDate(std::nullopt, today), today);
    EXPECT_EQ(pickerStartDate(QDate(2027, 2, 1), today), QDate(2027, 2, 1));
    // An older record's date cannot open a picker that starts in 2020.
    EXPECT_EQ(pickerStartDate(QDate(2019, 5, 1), today), QDate(2020, 1, 1));
    EXPECT_EQ(pickerStartDate(QDate(2150, 5, 1), today), QDate(2100, 1, 1));
    // The range applies to the fallback as well, so a clock past 2100 still yields a date the
    // picker can show.
    EXPECT_EQ(pickerStartDate(std::nullopt, QDate(2101, 1, 1)), QDate(2100, 1, 1));
}

TEST(FormNumberText, WritesWholeNumbersWithoutDecimalsAndOthersInShortestForm) {
    struct Case {
        std::optional<double> value;
        const char *text;
    };
    // 0.1 + 0.2 keeps all its digits because a shorter text would read back as a different double.
    // Negative zero loses its sign, and NaN is written as empty text, just like a missing value.
    for (const Case &c : {Case{12.0, "12"}, Case{12.5, "12.5"}, Case{3.0, "3"}, Case{2.75, "2.75"},
                          Case{0.1 + 0.2, "0.30000000000000004"}, Case{-0.0, "0"}, Case{-4.0, "-4"},
                          Case{1234567.0, "1234567"}, Case{std::nullopt, ""},
                          Case{std::numeric_limits<double>::quiet_NaN(), ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formNumberText(c.value), QString::fromLatin1(c.text));
    }
}

TEST(FormNumberText, ReadsBackToTheSameNumber) {
    for (const double value : {0.1, 1e-7, 123456.789, -2.5, 1e20, 6500.0}) {
        SCOPED_TRACE(value);
        // The comparison is exact on purpose. It holds for very small and very large values only
        // because the parser also accepts exponents.
        EXPECT_EQ(parseFormNumber(formNumberText(value)), value);
    }
}

struct NumberCase {
    const char *text;
    std::optional<double> value;
};
// The quotes make the empty text and the one of three blanks distinguishable in a failure message.
void PrintTo(const NumberCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class ParseFormNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseFormNumber, TakesACommaAsThePoint) {
    EXPECT_EQ(parseFormNumber(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Only one decimal mark is allowed, so 1.234,56 is refused and not guessed to be 1234.56. Blanks
// around the number are ignored, and either side of the mark may be empty. Text that would give no
// finite number, such as 1e400, inf or nan, yields nullopt.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFormNumber,
    ::testing::Values(NumberCase{"12,50", 12.5}, NumberCase{"12.50", 12.5}, NumberCase{"", std::nullopt},
                      NumberCase{"   ", std::nullopt}, NumberCase{"1.234,56", std::nullopt},
                      NumberCase{"1,5", 1.5}, NumberCase{"1.234,5", std::nullopt},
                      NumberCase{"1,2,3", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"-3,5", -3.5}, NumberCase{" 7 ", 7.0}, NumberCase{",5", 0.5},
                      NumberCase{"5.", 5.0}, NumberCase{"--1", std::nullopt}, NumberCase{"1-", std::nullopt},
                      NumberCase{"12 mm", std::nullopt}, NumberCase{"abc", std::nullopt},
                      NumberCase{"1e3", 1000.0}, NumberCase{"1e400", std::nullopt},
                      NumberCase{"inf", std::nullopt}, NumberCase{"nan", std::nullopt},
                      NumberCase{"0x10", std::nullopt}));

TEST(FormTextValue, TrimsAndGivesNoneForBlank) {
    EXPECT_EQ(formTextValue(QStringLiteral("  Dritare  ")), QStringLiteral("Dritare"));
    EXPECT_EQ(formTextValue(QStringLiteral(" \t\n ")), std::nullopt);
    EXPECT_EQ(formTextValue(QString()), std::nullopt);
    // Only the ends are trimmed; a line break inside the text stays.
    EXPECT_EQ(formTextValue(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
}

} // namespace
} // namespace tesmaro
