#pragma once

#include "engine/box.h"
#include "engine/design.h"
#include "engine/divider_layout.h"
#include "engine/glass_pane.h"
#include "engine/leaf_layout.h"
#include "engine/cutting.h"
#include "engine/system_geometry.h"
#include "engine/variable_map.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

// A design laid out on a system's geometry: boxes in millimetres with the origin at the frame's
// top-left outer corner, x to the right and y downwards, and the cut list of one unit.
// Built afresh whenever needed, never stored.
class Construction {
public:
    Construction(std::vector<std::string> adapterIds, std::vector<Box> adapterBoxes, Design design,
                 SystemGeometry geometry, std::vector<LeafLayout> leafLayouts,
                 std::vector<DividerLayout> dividers, std::vector<Piece> pieces,
                 std::vector<GlassPane> panes);

    // Never fails; a shutter-only design gives empty lists.
    [[nodiscard]] static Construction of(const Design &design, const SystemGeometry &geometry);

    // The adapter division of each adapter bar, parallel to `adapterBoxes`.
    [[nodiscard]] const std::vector<std::string> &adapterIds() const { return _adapterIds; }
    // The visible floating bar of each coupled pair, in leaf order of the passive sashes.
    [[nodiscard]] const std::vector<Box> &adapterBoxes() const { return _adapterBoxes; }
    [[nodiscard]] const Design &design() const { return _design; }
    [[nodiscard]] const SystemGeometry &geometry() const { return _geometry; }
    // One per leaf, in the order of `Design::leaves`.
    [[nodiscard]] const std::vector<LeafLayout> &leafLayouts() const { return _leafLayouts; }
    // One per mullion or transom, each division's bars interleaved with its parts' subtrees.
    [[nodiscard]] const std::vector<DividerLayout> &dividers() const { return _dividers; }
    [[nodiscard]] const std::vector<Piece> &pieces() const { return _pieces; }
    // One per leaf layout, in the same order.
    [[nodiscard]] const std::vector<GlassPane> &panes() const { return _panes; }

    [[nodiscard]] int sashCount() const;
    [[nodiscard]] int fixedCount() const;
    // Active sashes whose opening has a handle.
    [[nodiscard]] int handleCount() const;
    // Passive sashes: one per coupled pair.
    [[nodiscard]] int adapterCount() const;
    // Square metres of the glass panes and of the panel panes.
    [[nodiscard]] double glassArea() const;
    [[nodiscard]] double panelArea() const;
    // Metres of cut length of one role, allowances included.
    [[nodiscard]] double metres(PieceRole role) const;
    // Leaves whose opening belongs to the family ("tilt_turn", "door", ...).
    [[nodiscard]] int openingCount(std::string_view family) const;
    // The variables of the catalogue's quantity formulas, in their fixed order.
    [[nodiscard]] VariableMap variables(int qty = 1) const;

private:
    std::vector<std::string> _adapterIds;
    std::vector<Box> _adapterBoxes;
    Design _design;
    SystemGeometry _geometry;
    std::vector<LeafLayout> _leafLayouts;
    std::vector<DividerLayout> _dividers;
    std::vector<Piece> _pieces;
    std::vector<GlassPane> _panes;
};

} // namespace tesmaro
