#pragma once

#include "features/palette/command_palette.h"
#include "shared/v_icon.h"

#include <QString>

#include <vector>

namespace tesmaro {

// One section of the palette's list: its header as written (shown upper-cased) and its entries.
struct PaletteSection {
    struct Entry {
        VIcon icon;
        QString text;
        QString hint; // at the right; empty for none
        PaletteAnswer answer;
    };

    QString header;
    std::vector<Entry> entries;
};

} // namespace tesmaro
