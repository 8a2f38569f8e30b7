#include "features/finance/profit_figures.h"

#include "features/finance/invoice_row.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tesmaro {
namespace {

// Keyed by views of the rows' own texts, which outlive the sums: no text is copied per row.
using Sums = std::unordered_map<std::string_view, double>;

// A text the figures rely on: a row without it fails the whole load.
std::string_view requiredText(const Json &row, const char *table, const char *key) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string()) {
        throw std::runtime_error(std::string("a row of ") + table + " has no " + key);
    }
    return found->get_ref<const std::string &>();
}

// A key that may be missing or null: empty then.
std::string_view optionalText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? std::string_view(found->get_ref<const std::string &>()) : std::string_view();
}

// The cost of one piece of a position: its row's unit cost, else the one priced for it; none
// when neither is known.
std::optional<double> positionCost(const Json &row, const std::map<std::string, std::optional<double>> &priced) {
    const auto cost = row.find("quote_item_costs");
    if (cost != row.end() && cost->is_object()) {
        const auto unit = cost->find("unit_cost");
        if (unit != cost->end() && unit->is_number()) return unit->get<double>();
    }
    const auto id = row.find("id");
    if (id == row.end() || !id->is_string()) return std::nullopt;
    const auto found = priced.find(id->get_ref<const std::string &>());
    return found != priced.end() ? found->second : std::nullopt;
}

double valueIn(const Sums &sums, std::string_view key) {
    const auto found = sums.find(key);
    return found != sums.end() ? found->second : 0.0;
}

} // namespace

qint64 ProfitFigures::Job::saleCents() const { return financeCents(sale); }

qint64 ProfitFigures::Job::plannedCents() const { return financeCents(plannedCost); }

qint64 ProfitFigures::Job::realCostCents() const { return financeCents(stockCost) + financeCents(expenses); }

std::optional<qint64> ProfitFigures::Job::profitCents() const {
    if (hasActual) return saleCents() - realCostCents();
    if (!plannedKnown) return std::nullopt;
    return saleCents() - plannedCents();
}

bool ProfitFigures::Job::overPlan() const {
    // In whole cents times 100, so that 1.05 of the plan is compared without a float remainder.
    return plannedKnown && realCostCents() * 100 > plannedCents() * 105;
}

std::optional<int> ProfitFigures::Job::marginPercent() const {
    const std::optional<qint64> profit = profitCents();
    if (!profit) return std::nullopt;
    return percent(*profit, saleCents());
}

std::vector<ProfitFigures::Job> ProfitFigures::jobs(const Rows &rows) {
    Sums planned;
    // The quotes with a position whose cost is not known: their planned cost is not either.
    std::unordered_set<std::string_view> unknown;
    for (const Json &row : rows.items) {
        const std::string_view quote = requiredText(row, "quote_items", "quote_id");
        const std::optional<double> unitCost = positionCost(row, rows.priced);
        if (!unitCost) {
            unknown.insert(quote);
            continue;
        }
        planned[quote] += *unitCost * financeNumber(row, "qty");
    }
    Sums costPrice;
    costPrice.reserve(rows.articleCosts.size());
    for (const Json &row : rows.articleCosts) {
        costPrice[requiredText(row, "article_costs", "article_id")] = financeNumber(row, "cost_price");
    }
    Sums stock;
    for (const Json &row : rows.moves) {
        const std::string_view order = optionalText(row, "order_id");
        if (order.empty()) continue;
        // A move stored as a negative quantity takes the same material.
        stock[order] += std::abs(financeNumber(row, "qty")) * valueIn(costPrice, optionalText(row, "article_id"));
    }
    Sums spent;
    for (const Json &row : rows.expenses) {
        const std::string_view order = optionalText(row, "order_id");
        if (order.empty()) continue;
        spent[order] += financeNumber(row, "amount");
    }
    std::vector<Job> out;
    out.reserve(rows.orders.size());
    for (const Json &order : rows.orders) {
        const std::string_view number = requiredText(order, "orders", "number");
        const std::string_view status = requiredText(order, "orders", "status");
        const auto quote = order.find("quotes");
        if (status == "cancelled" || quote == order.end() || !quote->is_object()) continue;
        const std::string_view id = optionalText(order, "id");
        const auto customer = order.find("customers");
        const QString name = customer != order.end() && customer->is_object() ? financeText(*customer, "name") : QString();
        const auto stockSum = stock.find(id);
        const auto spentSum = spent.find(id);
        out.push_back(Job{.number = QString::fromUtf8(number.data(), qsizetype(number.size())),
                          .customer = name.isEmpty() ? QStringLiteral("–") : name,
                          .sale = financeNumber(*quote, "subtotal") - financeNumber(*quote, "discount"),
                          .plannedCost = valueIn(planned, optionalText(order, "quote_id")),
                          .stockCost = stockSum != stock.end() ? stockSum->second : 0.0,
                          .expenses = spentSum != spent.end() ? spentSum->second : 0.0,
                          .hasActual = stockSum != stock.end() || spentSum != spent.end(),
                          .plannedKnown = !unknown.contains(optionalText(order, "quote_id"))});
    }
    return out;
}

ProfitFigures::Totals ProfitFigures::totals(const std::vector<Job> &jobs) {
    Totals totals;
    for (const Job &job : jobs) {
        ++totals.jobs;
        totals.salesCents += job.saleCents();
        if (job.plannedKnown) {
            ++totals.plannedJobs;
            totals.plannedSalesCents += job.saleCents();
            totals.plannedProfitCents += job.saleCents() - job.plannedCents();
        } else {
            ++totals.unknownJobs;
        }
        if (!job.hasActual) continue;
        ++totals.actualJobs;
        totals.actualSalesCents += job.saleCents();
        totals.actualProfitCents += job.saleCents() - job.realCostCents();
    }
    return totals;
}

int ProfitFigures::percent(qint64 part, qint64 whole) {
    if (whole <= 0) return 0;
    const qint64 magnitude = (2 * std::llabs(part) * 100 + whole) / (2 * whole);
    return static_cast<int>(part < 0 ? -magnitude : magnitude);
}

QString ProfitFigures::percentText(int percent) { return QString::number(percent) + QLatin1Char('%'); }

ProfitFigures::Band ProfitFigures::band(const Job &job) {
    const qint64 sale = job.saleCents();
    const std::optional<qint64> known = job.profitCents();
    if (sale <= 0 || !known) return Band::poor;
    // On the margin itself, not on the whole percentage written: 24,96 % is written 25 % and
    // is fair. Compared in whole cents, so that no floating-point remainder moves a threshold.
    const qint64 profit = *known;
    if (4 * profit >= sale) return Band::good;
    if (10 * profit >= sale) return Band::fair;
    return Band::poor;
}

} // namespace tesmaro
