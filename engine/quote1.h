#pragma once

#include "engine/construction.h"
#include "engine/price_line.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro {

// The price of one unit of a product.
struct Quote1 {
    std::vector<PriceLine> lines;      // profiles, then panes, then norms
    double total;                      // rounded to cents
    std::optional<double> cost;        // rounded to cents; none when any line lacks its cost
    Construction construction;         // handed on to drawings and thermal values
    std::vector<std::string> warnings; // validation codes, then one per failed norm formula

    Quote1(std::vector<PriceLine> lines, double total, std::optional<double> cost, Construction construction,
           std::vector<std::string> warnings)
        : lines(std::move(lines)), total(total), cost(cost), construction(std::move(construction)),
          warnings(std::move(warnings)) {}
};

} // namespace tesmaro
