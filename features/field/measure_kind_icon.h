#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tesmaro {

// The small pictures of the measured kinds, drawn in one colour: an upright rectangle, a frame
// in two columns, a square, a balcony, a front door, arrows left and right, closed blinds (also
// for any kind it does not know).
class MeasureKindIcon {
public:
    MeasureKindIcon() = delete;
    static void paint(QPainter &painter, const QRectF &box, const QString &kind, const QColor &color);
};

} // namespace tesmaro
