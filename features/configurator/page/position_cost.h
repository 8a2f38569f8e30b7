#pragma once

#include "data/catalog/catalog.h"
#include "data/records/item_extra.h"
#include "data/records/item_meta.h"
#include "engine/design.h"
#include "engine/format_error.h"
#include "engine/quote1.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// Why the planned cost of a position cannot be known.
enum class CostGap {
    notPriced,   // nobody priced it yet (its cost is still being worked out)
    noCatalogue, // the company's catalogue is not loaded (the built-in demo stands in for it)
    noDesign,    // no design to price it from
    noSystem,    // its profile system is not in the catalogue
    noGlass,     // its glass is not in the catalogue
    noArticle,   // an article it names is not in the catalogue
    noCost,      // an article or glass it takes has no cost
};

// The planned cost of one stored position, priced as the configurator prices it when the
// position is opened (PositionPricer over the company's catalogue): the cost of one piece and
// the bill of materials, or why the cost cannot be known. Where the configurator would quietly
// take another system, glass or article for one that is gone, the cost is unknown instead: a cost
// of something else is a wrong cost. A plain value; computing it touches nothing but its inputs,
// so it may run off the interface thread.
struct PositionCost {
    std::optional<double> unitCost{};  // known: one piece, to the cent
    Json bom = Json::array();          // the bill of the pricing, when priced
    std::optional<CostGap> gap{};      // unknown: why
    std::string missing{};             // noArticle, noCost: the name of what lacks

    [[nodiscard]] bool known() const { return unitCost.has_value(); }

    [[nodiscard]] static PositionCost unknown(CostGap gap, std::string missing = {});
    // The position as stored: its design with its meta, its add-on lines and its quantity.
    [[nodiscard]] static PositionCost of(std::shared_ptr<const Catalog> catalog, const Design &design,
                                         const ItemMeta &meta, const std::vector<ItemExtra> &extras, int qty);
    // The same from a position's row as the backend answers it (its "design", "extras" and
    // "qty"); a design that cannot be read (none, or not a design) is noDesign.
    [[nodiscard]] static PositionCost ofRow(std::shared_ptr<const Catalog> catalog, const Json &row);

    // The bill of materials of a pricing: one entry per price line that names an article, in
    // line order, with the quantity for one piece to three decimals, the unit's name and the
    // line's name.
    [[nodiscard]] static Json billOfMaterials(const Quote1 &result);
};

} // namespace tesmaro
