/*
 * Paints placed blocks in list order, clipped to the stack's own size.
 */
#include "shared/pdf/pdf_stack.h"

#include <QPainter>

namespace tesmaro {

void PdfStack::paint(QPainter &painter, const QRectF &box) const {
    painter.save();
    const QRectF area(box.topLeft(), _size);
    // Within an outer clip, both apply, so nested stacks cannot draw outside their parent.
    painter.setClipRect(area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    for (const PdfPlaced &child : _children) {
        if (child.block) {
            child.block->paint(painter, child.rect.translated(area.topLeft()));
        }
    }
    painter.restore();
}

} // namespace tesmaro
