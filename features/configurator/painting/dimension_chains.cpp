/*
 * Measures a window design and draws its widths and heights as dimension lines. stops gathers
 * positions in millimetres by walking the tree of divisions, place hangs up to four chains off the
 * drawing's edges, and paint and hit both read that placement. The stops stay in millimetres
 * inside each chain and are converted through the fit when used, so paint and hit need the same
 * fit that place was given. A changed design needs a new placement, since the chains hold copies
 * of the stops.
 */
#include "features/configurator/painting/dimension_chains.h"

#include "core/curve.h"
#include "core/v_text.h"
#include "engine/field.h"
#include "features/configurator/painting/pixel_grid.h"
#include "features/configurator/painting/static_texts.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace tesmaro {
namespace {

constexpr double kDimStopTolerance = 0.01;   // mm
constexpr double kDimEdgeTolerance = 0.01;   // mm: a box "touches" the frame's far edge
constexpr double kDimNear = 22;              // px from the drawing to the first chain
constexpr double kDimFar = 48;               // px to the second chain below
// Reaches further on the side where the figures sit. With chains at 22 and 48 px the bands below
// the drawing cover 4 to 28 and 30 to 54, so they do not overlap.
constexpr double kDimBandAbove = 18;         // px of the hit band above (left of) a chain's line
constexpr double kDimBandBelow = 6;          // px below (right of) it
constexpr Curve kDimGrowth = Curve::cubic(0.215, 0.61, 0.355, 1.0);

// Stops in the order they were found; the earliest of stops closer than the tolerance stays, so
// the frame's own edges win over the ends of summed part sizes.
class DimStopSet {
public:
    void add(double value) { _found.push_back(value); }
    // Sorts indices instead of values, so that i still tells which of two close stops was added
    // first. Added as 0, 1000, 400, 999.995, the walk keeps 999.995 (index 3) and then replaces it
    // with 1000 (index 1), which gives 0, 400, 1000.
    [[nodiscard]] std::vector<double> sorted() const {
        std::vector<std::size_t> order(_found.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [this](std::size_t a, std::size_t b) { return _found[a] < _found[b]; });
        std::vector<double> result;
        std::size_t keptIndex = 0;
        for (const std::size_t i : order) {
            if (!result.empty() && _found[i] - result.back() < kDimStopTolerance) {
                if (i < keptIndex) {
                    result.back() = _found[i];
                    keptIndex = i;
                }
                continue;
            }
            result.push_back(_found[i]);
            keptIndex = i;
        }
        return result;
    }

private:
    std::vector<double> _found;
};

// Walks the division tree with each field's box in frame millimetres; a field without a division
// ends the branch.
void dimCollect(const Field &field, double x, double y, double w, double h, double frameW, double frameH,
                DimStopSet &hs, DimStopSet &vs) {
    const Division *division = field.asDivision();
    if (division == nullptr) return;
    if (division->axis() == SplitAxis::vertical) {
        // The near edge can be compared exactly because the first part inherits the 0 passed in by
        // stops, while the far edge is a sum of part sizes and needs the tolerance.
        const bool reaches = y == 0 || std::abs(y + h - frameH) < kDimEdgeTolerance;
        double at = x;
        for (const Part &part : division->parts()) {
            if (reaches) hs.add(at);
            // Descends even when this box touches neither edge: in a middle row, a transom in the
            // leftmost column still starts at x 0 and counts for the heights.
            dimCollect(*part.field, at, y, part.size, h, frameW, frameH, hs, vs);
            at += part.size;
        }
        hs.add(at);
    } else {
        const bool reaches = x == 0 || std::abs(x + w - frameW) < kDimEdgeTolerance;
        double at = y;
        for (const Part &part : division->parts()) {
            if (reaches) vs.add(at);
            dimCollect(*part.field, x, at, w, part.size, frameW, frameH, hs, vs);
            at += part.size;
        }
        vs.add(at);
    }
}

// Each label is rounded on its own, so parts need not add up to the overall figure: three parts of
// 333.33 read 333 each beside an overall 1000.
QString dimLabel(double mm) {
    // Half away from zero, as the rest of the system rounds.
    return QString::number(static_cast<long long>(std::llround(mm)));
}

const QFont &dimFont(bool big) {
    static const QFont bigFont = VText::dimension.withSize(12).font();
    static const QFont smallFont = VText::dimension.withSize(11).font();
    return big ? bigFont : smallFont;
}

} // namespace

