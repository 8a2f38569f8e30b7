#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The pictograms of the palette's entries: the modules' own, a person for a customer and a
// quote sheet for a quote.
struct PaletteIcons {
    [[nodiscard]] static VIcon module(int index);
    [[nodiscard]] static VIcon person();
    [[nodiscard]] static VIcon quote();
};

} // namespace tesmaro
