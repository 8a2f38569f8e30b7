// The cost figures of a quote and the one line that shows them under the editor's totals.
#include "features/quotes/cost/quote_cost.h"
#include "features/quotes/cost/quote_cost_line.h"

#include "data/records/record_error.h"
#include "tests/features/quotes/quote_block_sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace tesmaro::test {
namespace {

// Builds a one-field window of 1000 by 1000 with no position label set. Only the id, which joins
// it to its cost row, and the quantity differ between cases; a case that expects a position to be
// reported as unknown has to add its label through labelled().
QuoteItem costItem(const char *id, int qty) {
    return QuoteItem{.id = id, .kind = "window", .qty = qty, .design = Design::single(1000, 1000)};
}

// The unit cost is passed as Json and not as a double, so that a case can also store null or a
// string in the row.
Json costRow(const char *id, const Json &unitCost) { return Json{{"item_id", id}, {"unit_cost", unitCost}, {"bom", Json::array()}}; }

PositionCost pricedCost(double unitCost) { return PositionCost{.unitCost = unitCost}; }

// One quote with its stored costs and the figures expected from it. Both maps are keyed by item
// id, while unknown holds position labels, so the two must not be mixed up in a new case.
struct CostCase {
    const char *name;
    std::vector<QuoteItem> items;
    std::map<QString, Json> costs;
    double revenue;
    double total;                  // of the known costs
    std::optional<double> profit;  // none unless every cost is known
    // A fraction of the revenue, so 0.44 means 44 %. It is also none when the revenue is 0 or
    // negative, even though the profit is then known.
    std::optional<double> margin;
    std::vector<QString> unknown = {};
    // Costs worked out for items, used only where the stored rows give none.
    std::map<QString, PositionCost> priced = {};
};
// googletest finds this by argument lookup and prints the case name in a failure, so it must stay
// in the namespace of CostCase.
void PrintTo(const CostCase &c, std::ostream *os) { *os << c.name; }

class QuoteCostFigures : public ::testing::TestWithParam<CostCase> {};

TEST_P(QuoteCostFigures, TotalProfitAndMargin) {
    const CostCase &c = GetParam();
    const QuoteCost cost(c.items, c.costs, c.revenue, c.priced);
    EXPECT_DOUBLE_EQ(cost.total(), c.total);
    // An assertion and not an expectation: it ends the test on a mismatch, so the optionals below
    // are read only when both hold a value.
    ASSERT_EQ(cost.profit().has_value(), c.profit.has_value());
    if (c.profit.has_value()) {
        EXPECT_DOUBLE_EQ(*cost.profit(), *c.profit);
    }
    ASSERT_EQ(cost.margin().has_value(), c.margin.has_value());
    if (c.margin.has_value()) {
        // The margin is a quotient, so it is compared with a small tolerance.
        EXPECT_NEAR(*cost.margin(), *c.margin, 1e-12);
    }
    // Comparing vectors also checks the order, which must be that of the items and not that of the
    // cost map.
    EXPECT_EQ(cost.unknownPositions(), c.unknown);
    EXPECT_EQ(cost.complete(), c.unknown.empty());
}

// Takes the item by value, so the label goes on a copy that is handed back.
QuoteItem labelled(QuoteItem item, const char *position) {
    item.position = position;
    return item;
}

// Worked figures: three pieces at 120.5 cost 361.5, which leaves 638.5 of 1000 and a margin of
// 0.6385. In the list order case only 2 × 100 counts: b stores null, c has no unit_cost, and the
// row x belongs to no item and is ignored. In the priced case 2 × 100 + 50 + 30 gives 280, because
// b falls back to its priced 50 while c keeps its stored 30 and not 999; 220 of 500 is 0.44.
INSTANTIATE_TEST_SUITE_P(
    Quotes, QuoteCostFigures,
    ::testing::Values(
        // Nothing known about the costs: neither a cost of 0 nor a profit of the whole sale.
        CostCase{"no cost rows", {labelled(costItem("a", 2), "P1"), labelled(costItem("b", 1), "P2")}, {}, 1000, 0,
                 std::nullopt, std::nullopt, {"P1", "P2"}},
        CostCase{"three pieces", {costItem("a", 3)}, {{"a", costRow("a", 120.5)}}, 1000, 361.5, 638.5, 0.6385},
        CostCase{"in list order, whole and null values",
                 {labelled(costItem("a", 2), "P1"), labelled(costItem("b", 1), "P2"), labelled(costItem("c", 4), "P3")},
                 {{"a", costRow("a", 100)}, {"b", costRow("b", nullptr)}, {"c", Json{{"item_id", "c"}}}, {"x", costRow("x", 999)}},
                 250, 200, std::nullopt, std::nullopt, {"P2", "P3"}},
        // A position no row holds a cost for counts with the cost priced for it; a stored cost
        // goes before a priced one.
        CostCase{"priced where no row holds a cost",
                 {costItem("a", 2), costItem("b", 1), costItem("c", 1)},
                 {{"a", costRow("a", 100)}, {"b", costRow("b", nullptr)}, {"c", costRow("c", 30)}},
                 500, 280, 220, 0.44, {}, {{"b", pricedCost(50)}, {"c", pricedCost(999)}}},
        CostCase{"priced but unknown",
                 {labelled(costItem("a", 2), "P1"), labelled(costItem("b", 1), "P2")},
                 {{"a", costRow("a", 100)}},
                 500, 200, std::nullopt, std::nullopt, {"P2"}, {{"b", PositionCost::unknown(CostGap::noCost, "Profil")}}},
        // A cost of 0 that is known is a cost, not an unknown one.
        CostCase{"a known cost of nothing", {costItem("a", 1)}, {{"a", costRow("a", 0)}}, 100, 0, 100, 1.0},
        CostCase{"no revenue", {costItem("a", 1)}, {{"a", costRow("a", 50)}}, 0, 50, -50, std::nullopt},
        CostCase{"discount above the subtotal", {costItem("a", 1)}, {{"a", costRow("a", 0)}}, -10, 0, -10, std::nullopt},
        CostCase{"costs above the revenue", {costItem("a", 2)}, {{"a", costRow("a", 600)}}, 800, 1200, -400, -0.5}),
    [](const ::testing::TestParamInfo<CostCase> &info) {
        // googletest accepts only letters, digits and underscores in a parameter name, so "three
        // pieces" becomes "three_pieces". Two case names must not become equal through this.
        std::string name = info.param.name;
        // The cast is needed because std::isalnum is undefined for a negative char.
        for (char &ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(QuoteCostReading, StoredNumbersOnlyElseARecordError) {
    // Null reads as 0 here, yet the null rows in the cases above count as unknown. The number
    // alone therefore cannot tell a missing cost from a known cost of nothing.
    EXPECT_DOUBLE_EQ(QuoteCost::_d(Json()), 0);
    EXPECT_DOUBLE_EQ(QuoteCost::_d(Json(3)), 3);
    EXPECT_DOUBLE_EQ(QuoteCost::_d(Json(2.25)), 2.25);
    EXPECT_THROW((void)QuoteCost::_d(Json("12.5")), RecordError);
    EXPECT_THROW((void)QuoteCost::_d(Json::object()), RecordError);
    // The constructor itself throws, so a bad row is noticed when the cost is built and not when a
    // figure is first asked for.
    EXPECT_THROW(QuoteCost({costItem("a", 1)}, {{"a", costRow("a", "12.5")}}, 100), RecordError);
}

// A quote with one single piece, so the unit cost is the whole cost: 800 against a revenue of 1000
// gives a profit of 200 and a margin of 0.2.
QuoteCost costOfMargin(const Json &unitCost, double revenue) {
    return QuoteCost({costItem("a", 1)}, {{"a", costRow("a", unitCost)}}, revenue);
}

TEST(QuoteCostLineText, FiguresAndMarginInTheScreensLanguage) {
    struct Case {
        Lang lang;
        Json unitCost;
        double revenue;
        const char *figures;
        std::optional<const char *> margin;
        // True expects the success colour and false the warning colour, which also applies when
        // there is no margin.
        bool good;
    };
    const Case cases[] = {
        {Lang::en, 800.4, 1000, "Cost 800,40 € · Profit 199,60 €", "20%", false},  // 0.1996: 20 % in the warning colour
        {Lang::en, 800, 1000, "Cost 800,00 € · Profit 200,00 €", "20%", true},
        {Lang::en, 250, 1000, "Cost 250,00 € · Profit 750,00 €", "75%", true},
        {Lang::sq, 1500, 1000, "Kosto 1.500,00 € · Fitimi \u2212500,00 €", "-50%", false},
        // A cost that is not known: the known ones and how many are not, no profit and no margin.
        {Lang::sr, nullptr, 1000, "Trošak 0,00 € + 1 pozicija bez troška", std::nullopt, false},
        {Lang::sq, nullptr, 1000, "Kosto 0,00 € + 1 pozicion pa kosto", std::nullopt, false},
        {Lang::en, nullptr, 1000, "Cost 0,00 € + 1 position without a cost", std::nullopt, false},
        {Lang::en, 50, 0, "Cost 50,00 € · Profit \u221250,00 €", std::nullopt, false},
        {Lang::en, 1000.04, 1000, "Cost 1.000,04 € · Profit \u22120,04 €", "0%", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.figures);
        // Each row gets its own sheet, since the language is given when the sheet is made.
        QuoteBlockSheet sheet(c.lang);
        auto *line = sheet.add(new QuoteCostLine(costOfMargin(c.unitCost, c.revenue), {}));
        EXPECT_EQ(line->figuresText(), QString::fromUtf8(c.figures));
        ASSERT_EQ(line->marginText().has_value(), c.margin.has_value());
        if (c.margin.has_value()) {
            EXPECT_EQ(*line->marginText(), QString::fromUtf8(*c.margin));
        }
        // No PaletteScope is set in this test, so the colours are compared with the light palette.
        const VColors &p = VColors::lightPalette();
        EXPECT_EQ(line->marginColor(), c.good ? p.success : p.warning);
    }
}

TEST(QuoteCostLineTap, ATapAnywhereOnTheLineRunsItsAction) {
    QuoteBlockSheet sheet;
    int taps = 0;
    auto *line = sheet.add(new QuoteCostLine(costOfMargin(700, 1000), [&taps] { ++taps; }));
    // The sheet is shown before the clicks because their points are worked out from the width and
    // height of the line.
    sheet.show();
    EXPECT_EQ(line->cursor().shape(), Qt::PointingHandCursor);
    // This click and the next land near the left and right ends, close to the bottom edge, so a
    // line that reacted only on part of its width would miss one. Exactly two runs also rule out
    // an action that fires twice for one tap.
    click(line, QPoint(20, line->height() - 8));
    click(line, QPoint(line->width() - 10, line->height() - 8));
    EXPECT_EQ(taps, 2);
}

TEST(QuoteCostLineLook, GoodLowNegativeAndNoMarginInBothPalettes) {
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        // The scope is opened before the sheet and its lines are built, so they are created under
        // the palette of this round.
        PaletteScope scope(*palette);
        QuoteBlockSheet sheet(Lang::en, {560, 310});
        // The four single-piece lines show a margin of 30 %, one of 19.96 % just under the limit,
        // a loss of 350.50, and a quote without revenue.
        sheet.add(new QuoteCostLine(costOfMargin(700, 1000), {}));
        sheet.add(new QuoteCostLine(costOfMargin(800.4, 1000), {}));
        sheet.add(new QuoteCostLine(costOfMargin(1350.5, 1000), {}));
        sheet.add(new QuoteCostLine(costOfMargin(50, 0), {}));
        // Two positions lack a cost, b through its null and c through having no row, so this line
        // shows 300 and the wording for more than one.
        sheet.add(new QuoteCostLine(QuoteCost({costItem("a", 1), costItem("b", 2), costItem("c", 1)},
                                              {{"a", costRow("a", 300)}, {"b", costRow("b", nullptr)}}, 1000),
                                    {}));
        sheet.show();
        // The suffix keeps the pictures of the palettes apart, as the base name is the same in
        // each round.
        sheet.grab(QStringLiteral("cost_line") + QString::fromUtf8(suffix));
    }
}

} // namespace
} // namespace tesmaro::test
