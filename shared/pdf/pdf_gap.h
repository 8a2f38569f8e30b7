/*
 * Reserves space in a layout and draws nothing. The offered width is ignored, so vertical(8)
 * measures 0 by 8 anywhere and adds height without widening what holds it.
 */
#pragma once

#include "shared/pdf/pdf_block.h"

namespace tesmaro {

// Empty room of a fixed size.
class PdfGap final : public PdfBlock {
public:
    PdfGap(double width, double height) : _size(width, height) {}

    [[nodiscard]] static PdfBlockPtr vertical(double height) { return std::make_shared<const PdfGap>(0, height); }
    [[nodiscard]] static PdfBlockPtr horizontal(double width) { return std::make_shared<const PdfGap>(width, 0); }

    [[nodiscard]] QSizeF measure(double) const override { return _size; }
    void paint(QPainter &, const QRectF &) const override {}

private:
    QSizeF _size;
};

} // namespace tesmaro
