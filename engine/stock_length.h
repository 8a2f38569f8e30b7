#pragma once

namespace tesmaro {

// What a bar is cut from: a new bar, or a stored offcut.
struct StockPiece {
    double length = 0;  // mm
    bool offcut = false;

    friend bool operator==(const StockPiece &, const StockPiece &) = default;
};

} // namespace tesmaro