void PrintTo(const DimHit &hit, std::ostream *os) {
    *os << (hit.horizontal ? "width " : "height ") << hit.from << ".." << hit.to << (hit.overall ? " overall" : "");
}

DimStops DimensionChains::stops(const Design &design) {
    const double w = design.width();
    const double h = design.height();
    DimStopSet hs;
    DimStopSet vs;
    // The exact frame edges must go in before dimCollect adds its sums, because the earlier of two
    // close stops is kept.
    hs.add(0);
    hs.add(w);
    vs.add(0);
    vs.add(h);
    if (!design.shutterOnly()) dimCollect(*design.root(), 0, 0, w, h, w, h, hs, vs);
    if (design.shutter()) vs.add(-design.above());
    if (design.extTop() > 0) vs.add(-design.extTop());
    if (design.extLeft() > 0) hs.add(-design.extLeft());
    if (design.extRight() > 0) hs.add(w + design.extRight());
    if (design.extBottom() > 0) vs.add(h + design.extBottom());
    return {hs.sorted(), vs.sorted()};
}

DimPlacement DimensionChains::place(const Design &design, const WindowFit &fit) {
    const double s = fit.scale;
    const double eL = design.extLeft();
    DimPlacement placement;
    if (design.shutterOnly()) {
        placement.left = fit.x(0);
        placement.right = fit.x(design.width());
        placement.bottom = fit.y(design.height());
    } else {
        placement.left = fit.x(-eL);
        placement.right = fit.x(design.width() + design.extRight());
        placement.bottom = fit.y(design.height() + design.extBottom());
    }
    const double left = std::min(placement.left, fit.origin.x() - eL * s);
    const DimStops st = stops(design);
    // Two stops are just the frame's edges, and a parts chain would repeat the overall one. A left
    // extension of 20 on a 1000 wide frame gives -20, 0, 1000 and so gets a parts chain.
    const bool widthParts = st.horizontal.size() > 2;
    const bool heightParts = st.vertical.size() > 2;
    if (widthParts) {
        placement.chains.push_back({.horizontal = true, .line = placement.bottom + kDimNear, .stops = st.horizontal});
    }
    // Spans the outer size: width 1000 with extensions of 20 left and 30 right runs from -20 to
    // 1030 and reads 1050. Without a parts chain it moves up to the 22 px place.
    placement.chains.push_back({.horizontal = true,
                                .overall = true,
                                .line = placement.bottom + (widthParts ? kDimFar : kDimNear),
                                .stops = {-eL, design.width() + design.extRight()}});
    if (heightParts) {
        placement.chains.push_back({.horizontal = false, .line = placement.right + kDimNear, .stops = st.vertical});
    }
    // With a parts chain on the right the overall height goes to the left of the drawing; without
    // one it takes the right side itself.
    placement.chains.push_back({.horizontal = false,
                                .overall = true,
                                .leftSide = heightParts,
                                .line = heightParts ? left - kDimNear : placement.right + kDimNear,
                                .stops = {-design.above(), design.height() + design.extBottom()}});
    return placement;
}

