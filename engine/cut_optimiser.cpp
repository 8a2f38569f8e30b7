#include "engine/cut_optimiser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <set>
#include <utility>

namespace tesmaro {

namespace {

constexpr CutSettings settings{};
// A cut fits when it leaves at least this much room; absorbs rounding of fractional lengths.
constexpr double fitTolerance = -0.001;

// Room a bar keeps after one more cut of this length with its kerf.
double freeSpace(double remaining, double length) { return remaining - length - settings.kerf; }

bool fits(double remaining, double length) { return freeSpace(remaining, length) >= fitTolerance; }

// The open bars ordered by remaining length, then by opening order. Room after a cut grows with
// the remaining length, so the first bar that fits leaves the least room; bars with another
// remaining length but the very same room (possible only through rounding) are checked too, so
// that the bar opened first wins exactly as a scan of all bars in opening order would choose.
class OpenBars {
public:
    // Index of the bar that receives the cut, or none.
    [[nodiscard]] std::size_t choose(double length) const {
        auto it = _byRoom.lower_bound(Probe{length});
        if (it == _byRoom.end()) return none;
        const double least = freeSpace(it->first, length);
        std::size_t chosen = it->second;
        for (it = _byRoom.upper_bound(Key{it->first, none}); it != _byRoom.end(); it = _byRoom.upper_bound(Key{it->first, none})) {
            if (freeSpace(it->first, length) != least) break;
            chosen = std::min(chosen, it->second);
        }
        return chosen;
    }

    void add(double remaining, std::size_t bar) { _byRoom.emplace(remaining, bar); }

    void update(double was, double now, std::size_t bar) {
        auto node = _byRoom.extract(Key{was, bar});  // reuses the node: no allocation per cut
        node.value().first = now;
        _byRoom.insert(std::move(node));
    }

    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

private:
    using Key = std::pair<double, std::size_t>;
    struct Probe {
        double length;
    };
    // Bars that do not fit order before the probe, bars that fit after it.
    struct Order {
        using is_transparent = void;
        bool operator()(const Key &a, const Key &b) const { return a < b; }
        bool operator()(const Key &bar, const Probe &probe) const { return !fits(bar.first, probe.length); }
        bool operator()(const Probe &probe, const Key &bar) const { return fits(bar.first, probe.length); }
    };

    std::set<Key, Order> _byRoom;
};

} // namespace

CutPlan optimiseCuts(const std::vector<CutRequest> &requests, double barLength) {
    const double usable = barLength - settings.trimStart - settings.trimEnd;

    // Longest first; requests of equal length keep their given order. A length that is not a
    // finite number has no place in the order and is never placed.
    std::vector<std::size_t> order;
    std::vector<bool> unplaced(requests.size(), false);
    order.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (std::isfinite(requests[i].length)) {
            order.push_back(i);
        } else {
            unplaced[i] = true;
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return requests[a].length > requests[b].length; });

    std::vector<CutBar> bars;
    OpenBars open;
    for (const std::size_t index : order) {
        const CutRequest &request = requests[index];
        std::size_t chosen = open.choose(request.length);
        if (chosen == OpenBars::none) {
            if (!(request.length <= usable)) {
                unplaced[index] = true;
                continue;
            }
            chosen = bars.size();
            bars.push_back(CutBar{StockPiece{barLength, false}, usable, {}, 0});
            open.add(bars.back().remaining(), chosen);
        }
        CutBar &bar = bars[chosen];
        const double was = bar.remaining();
        bar.cuts.push_back(request);
        bar.used += request.length;
        open.update(was, bar.remaining(), chosen);
    }

    std::stable_sort(bars.begin(), bars.end(), [](const CutBar &a, const CutBar &b) { return a.used > b.used; });

    std::vector<CutRequest> left;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (unplaced[i]) left.push_back(requests[i]);
    }
    return CutPlan(std::move(bars), std::move(left));
}

int cutLowerBound(const std::vector<CutRequest> &requests, double barLength) {
    const double usable = barLength - settings.trimStart - settings.trimEnd;
    if (!(usable > 0)) return 0;
    double total = 0;
    double totalWithKerf = 0;
    int alone = 0;
    for (const auto &request : requests) {
        const double length = request.length;
        if (!std::isfinite(length) || length > usable) continue;
        total += length;
        totalWithKerf += length + settings.kerf;
        // Two such requests together exceed a bar less two kerfs.
        if (length > (usable - 2 * settings.kerf) / 2) ++alone;
    }
    // A single cut needs no room for its own kerf, so a bar holds at most its usable length plus one kerf.
    const auto bars = [](double sum, double capacity) { return static_cast<int>(std::ceil(sum / capacity - 1e-9)); };
    return std::max({bars(total, usable), bars(totalWithKerf, usable + settings.kerf), alone});
}

} // namespace tesmaro
