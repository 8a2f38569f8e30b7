/*
 * Fills a bar along the box's top edge, ignoring extra height.
 */
#include "shared/pdf/pdf_rule.h"

#include <QPainter>

namespace tesmaro {

void PdfRule::paint(QPainter &painter, const QRectF &box) const {
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), _thickness), _color);
}

} // namespace tesmaro