void DimensionChains::paint(QPainter &painter, const DimPlacement &placement, const WindowFit &fit,
                            const VColors &palette, double phase) {
    if (phase <= 0 || !fit.drawable()) return;
    // p drives the fade and g, its eased form, the length of the lines; the cap keeps the alpha
    // within range when the phase runs past 1.
    const double p = std::min(phase, 1.0);
    const double g = kDimGrowth.transform(p);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Dimension and extension lines run along the pixel grid: filled as whole pixels they cost
    // next to nothing, where translucent anti-aliased strokes are the raster engine's slow path.
    const PixelGrid grid(painter);
    QColor extension = palette.accent;
    extension.setAlphaF(static_cast<float>(0.55 * p));
    QColor main = palette.accent;
    main.setAlphaF(static_cast<float>(p));

    QVector<QLineF> ticks;
    struct Text {
        QString label;
        QPointF anchor;
        bool vertical;
        bool big;
    };
    QVector<Text> texts;
    for (const DimChain &chain : placement.chains) {
        const double L = chain.line;
        for (std::size_t i = 0; i + 1 < chain.stops.size(); ++i) {
            const double a = chain.stops[i];
            const double b = chain.stops[i + 1];
            if (chain.horizontal) {
                const double xa = fit.x(a);
                const double xb = fit.x(b);
                const double m = (xa + xb) / 2;
                // Half the drawn length, measured from the middle: between 100 and 300 at g 0.5
                // the line covers 150 to 250, and at g 1 it reaches both stops.
                const double half = g * (xb - xa) / 2;
                for (const double e : {xa, xb}) grid.vband(e, placement.bottom + 6, L + 6, 0.6, extension);
                grid.hband(m - half, m + half, L, 0.9, main);
                for (const double e : {xa, xb}) ticks.append(QLineF(e - 4, L + 4, e + 4, L - 4));
                texts.append({dimLabel(b - a), QPointF(m, L - 2), false, chain.overall});
            } else {
                const double ya = fit.y(a);
                const double yb = fit.y(b);
                const double m = (ya + yb) / 2;
                const double half = g * (yb - ya) / 2;
                for (const double e : {ya, yb}) {
                    if (chain.leftSide) {
                        grid.hband(L - 6, placement.left - 6, e, 0.6, extension);
                    } else {
                        grid.hband(placement.right + 6, L + 6, e, 0.6, extension);
                    }
                }
                grid.vband(L, m - half, m + half, 0.9, main);
                for (const double e : {ya, yb}) ticks.append(QLineF(L - 4, e + 4, L + 4, e - 4));
                texts.append({dimLabel(b - a), QPointF(L - 2, m), true, chain.overall});
            }
        }
    }
    painter.setPen(QPen(main, 0.9));
    painter.drawLines(ticks);

    // Texts last, each on a patch of the panel colour so that no line runs through the digits.
    QColor ink = palette.accentInk;
    ink.setAlphaF(static_cast<float>(p));
    painter.setPen(ink);
    for (const Text &text : texts) {
        const QFont &font = dimFont(text.big);
        const QStaticText laid = StaticTexts::of(text.label, font);
        const double w = laid.size().width();
        const double h = QFontMetricsF(font).height();
        // drawStaticText uses the painter's font, so it has to match the one that w and h were
        // measured with, or patch and centring would be off.
        painter.setFont(font);
        if (text.vertical) {
            // Turned a quarter anticlockwise about the anchor: it reads upwards, left of the anchor.
            grid.fill(QRectF(text.anchor.x() - h, text.anchor.y() - w / 2 - 3, h, w + 6), palette.panel);
            // The patch is already down in unturned coordinates, hence its swapped sides: a 30 by
            // 16 label anchored at (100, 200) covers x 84 to 100 and y 182 to 218. After the turn
            // local x points up and local y to the right, which puts the text on that same area.
            painter.save();
            painter.translate(text.anchor);
            painter.rotate(-90);
            painter.drawStaticText(QPointF(-w / 2, -h), laid);
            painter.restore();
        } else {
            grid.fill(QRectF(text.anchor.x() - w / 2 - 3, text.anchor.y() - h, w + 6, h), palette.panel);
            painter.drawStaticText(QPointF(text.anchor.x() - w / 2, text.anchor.y() - h), laid);
        }
    }
    painter.restore();
}

std::optional<DimHit> DimensionChains::hit(const DimPlacement &placement, const Design &design, const WindowFit &fit,
                                           QPointF point) {
    if (!fit.drawable()) return std::nullopt;
    for (const DimChain &chain : placement.chains) {
        const double along = chain.horizontal ? point.x() : point.y();
        const double across = chain.horizontal ? point.y() : point.x();
        if (across < chain.line - kDimBandAbove || across > chain.line + kDimBandBelow) continue;
        const double limit = chain.horizontal ? design.width() : design.height();
        for (std::size_t i = 0; i + 1 < chain.stops.size(); ++i) {
            const double a = chain.stops[i];
            const double b = chain.stops[i + 1];
            const double pa = chain.horizontal ? fit.x(a) : fit.y(a);
            const double pb = chain.horizontal ? fit.x(b) : fit.y(b);
            // Both ends count, so a point on a shared stop belongs to the earlier segment: with
            // stops 0, 400, 1000 a point at 400 answers 0 to 400.
            if (along < pa || along > pb) continue;
            // Gives up on this chain only; the later chains are still tried.
            if (!chain.overall && (a < -kDimEdgeTolerance || b > limit + kDimEdgeTolerance)) break;
            return DimHit{chain.horizontal, a, b, chain.overall};
        }
    }
    return std::nullopt;
}

} // namespace tesmaro
