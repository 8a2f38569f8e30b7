#include "engine/money.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {

double roundCents(double amount) {
    return roundHalfAway(amount * 100.0) / 100.0;
}

double roundThousandths(double quantity) {
    return roundHalfAway(quantity * 1000.0) / 1000.0;
}

double roundHalfAway(double scaled) {
    // Amounts are decimals held in binary: 1.005 × 100 is 100.49999999999999, a hair below the
    // half cent it stands for. Lift such values by far less than any real fraction of a cent.
    const double nudge = std::min(std::abs(scaled) * 1e-12, 1e-6);
    return std::round(scaled + std::copysign(nudge, scaled));
}

} // namespace tesmaro
