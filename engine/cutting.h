#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tesmaro {

// The order is part of the contract: documents name a role by its index.
enum class PieceRole { frame, threshold, mullion, transom, sash, bead, reinforcement, adapter };

inline constexpr std::array<PieceRole, 8> allPieceRoles{
    PieceRole::frame, PieceRole::threshold, PieceRole::mullion,       PieceRole::transom,
    PieceRole::sash,  PieceRole::bead,      PieceRole::reinforcement, PieceRole::adapter};

enum class Side { top, bottom, left, right, middle };

// "frame", "top": the value's own name.
[[nodiscard]] std::string_view nameOf(PieceRole role);
[[nodiscard]] std::string_view nameOf(Side side);
// "PieceRole.frame", "Side.top".
[[nodiscard]] std::string toString(PieceRole role);
[[nodiscard]] std::string toString(Side side);
// The Albanian word that piece names use for a side; empty for `middle`.
[[nodiscard]] std::string_view sideWord(Side side);

// One profile bar cut for one unit of a position. Both ends are always cut alike.
struct Piece {
    PieceRole role = PieceRole::frame;
    double length = 0;
    double angle1 = 90;
    double angle2 = 90;
    std::string name;
    Side side = Side::middle;
    std::optional<std::string> ownerLeafId;

    friend bool operator==(const Piece &, const Piece &) = default;
};

void PrintTo(PieceRole role, std::ostream *os);
void PrintTo(Side side, std::ostream *os);
void PrintTo(const Piece &piece, std::ostream *os);

} // namespace tesmaro
