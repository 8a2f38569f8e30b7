#include "shared/pdf/pdf_turned.h"

#include <QPainter>

namespace tesmaro {
namespace {

// The room a turned child is offered along its own width: far more than any page.
constexpr double kTurnedRoom = 100000;

} // namespace

QSizeF PdfTurned::childSize() const { return _child ? _child->measure(kTurnedRoom) : QSizeF(0, 0); }

QSizeF PdfTurned::measure(double) const { return childSize().transposed(); }

void PdfTurned::paint(QPainter &painter, const QRectF &box) const {
    if (!_child) {
        return;
    }
    const QSizeF size = childSize();
    painter.save();
    painter.translate(box.left(), box.top() + size.width());
    painter.rotate(-90);
    _child->paint(painter, QRectF(QPointF(0, 0), size));
    painter.restore();
}

} // namespace tesmaro
