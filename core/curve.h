#pragma once

namespace tesmaro {

// An easing curve: a cubic Bézier from (0, 0) to (1, 1) given by its two control points, the
// way the interface's animations are described.
struct Curve {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    [[nodiscard]] static constexpr Curve cubic(double x1, double y1, double x2, double y2) {
        return Curve{x1, y1, x2, y2};
    }
    [[nodiscard]] static constexpr Curve linear() { return Curve{0, 0, 1, 1}; }
    // The standard easing of controls: cubic (0.2, 0, 0, 1).
    [[nodiscard]] static constexpr Curve standard() { return Curve{0.2, 0, 0, 1}; }
    // The ease-out of counting figures: cubic (0.16, 1, 0.3, 1).
    [[nodiscard]] static constexpr Curve easeOut() { return Curve{0.16, 1, 0.3, 1}; }

    // The eased value at time fraction t (clamped to 0..1).
    [[nodiscard]] double transform(double t) const;
};

} // namespace tesmaro
