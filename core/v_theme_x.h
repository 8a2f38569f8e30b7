#pragma once

#include "core/v_colors.h"

namespace tesmaro {

// The palette of the current theme, for any view or painter. There is one theme per process
// (ThemeController), light until the root view registers its choice.
struct VThemeX {
    [[nodiscard]] static VColors v();
};

} // namespace tesmaro
