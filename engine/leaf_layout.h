#pragma once

#include "engine/box.h"
#include "engine/field.h"

#include <optional>

namespace tesmaro {

// Where one leaf of a design lies in the frame.
struct LeafLayout {
    LeafPtr leaf;
    // The passive sash of an adapter pair (no handle).
    bool passive = false;
    // The field's share of the frame, up to the frame's outer edge and the centre lines of bars.
    Box cell;
    // The clear opening inside frame and bar faces.
    Box light;
    // The sash's outer edge; none for a fixed leaf.
    std::optional<Box> sash;
    // The glazing opening: inside the sash faces, or the light itself for a fixed leaf.
    Box glass;
};

} // namespace tesmaro
