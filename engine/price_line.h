#pragma once

#include "engine/unit.h"

#include <optional>
#include <string>
#include <utility>

namespace tesmaro {

// One line of a price. Quantity and amounts are not rounded.
struct PriceLine {
    std::string name;
    double qty;
    Unit unit;
    double total;                         // selling amount of the line
    std::optional<std::string> articleId; // the article or glass priced
    std::optional<double> cost;           // none when its article has no cost

    PriceLine(std::string name, double qty, Unit unit, double total, std::optional<std::string> articleId,
              std::optional<double> cost)
        : name(std::move(name)), qty(qty), unit(unit), total(total), articleId(std::move(articleId)),
          cost(cost) {}
};

} // namespace tesmaro
