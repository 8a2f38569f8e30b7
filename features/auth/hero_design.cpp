/*
 * Describes the hero window as a fixed design and derives the construction from it.
 */
#include "features/auth/hero_design.h"

#include "engine/field.h"
#include "engine/system_geometry.h"

#include <memory>

namespace tesmaro {

Design heroDesign() {
    auto sashes = std::make_shared<const Division>(
        "S2", SplitAxis::vertical,
        std::vector<Part>{Part{700, std::make_shared<const Leaf>("A2", Opening::tiltTurnLeft, Fill::glass)},
                          Part{700, std::make_shared<const Leaf>("A3", Opening::tiltTurnRight, Fill::glass)}});
    auto root = std::make_shared<const Division>(
        "S", SplitAxis::horizontal,
        std::vector<Part>{Part{380, std::make_shared<const Leaf>("A1", Opening::fixed, Fill::glass)},
                          Part{1120, sashes}});
    // The parts must add up to the outer size: 700 + 700 = 1400 across and 380 + 1120 = 1500 down,
    // so change them together.
    return Design(1400, 1500, root);
}

Construction heroConstruction() { return Construction::of(heroDesign(), SystemGeometry()); }

} // namespace tesmaro
