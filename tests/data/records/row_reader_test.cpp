/*
 * Feeds small JSON literals to a RowReader and checks what each accessor returns, or that it
 * throws RecordError. The accessors differ in how they treat an absent value: some fall back to a
 * default or an empty result, others fail, and a value of the wrong type fails in nearly all of
 * them. The last tests go one level up, where readRecords turns an array into records through a
 * type's fromJson and adds the row's index to the key that the reader reported.
 */
#include "data/records/read_records.h"
#include "data/records/row_reader.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

// How one value of a row reads through each reader; an empty expectation means a failure.
struct NumberCase {
    const char *row;
    std::optional<double> number;  // number("v")
    std::optional<int> whole;      // wholeOr("v", -1)
};
void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.row; }

// Each case runs both number readers over the same row, so one line of the table shows where they
// agree and where only the whole-number reader refuses.
class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, ReadStrictly) {
    const auto &c = GetParam();
    const auto json = Json::parse(c.row);
    const RowReader row(json);
    if (c.number) {
        EXPECT_DOUBLE_EQ(row.number("v"), *c.number);
    } else {
        EXPECT_THROW((void)row.number("v"), RecordError);
    }
    if (c.whole) {
        EXPECT_EQ(row.wholeOr("v", -1), *c.whole);
    } else {
        EXPECT_THROW((void)row.wholeOr("v", -1), RecordError);
    }
}

// Null and a missing key count as absent: number gives 0.0 and wholeOr gives its fallback -1. The
// last case is a whole number, yet 1e12 lies beyond the 2147483647 a 32-bit int can hold, so
// wholeOr must fail rather than wrap.
INSTANTIATE_TEST_SUITE_P(RowReader, Numbers, ::testing::Values(
    NumberCase{R"({"v": 100})", 100.0, 100},
    NumberCase{R"({"v": 2.0})", 2.0, 2},          // a whole number sent as 2.0 reads as 2
    NumberCase{R"({"v": 2.5})", 2.5, std::nullopt},  // a fraction where a whole number is required
    NumberCase{R"({"v": -3})", -3.0, -3},
    NumberCase{R"({"v": null})", 0.0, -1},
    NumberCase{R"({})", 0.0, -1},
    NumberCase{R"({"v": "12"})", std::nullopt, std::nullopt},
    NumberCase{R"({"v": true})", std::nullopt, std::nullopt},
    NumberCase{R"({"v": 1e12})", 1e12, std::nullopt}));

TEST(RowReader, RequiredTextMustBeAText) {
    const auto json = Json::parse(R"({"a": "x", "b": null, "c": 5})");
    const RowReader row(json);
    EXPECT_EQ(row.text("a"), "x");
    EXPECT_THROW((void)row.text("b"), RecordError);
    EXPECT_THROW((void)row.text("c"), RecordError);
    EXPECT_THROW((void)row.text("missing"), RecordError);
    EXPECT_EQ(row.optText("b"), std::nullopt);
    EXPECT_THROW((void)row.optText("c"), RecordError);
    EXPECT_EQ(row.textOr("missing", "plan"), "plan");
}

// isTrue neither converts nor throws: the text "true", the number 1 and a missing key all read as
// false.
TEST(RowReader, OnlyTheBooleanTrueIsTrue) {
    const auto json = Json::parse(R"({"a": true, "b": "true", "c": 1, "d": false})");
    const RowReader row(json);
    EXPECT_TRUE(row.isTrue("a"));
    EXPECT_FALSE(row.isTrue("b"));
    EXPECT_FALSE(row.isTrue("c"));
    EXPECT_FALSE(row.isTrue("d"));
    EXPECT_FALSE(row.isTrue("missing"));
}

TEST(RowReader, TimestampsTurnToLocalTime) {
    const auto json = Json::parse(R"({"a": "2024-05-01T10:20:30.123456+00:00", "b": "yesterday"})");
    const RowReader row(json);
    const auto stamp = row.timestamp("a");
    EXPECT_EQ(stamp.timeSpec(), Qt::LocalTime);
    // QDateTime compares instants, so the local stamp equals this UTC value in any time zone; that
    // is why the time spec has its own check. The microseconds .123456 end as 123 ms.
    EXPECT_EQ(stamp, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC));
    EXPECT_THROW((void)row.timestamp("b"), RecordError);
}

// A bare date becomes local midnight, while a text with a zone keeps that zone. 30 February fails
// instead of rolling over into March.
TEST(RowReader, DatesStayAsWritten) {
    const auto json = Json::parse(R"({"a": "2024-06-30", "b": "2024-06-30T08:00:00Z", "c": "2024-02-30"})");
    const RowReader row(json);
    EXPECT_EQ(row.optDate("a"), QDateTime(QDate(2024, 6, 30), QTime(0, 0), Qt::LocalTime));
    const auto withZone = row.optDate("b");
    ASSERT_TRUE(withZone);
    EXPECT_EQ(withZone->timeSpec(), Qt::UTC);
    EXPECT_EQ(withZone->time(), QTime(8, 0));
    EXPECT_THROW((void)row.optDate("c"), RecordError);
    EXPECT_EQ(row.optDate("missing"), std::nullopt);
}

TEST(RowReader, ErrorsNameTheNestedKey) {
    const auto json = Json::parse(R"({"services": [{"qty": 1}, {"qty": "two"}]})");
    const RowReader row(json);
    const auto elements = row.objects("services");
    ASSERT_EQ(elements.size(), 2u);
    try {
        (void)elements[1].number("qty");
        // Without this line a read that wrongly succeeds would leave the test green.
        FAIL() << "no error";
    } catch (const RecordError &error) {
        EXPECT_EQ(error.key(), "services[1].qty");
    }
}

TEST(RowReader, ListElementsMustBeObjects) {
    const auto json = Json::parse(R"({"a": [{}, 3], "b": {"x": 1}, "c": null})");
    const RowReader row(json);
    EXPECT_THROW((void)row.objects("a"), RecordError);
    EXPECT_THROW((void)row.objects("b"), RecordError);
    EXPECT_TRUE(row.objects("c").empty());
    EXPECT_TRUE(row.objects("missing").empty());
}

// The least a record type needs here: readRecords builds each element through the static fromJson.
struct Named {
    std::string name;
    static Named fromJson(const Json &json) { return {RowReader(json).text("name")}; }
};

TEST(ReadRecords, OneBadRowFailsTheWholeListNamingRowAndKey) {
    const auto rows = Json::parse(R"([{"name": "a"}, {"name": "b"}, {"name": 7}])");
    try {
        (void)readRecords<Named>(rows);
        FAIL() << "no error";
    } catch (const RecordError &error) {
        // Rows count from 0, so the third element is row 2.
        EXPECT_EQ(error.row(), 2u);
        EXPECT_EQ(error.key(), "name");
        EXPECT_STREQ(error.what(), "row 2, key \"name\": expected a text, got the number 7");
    }
}

TEST(ReadRecords, ReadsEveryRowInOrder) {
    const auto records = readRecords<Named>(Json::parse(R"([{"name": "a"}, {"name": "b"}])"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "a");
    EXPECT_EQ(records[1].name, "b");
    EXPECT_THROW((void)readRecords<Named>(Json::parse(R"([{"name": "a"}, "b"])")), RecordError);
    EXPECT_THROW((void)readRecords<Named>(Json::parse(R"({"name": "a"})")), RecordError);
}

} // namespace
} // namespace tesmaro
