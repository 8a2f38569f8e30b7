/*
 * Breaks items into runs and places them, with one routine, arrange(), behind both measuring and
 * placing. heightForWidth() and runCount() call it as a dry run, while setGeometry() lets it move
 * the items, so the height answered for a width matches the layout made at that width. Items that
 * report themselves empty, such as hidden widgets, take no room and no spacing.
 */
#include "shared/v_wrap_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// An item with the size it was measured at, so that placing uses the same figures the runs were
// broken by.
struct Placed {
    QLayoutItem *item;
    QSize size;
};

QSize itemSize(QLayoutItem *item, int available) {
    const QSize hint = item->sizeHint();
    // The lower bound is capped at `available`, since std::clamp needs low <= high: a hint of 200,
    // a minimum of 120 and 100 available give 100.
    const int width = std::clamp(hint.width(), std::min(item->minimumSize().width(), available), available);
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
    return {std::max(0, width), std::max(0, height)};
}

} // namespace

VWrapLayout::VWrapLayout(int spacing, int runSpacing, Alignment alignment, QWidget *parent)
    : QLayout(parent), _runSpacing(runSpacing), _alignment(alignment) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

VWrapLayout::~VWrapLayout() {
    // The layout owns its items; takeAt(0) answers nullptr once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void VWrapLayout::addItem(QLayoutItem *item) {
    _items.append(item);
}

QLayoutItem *VWrapLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *VWrapLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int VWrapLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

int VWrapLayout::runCount(int width) const {
    int runs = 0;
    arrange(QRect(0, 0, width, 0), false, &runs);
    return runs;
}

QSize VWrapLayout::sizeHint() const {
    // One run holding everything.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown > 0 ? spacing() : 0);
        height = std::max(height, hint.height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize VWrapLayout::minimumSize() const {
    int width = 0;
    for (QLayoutItem *item : _items) {
        if (!item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
        }
    }
    const QMargins m = contentsMargins();
    // heightForWidth() takes the margins off again, so they are added to the width first.
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

void VWrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int VWrapLayout::arrange(const QRect &rect, bool apply, int *runs) const {
    const int available = std::max(0, rect.width());
    std::vector<std::vector<Placed>> lines(1);
    int lineWidth = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = itemSize(item, available);
        auto &line = lines.back();
        // With 100 available and a spacing of 10, widths 40 and 40 fill 90; a third item of 30
        // would need 130 and starts a new run.
        if (!line.empty() && lineWidth + spacing() + size.width() > available) {
            lines.emplace_back();
            lineWidth = 0;
        }
        // Fetched anew, because emplace_back() may have moved the runs and left `line` dangling.
        auto &target = lines.back();
        lineWidth += (target.empty() ? 0 : spacing()) + size.width();
        target.push_back({item, size});
    }
    if (lines.back().empty()) {
        lines.pop_back();
    }
    if (runs != nullptr) {
        *runs = static_cast<int>(lines.size());
    }
    int y = rect.top();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const auto &line = lines[l];
        int used = 0;
        int height = 0;
        for (const auto &placed : line) {
            used += placed.size.width();
            height = std::max(height, placed.size.height());
        }
        const int gaps = static_cast<int>(line.size()) - 1;
        // For a run of two items 40 wide, 100 - 80 - 10 leaves 10 free, which shifts the run right
        // by 10 when aligned to the end, or widens its gap to 20 when spread.
        const int free = available - used - gaps * spacing();
        double x = rect.left();
        double gap = spacing();
        if (_alignment == Alignment::end) {
            x += free;
        } else if (_alignment == Alignment::spaceBetween && gaps > 0) {
            gap = spacing() + static_cast<double>(free) / gaps;
        }
        if (apply) {
            for (const auto &placed : line) {
                const int top = y + (height - placed.size.height()) / 2;
                // x stays fractional and is rounded for each item, so that rounding errors do not
                // add up along the run.
                placed.item->setGeometry(
                    QRect(static_cast<int>(std::lround(x)), top, placed.size.width(), placed.size.height()));
                x += placed.size.width() + gap;
            }
        }
        y += height + (l + 1 < lines.size() ? _runSpacing : 0);
    }
    return y - rect.top();
}

} // namespace tesmaro
