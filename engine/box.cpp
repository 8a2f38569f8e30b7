/*
 * Shrinks boxes one axis at a time, so a collapsed width leaves the height intact, and formats
 * them as text.
 */
#include "engine/box.h"

#include <array>
#include <charconv>

namespace tesmaro {
namespace {

// Start and length of a span shrunk by two amounts; a crossed span collapses to its middle.
std::pair<double, double> shrink(double start, double length, double before, double after) {
    // Start 0 and length 100 shrunk by 70 and 50 give size -20: the edges cross at 70 and 50, so
    // the result is position 60, length 0.
    const double size = length - before - after;
    if (size >= 0) return {start + before, size};
    return {start + before + size / 2, 0.0};
}

std::string oneDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 1);
    return {buffer.data(), result.ptr};
}

} // namespace

Box Box::inset(double left, double top, double right, double bottom) const {
    const auto [nx, nw] = shrink(x, w, left, right);
    const auto [ny, nh] = shrink(y, h, top, bottom);
    return {nx, ny, nw, nh};
}

std::string Box::toString() const {
    return "Box(" + oneDecimal(x) + ", " + oneDecimal(y) + ", " + oneDecimal(w) + " × " +
           oneDecimal(h) + ")";
}

void PrintTo(const Box &box, std::ostream *os) { *os << box.toString(); }

} // namespace tesmaro
