/*
 * Maps units to their stored names and back through one array.
 */
#include "engine/unit.h"

#include <array>

namespace tesmaro {
namespace {

// Same order as the enumerators, since both directions convert between index and unit; a new unit
// needs its name at the same position.
constexpr std::array<std::string_view, 8> kNames{"m", "bar", "pcs", "m2", "kg", "set", "l", "pack"};

} // namespace

std::string_view unitName(Unit unit) {
    return kNames.at(static_cast<std::size_t>(unit));
}

std::optional<Unit> unitFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<Unit>(i);
    }
    return std::nullopt;
}

std::string toString(Unit unit) {
    return "Unit." + std::string(unitName(unit));
}

} // namespace tesmaro
