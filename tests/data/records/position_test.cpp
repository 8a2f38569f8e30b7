/*
 * Checks how quote and order positions are read from rows with a nested design, extras, units and
 * bill of materials. The helpers build a valid row, and each test changes a few keys before
 * reading it through fromJson. Bad values must raise a RecordError whose key is the path to the
 * value, and readRecords adds the row's index. Quote and order positions differ on purpose in one
 * point: an order position may have a null design, a quote position must have one.
 */
#include "data/records/order_item.h"
#include "data/records/quote_item.h"
#include "data/records/read_records.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// The sizes and the leaf match Design::single(1300, 1400), which the first test compares with, so
// the two have to be changed together.
Json design() {
    return Json::parse(R"({"width": 1300, "height": 1400, "threshold": false,
        "root": {"type": "leaf", "id": "A1", "opening": "tiltTurnRight", "fill": "glass"}})");
}

// Holds just the keys the minimal read needs. The other columns are left out so that their
// defaults can be checked.
Json quoteItemRow() {
    return {{"id", "i1"}, {"position", "P1"}, {"kind", "window"}, {"qty", 2}, {"design", design()}};
}

TEST(QuoteItem, ReadsTheMinimalRowWithDefaults) {
    const auto item = QuoteItem::fromJson(quoteItemRow());
    EXPECT_FALSE(item.manualPrice);
    EXPECT_TRUE(item.extras.empty());
    EXPECT_EQ(item.id, "i1");
    EXPECT_EQ(item.position, "P1");
    EXPECT_EQ(item.sort, 0);
    EXPECT_EQ(item.kind, "window");
    EXPECT_EQ(item.name, "");
    EXPECT_EQ(item.qty, 2);
    EXPECT_EQ(item.design, Design::single(1300, 1400));
    // The design has no meta object here, so these are the defaults that ItemMeta gives for a null
    // value.
    EXPECT_EQ(item.meta.kind, "window");
    EXPECT_EQ(item.meta.system, "");
    EXPECT_EQ(item.unitPrice, 0);
    EXPECT_EQ(item.notes, std::nullopt);
}

TEST(QuoteItem, ReadsMetaFromInsideTheDesignAndTheExtras) {
    auto row = quoteItemRow();
    // The meta values are stored inside the design and not as a column of their own, yet they are
    // read into item.meta.
    row["design"]["meta"] = {{"system", "demo-pvc70"}, {"glass", "demo-XH-02"}, {"color_in", "demo-c-white"},
                             {"color_out", "demo-c-anth"}, {"kind", "balcony"}};
    row["extras"] = Json::parse(R"([{"kind": "shutter", "name": "Roletë", "qty": 1.82, "unit": "m2", "price": 123.76},
                                    {"name": "Motor", "qty": 1, "article_id": "demo-ROL-MOT"}])");
    row["manual_price"] = true;
    // A double without a fraction is accepted as a whole number, so 3.0 gives 3, while 1.5 for the
    // same key fails in the table below.
    row["sort"] = 3.0;
    row["unit_price"] = 412.5;
    row["line_total"] = 825;
    row["name"] = "Dritare kuzhine";
    const auto item = QuoteItem::fromJson(row);
    EXPECT_TRUE(item.manualPrice);
    EXPECT_EQ(item.sort, 3);
    EXPECT_EQ(item.meta.system, "demo-pvc70");
    EXPECT_EQ(item.meta.colorOut, "demo-c-anth");
    EXPECT_EQ(item.meta.kind, "balcony");
    ASSERT_EQ(item.extras.size(), 2u);
    EXPECT_EQ(item.extras[0].label(), "Roletë · 1.82 m2");
    EXPECT_EQ(item.extras[1].articleId, "demo-ROL-MOT");
    EXPECT_EQ(item.lineTotal, 825.0);
    EXPECT_EQ(item.name, "Dritare kuzhine");
}

