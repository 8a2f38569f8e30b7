/*
 * Stacks blocks downwards and cuts the stack in two at a height limit. Measuring, painting and
 * splitting all measure the children afresh at the width given, so they agree on positions as long
 * as callers use the same width. The two parts of a split are new columns with the same cross
 * alignment that share the uncut children.
 */
#include "shared/pdf/pdf_column.h"

#include <algorithm>

namespace tesmaro {
namespace {

// Heights are summed as doubles, so a child that exactly fills the room can come out a hair too
// tall; this much excess still counts as fitting.
constexpr double kColumnSlack = 0.01;

} // namespace

PdfColumn::PdfColumn(std::vector<PdfBlockPtr> children, PdfCross cross) : _children(std::move(children)), _cross(cross) {
    // The other methods dereference children without a check and rely on this.
    std::erase(_children, nullptr);
}

PdfBlockPtr PdfColumn::make(std::vector<PdfBlockPtr> children, PdfCross cross) {
    return std::make_shared<const PdfColumn>(std::move(children), cross);
}

QSizeF PdfColumn::measure(double width) const {
    QSizeF size(0, 0);
    for (const PdfBlockPtr &child : _children) {
        const QSizeF each = child->measure(width);
        size.setWidth(std::max(size.width(), each.width()));
        size.setHeight(size.height() + each.height());
    }
    if (_cross == PdfCross::Stretch) {
        size.setWidth(std::max(size.width(), width));
    }
    return size;
}

void PdfColumn::paint(QPainter &painter, const QRectF &box) const {
    double y = box.top();
    for (const PdfBlockPtr &child : _children) {
        const QSizeF each = child->measure(box.width());
        double x = box.left();
        double w = each.width();
        switch (_cross) {
        case PdfCross::Start: break;
        case PdfCross::Center: x += (box.width() - w) / 2; break;
        case PdfCross::End: x += box.width() - w; break;
        case PdfCross::Stretch: w = box.width(); break;
        }
        child->paint(painter, QRectF(x, y, w, each.height()));
        y += each.height();
    }
}

std::optional<PdfSplit> PdfColumn::split(double width, double height) const {
    double used = 0;
    for (std::size_t i = 0; i < _children.size(); ++i) {
        const double each = _children[i]->measure(width).height();
        if (used + each <= height + kColumnSlack) {
            used += each;
            continue;
        }
        std::vector<PdfBlockPtr> head(_children.begin(), _children.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<PdfBlockPtr> tail;
        // The child crossing the limit is offered what is left. With three children of 30 and a
        // limit of 70, two fit and the third is offered 10; if it cannot be cut, it goes whole to
        // the tail.
        if (auto cut = _children[i]->split(width, height - used)) {
            head.push_back(std::move(cut->head));
            tail.push_back(std::move(cut->tail));
        } else {
            tail.push_back(_children[i]);
        }
        // An empty head would leave the caller with the same content again and no progress, so
        // this counts as not cuttable.
        if (head.empty()) {
            return std::nullopt;
        }
        tail.insert(tail.end(), _children.begin() + static_cast<std::ptrdiff_t>(i) + 1, _children.end());
        return PdfSplit{make(std::move(head), _cross), make(std::move(tail), _cross)};
    }
    // Everything fits, so no cut is made; callers get the same answer as for a column that cannot
    // be cut.
    return std::nullopt;
}

} // namespace tesmaro
