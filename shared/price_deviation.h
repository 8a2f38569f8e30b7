#pragma once

#include <QString>

#include <optional>

namespace tesmaro {

// How a typed unit price departs from the catalogue price, as the price dialog shows it under
// the input: "+10.0%" in the success colour, "-5.0%" in the warning colour.
struct PriceDeviation {
    QString text;
    bool atOrAbove;  // at or above the catalogue price

    // None when there is no catalogue price above 0 or the price differs by less than a cent.
    [[nodiscard]] static std::optional<PriceDeviation> of(double price, std::optional<double> cataloguePrice);
};

} // namespace tesmaro