// Other values do not fail here, unlike most wrong types in a row: the text "true" and the number
// 1 both read as false.
TEST(QuoteItem, ManualPriceIsTrueOnlyForTheBooleanTrue) {
    auto row = quoteItemRow();
    row["manual_price"] = "true";
    EXPECT_FALSE(QuoteItem::fromJson(row).manualPrice);
    row["manual_price"] = 1;
    EXPECT_FALSE(QuoteItem::fromJson(row).manualPrice);
}

// One bad value for a row. The path is what RecordError::key() must return, with dots for nested
// keys and an index for list entries, such as extras[0].qty.
struct BadItem {
    const char *key;
    const char *value;  // JSON; null removes the key
    const char *path;
};

TEST(QuoteItem, BadValuesFailNamingTheKey) {
    // A null pointer takes the key out of the row, while a string is parsed as JSON and stored
    // under it. Thus "7" is the number 7, and the quoted R"("2")" is a text.
    const BadItem cases[] = {
        {"qty", "2.5", "qty"},
        {"qty", nullptr, "qty"},
        {"qty", R"("2")", "qty"},
        {"sort", "1.5", "sort"},
        {"design", nullptr, "design"},
        {"design", R"("{}")", "design"},
        {"design", R"({"width": 1000})", "design"},
        {"design", R"({"width": 1000, "height": 1000, "root": {"type": "leaf", "id": "A1"}, "meta": "x"})",
         "design.meta"},
        {"design", R"({"width": 1000, "height": 1000, "root": {"type": "leaf", "id": "A1"}, "meta": {"glass": 4}})",
         "design.meta.glass"},
        {"extras", R"([{"qty": "one"}])", "extras[0].qty"},
        {"extras", R"([null])", "extras[0]"},
        {"position", "7", "position"},
        {"kind", nullptr, "kind"},
        {"unit_price", "true", "unit_price"},
    };
    for (const auto &c : cases) {
        // The null pointer of a removed key cannot be joined to a std::string, so the trace names
        // it in words.
        SCOPED_TRACE(std::string(c.key) + " = " + (c.value ? c.value : "(missing)"));
        auto row = quoteItemRow();
        if (c.value == nullptr)
            row.erase(c.key);
        else
            row[c.key] = Json::parse(c.value);
        try {
            (void)QuoteItem::fromJson(row);
            // Does not end the test, so the remaining cases still run. Only RecordError is caught;
            // another type of exception ends the loop and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const RecordError &error) {
            EXPECT_EQ(error.key(), c.path);
        }
    }
}

TEST(QuoteItem, AListWithOneBadRowFailsNamingRowAndKey) {
    auto bad = quoteItemRow();
    bad["qty"] = 2.5;
    // The braces make a JSON array, because the elements are objects and not pairs that start with
    // a text.
    const Json rows = {quoteItemRow(), bad};
    try {
        (void)readRecords<QuoteItem>(rows);
        FAIL() << "no error";
    } catch (const RecordError &error) {
        // Rows are counted from zero, so the second one is row 1. One bad row fails the whole
        // list, and the good row before it is not returned.
        EXPECT_STREQ(error.what(), "row 1, key \"qty\": expected a whole number, got the number 2.5");
    }
    const Json good = {quoteItemRow(), quoteItemRow()};
    EXPECT_EQ(readRecords<QuoteItem>(good).size(), 2u);
}

// A valid order position. The quantity is written as 3.0 to show that a double without a fraction
// reads as the whole number 3.
Json orderItemRow() {
    return {{"id", "oi1"}, {"kind", "window"}, {"position", "P1"}, {"status", "cutting"}, {"qty", 3.0},
            {"design", design()}};
}

