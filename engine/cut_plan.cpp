/*
 * Derives the stock, offcut and waste figures of a finished plan from its bars on each call,
 * without caching. Unplaced requests enter none of these figures.
 */
#include "engine/cut_plan.h"

#include <numeric>

namespace tesmaro {

CutPlan::CutPlan(std::vector<CutBar> bars, std::vector<CutRequest> unplaced)
    : _bars(std::move(bars)), _unplaced(std::move(unplaced)) {}

double CutPlan::totalCut() const {
    return std::accumulate(_bars.begin(), _bars.end(), 0.0,
                           [](double sum, const CutBar &bar) { return sum + bar.used; });
}

double CutPlan::totalStock() const {
    return std::accumulate(_bars.begin(), _bars.end(), 0.0,
                           [](double sum, const CutBar &bar) { return sum + bar.stock.length; });
}

std::vector<double> CutPlan::newOffcuts() const {
    std::vector<double> offcuts;
    for (const auto &bar : _bars) {
        const double remaining = bar.remaining();
        // A remainder of exactly the minimum is kept. A slightly negative one, possible after a
        // cut that fills the bar, is not.
        if (remaining >= _settings.minOffcut) offcuts.push_back(remaining);
    }
    return offcuts;
}

double CutPlan::waste() const {
    const auto offcuts = newOffcuts();
    // A 6000 bar with two cuts of 2500 leaves 5980 - 5000 - 8 = 972 as an offcut, so the waste is
    // 28: trims of 20 and two kerfs of 4.
    return totalStock() - totalCut() - std::accumulate(offcuts.begin(), offcuts.end(), 0.0);
}

double CutPlan::yieldRate() const {
    const double stock = totalStock();
    // A plan without bars has wasted nothing and yields 1, which also avoids dividing by zero.
    return stock == 0 ? 1.0 : totalCut() / stock;
}

std::vector<CutBar> CutPlan::newBars() const {
    std::vector<CutBar> bars;
    for (const auto &bar : _bars) {
        if (!bar.stock.offcut) bars.push_back(bar);
    }
    return bars;
}

} // namespace tesmaro
