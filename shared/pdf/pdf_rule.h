/*
 * Draws a separator that is as wide as its surroundings allow. measure() claims the whole offered
 * width, so as a natural cell of a row it leaves nothing for the cells after it.
 */
#pragma once

#include "shared/pdf/pdf_block.h"

#include <QColor>

namespace tesmaro {

// A horizontal line across the full width offered.
class PdfRule final : public PdfBlock {
public:
    PdfRule(double thickness, QColor color) : _thickness(thickness), _color(color) {}

    [[nodiscard]] static PdfBlockPtr make(double thickness, QColor color) {
        return std::make_shared<const PdfRule>(thickness, color);
    }

    [[nodiscard]] QSizeF measure(double width) const override { return {width, _thickness}; }
    void paint(QPainter &painter, const QRectF &box) const override;

private:
    double _thickness;
    QColor _color;
};

} // namespace tesmaro
