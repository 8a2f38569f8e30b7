/*
 * Draws strokes of two or more points as curves and single points as filled dots, leaving the
 * painter's pen, brush and hints as they were.
 */
#include "shared/signature_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace tesmaro {
namespace {

QPointF midpoint(const QPointF &a, const QPointF &b) { return (a + b) / 2.0; }

// Needs at least one point. Each inner point is a control point: A, B, C give a curve from A bent
// by B to the middle of B and C, then a line to C. Two points skip the loop and give a straight
// line.
QPainterPath smoothed(const SignatureStroke &points) {
    QPainterPath path(points.front());
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        path.quadTo(points[i], midpoint(points[i], points[i + 1]));
    }
    path.lineTo(points.back());
    return path;
}

} // namespace

void SignaturePainter::paint(QPainter &painter, const std::vector<SignatureStroke> &strokes) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(ink, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (const SignatureStroke &stroke : strokes) {
        if (stroke.empty()) {
            continue;
        }
        if (stroke.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(stroke.front(), dotRadius, dotRadius);
            continue;
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(smoothed(stroke));
    }
    painter.restore();
}

} // namespace tesmaro
