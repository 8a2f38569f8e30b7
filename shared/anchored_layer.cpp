/*
 * Shows a widget as a pop-up beside an anchor rectangle. open() wraps the content in an overlay
 * layer and awaits the navigator's result for it. The layer's placement callback, built by
 * layerOptions(), asks the anchor for its rectangle whenever it runs, measures the content and
 * leaves the geometry to place(), which works on plain rectangles alone.
 */
#include "shared/anchored_layer.h"

#include "shared/navigator.h"

#include <algorithm>

namespace tesmaro {

QRect AnchoredLayer::place(const QRect &area, const QRect &anchor, QSize size, const Options &options) {
    const QRect room = area.adjusted(options.margin, options.margin, -options.margin, -options.margin);
    const int width = std::clamp(options.matchWidth ? std::max(size.width(), anchor.width()) : size.width(), 0,
                                 std::max(0, room.width()));
    // QRect's bottom() is the last row inside, hence the + 1. In an area 600 high from 0, with
    // margin 8 and gap 4, an anchor of 30 rows at 500 leaves 592 - 534 = 58 below and 500 - 4 - 8
    // = 488 above; a height of 200 then goes above, at 296.
    const int below = room.bottom() + 1 - (anchor.bottom() + 1 + options.gap);
    const int above = anchor.top() - options.gap - room.top();
    int height = std::max(0, size.height());
    int top = 0;
    if (height <= below) {
        top = anchor.bottom() + 1 + options.gap;
    } else if (height <= above) {
        top = anchor.top() - options.gap - height;
    } else if (above > below) {
        // Too tall for either side: the roomier one, shortened to it.
        height = std::max(0, above);
        top = anchor.top() - options.gap - height;
    } else {
        height = std::max(0, below);
        top = anchor.bottom() + 1 + options.gap;
    }
    // An anchor at the window's edge could still push it out.
    height = std::min(height, std::max(0, room.height()));
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp does
    // not allow.
    top = std::clamp(top, room.top(), std::max(room.top(), room.bottom() + 1 - height));
    // Left edges line up unless that overflows: with room ending at 792, an anchor at 700 and a
    // width of 200 give 592.
    const int left = std::clamp(anchor.left(), room.left(), std::max(room.left(), room.right() + 1 - width));
    return {left, top, width, height};
}

OverlayLayer::Options AnchoredLayer::layerOptions(Anchor anchor, Options options) {
    OverlayLayer::Options layer;
    layer.dim = 0;
    layer.fadeMs = 0;
    layer.shadowRadius = options.radius;
    layer.shadowBlur = 16;
    // The callback outlives this call, so it owns the anchor and a copy of the options.
    layer.placement = [anchor = std::move(anchor), options](const QRect &area, QWidget *content) {
        QWidget *host = content->parentWidget();
        const QRect global = anchor ? anchor() : QRect();
        const QRect local = host != nullptr ? QRect(host->mapFromGlobal(global.topLeft()), global.size()) : global;
        const QSize hint = content->sizeHint();
        int width = options.matchWidth ? std::max(hint.width(), local.width()) : hint.width();
        // Capped before the height is asked for, as wrapped content grows taller when narrower.
        width = std::min(width, area.width() - 2 * options.margin);
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : hint.height();
        return place(area, local, QSize(width, height), options);
    };
    return layer;
}

QCoro::Task<std::optional<std::any>> AnchoredLayer::open(const QWidget *context, QWidget *content, Anchor anchor,
                                                         Options options) {
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr) {
        // The content is taken over even when there is no navigator, so the caller must not use it
        // afterwards.
        delete content;
        co_return std::nullopt;
    }
    auto *layer = new OverlayLayer(content, layerOptions(std::move(anchor), options));
    if (content->focusPolicy() != Qt::NoFocus) {
        // The keys go to the pop-up from the start (a menu's arrows, a list's Enter).
        layer->setFocusProxy(content);
    }
    co_return co_await navigator->open(layer);
}

QCoro::Task<std::optional<std::any>> AnchoredLayer::open(const QWidget *context, QWidget *content, Anchor anchor) {
    return open(context, content, std::move(anchor), Options{});
}

} // namespace tesmaro