// The units are stored in the order 3, 1, 2 and must come out as 1, 2, 3, with each code, id and
// status still attached to its serial.
TEST(OrderItem, UnitsAreSortedBySerial) {
    auto row = orderItemRow();
    row["units"] = Json::parse(R"([
        {"code": "P-3/3", "id": "u3", "serial": 3, "status": "new"},
        {"code": "P-3/1", "id": "u1", "serial": 1, "status": "done"},
        {"code": "P-3/2", "id": "u2", "serial": 2, "status": "new"}])");
    const auto item = OrderItem::fromJson(row);
    EXPECT_EQ(item.qty, 3);
    ASSERT_EQ(item.units.size(), 3u);
    EXPECT_EQ(item.units[0].serial, 1);
    EXPECT_EQ(item.units[0].code, "P-3/1");
    EXPECT_EQ(item.units[0].status, "done");
    EXPECT_EQ(item.units[1].serial, 2);
    EXPECT_EQ(item.units[2].id, "u3");
    EXPECT_EQ(item.meta.kind, "window");
}

TEST(OrderItem, BomDropsLinesWithoutArticle) {
    auto row = orderItemRow();
    // Of the four lines two remain. A line whose article is missing or null is dropped without an
    // error, but a null quantity keeps its line and reads as 0.
    row["bom"] = Json::parse(R"([
        {"article_id": "a1", "qty": 4.5},
        {"qty": 2},
        {"article_id": null, "qty": 1},
        {"article_id": "a2", "qty": null}])");
    const auto item = OrderItem::fromJson(row);
    ASSERT_EQ(item.bom.size(), 2u);
    EXPECT_EQ(item.bom[0].articleId, "a1");
    EXPECT_EQ(item.bom[0].qty, 4.5);
    EXPECT_EQ(item.bom[1].articleId, "a2");
    EXPECT_EQ(item.bom[1].qty, 0);
}

// The schema allows an order position without a design: it reads as one without a drawing.
TEST(OrderItem, ANullDesignIsNoDesignAndAMalformedOneStillFails) {
    auto row = orderItemRow();
    row["design"] = nullptr;
    row["bom"] = Json::parse(R"([{"article_id": "a1", "qty": 2}])");
    const auto item = OrderItem::fromJson(row);
    EXPECT_FALSE(item.design.has_value());
    // The meta values live inside the design, so without one they fall back to their defaults. The
    // rest of the row, here the position and the bill of materials, is still read.
    EXPECT_EQ(item.meta.system, "");
    EXPECT_EQ(item.position, "P1");
    ASSERT_EQ(item.bom.size(), 1u);
    EXPECT_TRUE(OrderItem::fromJson(orderItemRow()).design.has_value());
    // Only null stands for no design. Any other value that is not a valid design fails under the
    // key "design".
    row["design"] = 5;
    try {
        (void)OrderItem::fromJson(row);
        ADD_FAILURE() << "no error";
    } catch (const RecordError &error) {
        EXPECT_EQ(error.key(), "design");
    }
}

TEST(OrderItem, BadValuesFailNamingTheKey) {
    // Uses the same table type as the quote positions. A bad value in a nested list must name the
    // entry too, and a unit needs its status: leaving it out fails as units[0].status.
    const BadItem cases[] = {
        {"id", nullptr, "id"},
        {"kind", "5", "kind"},
        {"status", nullptr, "status"},
        {"qty", "1.25", "qty"},
        {"units", R"([{"code": "c", "id": "u", "serial": 1.5, "status": "new"}])", "units[0].serial"},
        {"units", R"([{"code": "c", "id": "u", "serial": 1}])", "units[0].status"},
        {"bom", R"([{"article_id": 3, "qty": 1}])", "bom[0].article_id"},
        {"bom", R"([{"article_id": "a", "qty": "1"}])", "bom[0].qty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.value ? c.value : "(missing)"));
        auto row = orderItemRow();
        if (c.value == nullptr)
            row.erase(c.key);
        else
            row[c.key] = Json::parse(c.value);
        try {
            (void)OrderItem::fromJson(row);
            ADD_FAILURE() << "no error";
        } catch (const RecordError &error) {
            EXPECT_EQ(error.key(), c.path);
        }
    }
}

} // namespace
} // namespace tesmaro
