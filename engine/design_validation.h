#pragma once

#include "engine/design.h"

#include <string>
#include <vector>

namespace tesmaro {

// The sizes a buildable design keeps to, in mm: each frame side at least `minFrameSize`; the width
// with the side extensions at most `maxDesignWidth`; the full height with shutter box and
// extensions at most `maxDesignHeight`.
inline constexpr double minFrameSize = 300;
inline constexpr double maxDesignWidth = 6000;
inline constexpr double maxDesignHeight = 4000;

// The problems of a design as short codes, in a fixed order: "too_small", "too_large", then per
// division in depth-first pre-order "adapter_needs_two_sashes:<id>", "parts_do_not_add_up:<id>" and
// one "field_too_small:<id>" per short part. Empty when the design has none.
[[nodiscard]] std::vector<std::string> validateDesign(const Design &design);

} // namespace tesmaro
