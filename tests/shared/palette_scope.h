#pragma once

#include "core/theme_controller.h"
#include "core/v_colors.h"

namespace tesmaro::test {

// Puts `palette` in effect for one test and goes back to the light one after it.
class PaletteScope {
public:
    explicit PaletteScope(const VColors &palette) { ThemeController::instance().setPalette(palette, false); }
    ~PaletteScope() { ThemeController::instance().setPalette(VColors::lightPalette(), false); }
    PaletteScope(const PaletteScope &) = delete;
    PaletteScope &operator=(const PaletteScope &) = delete;
};

} // namespace tesmaro::test
