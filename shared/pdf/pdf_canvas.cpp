/*
 * Runs the stored drawing function with the canvas's own fixed size, whatever the size of the box
 * given.
 */
#include "shared/pdf/pdf_canvas.h"

#include <QPainter>

namespace tesmaro {

void PdfCanvas::paint(QPainter &painter, const QRectF &box) const {
    painter.save();
    painter.translate(box.topLeft());
    if (_clip) {
        painter.setClipRect(QRectF(QPointF(0, 0), _size), Qt::IntersectClip);
    }
    _draw(painter, _size);
    painter.restore();
}

} // namespace tesmaro
