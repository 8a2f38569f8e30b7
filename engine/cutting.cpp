/*
 * Maps piece roles and sides to fixed texts: plain names, qualified names, the Albanian side
 * words, and a one-line print of a piece. The qualified names and the printers build on nameOf(),
 * so a renamed value changes in all of them at once.
 */
#include "engine/cutting.h"

namespace tesmaro {

std::string_view nameOf(PieceRole role) {
    // There is no default case, so compilers that check enum switches can point out a role missing
    // here.
    switch (role) {
    case PieceRole::frame: return "frame";
    case PieceRole::threshold: return "threshold";
    case PieceRole::mullion: return "mullion";
    case PieceRole::transom: return "transom";
    case PieceRole::sash: return "sash";
    case PieceRole::bead: return "bead";
    case PieceRole::reinforcement: return "reinforcement";
    case PieceRole::adapter: return "adapter";
    }
    // Reached only by a value outside the enum.
    return "frame";
}

std::string_view nameOf(Side side) {
    switch (side) {
    case Side::top: return "top";
    case Side::bottom: return "bottom";
    case Side::left: return "left";
    case Side::right: return "right";
    case Side::middle: return "middle";
    }
    return "middle";
}

std::string toString(PieceRole role) { return "PieceRole." + std::string(nameOf(role)); }

std::string toString(Side side) { return "Side." + std::string(nameOf(side)); }

// PieceList::of puts these words into sash and bead names, so a change here alters the names in
// the cut list.
std::string_view sideWord(Side side) {
    switch (side) {
    case Side::top: return "lart";
    case Side::bottom: return "poshtë";
    case Side::left: return "majtas";
    case Side::right: return "djathtas";
    case Side::middle: return "";
    }
    return "";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type.
void PrintTo(PieceRole role, std::ostream *os) { *os << toString(role); }

void PrintTo(Side side, std::ostream *os) { *os << toString(side); }

void PrintTo(const Piece &piece, std::ostream *os) {
    *os << toString(piece.role) << ' ' << toString(piece.side) << " \"" << piece.name << "\" "
        << piece.length << " mm " << piece.angle1 << "°/" << piece.angle2 << "°";
    // Pieces that belong to no leaf, such as frame members, print without this part.
    if (piece.ownerLeafId) *os << " owner " << *piece.ownerLeafId;
}

} // namespace tesmaro
