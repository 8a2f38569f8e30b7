#pragma once

#include "core/v_colors.h"
#include "engine/design.h"
#include "features/configurator/painting/window_fit.h"

#include <QPointF>

#include <iosfwd>
#include <optional>
#include <vector>

class QPainter;

namespace tesmaro {

// The dimension segment under the pointer: a width (horizontal) or a height between two stops in
// millimetres, of the overall chain or of the chain of parts.
struct DimHit {
    bool horizontal = true;
    double from = 0;
    double to = 0;
    bool overall = false;

    friend bool operator==(const DimHit &, const DimHit &) = default;
};
void PrintTo(const DimHit &hit, std::ostream *os);

// Where the chains of widths and heights stop, in the design's millimetres, ascending.
struct DimStops {
    std::vector<double> horizontal;  // x positions, for widths
    std::vector<double> vertical;    // y positions, for heights
};

// One chain of dimensions placed on the canvas.
struct DimChain {
    bool horizontal = true;
    bool overall = false;   // the overall size, in the big text
    bool leftSide = false;  // a chain of heights moved to the left of the drawing
    double line = 0;        // canvas y of a horizontal chain, canvas x of a vertical one
    std::vector<double> stops;
};

// The chains as placed for one design and fit, with the drawing's edges they hang from. Painting
// and hit testing read the same placement, so a segment is hit where it is drawn.
struct DimPlacement {
    std::vector<DimChain> chains;  // parts of widths, overall width, parts of heights, overall height
    double left = 0;
    double right = 0;
    double bottom = 0;
};

// The dimension layer of the window drawing: a chain of the parts and an overall chain below and
// beside the drawing, growing in from their middles during the draw-in.
class DimensionChains {
public:
    // Frame edges, mullions and transoms that reach the frame's edge, shutter box and extension
    // profiles. Stops closer than 0.01 mm are one stop: summed part sizes end a hair off the frame.
    [[nodiscard]] static DimStops stops(const Design &design);
    [[nodiscard]] static DimPlacement place(const Design &design, const WindowFit &fit);
    // Draws the placed chains at `phase` (0: nothing; 1: every line at its full length).
    static void paint(QPainter &painter, const DimPlacement &placement, const WindowFit &fit, const VColors &palette,
                      double phase);
    // The first segment under `point`, chains tried in placement order; segments of a parts chain
    // outside the frame (extension profiles, shutter box) are drawn but answer nothing.
    [[nodiscard]] static std::optional<DimHit> hit(const DimPlacement &placement, const Design &design,
                                                   const WindowFit &fit, QPointF point);
};

} // namespace tesmaro
