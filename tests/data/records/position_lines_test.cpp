/*
 * Checks the small records inside a quote position: its extras, its meta values and the services
 * of a quote. The tests read each from JSON, look at the defaults for missing keys and compare the
 * written JSON as text, so key order and number format count as well. Wrong types must fail with
 * RecordError instead of being converted. The label of an extra is checked through a table of
 * quantities and units.
 */
#include "data/records/item_extra.h"
#include "data/records/item_meta.h"
#include "data/records/quote_service.h"
#include "data/records/record_error.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

// One row of the label table: a quantity and unit, and the full label expected for an extra named
// "Roletë".
struct LabelCase {
    double qty;
    const char *unit;
    const char *label;
};
// gtest finds this by argument lookup and prints it for a failing case, so it has to stay in the
// namespace of LabelCase.
void PrintTo(const LabelCase &c, std::ostream *os) { *os << c.qty << " " << c.unit; }

class ExtraLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ExtraLabel, MatchesTheTable) {
    const auto &c = GetParam();
    const ItemExtra extra{.kind = "shutter", .name = "Roletë", .qty = c.qty, .unit = c.unit};
    EXPECT_EQ(extra.label(), c.label);
}

// One piece shows the name alone, but 1 m2 is written out, so both quantity and unit decide. Whole
// numbers have no decimals (3.0 gives "3") and others have two (2.5 gives "2.50", 1.234 gives
// "1.23"). Zero pieces are shown, too.
INSTANTIATE_TEST_SUITE_P(ItemExtra, ExtraLabel, ::testing::Values(
    LabelCase{1, "pcs", "Roletë"},
    LabelCase{1, "m2", "Roletë · 1 m2"},
    LabelCase{2.5, "m2", "Roletë · 2.50 m2"},
    LabelCase{3.0, "m", "Roletë · 3 m"},
    LabelCase{2, "pcs", "Roletë · 2 pcs"},
    LabelCase{1.234, "m", "Roletë · 1.23 m"},
    LabelCase{0, "pcs", "Roletë · 0 pcs"}));

TEST(ItemExtra, MissingValuesTakeTheirDefaults) {
    const auto extra = ItemExtra::fromJson(Json::parse(R"({"name": "Motor"})"));
    EXPECT_EQ(extra.kind, "other");
    EXPECT_EQ(extra.name, "Motor");
    // A missing quantity is 0 for an extra, whereas a service without one counts as 1.
    EXPECT_EQ(extra.qty, 0);
    EXPECT_EQ(extra.unit, "pcs");
    EXPECT_EQ(extra.price, 0);
    EXPECT_EQ(extra.cost, 0);
    EXPECT_EQ(extra.articleId, std::nullopt);
}

// A line's cost is the pricer's alone: every role with quotes reads the stored lines, so none is
// written, and one an earlier version stored is not read back.
TEST(ItemExtra, WritesFiveKeysWithoutArticleOrCostAndReadsBack) {
    const ItemExtra extra{.kind = "extension", .name = "Profil shtesë 30 mm", .qty = 1.3, .unit = "m",
                          .price = 4.55, .cost = 2.73};
    const auto json = extra.toJson();
    // The whole text is compared, so a changed key order fails here as well as an added key. The
    // cost of 2.73 set above must not appear.
    EXPECT_EQ(json.dump(), R"({"kind":"extension","name":"Profil shtesë 30 mm","qty":1.3,"unit":"m","price":4.55})");
    const auto back = ItemExtra::fromJson(json);
    EXPECT_EQ(back.kind, extra.kind);
    EXPECT_EQ(back.name, extra.name);
    EXPECT_EQ(back.qty, extra.qty);
    EXPECT_EQ(back.unit, extra.unit);
    EXPECT_EQ(back.price, extra.price);
    EXPECT_EQ(back.cost, 0);
    EXPECT_EQ(back.articleId, std::nullopt);
    EXPECT_EQ(ItemExtra::fromJson(Json::parse(R"({"name": "Roletë", "cost": 90})")).cost, 0);

    const ItemExtra withArticle{.name = "Motor", .qty = 1, .articleId = "demo-ROL-MOT"};
    // back() is the last value written, so the article id follows the five fixed keys and is added
    // only when there is one.
    EXPECT_EQ(withArticle.toJson().back(), "demo-ROL-MOT");
    EXPECT_EQ(withArticle.toJson().size(), 6u);
}

TEST(ItemExtra, WrongTypesFail) {
    // A number stored as text is not converted, an article id must be text, and the extra itself
    // must be an object.
    EXPECT_THROW((void)ItemExtra::fromJson(Json::parse(R"({"qty": "1"})")), RecordError);
    EXPECT_THROW((void)ItemExtra::fromJson(Json::parse(R"({"article_id": 12})")), RecordError);
    EXPECT_THROW((void)ItemExtra::fromJson(Json::parse("[]")), RecordError);
}

TEST(ItemMeta, WithoutObjectGivesDefaultsAndWritesAllFive) {
    // Json() is a null value. It reads like an object without keys instead of failing.
    const auto meta = ItemMeta::fromJson(Json());
    EXPECT_EQ(meta.system, "");
    EXPECT_EQ(meta.glass, "");
    EXPECT_EQ(meta.colorIn, "");
    EXPECT_EQ(meta.colorOut, "");
    EXPECT_EQ(meta.kind, "window");
    EXPECT_EQ(meta.toJson().dump(), R"({"system":"","glass":"","color_in":"","color_out":"","kind":"window"})");
}

TEST(ItemMeta, ReadsItsKeys) {
    const auto meta = ItemMeta::fromJson(Json::parse(
        R"({"system": "demo-pvc70", "glass": "demo-XH-02", "color_in": "demo-c-white", "color_out": null, "kind": "door"})"));
    EXPECT_EQ(meta.system, "demo-pvc70");
    EXPECT_EQ(meta.glass, "demo-XH-02");
    EXPECT_EQ(meta.colorIn, "demo-c-white");
    // An explicit null counts as missing and gives the empty default.
    EXPECT_EQ(meta.colorOut, "");
    EXPECT_EQ(meta.kind, "door");
    EXPECT_THROW((void)ItemMeta::fromJson(Json::parse(R"({"kind": 3})")), RecordError);
}

TEST(QuoteService, ANameAloneTakesTheDefaults) {
    const auto service = QuoteService::fromJson(Json::parse(R"({"name": "Montim"})"));
    EXPECT_EQ(service.kind, "other");
    EXPECT_EQ(service.name, "Montim");
    EXPECT_EQ(service.qty, 1);
    EXPECT_EQ(service.unit, "paushall");
    EXPECT_EQ(service.price, 0);
    // Quantity and price are doubles, so whole values are written with a fraction: 1.0 and 0.0.
    EXPECT_EQ(service.toJson().dump(), R"({"kind":"other","name":"Montim","qty":1.0,"unit":"paushall","price":0.0})");
}

TEST(QuoteService, CopyWithChangesOnlyTheGivenValues) {
    const QuoteService transport{.kind = "transport", .name = "Transport", .qty = 1, .unit = "paushall", .price = 40};
    const auto changed = transport.copyWith({.price = 55, .qty = 2});
    EXPECT_EQ(changed.kind, "transport");
    EXPECT_EQ(changed.name, "Transport");
    EXPECT_EQ(changed.qty, 2);
    EXPECT_EQ(changed.unit, "paushall");
    EXPECT_EQ(changed.price, 55);
    // copyWith returns a new record and leaves the one it was called on as it was.
    EXPECT_EQ(transport.price, 40);
}

} // namespace
} // namespace tesmaro
