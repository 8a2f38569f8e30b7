/*
 * Sizes and draws a padded, filled and bordered area around an optional child. Measuring and
 * painting are separate passes with nothing cached between them: painting takes the rectangle it
 * is given, draws the fill, then the border, and measures the child again at the inner width to
 * align it. The border takes no room in either pass, so padding alone keeps the child clear of it.
 */
#include "shared/pdf/pdf_box.h"

#include <QPainter>

#include <algorithm>

namespace tesmaro {

PdfBox::PdfBox(PdfBlockPtr child, PdfBoxStyle style) : _child(std::move(child)), _style(style) {}

PdfBlockPtr PdfBox::make(PdfBlockPtr child, PdfBoxStyle style) {
    return std::make_shared<const PdfBox>(std::move(child), style);
}

QSizeF PdfBox::measure(double width) const {
    const QMarginsF &pad = _style.padding;
    // A fixed width replaces the width offered, so the child is measured against it: width 190
    // with 10 of padding on both sides gives the child 170, however much the caller offers.
    const double outer = _style.width.value_or(width);
    const QSizeF inner = _child ? _child->measure(std::max(0.0, outer - pad.left() - pad.right())) : QSizeF(0, 0);
    double w = inner.width() + pad.left() + pad.right();
    if (_style.width) {
        w = *_style.width;
    } else if (_style.expand) {
        // Expanding does not shrink: content wider than the offer keeps its own width.
        w = std::max(w, width);
    }
    // A fixed height wins over the child's height, and painting sets no clip, so a taller child
    // draws past the box.
    const double h = _style.height.value_or(inner.height() + pad.top() + pad.bottom());
    return {w, h};
}

void PdfBox::paint(QPainter &painter, const QRectF &box) const {
    painter.save();
    painter.setPen(Qt::NoPen);
    if (_style.fill.isValid()) {
        painter.setBrush(_style.fill);
        if (_style.radius > 0) {
            painter.drawRoundedRect(box, _style.radius, _style.radius);
        } else {
            painter.drawRect(box);
        }
    }
    const double bw = _style.borderWidth;
    if (_style.borderColor.isValid() && bw > 0) {
        constexpr Qt::Edges kAll = Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;
        if (_style.borders == kAll && _style.radius > 0) {
            painter.setBrush(Qt::NoBrush);
            QPen pen(_style.borderColor, bw);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            // A stroke is centred on its path, so the path moves in by half the border to stay
            // within the box. With a border of 2 and a radius of 8 it moves in by 1 and takes
            // radius 7, which puts the stroke's outer edge on the fill's rounding.
            const QRectF inset = box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
            painter.drawRoundedRect(inset, std::max(0.0, _style.radius - bw / 2), std::max(0.0, _style.radius - bw / 2));
        } else {
            // Straight borders are filled strips inside the box, so they add nothing to its size.
            painter.setBrush(_style.borderColor);
            if (_style.borders & Qt::TopEdge) painter.drawRect(QRectF(box.left(), box.top(), box.width(), bw));
            if (_style.borders & Qt::BottomEdge) painter.drawRect(QRectF(box.left(), box.bottom() - bw, box.width(), bw));
            if (_style.borders & Qt::LeftEdge) painter.drawRect(QRectF(box.left(), box.top(), bw, box.height()));
            if (_style.borders & Qt::RightEdge) painter.drawRect(QRectF(box.right() - bw, box.top(), bw, box.height()));
        }
    }
    // Restored before the child paints, so that the box's pen and brush do not reach it.
    painter.restore();
    if (!_child) {
        return;
    }
    const QRectF inner = box.marginsRemoved(_style.padding);
    const QSizeF size = _child->measure(std::max(0.0, inner.width()));
    double x = inner.left();
    double y = inner.top();
    if (_style.align & Qt::AlignRight) {
        x = inner.right() - size.width();
    } else if (_style.align & Qt::AlignHCenter) {
        x = inner.left() + (inner.width() - size.width()) / 2;
    }
    if (_style.align & Qt::AlignBottom) {
        y = inner.bottom() - size.height();
    } else if (_style.align & Qt::AlignVCenter) {
        y = inner.top() + (inner.height() - size.height()) / 2;
    }
    _child->paint(painter, QRectF(QPointF(x, y), size));
}

} // namespace tesmaro
