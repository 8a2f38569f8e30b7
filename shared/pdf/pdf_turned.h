#pragma once

#include "shared/pdf/pdf_block.h"

namespace tesmaro {

// A block turned a quarter turn to the left, so that a line of text reads upwards: the child's
// top edge lies along the block's left side and its start at the block's bottom. The child is
// laid out as wide as it likes (a paragraph stays one line per line break), so the block is as
// wide as the child is high and as high as the child is wide.
class PdfTurned final : public PdfBlock {
public:
    explicit PdfTurned(PdfBlockPtr child) : _child(std::move(child)) {}

    [[nodiscard]] static PdfBlockPtr make(PdfBlockPtr child) { return std::make_shared<const PdfTurned>(std::move(child)); }

    [[nodiscard]] QSizeF measure(double width) const override;
    void paint(QPainter &painter, const QRectF &box) const override;

private:
    [[nodiscard]] QSizeF childSize() const;

    PdfBlockPtr _child;
};

} // namespace tesmaro
