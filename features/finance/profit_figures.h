#pragma once

#include "engine/format_error.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// The jobs of the profit tab: every production order made from a quote, with what it was sold
// for, what it was planned to cost and what it really cost. Sums are kept unrounded; what is
// shown works on cents and whole percentages, and the margin's bands on the cents' own ratio,
// not on the percentage written (24,96 % shows 25 % and is fair). A job's planned cost is known
// only when every position of its quote has a known cost (stored, or priced by the reader): an
// unknown one is counted as 0 nowhere, the job then has no planned profit or margin, and the
// planned profit leaves it out and says so.
class ProfitFigures {
public:
    // Every row of the six reads, each read to its end.
    struct Rows {
        std::vector<Json> orders;        // with customers(name) and quotes(subtotal, discount)
        // id, quote_id, qty and quote_item_costs: the position's cost row (unit_cost), null without one
        std::vector<Json> items;
        // Position id → the cost its reader priced for a position whose row holds none; none when
        // it cannot be known. A position in neither has no known cost.
        std::map<std::string, std::optional<double>> priced = {};
        std::vector<Json> moves;         // article_id, qty, order_id: consumption only
        std::vector<Json> articleCosts;  // article_id, cost_price
        std::vector<Json> expenses;      // order_id, amount
    };

    struct Job {
        QString number;
        QString customer;
        double sale = 0;
        double plannedCost = 0;
        double stockCost = 0;
        double expenses = 0;
        // A consumption move or an expense names the order.
        bool hasActual = false;
        // Every position of the quote has a known cost (else `plannedCost` sums the known ones).
        bool plannedKnown = true;

        [[nodiscard]] double actualProfit() const { return sale - (stockCost + expenses); }
        [[nodiscard]] qint64 saleCents() const;
        [[nodiscard]] qint64 plannedCents() const;
        [[nodiscard]] qint64 realCostCents() const;
        // Sale less the real cost with real figures, else less the planned cost, in cents; none
        // without real figures when the planned cost is not known.
        [[nodiscard]] std::optional<qint64> profitCents() const;
        // The real cost above the planned cost times 1.05, both taken to the cent; never when the
        // planned cost is not known.
        [[nodiscard]] bool overPlan() const;
        // The margin as a whole percentage; 0 when nothing was sold; none without a profit.
        [[nodiscard]] std::optional<int> marginPercent() const;
    };

    enum class Band { good, fair, poor };

    struct Totals {
        int jobs = 0;
        qint64 salesCents = 0;
        // Over the jobs whose planned cost is known; those left out are counted apart.
        int plannedJobs = 0;
        qint64 plannedSalesCents = 0;
        qint64 plannedProfitCents = 0;
        int unknownJobs = 0;
        int actualJobs = 0;
        qint64 actualSalesCents = 0;
        qint64 actualProfitCents = 0;
    };

    // The jobs in the order of the orders read, without cancelled orders and orders without a
    // quote. Fails when a row lacks a text the figures rely on.
    [[nodiscard]] static std::vector<Job> jobs(const Rows &rows);
    [[nodiscard]] static Totals totals(const std::vector<Job> &jobs);

    // `part` of `whole` as a whole percentage, halves away from zero; 0 when `whole` is not
    // above zero.
    [[nodiscard]] static int percent(qint64 part, qint64 whole);
    // "25%", "-3%", never "-0%".
    [[nodiscard]] static QString percentText(int percent);
    // A margin (profit over sale, in cents, unrounded) of 25 % and more good, 10 % and more
    // fair, else poor; nothing sold, or no profit known, is poor.
    [[nodiscard]] static Band band(const Job &job);
};

} // namespace tesmaro
