#pragma once

#include "features/configurator/view_3d/window_3d_point.h"

#include <QColor>

#include <array>

namespace tesmaro {

// One flat quadrilateral of the 3-D view. The corners run so that (p1 − p0) × (p2 − p0) points out
// of the solid the face belongs to.
struct Window3DFace {
    std::array<Window3DPoint, 4> points;
    QColor color;
    // Glass: drawn see-through and kept from both sides.
    bool translucent = false;
    // A panel: opaque, but a slab that shows from both sides, so it is kept when turned away and
    // shaded as seen.
    bool twoSided = false;
    // Faces of layer 1 are drawn after all faces of layer 0.
    int layer = 0;
};

} // namespace tesmaro
