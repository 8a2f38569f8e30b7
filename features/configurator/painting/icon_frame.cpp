/*
 * Centres a frame in a given size and outlines it: 32 by 24 in 48 by 40 starts at (8, 8).
 */
#include "features/configurator/painting/icon_frame.h"

#include <QPainter>

namespace tesmaro {

QRectF IconFrame::centred(QSizeF size, QSizeF frame) {
    return {(size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2, frame.width(), frame.height()};
}

// Leaves pen, brush and antialiasing changed on the painter.
QRectF IconFrame::paint(QPainter &painter, QSizeF size, QSizeF frame, const QColor &colour, double stroke) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF f = centred(size, frame);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, stroke));
    painter.drawRect(f);
    return f;
}

} // namespace tesmaro
