#pragma once

#include "engine/design.h"

#include <string>
#include <vector>

namespace tesmaro {

// The problems of a design as short codes, in a fixed order: "too_small", "too_large", then per
// division in depth-first pre-order "adapter_needs_two_sashes:<id>", "parts_do_not_add_up:<id>" and
// one "field_too_small:<id>" per short part. Empty when the design has none.
[[nodiscard]] std::vector<std::string> validateDesign(const Design &design);

} // namespace tesmaro
