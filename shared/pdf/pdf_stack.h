#pragma once

#include "shared/pdf/pdf_block.h"

#include <vector>

namespace tesmaro {

// A block placed at a rectangle of a stack, relative to the stack's top-left corner.
struct PdfPlaced {
    QRectF rect{};
    PdfBlockPtr block{};
};

// Blocks laid over each other in an area of a fixed size, later ones on top; whatever reaches
// beyond the area is cut off.
class PdfStack final : public PdfBlock {
public:
    PdfStack(QSizeF size, std::vector<PdfPlaced> children) : _size(size), _children(std::move(children)) {}

    [[nodiscard]] static PdfBlockPtr make(QSizeF size, std::vector<PdfPlaced> children) {
        return std::make_shared<const PdfStack>(size, std::move(children));
    }

    [[nodiscard]] QSizeF measure(double) const override { return _size; }
    void paint(QPainter &painter, const QRectF &box) const override;

private:
    QSizeF _size;
    std::vector<PdfPlaced> _children;
};

} // namespace tesmaro
