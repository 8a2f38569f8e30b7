#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The pictograms of the nine modules, by module index; one set shared by the shell's navigation
// and the command palette. An index outside 0..8 gives an empty icon.
struct ModuleIcons {
    [[nodiscard]] static VIcon of(int moduleIndex);
};

} // namespace tesmaro
