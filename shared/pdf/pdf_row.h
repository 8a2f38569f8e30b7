#pragma once

#include "shared/pdf/pdf_block.h"

#include <vector>

namespace tesmaro {

// One cell of a row: a block at its natural width, at a fixed width, or taking a share of the
// width the other cells leave. A null block leaves the cell empty (a spacer).
struct PdfCell {
    PdfCell(PdfBlockPtr block) : block(std::move(block)) {}  // NOLINT: a block is a natural cell
    PdfCell(PdfBlockPtr block, double width, double flex) : block(std::move(block)), width(width), flex(flex) {}

    PdfBlockPtr block;
    double width = 0;  // fixed width; 0 when natural or flexible
    double flex = 0;   // share of the free width; 0 when not flexible
};

// Blocks side by side. Fixed cells get their width, natural cells what they measure (in order,
// from the width still free), flexible cells share what remains by their factors. The row is as
// high as its highest cell and fills the width offered when a cell is flexible.
class PdfRow final : public PdfBlock {
public:
    explicit PdfRow(std::vector<PdfCell> cells, PdfCross cross = PdfCross::Start, PdfMain main = PdfMain::Start);

    [[nodiscard]] static PdfBlockPtr make(std::vector<PdfCell> cells, PdfCross cross = PdfCross::Start,
                                          PdfMain main = PdfMain::Start);
    [[nodiscard]] static PdfCell fixed(double width, PdfBlockPtr block) { return {std::move(block), width, 0}; }
    [[nodiscard]] static PdfCell flex(PdfBlockPtr block, double share = 1) { return {std::move(block), 0, share}; }

    [[nodiscard]] QSizeF measure(double width) const override;
    void paint(QPainter &painter, const QRectF &box) const override;

private:
    struct Slot {
        double width = 0;
        QSizeF size;  // the block's measure at the slot's width
    };
    [[nodiscard]] std::vector<Slot> arrange(double width) const;

    std::vector<PdfCell> _cells;
    PdfCross _cross;
    PdfMain _main;
};

} // namespace tesmaro
