#include "shared/price_deviation.h"

#include <cmath>

namespace tesmaro {

std::optional<PriceDeviation> PriceDeviation::of(double price, std::optional<double> cataloguePrice) {
    if (!cataloguePrice || !(*cataloguePrice > 0)) {
        return std::nullopt;
    }
    // A little slack, so that prices a cent apart count as a cent apart in binary too
    // (0.29 - 0.28 is slightly below 0.01).
    constexpr double cent = 0.01 - 1e-9;
    if (!(std::abs(price - *cataloguePrice) >= cent)) {
        return std::nullopt;
    }
    const bool above = price >= *cataloguePrice;
    const double percent = (price / *cataloguePrice - 1) * 100;
    const QString number = QString::number(percent, 'f', 1);
    return PriceDeviation{(above ? QStringLiteral("+") : QString()) + number + u'%', above};
}

} // namespace tesmaro
