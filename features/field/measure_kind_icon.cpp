/*
 * Draws one of seven small line pictures, picked by a kind string, in a single colour. The largest
 * square centred in the given box is the canvas, and the shapes are placed by fractions of its
 * side, so a picture keeps its proportions in a wide or tall box. The painter's state is saved
 * first and restored last, so the caller's pen and brush survive.
 */
#include "features/field/measure_kind_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tesmaro {

void MeasureKindIcon::paint(QPainter &painter, const QRectF &box, const QString &kind, const QColor &color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // The stroke grows with the picture but stays at 1.2 or more: a side of 28 gives 28 / 14 = 2,
    // while a side of 14 would give 1 and is drawn with 1.2.
    QPen pen(color, std::max(1.2, side / 14));
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&](double x, double y) { return QPointF(square.left() + x * side, square.top() + y * side); };
    const auto rect = [&](double x, double y, double w, double h) { return QRectF(at(x, y), at(x + w, y + h)); };
    if (kind == QLatin1String("window1")) {
        painter.drawRect(rect(0.25, 0.1, 0.5, 0.8));
    } else if (kind == QLatin1String("window2")) {
        painter.drawRect(rect(0.12, 0.15, 0.76, 0.7));
        painter.drawLine(at(0.5, 0.15), at(0.5, 0.85));
    } else if (kind == QLatin1String("fixed")) {
        painter.drawRect(rect(0.18, 0.18, 0.64, 0.64));
    } else if (kind == QLatin1String("balcony")) {
        painter.drawRect(rect(0.3, 0.08, 0.4, 0.6));
        painter.drawLine(at(0.1, 0.68), at(0.9, 0.68));
        // Five bars, at 0.1, 0.3, 0.5, 0.7 and 0.9. The bound is 0.91 because repeated adding of
        // 0.2 can end a hair above 0.9, which would lose the last bar.
        for (double x = 0.1; x <= 0.91; x += 0.2) painter.drawLine(at(x, 0.68), at(x, 0.92));
        painter.drawLine(at(0.1, 0.92), at(0.9, 0.92));
    } else if (kind == QLatin1String("door")) {
        painter.drawRect(rect(0.28, 0.08, 0.44, 0.84));
        painter.setBrush(color);
        painter.drawEllipse(at(0.62, 0.5), side * 0.03, side * 0.03);
    } else if (kind == QLatin1String("sliding")) {
        QPainterPath arrows;
        arrows.moveTo(at(0.1, 0.5));
        arrows.lineTo(at(0.9, 0.5));
        arrows.moveTo(at(0.25, 0.35));
        arrows.lineTo(at(0.1, 0.5));
        arrows.lineTo(at(0.25, 0.65));
        arrows.moveTo(at(0.75, 0.35));
        arrows.lineTo(at(0.9, 0.5));
        arrows.lineTo(at(0.75, 0.65));
        painter.drawPath(arrows);
    } else {
        painter.drawRect(rect(0.15, 0.12, 0.7, 0.76));
        for (double y = 0.27; y < 0.88; y += 0.15) painter.drawLine(at(0.15, y), at(0.85, y));
    }
    painter.restore();
}

} // namespace tesmaro
