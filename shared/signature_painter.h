#pragma once

#include <QColor>
#include <QPointF>

#include <vector>

class QPainter;

namespace tesmaro {

using SignatureStroke = std::vector<QPointF>;

// Paints signature strokes in ink, in the coordinates of the painter: a one-point stroke as a
// dot, longer ones as smoothed curves through the midpoints of their points.
struct SignaturePainter {
    static constexpr QColor ink{0x17, 0x18, 0x1A};
    static constexpr double strokeWidth = 2.4;
    static constexpr double dotRadius = 1.2;

    static void paint(QPainter &painter, const std::vector<SignatureStroke> &strokes);
};

} // namespace tesmaro
