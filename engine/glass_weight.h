#pragma once

#include <string_view>

namespace tesmaro {

// Weight of a glass type in kg/m², read from its name: the sheets it lists ("4mm", "6"),
// laminated sheets written 33.x, 44.x, 55.x; gaps (16, 14) and gas fillings ("90%") add nothing.
// A name that yields no sensible thickness counts as 8 mm of glass (20 kg/m²).
[[nodiscard]] double glassWeightM2(std::string_view name);

} // namespace tesmaro
