#pragma once

#include <ostream>
#include <string>

namespace tesmaro {

// An axis-aligned rectangle in millimetres: top-left corner and size.
struct Box {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    // Shrinks by the four amounts (negative ones grow it). A box shrunk past nothing keeps
    // size 0 at the middle of where its edges crossed, so that no layout has negative sizes.
    [[nodiscard]] Box inset(double left, double top, double right, double bottom) const;
    [[nodiscard]] double right() const { return x + w; }
    [[nodiscard]] double bottom() const { return y + h; }

    // "Box(64.0, 64.0, 872.0 × 1072.0)": one decimal, independent of the C locale.
    [[nodiscard]] std::string toString() const;

    friend bool operator==(const Box &, const Box &) = default;
};

void PrintTo(const Box &box, std::ostream *os);

} // namespace tesmaro
