// The jobs of the profit tab from the rows of its six reads, and how each is shown: real cost
// against the plan, profit and the margin chip, all on cents and whole percentages.
#include "features/finance/profit_figures.h"
#include "features/finance/profit_tab.h"
#include "shared/v_label.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace tesmaro {
namespace {

// One job: its quote's sale, its positions (quantity × unit cost), its consumption moves
// (quantity × the article's cost price, or no cost price) and its expenses.
struct Move {
    // The sign does not reduce the cost. In the negative_quantity case −3 × 10 counts as 30, so
    // with 2 × 5 and an expense of 12.50 the real cost is 52.50, not −7.50.
    double qty;
    // With nullopt rowsOf writes the move but no cost row for its article. The move then still
    // counts as real activity, at a cost of 0.
    std::optional<double> costPrice;
};

// One row of the table below: input first, then the expected output. The cases use designated
// initialisers, which must follow the declaration order, so a new field has to be placed where
// existing cases can still name theirs in sequence. The defaults describe a listed job with a sale
// of 1000 and no costs, and a case names just what differs.
struct JobCase {
    const char *name;
    const char *status = "in_production";
    // When false, the order keeps its quote_id but its embedded quote is null, and that alone must
    // keep the job off the list.
    bool hasQuote = true;
    double subtotal = 1000;
    double discount = 0;
    std::vector<std::pair<int, double>> positions = {};
    std::vector<Move> moves = {};
    std::vector<double> expenses = {};
    // Expected: no job at all, else the cells of its row and its chip.
    bool listed = true;
    // The expected texts are compared exactly, including the separators and the euro sign. The
    // empty defaults serve the unlisted cases, which return before any cell is read.
    const char *sale = "";
    const char *planned = "";
    // An en dash means the job has neither moves nor expenses. That differs from "0,00 €", where
    // moves exist but none of them has a cost price.
    const char *realCost = "";
    bool overPlan = false;
    const char *profit = "";
    bool profitNegative = false;
    // A negative percentage is written with a plain hyphen, as in "-12%", while a negative amount
    // uses the longer minus sign, as in "−12,00 €". Copying one into the other makes the
    // comparison fail.
    const char *margin = "";
    ProfitFigures::Band band = ProfitFigures::Band::poor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of JobCase.
// Failure messages then print the case's name instead of the raw bytes of the struct.
void PrintTo(const JobCase &c, std::ostream *out) { *out << c.name; }

// Turns a case into the JSON rows that ProfitFigures::jobs takes. Every row is tied to the same
// order "o-1" and quote "q-1", so whatever the case lists ends up in one job. Nothing is put in
// priced, because each position built here has its own unit cost.
ProfitFigures::Rows rowsOf(const JobCase &c) {
    ProfitFigures::Rows rows;
    Json order{{"id", "o-1"}, {"number", "P-2026-0001"}, {"status", c.status}, {"quote_id", "q-1"},
               {"customers", {{"name", "Ana Krasniqi"}}}};
    // The sale is the subtotal less the discount: 1200 and 200 in discount_taken_off give 1.000,00
    // €. A missing quote is an explicit null, not an absent key.
    order["quotes"] = c.hasQuote ? Json{{"number", "Q-1"}, {"subtotal", c.subtotal}, {"discount", c.discount}} : Json(nullptr);
    rows.orders.push_back(order);
    int index = 0;
    for (const auto &[qty, unitCost] : c.positions) {
        ++index;
        rows.items.push_back({{"quote_id", "q-1"}, {"qty", qty}, {"quote_item_costs", {{"unit_cost", unitCost}}}});
    }
    for (const Move &move : c.moves) {
        // The counter runs on from the positions and gives each move an article of its own. Two
        // moves in one case therefore never share a cost price, and articleCosts holds no
        // duplicate ids.
        const std::string article = "a-" + std::to_string(++index);
        rows.moves.push_back({{"article_id", article}, {"qty", move.qty}, {"order_id", "o-1"}});
        if (move.costPrice) rows.articleCosts.push_back({{"article_id", article}, {"cost_price", *move.costPrice}});
    }
    for (const double amount : c.expenses) rows.expenses.push_back({{"order_id", "o-1"}, {"amount", amount}});
    return rows;
}

class ProfitJobs : public ::testing::TestWithParam<JobCase> {};

// Runs each case through jobs() and then through the cells of the tab, so both the calculation and
// its formatting are checked. Columns 1 to 6 are customer, sale, planned cost, real cost, profit
// and margin.
TEST_P(ProfitJobs, ShowTheirFiguresAndColours) {
    const JobCase &c = GetParam();
    const std::vector<ProfitFigures::Job> jobs = ProfitFigures::jobs(rowsOf(c));
    // This has to be an ASSERT: with an empty list the test must stop here, as front() on an empty
    // vector is undefined behaviour.
    ASSERT_EQ(jobs.size(), c.listed ? 1U : 0U);
    if (!c.listed) return;
    const ProfitFigures::Job &job = jobs.front();
    EXPECT_EQ(ProfitTab::cell(job, 1).text, QStringLiteral("Ana Krasniqi"));
    EXPECT_EQ(ProfitTab::cell(job, 2).text, QString::fromUtf8(c.sale));
    EXPECT_EQ(ProfitTab::cell(job, 3).text, QString::fromUtf8(c.planned));
    const VTable::Cell real = ProfitTab::cell(job, 4);
    EXPECT_EQ(real.text, QString::fromUtf8(c.realCost));
    // Comparing two booleans checks both directions: the cell must be red when the case is over
    // plan, and must not be red otherwise. The profit cell below is tested the same way.
    EXPECT_EQ(real.color == VColorRef(&VColors::danger), c.overPlan);
    const VTable::Cell profit = ProfitTab::cell(job, 5);
    EXPECT_EQ(profit.text, QString::fromUtf8(c.profit));
    EXPECT_EQ(profit.color == VColorRef(&VColors::danger), c.profitNegative);
    EXPECT_EQ(ProfitTab::cell(job, 6).text, QString::fromUtf8(c.margin));
    EXPECT_EQ(ProfitFigures::band(job), c.band);
    // The colour is looked up from the expected band, not from band(job), so a wrong band in the
    // cell shows up even if the check above passes.
    EXPECT_EQ(ProfitTab::cell(job, 6).color, ProfitTab::chipColors(c.band).first);
}

using Band = ProfitFigures::Band;

// The lambda at the end names each test after its case, so names must be unique and made of
// letters, digits and underscores. Thresholds are covered from both sides. In
// margin_0_25_of_real_cost, 6 × 1.70 + 739.80 is 750.00, above 1.05 × 600 = 630, so the cost is
// red while the margin of exactly 25 % is still good.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfitJobs,
    ::testing::Values(
        JobCase{.name = "cancelled", .status = "cancelled", .positions = {{1, 100}}, .listed = false},
        JobCase{.name = "no_quote", .hasQuote = false, .positions = {{1, 100}}, .listed = false},
        // Without moves or expenses: no real cost; profit and margin from the plan.
        JobCase{.name = "no_moves", .positions = {{2, 300}, {1, 50}}, .sale = "1.000,00 €", .planned = "650,00 €",
                .realCost = "–", .profit = "350,00 €", .margin = "35%", .band = Band::good},
        // Moves whose articles have no cost price: real figures of 0, the whole sale is profit.
        JobCase{.name = "moves_without_cost", .positions = {{1, 800}}, .moves = {{5, std::nullopt}}, .sale = "1.000,00 €",
                .planned = "800,00 €", .realCost = "0,00 €", .profit = "1.000,00 €", .margin = "100%", .band = Band::good},
        JobCase{.name = "negative_quantity", .positions = {{1, 100}}, .moves = {{-3, 10}, {2, 5}}, .expenses = {12.5},
                .sale = "1.000,00 €", .planned = "100,00 €", .realCost = "52,50 €", .overPlan = false, .profit = "947,50 €",
                .margin = "95%", .band = Band::good},
        JobCase{.name = "discount_taken_off", .subtotal = 1200, .discount = 200, .positions = {{1, 900}}, .sale = "1.000,00 €",
                .planned = "900,00 €", .realCost = "–", .profit = "100,00 €", .margin = "10%", .band = Band::fair},
        // 6 × 1.70 is 10.1999… in floating point, and 1.05 of it falls short of 10.71: to the
        // cent it is 10.71, which is not above it.
        JobCase{.name = "real_at_105_percent", .positions = {{6, 1.7}}, .expenses = {10.71}, .sale = "1.000,00 €",
                .planned = "10,20 €", .realCost = "10,71 €", .overPlan = false, .profit = "989,29 €", .margin = "99%",
                .band = Band::good},
        JobCase{.name = "real_a_cent_above", .positions = {{6, 1.7}}, .expenses = {10.72}, .sale = "1.000,00 €",
                .planned = "10,20 €", .realCost = "10,72 €", .overPlan = true, .profit = "989,28 €", .margin = "99%",
                .band = Band::good},
        JobCase{.name = "real_a_cent_below", .positions = {{6, 1.7}}, .expenses = {10.70}, .sale = "1.000,00 €",
                .planned = "10,20 €", .realCost = "10,70 €", .overPlan = false, .profit = "989,30 €", .margin = "99%",
                .band = Band::good},
        // Thresholds on the margin itself, not on the percentage written: 24.96 % shows 25 % on an
        // amber chip, 9.99 % shows 10 % on a red one.
        JobCase{.name = "margin_0_2496", .subtotal = 100, .positions = {{1, 75.04}}, .sale = "100,00 €", .planned = "75,04 €",
                .realCost = "–", .profit = "24,96 €", .margin = "25%", .band = Band::fair},
        JobCase{.name = "margin_0_0999", .subtotal = 100, .positions = {{1, 90.01}}, .sale = "100,00 €", .planned = "90,01 €",
                .realCost = "–", .profit = "9,99 €", .margin = "10%", .band = Band::poor},
        JobCase{.name = "margin_0_25_of_real_cost", .subtotal = 1000, .positions = {{1, 600}}, .moves = {{6, 1.7}}, .expenses = {739.8},
                .sale = "1.000,00 €", .planned = "600,00 €", .realCost = "750,00 €", .overPlan = true, .profit = "250,00 €",
                .margin = "25%", .band = Band::good},
        JobCase{.name = "margin_0_2449", .subtotal = 100, .positions = {{1, 75.51}}, .sale = "100,00 €", .planned = "75,51 €",
                .realCost = "–", .profit = "24,49 €", .margin = "24%", .band = Band::fair},
        JobCase{.name = "margin_0_25", .subtotal = 100, .positions = {{1, 75}}, .sale = "100,00 €", .planned = "75,00 €",
                .realCost = "–", .profit = "25,00 €", .margin = "25%", .band = Band::good},
        JobCase{.name = "margin_0_10", .subtotal = 100, .positions = {{1, 90}}, .sale = "100,00 €", .planned = "90,00 €",
                .realCost = "–", .profit = "10,00 €", .margin = "10%", .band = Band::fair},
        JobCase{.name = "margin_0_0949", .subtotal = 100, .positions = {{1, 90.51}}, .sale = "100,00 €", .planned = "90,51 €",
                .realCost = "–", .profit = "9,49 €", .margin = "9%", .band = Band::poor},
        // A loss that is less than half a cent is no loss: 0 %, never "-0%", and not red.
        JobCase{.name = "loss_below_a_cent", .subtotal = 100, .positions = {{1, 100.004}}, .sale = "100,00 €",
                .planned = "100,00 €", .realCost = "–", .profit = "0,00 €", .margin = "0%", .band = Band::poor},
        JobCase{.name = "small_loss", .subtotal = 100, .positions = {{1, 100.4}}, .sale = "100,00 €", .planned = "100,40 €",
                .realCost = "–", .profit = "−0,40 €", .profitNegative = true, .margin = "0%", .band = Band::poor},
        JobCase{.name = "loss", .subtotal = 100, .moves = {{1, 112}}, .sale = "100,00 €", .planned = "0,00 €",
                .realCost = "112,00 €", .overPlan = true, .profit = "−12,00 €", .profitNegative = true, .margin = "-12%",
                .band = Band::poor},
        JobCase{.name = "sale_0", .subtotal = 0, .positions = {{1, 40}}, .sale = "0,00 €", .planned = "40,00 €",
                .realCost = "–", .profit = "−40,00 €", .profitNegative = true, .margin = "0%", .band = Band::poor}),
    [](const ::testing::TestParamInfo<JobCase> &info) { return std::string(info.param.name); });

// The planned cost is not split between orders that share a quote: each one carries 2 × 100 + 1 ×
// 50 + 4 × 12.50 = 300.
TEST(ProfitJobsTest, TwoOrdersOfOneQuoteEachCarryItsFullPlannedCost) {
    ProfitFigures::Rows rows;
    // The ids are in descending order on purpose for the check on jobs[0] below: a list sorted by
    // id or number would put o-1 first.
    for (const char *id : {"o-2", "o-1"}) {
        rows.orders.push_back({{"id", id}, {"number", std::string("P-") + id}, {"status", "new"}, {"quote_id", "q-1"},
                               {"customers", nullptr}, {"quotes", {{"subtotal", 500}, {"discount", 0}}}});
    }
    // A position without a cost row plans what its reader priced for it.
    rows.items = {{{"id", "i-1"}, {"quote_id", "q-1"}, {"qty", 2}, {"quote_item_costs", {{"unit_cost", 100}}}},
                  {{"id", "i-2"}, {"quote_id", "q-1"}, {"qty", 1}, {"quote_item_costs", {{"unit_cost", 50}}}},
                  {{"id", "i-3"}, {"quote_id", "q-1"}, {"qty", 4}, {"quote_item_costs", nullptr}}};
    rows.priced = {{"i-3", 12.5}};
    // The expense of 999 belongs to no order and must not reach any job. The 20 goes to o-1 and is
    // enough by itself to give that job real figures.
    rows.expenses = {{{"order_id", nullptr}, {"amount", 999}}, {{"order_id", "o-1"}, {"amount", 20}}};
    const std::vector<ProfitFigures::Job> jobs = ProfitFigures::jobs(rows);
    ASSERT_EQ(jobs.size(), 2U);
    EXPECT_EQ(jobs[0].number, QStringLiteral("P-o-2"));  // in the order read
    for (const ProfitFigures::Job &job : jobs) EXPECT_DOUBLE_EQ(job.plannedCost, 300);
    EXPECT_EQ(jobs[0].customer, QStringLiteral("–"));
    EXPECT_FALSE(jobs[0].hasActual);
    EXPECT_TRUE(jobs[1].hasActual);
    EXPECT_DOUBLE_EQ(jobs[1].expenses, 20);
    // Planned profit covers both jobs: 1000 − 2 × 300 = 400. The actual totals take in just the
    // job with real figures, sales included: 500 − 20 = 480 over sales of 500.
    const ProfitFigures::Totals totals = ProfitFigures::totals(jobs);
    EXPECT_EQ(totals.salesCents, 100000);
    EXPECT_EQ(totals.plannedProfitCents, 40000);
    EXPECT_EQ(totals.actualJobs, 1);
    EXPECT_EQ(totals.actualSalesCents, 50000);
    EXPECT_EQ(totals.actualProfitCents, 48000);
}

// A position whose cost is not known (no cost row and none priced, or priced unknown) leaves
// its job's planned cost unknown: no planned profit or margin, and the planned profit over the
// jobs leaves it out and counts it apart. Real figures still give the job its profit.
TEST(ProfitJobsTest, AnUnknownCostLeavesItsJobsPlannedProfitUnknown) {
    ProfitFigures::Rows rows;
    const auto order = [](const char *id, const char *quote, double subtotal) {
        return Json{{"id", id}, {"number", std::string("P-") + id}, {"status", "new"}, {"quote_id", quote},
                    {"customers", nullptr}, {"quotes", {{"subtotal", subtotal}, {"discount", 0}}}};
    };
    rows.orders = {order("o-1", "q-1", 1000), order("o-2", "q-2", 500), order("o-3", "q-3", 800)};
    // Two ways for a cost to be missing: i-2 has a cost row whose unit cost is null, and i-4 has
    // no cost row at all.
    rows.items = {{{"id", "i-1"}, {"quote_id", "q-1"}, {"qty", 1}, {"quote_item_costs", {{"unit_cost", 400}}}},
                  {{"id", "i-2"}, {"quote_id", "q-1"}, {"qty", 2}, {"quote_item_costs", {{"unit_cost", nullptr}}}},
                  {{"id", "i-3"}, {"quote_id", "q-2"}, {"qty", 1}, {"quote_item_costs", {{"unit_cost", 200}}}},
                  {{"id", "i-4"}, {"quote_id", "q-3"}, {"qty", 1}, {"quote_item_costs", nullptr}}};
    // An entry holding nullopt means pricing gave no cost for i-2, while i-4 has no entry. Both
    // must leave the job's plan unknown.
    rows.priced = {{"i-2", std::nullopt}};
    rows.expenses = {{{"order_id", "o-3"}, {"amount", 300}}};
    const std::vector<ProfitFigures::Job> jobs = ProfitFigures::jobs(rows);
    ASSERT_EQ(jobs.size(), 3U);
    EXPECT_FALSE(jobs[0].plannedKnown);
    EXPECT_DOUBLE_EQ(jobs[0].plannedCost, 400);  // the known part, never shown as the plan
    EXPECT_FALSE(jobs[0].profitCents().has_value());
    EXPECT_FALSE(jobs[0].marginPercent().has_value());
    EXPECT_FALSE(jobs[0].overPlan());
    EXPECT_EQ(ProfitTab::cell(jobs[0], 3, S(Lang::en)).text, QStringLiteral("Unknown"));
    EXPECT_EQ(ProfitTab::cell(jobs[0], 3, S(Lang::sq)).text, QStringLiteral("E panjohur"));
    EXPECT_EQ(ProfitTab::cell(jobs[0], 3).color, VColorRef(&VColors::warning));
    EXPECT_EQ(ProfitTab::cell(jobs[0], 5).text, QStringLiteral("–"));
    EXPECT_EQ(ProfitTab::cell(jobs[0], 6).text, QStringLiteral("–"));
    EXPECT_FALSE(ProfitTab::cell(jobs[0], 6).paint);
    EXPECT_TRUE(jobs[1].plannedKnown);
    // The plan is known and there are no real figures, so profit is 500 − 200 = 300. Dereferencing
    // is allowed here because a known plan yields a value.
    EXPECT_EQ(*jobs[1].profitCents(), 30000);
    // Real figures make the profit whatever the plan: the material and expenses are known.
    EXPECT_FALSE(jobs[2].plannedKnown);
    // 800 − 300 of expenses, although the plan is unknown.
    EXPECT_EQ(*jobs[2].profitCents(), 50000);
    EXPECT_EQ(ProfitTab::cell(jobs[2], 5).text, QStringLiteral("500,00 €"));
    // Sales take in all three jobs, 1000 + 500 + 800, but the planned figures rest on o-2 alone.
    // o-3 counts as unknown too, since its real profit says nothing about its plan.
    const ProfitFigures::Totals totals = ProfitFigures::totals(jobs);
    EXPECT_EQ(totals.salesCents, 230000);
    EXPECT_EQ(totals.plannedJobs, 1);
    EXPECT_EQ(totals.plannedSalesCents, 50000);
    EXPECT_EQ(totals.plannedProfitCents, 30000);
    EXPECT_EQ(totals.unknownJobs, 2);
    // The view has no parent, so the unique_ptr owns it. The widgets found below belong to it and
    // must not be deleted separately.
    const std::unique_ptr<QWidget> view(ProfitTab::view(S(Lang::en), jobs));
    auto *planned = view->findChild<QWidget *>(QStringLiteral("plannedCard"));
    ASSERT_NE(planned, nullptr);
    EXPECT_EQ(planned->findChild<VLabel *>(QStringLiteral("value"))->text(), QStringLiteral("300,00 €"));
    // 60 % is 300 over the 500 of sales whose cost is known, not over the full 2300.
    EXPECT_EQ(planned->findChild<VLabel *>(QStringLiteral("foot"))->text(), QStringLiteral("60% · left out, cost unknown: 2 jobs"));
    EXPECT_EQ(ProfitTab::leftOutText(S(Lang::sr), 2), QStringLiteral("izostavljeno, trošak nepoznat: 2 posla"));
    EXPECT_EQ(ProfitTab::leftOutText(S(Lang::sq), 1), QStringLiteral("jashtë, kosto e panjohur: 1 punë"));
}

// A row without a text the figures rely on fails the load rather than counting wrongly.
TEST(ProfitJobsTest, ARowWithoutItsKeyTextFails) {
    const auto order = [] {
        return Json{{"id", "o-1"}, {"number", "P-1"}, {"status", "new"}, {"quote_id", "q-1"}, {"quotes", {{"subtotal", 1}}}};
    };
    ProfitFigures::Rows fine;
    fine.orders = {order()};
    // The baseline must load first, so that each throw below can be put down to the one row
    // changed. It also shows that an order may lack a customer and a discount.
    EXPECT_NO_THROW((void)ProfitFigures::jobs(fine));
    ProfitFigures::Rows noNumber = fine;
    noNumber.orders[0].erase("number");
    EXPECT_ANY_THROW((void)ProfitFigures::jobs(noNumber));
    ProfitFigures::Rows noQuoteId = fine;
    noQuoteId.items = {{{"qty", 1}, {"quote_item_costs", {{"unit_cost", 1}}}}};
    EXPECT_ANY_THROW((void)ProfitFigures::jobs(noQuoteId));
    ProfitFigures::Rows noArticle = fine;
    // The key is present but null here, unlike the erased number and the absent quote_id above,
    // and must fail just the same.
    noArticle.articleCosts = {{{"article_id", nullptr}, {"cost_price", 3}}};
    EXPECT_ANY_THROW((void)ProfitFigures::jobs(noArticle));
}

// Sales of 0: no percentage under the planned profit; real figures over no sales show 0 %.
TEST(ProfitJobsTest, NoSalesShowNoPlannedPercentage) {
    const ProfitFigures::Job job{.number = QStringLiteral("P-1"), .customer = QStringLiteral("–"), .plannedCost = 40,
                                 .stockCost = 12, .hasActual = true};
    const std::unique_ptr<QWidget> view(ProfitTab::view(S(Lang::en), {job}));
    // Returns "(none)" when the card or its label is missing, so that a foot which is there but
    // empty cannot be confused with one that was not found.
    const auto foot = [&view](const char *card) {
        auto *box = view->findChild<QWidget *>(QString::fromLatin1(card));
        auto *label = box != nullptr ? box->findChild<VLabel *>(QStringLiteral("foot")) : nullptr;
        return label != nullptr ? label->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(foot("plannedCard"), QString());
    // One job: the singular.
    EXPECT_EQ(foot("realCard"), QStringLiteral("0% · 1 job"));
}

// −4 of 1000 is −0.4 % and rounds to 0, written without a sign. −5 and 5 of 1000 are exact halves,
// −0.5 % and 0.5 %, and go outwards to −1 and 1.
TEST(ProfitJobsTest, PercentagesRoundHalvesAwayFromZeroAndNeverShowMinusZero) {
    EXPECT_EQ(ProfitFigures::percentText(ProfitFigures::percent(-4, 1000)), QStringLiteral("0%"));
    EXPECT_EQ(ProfitFigures::percentText(ProfitFigures::percent(-5, 1000)), QStringLiteral("-1%"));
    EXPECT_EQ(ProfitFigures::percentText(ProfitFigures::percent(5, 1000)), QStringLiteral("1%"));
    // Sales of zero or below give 0 % instead of a division by zero or a percentage with its sign
    // turned round.
    EXPECT_EQ(ProfitFigures::percentText(ProfitFigures::percent(5, 0)), QStringLiteral("0%"));
    EXPECT_EQ(ProfitFigures::percentText(ProfitFigures::percent(5, -10)), QStringLiteral("0%"));
}

} // namespace
} // namespace tesmaro
