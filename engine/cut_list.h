#pragma once

#include "engine/design.h"
#include "engine/divider_layout.h"
#include "engine/leaf_layout.h"
#include "engine/cutting.h"
#include "engine/system_geometry.h"

#include <vector>

namespace tesmaro {

// The cut list of one unit: frame, bars, sashes, beads, adapters, then the steel reinforcements.
class PieceList {
public:
    PieceList() = delete;

    [[nodiscard]] static std::vector<Piece> of(const Design &design, const SystemGeometry &geometry,
                                               const std::vector<LeafLayout> &leafLayouts,
                                               const std::vector<DividerLayout> &dividers);
};

} // namespace tesmaro
