/*
 * Turns a design and its computed layouts into one flat, ordered list of pieces with names,
 * lengths in mm and end angles. The frame comes straight from the design's outer size, while the
 * other profiles take their lengths from the divider and leaf layouts. Steel is derived last from
 * the pieces already listed, so any change to a profile's length or name carries over to its
 * reinforcement. Each piece is built by one helper that raises a negative length to 0, so a
 * degenerate piece stays in the list instead of disappearing.
 */
#include "engine/cut_list.h"

#include <algorithm>
#include <array>
#include <string>

namespace tesmaro {
namespace {

constexpr double mitred = 45;
constexpr double square = 90;
// Sets the order of sash and bead pieces within a leaf. `middle` is absent because it is no edge
// of a box.
constexpr std::array<Side, 4> memberSides{Side::top, Side::bottom, Side::left, Side::right};

// Degenerate designs (a frame narrower than two faces) must not give negative cut lengths.
double cutLength(double length) { return std::max(0.0, length); }

// Uses the one angle for both ends. Without an owner the piece belongs to the unit, not to a leaf.
Piece piece(PieceRole role, Side side, std::string name, double length, double angle,
            std::optional<std::string> owner = std::nullopt) {
    return Piece{role, cutLength(length), angle, angle, std::move(name), side, std::move(owner)};
}

// Top and bottom members run along the box's width, left and right ones along its height.
double memberLength(const Box &box, Side side) {
    return side == Side::top || side == Side::bottom ? box.w : box.h;
}

// Thresholds and beads get no steel, and steel gets none of its own. A new role needs a case here,
// or it falls through to false.
bool reinforced(PieceRole role) {
    switch (role) {
    case PieceRole::frame:
    case PieceRole::mullion:
    case PieceRole::transom:
    case PieceRole::sash:
    case PieceRole::adapter: return true;
    case PieceRole::threshold:
    case PieceRole::bead:
    case PieceRole::reinforcement: return false;
    }
    return false;
}

} // namespace

std::vector<Piece> PieceList::of(const Design &design, const SystemGeometry &geometry,
                                 const std::vector<LeafLayout> &leafLayouts,
                                 const std::vector<DividerLayout> &dividers) {
    // One allowance for each of the two ends: with 3 mm, a frame 1000 wide is cut at 1006.
    // Unwelded systems add nothing.
    const double weld = geometry.welded ? 2 * geometry.weldAllowance : 0;
    std::vector<Piece> pieces;

    pieces.push_back(piece(PieceRole::frame, Side::top, "Rama · lart", design.width() + weld, mitred));
    pieces.push_back(piece(PieceRole::frame, Side::left, "Rama · majtas", design.height() + weld, mitred));
    pieces.push_back(piece(PieceRole::frame, Side::right, "Rama · djathtas", design.height() + weld, mitred));
    if (design.threshold()) {
        // The threshold fits between the two side members, so it loses a frame face at both ends
        // and is cut square. Width 1000 with a face of 70 gives 860.
        pieces.push_back(piece(PieceRole::threshold, Side::bottom, "Pragu",
                               design.width() - 2 * geometry.frameFace, square));
    } else {
        pieces.push_back(piece(PieceRole::frame, Side::bottom, "Rama · poshtë", design.width() + weld, mitred));
    }

    for (const auto &divider : dividers) {
        if (divider.axis == SplitAxis::vertical) {
            // The allowance lengthens the bar at both ends beyond its layout box.
            pieces.push_back(piece(PieceRole::mullion, Side::middle, "Mbajtëse vertikale " + divider.id,
                                   divider.box.h + 2 * geometry.mullionAllowance, square));
        } else {
            pieces.push_back(piece(PieceRole::transom, Side::middle, "Mbajtëse horizontale " + divider.id,
                                   divider.box.w + 2 * geometry.mullionAllowance, square));
        }
    }

    for (const auto &layout : leafLayouts) {
        const auto &id = layout.leaf->id();
        if (layout.sash) {
            for (const auto side : memberSides) {
                pieces.push_back(piece(PieceRole::sash, side, id + " · Krah · " + std::string(sideWord(side)),
                                       memberLength(*layout.sash, side) + weld, mitred, id));
            }
        }
        // Beads are made for a leaf without a sash too, and they get no weld allowance although
        // they are mitred.
        for (const auto side : memberSides) {
            pieces.push_back(piece(PieceRole::bead, side, id + " · Llajsne · " + std::string(sideWord(side)),
                                   memberLength(layout.glass, side), mitred, id));
        }
    }

    // A separate pass, so that adapters follow the sashes and beads of all leaves.
    for (const auto &layout : leafLayouts) {
        if (layout.passive && layout.sash) {
            const auto &id = layout.leaf->id();
            pieces.push_back(piece(PieceRole::adapter, Side::middle, "Adapter · " + id, layout.sash->h, square, id));
        }
    }

    // Steel follows the cut list's own order, one bar per reinforced piece.
    const auto made = pieces.size();
    // The bound is taken before the loop because the loop appends to the same vector.
    for (std::size_t i = 0; i < made; ++i) {
        // A copy, since push_back may move the vector's elements.
        const Piece source = pieces[i];
        if (!reinforced(source.role)) continue;
        // Mitred pieces carry the weld allowance in their length, and steel must not. With weld 6
        // and a deduction of 10, a frame piece of 1006 gets steel of 1006 - 20 - 6 = 980.
        const double ends = source.angle1 == mitred ? weld : 0;
        pieces.push_back(piece(PieceRole::reinforcement, source.side, "Armaturë · " + source.name,
                               source.length - 2 * geometry.reinforcementDeduction - ends, square,
                               source.ownerLeafId));
    }
    return pieces;
}

} // namespace tesmaro
