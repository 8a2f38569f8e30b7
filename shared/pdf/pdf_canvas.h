#pragma once

#include "shared/pdf/pdf_block.h"

#include <functional>

namespace tesmaro {

// Vector drawing of a fixed size: the function paints with the origin at the block's top-left
// corner, in points. A clipped canvas shows nothing of what the function draws outside its box.
class PdfCanvas final : public PdfBlock {
public:
    using Draw = std::function<void(QPainter &painter, QSizeF size)>;

    PdfCanvas(QSizeF size, Draw draw, bool clip = false) : _size(size), _draw(std::move(draw)), _clip(clip) {}

    [[nodiscard]] static PdfBlockPtr make(QSizeF size, Draw draw) {
        return std::make_shared<const PdfCanvas>(size, std::move(draw));
    }
    [[nodiscard]] static PdfBlockPtr clipped(QSizeF size, Draw draw) {
        return std::make_shared<const PdfCanvas>(size, std::move(draw), true);
    }

    [[nodiscard]] QSizeF measure(double) const override { return _size; }
    void paint(QPainter &painter, const QRectF &box) const override;

private:
    QSizeF _size;
    Draw _draw;
    bool _clip;
};

} // namespace tesmaro
