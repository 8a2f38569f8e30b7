/*
 * Prices positions in parallel slices and stores the results that are known. price gathers the
 * costs by position id, and keep looks them up by the same id to build the rows for the
 * repository. Both take the positions by value, and price empties its own, so a caller that needs
 * both hands over a copy first.
 */
#include "features/quotes/cost/planned_costs.h"

#include "shared/off_thread.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tesmaro {
namespace {

using PricedSlice = std::vector<std::pair<QString, PositionCost>>;

PricedSlice priceSlice(const std::shared_ptr<const Catalog> &catalog, const std::vector<UnpricedPosition> &slice) {
    PricedSlice out;
    out.reserve(slice.size());
    for (const UnpricedPosition &position : slice) out.emplace_back(position.id, PositionCost::ofRow(catalog, position.pricedAs));
    return out;
}

} // namespace

QCoro::Task<std::map<QString, PositionCost>> PlannedCosts::price(std::shared_ptr<const Catalog> catalog,
                                                                 std::vector<UnpricedPosition> positions) {
    // Every slice is under way before the first is awaited.
    std::vector<QCoro::Task<PricedSlice>> slices;
    // 450 positions make slices of 200, 200 and 50; an empty list makes none and ends in an empty
    // map.
    for (std::size_t first = 0; first < positions.size(); first += kSlice) {
        const std::size_t end = std::min(positions.size(), first + kSlice);
        std::vector<UnpricedPosition> slice(std::make_move_iterator(positions.begin() + std::ptrdiff_t(first)),
                                            std::make_move_iterator(positions.begin() + std::ptrdiff_t(end)));
        // The work owns its slice and a share of the catalogue, so it borrows nothing from this
        // coroutine while it runs.
        std::function<PricedSlice()> work = [catalog, slice = std::move(slice)] { return priceSlice(catalog, slice); };
        slices.push_back(OffThread::run(std::move(work)));
    }
    std::map<QString, PositionCost> costs;
    for (QCoro::Task<PricedSlice> &slice : slices) {
        PricedSlice done = co_await std::move(slice);
        // Should an id occur twice, the later position wins, because slices are awaited in their
        // original order.
        for (auto &[id, cost] : done) costs.insert_or_assign(id, std::move(cost));
    }
    co_return costs;
}

QCoro::Task<std::vector<QString>> PlannedCosts::keep(Repo repo, std::vector<UnpricedPosition> positions,
                                                     std::map<QString, PositionCost> costs) {
    std::vector<Json> entries;
    for (const UnpricedPosition &position : positions) {
        const auto cost = costs.find(position.id);
        // Only a known cost is stored, so an unknown one stays open to be priced again.
        if (cost == costs.end() || !cost->second.known() || !position.pricedAs.is_object()) continue;
        // The inputs travel with the cost they led to; a missing one is sent as null.
        entries.push_back(Json{{"item_id", position.id.toStdString()},
                               {"quote_id", position.quoteId.toStdString()},
                               {"design", position.pricedAs.value("design", Json())},
                               {"extras", position.pricedAs.value("extras", Json())},
                               {"qty", position.pricedAs.value("qty", Json())},
                               {"unit_cost", *cost->second.unitCost},
                               {"bom", cost->second.bom}});
    }
    if (entries.empty()) co_return std::vector<QString>{};
    try {
        // Awaiting inside the try lets a failure of the call reach the catch.
        co_return co_await repo.fillItemCosts(std::move(entries));
    } catch (...) {
        // Priced again by the next reader.
        co_return std::vector<QString>{};
    }
}

} // namespace tesmaro
