#include "core/curve.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

double bezier(double a, double b, double m) {
    // One coordinate of the curve with end points 0 and 1 and control values a and b.
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

double bezierSlope(double a, double b, double m) {
    return 3 * a * (1 - m) * (1 - m) + 6 * (b - a) * (1 - m) * m + 3 * (1 - b) * m * m;
}

} // namespace

double Curve::transform(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0 || (x1 == y1 && x2 == y2)) {
        return t; // the ends, and a curve on the diagonal, which is linear
    }
    // Find the curve parameter whose x is t: Newton steps, bisection when the slope is flat.
    double m = t;
    for (int i = 0; i < 10; ++i) {
        const double error = bezier(x1, x2, m) - t;
        if (std::abs(error) < 1e-12) {
            return bezier(y1, y2, m);
        }
        const double slope = bezierSlope(x1, x2, m);
        if (std::abs(slope) < 1e-6) {
            break;
        }
        m = std::clamp(m - error / slope, 0.0, 1.0);
    }
    double low = 0.0;
    double high = 1.0;
    m = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(x1, x2, m);
        if (std::abs(x - t) < 1e-12) {
            break;
        }
        (x < t ? low : high) = m;
        m = (low + high) / 2;
    }
    return bezier(y1, y2, m);
}

} // namespace tesmaro
