#pragma once

#include "shared/overlay_layer.h"

#include <QCoro/QCoroTask>
#include <QRect>

#include <any>
#include <functional>
#include <optional>

namespace tesmaro {

// A pop-up (menu, drop-down list) opened as a layer of the navigator next to an anchor: under
// it when it fits there, else above it when there is more room above, else as much of it as the
// window allows; always inside the window, a margin from its edges. The layer has no dim; a tap
// outside the pop-up or Escape closes it without an answer.
class AnchoredLayer {
public:
    // The anchor in global coordinates, asked at every placement (a control that moves with a
    // resized window takes its pop-up along). A point is a 1 × 1 rectangle.
    using Anchor = std::function<QRect()>;

    struct Options {
        int gap = 4;         // between the anchor and the pop-up
        int margin = 8;      // kept from the window's edges
        double radius = 10;  // corners of the pop-up, for its shadow
        // Whether the pop-up starts at the anchor's left edge (a menu at a point) or takes the
        // anchor's width too (a drop-down under its field).
        bool matchWidth = false;
    };

    // Where `size` goes next to `anchor` (both in the area's coordinates) inside `area`.
    [[nodiscard]] static QRect place(const QRect &area, const QRect &anchor, QSize size, const Options &options);

    // The layer options that place the content next to the anchor: its width from its size
    // hint (or the anchor's), its height from heightForWidth when it has one, else the hint.
    [[nodiscard]] static OverlayLayer::Options layerOptions(Anchor anchor, Options options);

    // Opens `content` next to `anchor` over the screen that holds `context` and answers the value
    // it is popped with (Navigator::pop from inside it), or none when dismissed. Without a
    // navigator it answers none at once and deletes the content.
    [[nodiscard]] static QCoro::Task<std::optional<std::any>> open(const QWidget *context, QWidget *content,
                                                                   Anchor anchor, Options options);
    [[nodiscard]] static QCoro::Task<std::optional<std::any>> open(const QWidget *context, QWidget *content,
                                                                   Anchor anchor);
};

} // namespace tesmaro
