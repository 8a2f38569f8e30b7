#pragma once

#include "data/records/item_meta.h"
#include "data/records/row_reader.h"
#include "engine/design.h"

namespace tesmaro {

// A position's design object with the metadata stored inside it under "meta"; shared by quote
// and order positions.
struct StoredDesign {
    Design design;
    ItemMeta meta;

    // The required object under "design"; its faults are reported under that key.
    [[nodiscard]] static StoredDesign of(const RowReader &row);
};

} // namespace tesmaro
