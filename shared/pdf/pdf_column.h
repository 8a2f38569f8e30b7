#pragma once

#include "shared/pdf/pdf_block.h"

#include <vector>

namespace tesmaro {

// Blocks one below the other. Null children are left out, so optional parts can be written in
// place. The column is as wide as its widest child (the full width when stretched).
class PdfColumn final : public PdfBlock {
public:
    explicit PdfColumn(std::vector<PdfBlockPtr> children, PdfCross cross = PdfCross::Start);

    [[nodiscard]] static PdfBlockPtr make(std::vector<PdfBlockPtr> children, PdfCross cross = PdfCross::Start);

    [[nodiscard]] QSizeF measure(double width) const override;
    void paint(QPainter &painter, const QRectF &box) const override;
    // Cuts between children, or inside the child that crosses the limit when that one can be cut.
    [[nodiscard]] std::optional<PdfSplit> split(double width, double height) const override;

    [[nodiscard]] const std::vector<PdfBlockPtr> &children() const { return _children; }

private:
    std::vector<PdfBlockPtr> _children;
    PdfCross _cross;
};

} // namespace tesmaro
