#pragma once

#include <cmath>

namespace tesmaro {

// A point or vector of the 3-D view, in millimetres: x to the right as seen from the room, y
// downwards, z from the frame's outer face towards the room.
struct Window3DPoint {
    double x = 0;
    double y = 0;
    double z = 0;

    [[nodiscard]] constexpr Window3DPoint operator+(const Window3DPoint &o) const { return {x + o.x, y + o.y, z + o.z}; }
    [[nodiscard]] constexpr Window3DPoint operator-(const Window3DPoint &o) const { return {x - o.x, y - o.y, z - o.z}; }
    [[nodiscard]] constexpr Window3DPoint operator*(double k) const { return {x * k, y * k, z * k}; }

    // Turned by `a` radians about the x axis (a positive angle brings +y towards +z).
    [[nodiscard]] Window3DPoint rotX(double a) const {
        const double c = std::cos(a);
        const double s = std::sin(a);
        return {x, y * c - z * s, y * s + z * c};
    }
    // Turned by `a` radians about the y axis (a positive angle brings +z towards +x).
    [[nodiscard]] Window3DPoint rotY(double a) const {
        const double c = std::cos(a);
        const double s = std::sin(a);
        return {x * c + z * s, y, -x * s + z * c};
    }

    [[nodiscard]] double length() const { return std::sqrt(x * x + y * y + z * z); }
    // The vector scaled to length 1; a zero vector stays as it is.
    [[nodiscard]] Window3DPoint unit() const {
        const double l = length();
        return l == 0 ? *this : Window3DPoint{x / l, y / l, z / l};
    }
    [[nodiscard]] constexpr double dot(const Window3DPoint &o) const { return x * o.x + y * o.y + z * o.z; }
    [[nodiscard]] constexpr Window3DPoint cross(const Window3DPoint &o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }

    friend constexpr bool operator==(const Window3DPoint &, const Window3DPoint &) = default;
};

} // namespace tesmaro
