#include "features/palette/palette_icons.h"

#include "shared/v_icons.h"

namespace tesmaro {

VIcon PaletteIcons::module(int index) {
    // Stand-ins until the shell's set of module pictograms is shared.
    (void)index;
    return VIcons::document();
}

VIcon PaletteIcons::person() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="8" r="4"/><path d="M4 20a8 8 0 0 1 16 0"/>)"));
}

VIcon PaletteIcons::quote() { return module(1); }

} // namespace tesmaro
