/*
 * Lays cells out from left to right. arrange() turns an offered width into one slot per cell;
 * measure() sums the slots up, and paint() arranges again from its box's width and then places the
 * blocks. Nothing is kept between the two calls.
 */
#include "shared/pdf/pdf_row.h"

#include <algorithm>

namespace tesmaro {

PdfRow::PdfRow(std::vector<PdfCell> cells, PdfCross cross, PdfMain main) : _cells(std::move(cells)), _cross(cross), _main(main) {
    // A natural cell without a block takes no room at all.
    std::erase_if(_cells, [](const PdfCell &cell) { return !cell.block && cell.width <= 0 && cell.flex <= 0; });
}

PdfBlockPtr PdfRow::make(std::vector<PdfCell> cells, PdfCross cross, PdfMain main) {
    return std::make_shared<const PdfRow>(std::move(cells), cross, main);
}

// Three steps in a fixed order: fixed widths come off first, natural cells then measure in what is
// left, and flexible cells divide the rest. With 200 offered to a fixed 50, a natural 30 and
// factors 1 and 2, free falls to 150, then 120, and the shares are 40 and 80. A cell with both a
// width and a factor counts as flexible.
std::vector<PdfRow::Slot> PdfRow::arrange(double width) const {
    std::vector<Slot> slots(_cells.size());
    double free = width;
    double shares = 0;
    for (const PdfCell &cell : _cells) {
        if (cell.flex > 0) {
            shares += cell.flex;
        } else if (cell.width > 0) {
            free -= cell.width;
        }
    }
    for (std::size_t i = 0; i < _cells.size(); ++i) {
        const PdfCell &cell = _cells[i];
        if (cell.flex <= 0 && cell.width <= 0) {
            // The block is not null here: the constructor dropped natural cells without one.
            slots[i].size = cell.block->measure(std::max(0.0, free));
            slots[i].width = slots[i].size.width();
            free -= slots[i].width;
        }
    }
    // Fixed and natural cells may overrun the width; flexible cells then get 0, not a negative
    // width.
    free = std::max(0.0, free);
    for (std::size_t i = 0; i < _cells.size(); ++i) {
        const PdfCell &cell = _cells[i];
        if (cell.flex > 0 || cell.width > 0) {
            slots[i].width = cell.flex > 0 ? free * cell.flex / shares : cell.width;
            slots[i].size = cell.block ? cell.block->measure(slots[i].width) : QSizeF(slots[i].width, 0);
        }
    }
    return slots;
}

QSizeF PdfRow::measure(double width) const {
    const std::vector<Slot> slots = arrange(width);
    double used = 0;
    double height = 0;
    for (const Slot &slot : slots) {
        used += slot.width;
        height = std::max(height, slot.size.height());
    }
    const bool flexible = std::any_of(_cells.begin(), _cells.end(), [](const PdfCell &cell) { return cell.flex > 0; });
    return {flexible ? std::max(width, used) : used, height};
}

void PdfRow::paint(QPainter &painter, const QRectF &box) const {
    const std::vector<Slot> slots = arrange(box.width());
    double used = 0;
    for (const Slot &slot : slots) {
        used += slot.width;
    }
    // An overfull row has nothing to distribute and starts at the left edge.
    const double left = std::max(0.0, box.width() - used);
    double x = box.left();
    double gap = 0;
    switch (_main) {
    case PdfMain::Start: break;
    case PdfMain::Center: x += left / 2; break;
    case PdfMain::End: x += left; break;
    // Spacer cells count too: 60 left over among three slots makes two gaps of 30. A single cell
    // stays at the left.
    case PdfMain::SpaceBetween: gap = slots.size() > 1 ? left / static_cast<double>(slots.size() - 1) : 0; break;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot &slot = slots[i];
        if (_cells[i].block) {
            double y = box.top();
            double height = slot.size.height();
            switch (_cross) {
            case PdfCross::Start: break;
            case PdfCross::Center: y += (box.height() - height) / 2; break;
            case PdfCross::End: y += box.height() - height; break;
            case PdfCross::Stretch: height = box.height(); break;
            }
            _cells[i].block->paint(painter, QRectF(x, y, slot.width, height));
        }
        x += slot.width + gap;
    }
}

} // namespace tesmaro
