#pragma once

#include "data/catalog/catalog.h"
#include "data/repo.h"
#include "features/configurator/page/position_cost.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <vector>

namespace tesmaro {

// A position whose planned cost is not stored: its id, its quote and what prices it
// ({"design", "extras", "qty"}) as its row held it.
struct UnpricedPosition {
    QString id;
    QString quoteId;
    Json pricedAs;
};

// The planned costs that no row holds (a position saved by a role that sees no costs, a copy,
// one whose design changed since), priced in the program of a role that sees costs: the
// configurator's pricing runs here, with the company's catalogue, and the database cannot run it.
// What is priced is stored back once, so that the next reader, and the profit of many jobs, need
// not price it again.
class PlannedCosts {
public:
    // How many positions one slice of work prices.
    static constexpr std::size_t kSlice = 200;

    PlannedCosts() = delete;

    // Each position priced as the configurator prices it (PositionCost), off the interface thread
    // in slices that run side by side; answers position id → its cost, or why it is unknown.
    [[nodiscard]] static QCoro::Task<std::map<QString, PositionCost>> price(std::shared_ptr<const Catalog> catalog,
                                                                           std::vector<UnpricedPosition> positions);
    // Stores the known costs of `costs` back (Repo::fillItemCosts) and answers the ids stored;
    // never raises: a cost that is not stored is only priced again by its next reader.
    [[nodiscard]] static QCoro::Task<std::vector<QString>> keep(Repo repo, std::vector<UnpricedPosition> positions,
                                                                std::map<QString, PositionCost> costs);
};

} // namespace tesmaro
