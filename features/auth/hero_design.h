#pragma once

#include "core/curve.h"
#include "engine/construction.h"
#include "engine/design.h"

namespace tesmaro {

// The window drawn beside the sign-in form: a fixed top light over two tilt-and-turn sashes.
[[nodiscard]] Design heroDesign();
// Its construction on the default system geometry.
[[nodiscard]] Construction heroConstruction();

// The drawing builds itself once, over this long, eased by kHeroEase.
inline constexpr int kHeroDrawMs = 2200;
inline constexpr Curve kHeroEase = Curve::cubic(0.65, 0.0, 0.35, 1.0);

} // namespace tesmaro
