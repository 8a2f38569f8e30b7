#pragma once

#include "engine/box.h"
#include "engine/design.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tesmaro {

// Pixels kept free round a drawing: room for the dimension chains below, right and left.
struct WindowInsets {
    double left = 56;
    double top = 28;
    double right = 52;
    double bottom = 72;

    [[nodiscard]] static constexpr WindowInsets all(double inset) { return {inset, inset, inset, inset}; }
};

// How a position's millimetres sit on a canvas: pixels per millimetre and the canvas point of
// the frame's top-left outer corner. A scale of 0 means there is no room to draw.
struct WindowFit {
    double scale = 0;
    QPointF origin;

    // The position (extensions and shutter box included) centred in `size` less `insets`.
    // A size without room inside the insets, or a position without extent, gives scale 0.
    [[nodiscard]] static WindowFit of(QSizeF size, const Design &design, WindowInsets insets = {});

    [[nodiscard]] bool drawable() const { return scale > 0; }
    [[nodiscard]] QRectF map(const Box &box) const {
        return {origin.x() + box.x * scale, origin.y() + box.y * scale, box.w * scale, box.h * scale};
    }
    [[nodiscard]] double x(double mm) const { return origin.x() + mm * scale; }
    [[nodiscard]] double y(double mm) const { return origin.y() + mm * scale; }
    // A canvas point in millimetres; meaningful only when drawable.
    [[nodiscard]] QPointF toMm(QPointF point) const { return (point - origin) / scale; }
};

} // namespace tesmaro
