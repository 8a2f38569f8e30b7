// What a configured position is saved with: its bill of materials from the price lines, and
// what the configurator is handed for a new and for a stored position.
#include "features/quotes/editor/position_editing.h"

#include "engine/construction.h"
#include "features/quotes/editor/quote_editor_page_state.h"

#include <QWidget>
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro::test {
namespace {

// Two table-driven suites check what position editing gives away. In the first, a result is
// wrapped around a list of price lines, and the bill of materials made from it is compared as
// JSON. In the second, a position, or none, is turned into a configurator request, and its fields
// are compared with the stored values. Each table row names its test, so a new case is one more
// entry in a table.
Quote1 bomResult(std::vector<PriceLine> lines) {
    const Design design = Design::single(1000, 1000);
    return Quote1(std::move(lines), 100, std::nullopt, Construction::of(design, SystemGeometry{}), {});
}

struct EditorBomCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its suite.
    const char *what;
    std::vector<PriceLine> lines;
    Json bom;
};
// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of the
// struct. A failure then shows the case's name instead of its raw contents.
void PrintTo(const EditorBomCase &c, std::ostream *os) { *os << c.what; }

class BillOfMaterials : public ::testing::TestWithParam<EditorBomCase> {};

// JSON arrays are equal only with the same entries in the same order, so this one comparison
// covers which lines are kept, their order and their fields.
TEST_P(BillOfMaterials, HoldsTheLinesThatNameAnArticleInOrder) {
    EXPECT_EQ(PositionEditing::billOfMaterials(bomResult(GetParam().lines)), GetParam().bom);
}

// Lines without an article id are left out, even between two that have one. Quantities are rounded
// to three decimals: 1.23456 becomes 1.235, and 0.0004 becomes 0. That last line still stays in
// the list, so a quantity of zero is no reason to drop an article.
INSTANTIATE_TEST_SUITE_P(
    Lines, BillOfMaterials,
    ::testing::Values(
        EditorBomCase{"no_lines", {}, Json::array()},
        EditorBomCase{"lines_without_articles",
                {PriceLine("Labour", 1, Unit::pcs, 20, std::nullopt, 10), PriceLine("Sealant", 0.5, Unit::l, 3, std::nullopt, 1)},
                Json::array()},
        EditorBomCase{"three_decimals_in_line_order",
                {PriceLine("Frame", 1.23456, Unit::m, 40, "a-frame", 20), PriceLine("Labour", 1, Unit::pcs, 20, std::nullopt, 10),
                 PriceLine("Handle", 2, Unit::pcs, 12, "a-handle", 6), PriceLine("Glass", 0.0004, Unit::m2, 1, "g-1", 1)},
                Json::array({Json{{"article_id", "a-frame"}, {"qty", 1.235}, {"unit", "m"}, {"label", "Frame"}},
                             Json{{"article_id", "a-handle"}, {"qty", 2.0}, {"unit", "pcs"}, {"label", "Handle"}},
                             Json{{"article_id", "g-1"}, {"qty", 0.0}, {"unit", "m2"}, {"label", "Glass"}}})},
        EditorBomCase{"every_unit_by_its_name",
                {PriceLine("Bar", 2.5, Unit::bar, 1, "a-1", 1), PriceLine("Kilo", 1, Unit::kg, 1, "a-2", 1),
                 PriceLine("Set", 1, Unit::set, 1, "a-3", 1), PriceLine("Pack", 3, Unit::pack, 1, "a-4", 1)},
                Json::array({Json{{"article_id", "a-1"}, {"qty", 2.5}, {"unit", "bar"}, {"label", "Bar"}},
                             Json{{"article_id", "a-2"}, {"qty", 1.0}, {"unit", "kg"}, {"label", "Kilo"}},
                             Json{{"article_id", "a-3"}, {"qty", 1.0}, {"unit", "set"}, {"label", "Set"}},
                             Json{{"article_id", "a-4"}, {"qty", 3.0}, {"unit", "pack"}, {"label", "Pack"}}})}),
    [](const auto &info) { return std::string(info.param.what); });

// The price flags matter for a stored position only; a new one has no price to keep or reset. The
// role decides whether costs are shown.
struct EditorRequestCase {
    const char *what;
    bool stored;
    bool manual;
    bool resetPrice;
    const char *role;
};
void PrintTo(const EditorRequestCase &c, std::ostream *os) { *os << c.what; }

class ConfiguratorRequestOf : public ::testing::TestWithParam<EditorRequestCase> {};

TEST_P(ConfiguratorRequestOf, HandsOverThePositionAsStored) {
    const EditorRequestCase &c = GetParam();
    // Declared before the editing object and so destroyed after it: the screen handed to the state
    // outlives its use here.
    QWidget screen;
    auto *state = new QuoteEditorPageState(Repo(QStringLiteral("c-1")),
                                           Company(QStringLiteral("c-1"), QStringLiteral("D"), QString::fromUtf8(c.role), false),
                                           QStringLiteral("q-1"), &screen);
    const PositionEditing editing(state, {}, {});
    std::optional<QuoteItem> position;
    // The three add-ons are chosen for the list of ids: the middle one has no article id and must
    // vanish without leaving an empty entry or changing the order of the others.
    if (c.stored) {
        position = QuoteItem{.manualPrice = c.manual,
                             .extras = {ItemExtra{.kind = "shutter", .name = "Roller", .articleId = "a-roll"},
                                        ItemExtra{.kind = "other", .name = "Sill"},
                                        ItemExtra{.kind = "addon", .name = "Screen", .articleId = "a-net"}},
                             .id = "i-1",
                             .name = "Kitchen",
                             .qty = 3,
                             .design = Design::single(800, 900),
                             .meta = ItemMeta{.system = "s-1", .glass = "g-1", .colorIn = "c-w", .colorOut = "c-a", .kind = "door"},
                             .unitPrice = 512.25};
    }
    const ConfiguratorRequest request = editing.request(position, c.resetPrice);
    // No quote loaded: a quote without VAT.
    EXPECT_EQ(request.vatPercent, 0);
    // In the table, "owner" sees the costs and "sales" does not.
    EXPECT_EQ(request.showCosts, std::string(c.role) == "owner");
    // A new position starts with one piece and leaves the rest unset, so the configurator is not
    // handed made-up values. The return is needed because the checks after it read the design,
    // which does not exist here.
    if (!c.stored) {
        EXPECT_FALSE(request.design.has_value());
        EXPECT_EQ(request.qty, 1);
        EXPECT_FALSE(request.manualPrice.has_value());
        EXPECT_FALSE(request.systemId.has_value());
        EXPECT_FALSE(request.kind.has_value());
        EXPECT_FALSE(request.name.has_value());
        EXPECT_TRUE(request.extraIds.empty());
        return;
    }
    // An assertion and not an expectation, because the next line reads from the design.
    ASSERT_TRUE(request.design.has_value());
    EXPECT_EQ(request.design->width(), 800);
    EXPECT_EQ(request.qty, 3);
    // The stored 512.25 is handed over only if it was set by hand and is not being reset. For the
    // case stored_manual_price_reset both flags are true, so the request carries no manual price.
    EXPECT_EQ(request.manualPrice, c.manual && !c.resetPrice ? std::optional<double>(512.25) : std::nullopt);
    EXPECT_EQ(request.systemId, std::optional<std::string>("s-1"));
    EXPECT_EQ(request.glassId, std::optional<std::string>("g-1"));
    EXPECT_EQ(request.colorInId, std::optional<std::string>("c-w"));
    EXPECT_EQ(request.colorOutId, std::optional<std::string>("c-a"));
    EXPECT_EQ(request.kind, std::optional<std::string>("door"));
    EXPECT_EQ(request.name, std::optional<std::string>("Kitchen"));
    EXPECT_EQ(request.extraIds, (std::vector<std::string>{"a-roll", "a-net"}));
}

// The three stored cases cover the ways the price can go: not manual, manual and kept, manual and
// reset.
INSTANTIATE_TEST_SUITE_P(Positions, ConfiguratorRequestOf,
                         ::testing::Values(EditorRequestCase{"new_position", false, false, false, "owner"},
                                           EditorRequestCase{"stored_catalogue_price", true, false, false, "sales"},
                                           EditorRequestCase{"stored_manual_price", true, true, false, "owner"},
                                           EditorRequestCase{"stored_manual_price_reset", true, true, true, "owner"}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
} // namespace tesmaro::test
