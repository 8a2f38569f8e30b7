#pragma once

#include "data/records/item_meta.h"
#include "engine/design.h"

#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// One production unit of an order position.
struct OrderUnit {
    std::string code{};
    std::string id{};
    int serial = 0;
    std::string status{};
};

// One article of a position's bill of materials.
struct BomLine {
    std::string articleId{};
    double qty = 0;
};

// One position of a production order: an `order_items` row selected with its units ("*, units(*)").
struct OrderItem {
    std::string position{};
    std::string name{};
    std::string status{};
    int qty = 0;
    // None for a position without a design (the schema allows it): it has no drawing, no cut
    // pieces and no glass.
    std::optional<Design> design;
    ItemMeta meta{};
    std::vector<OrderUnit> units{};  // by serial, ascending
    std::vector<BomLine> bom{};

    [[nodiscard]] static OrderItem fromJson(const Json &json);
};

} // namespace tesmaro
