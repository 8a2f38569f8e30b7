#pragma once

#include "engine/construction.h"
#include "engine/design.h"
#include "engine/system_geometry.h"

#include <string>
#include <vector>

namespace tesmaro {

// The limits of a product that validation holds a design to, in mm.
inline constexpr double minFrameSize = 300;   // each side of the frame, at least
inline constexpr double maxTotalWidth = 6000; // extensions and frame, at most
inline constexpr double maxTotalHeight = 4000; // frame, shutter box and extensions, at most
inline constexpr double minFieldSize = 250;   // each part along its division's axis, at least
inline constexpr double maxPartsGap = 0.5;    // parts may miss their division's extent by this much

// The problems of a design as short codes, in a fixed order: "too_small", "too_large", then per
// division in depth-first pre-order "adapter_needs_two_sashes:<id>", "parts_do_not_add_up:<id>" and
// one "field_too_small:<id>" per short part. A leaf whose glass or panel would have no positive size
// on the geometry adds "field_too_small:<leaf id>" in its place in that order, unless a short frame
// or a short part around it already explains it. Empty when the design has none.
[[nodiscard]] std::vector<std::string> validateDesign(const Design &design,
                                                      const SystemGeometry &geometry = SystemGeometry());
// The same for a design already laid out: its panes are those of the construction's geometry.
[[nodiscard]] std::vector<std::string> validateDesign(const Construction &construction);

} // namespace tesmaro
