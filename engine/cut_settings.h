#pragma once

namespace tesmaro {

// The saw and stock rules of bar cutting, in millimetres. Every plan carries this one set.
struct CutSettings {
    double kerf = 4;         // lost to each saw cut
    double trimStart = 10;   // cut off the start of a new bar
    double trimEnd = 10;     // cut off its end
    double minOffcut = 500;  // the shortest remainder worth keeping

    friend bool operator==(const CutSettings &, const CutSettings &) = default;
};

} // namespace tesmaro
