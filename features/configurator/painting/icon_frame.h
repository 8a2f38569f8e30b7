#pragma once

#include <QRectF>
#include <QSizeF>

class QColor;
class QPainter;

namespace tesmaro {

// The outlined frame that the side panel's small pictures (openings, structure tools) are drawn in.
struct IconFrame {
    // A frame of `frame`'s size centred in `size`.
    [[nodiscard]] static QRectF centred(QSizeF size, QSizeF frame);
    // Outlines that frame with a `stroke` wide pen of `colour`, antialiased, and answers it.
    static QRectF paint(QPainter &painter, QSizeF size, QSizeF frame, const QColor &colour, double stroke);
};

} // namespace tesmaro
