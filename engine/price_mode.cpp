/*
 * Turns a price mode into its constant text.
 */
#include "engine/price_mode.h"

namespace tesmaro {

std::string toString(PriceMode mode) {
    switch (mode) {
    case PriceMode::costPlus:
        return "PriceMode.costPlus";
    }
    // Reached only by a value outside the enumerators.
    return "PriceMode.costPlus";
}

} // namespace tesmaro
