#pragma once

#include "engine/format_error.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace tesmaro {

// The jobs of the profit tab: every production order made from a quote, with what it was sold
// for, what it was planned to cost and what it really cost. Sums are kept unrounded; what is
// shown works on cents and whole percentages, and the margin's bands on the cents' own ratio,
// not on the percentage written (24,96 % shows 25 % and is fair).
class ProfitFigures {
public:
    // Every row of the six reads, each read to its end.
    struct Rows {
        std::vector<Json> orders;        // with customers(name) and quotes(subtotal, discount)
        // quote_id, qty and quote_item_costs: the position's cost row (unit_cost), null without one
        std::vector<Json> items;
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

        [[nodiscard]] double actualProfit() const { return sale - (stockCost + expenses); }
        [[nodiscard]] qint64 saleCents() const;
        [[nodiscard]] qint64 plannedCents() const;
        [[nodiscard]] qint64 realCostCents() const;
        // Sale less the real cost with real figures, else less the planned cost, in cents.
        [[nodiscard]] qint64 profitCents() const;
        // The real cost above the planned cost times 1.05, both taken to the cent.
        [[nodiscard]] bool overPlan() const;
        // The margin as a whole percentage; 0 when nothing was sold.
        [[nodiscard]] int marginPercent() const;
    };

    enum class Band { good, fair, poor };

    struct Totals {
        int jobs = 0;
        qint64 salesCents = 0;
        qint64 plannedProfitCents = 0;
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
    // fair, else poor; nothing sold is poor.
    [[nodiscard]] static Band band(const Job &job);
};

} // namespace tesmaro
