/*
 * Works out what a quote's items cost and what share of the revenue is left. The constructor turns
 * the cost rows into unit costs by item id, so total and margin only look numbers up, and a cost
 * that is not a number throws at construction.
 */
#include "features/quotes/quote_cost.h"

#include "data/records/record_error.h"

#include <utility>

namespace tesmaro {

QuoteCost::QuoteCost(std::vector<QuoteItem> items, std::map<QString, Json> costs, double revenue)
    : _items(std::move(items)), _costs(std::move(costs)), _revenue(revenue) {
    for (const auto &[id, row] : _costs) {
        const auto found = row.is_object() ? row.find("unit_cost") : row.end();
        _unitCosts[id] = found != row.end() ? _d(*found) : 0.0;
    }
}

double QuoteCost::unitCost(const QuoteItem &item) const {
    const auto found = _unitCosts.find(QString::fromStdString(item.id));
    return found != _unitCosts.end() ? found->second : 0.0;
}

double QuoteCost::total() const {
    double sum = 0;
    for (const QuoteItem &item : _items) sum += unitCost(item) * item.qty;
    return sum;
}

std::optional<double> QuoteCost::margin() const {
    // Negated so that NaN is turned away with zero and negative revenue; 200 of revenue and 150 of
    // cost give 0.25.
    if (!(_revenue > 0)) return std::nullopt;
    return (_revenue - total()) / _revenue;
}

double QuoteCost::_d(const Json &value, const char *key) {
    if (value.is_null()) return 0;
    if (value.is_number()) return value.get<double>();
    throw RecordError(key, "is not a number");
}

} // namespace tesmaro
