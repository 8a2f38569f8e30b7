#pragma once

#include <string>

namespace tesmaro {

// How the price of a product is formed. costPlus: the sum of its price lines.
enum class PriceMode { costPlus };

// The text form: "PriceMode.costPlus".
[[nodiscard]] std::string toString(PriceMode mode);

} // namespace tesmaro
