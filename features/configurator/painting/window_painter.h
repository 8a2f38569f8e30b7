#pragma once

#include "core/v_colors.h"
#include "engine/construction.h"
#include "features/configurator/painting/dimension_chains.h"
#include "features/configurator/painting/window_fit.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace tesmaro {

// Leaf id → ARGB tint of its glass; leaves without an entry take the palette's glass colour.
using PaneLooks = std::map<std::string, std::uint32_t, std::less<>>;

// A mullion or transom under the pointer: its division and the index of the part before it.
struct DividerHit {
    std::string divisionId;
    int index = 0;

    friend bool operator==(const DividerHit &, const DividerHit &) = default;
};
void PrintTo(const DividerHit &hit, std::ostream *os);

// The painter's settings besides palette and construction.
struct WindowPainterOptions {
    bool compact = false;  // thumbnail: small insets, no labels, no dimensions
    PaneLooks paneLooks{};
    std::optional<QColor> shutterColor{};
    std::optional<std::string> selectedId{};
    std::optional<std::string> hoverId{};
    double progress = 1.0;  // of the draw-in, eased by the caller
    bool showDimensions = true;
    std::optional<QColor> frameColor{};  // none: the palette's surface
};

// Draws one construction as a flat elevation seen from inside: frame, bars, sashes, glass and
// panels, door panel pictures, opening symbols, handles, field labels, roller shutter, extension
// profiles, hover and selection, and the dimension chains; built up by `progress` in phases. An
// immutable value made anew for every frame; it keeps nothing between paints.
class WindowPainter {
public:
    using Options = WindowPainterOptions;

    // Throws std::invalid_argument when `construction` is null.
    WindowPainter(const VColors &palette, std::shared_ptr<const Construction> construction, Options options = {});

    [[nodiscard]] const Construction &construction() const { return *_construction; }
    [[nodiscard]] const Options &options() const { return _options; }

    // Draws the construction fitted into `size` (logical pixels).
    void paint(QPainter &painter, QSizeF size) const;
    // Whether this painter draws something else than `previous`: another construction (by
    // identity), palette, selection, hover, progress, frame or shutter colour, or pane looks.
    [[nodiscard]] bool shouldRepaint(const WindowPainter &previous) const;

    [[nodiscard]] static WindowFit fit(QSizeF size, const Design &design, WindowInsets insets = {}) {
        return WindowFit::of(size, design, insets);
    }
    [[nodiscard]] static DimStops stops(const Design &design) { return DimensionChains::stops(design); }

    // Hit tests of a canvas of `size` drawn by a full painter (default insets, dimensions shown).
    [[nodiscard]] static std::optional<std::string> hit(const Construction &construction, QSizeF size, QPointF point);
    [[nodiscard]] static std::optional<DimHit> dimHit(const Construction &construction, QSizeF size, QPointF point);
    [[nodiscard]] static std::optional<DividerHit> dividerHit(const Construction &construction, QSizeF size,
                                                              QPointF point);

private:
    VColors _palette;
    std::shared_ptr<const Construction> _construction;
    Options _options;
};

} // namespace tesmaro
