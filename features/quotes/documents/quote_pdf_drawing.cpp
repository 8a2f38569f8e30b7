/*
 * Draws the front view of a design for the quote PDF, scaled to its box, with dimension lines and
 * figures. _drawing does the preparation: it places pictures, figures and pane labels, then
 * returns a clipped canvas block whose callback paints the pictures, runs _draw for the shapes and
 * lines, and puts the texts on top. _drawing and _draw each call _fit and _chain for themselves,
 * so the figures meet their lines only while both get the same design, box size and inset. Design
 * geometry is in millimetres from the frame's top left corner with y growing downwards, so parts
 * above or left of the frame have negative coordinates; DrawMap turns them into points.
 */
#include "features/quotes/documents/quote_pdf.h"

#include "shared/pdf/pdf_canvas.h"
#include "shared/pdf/pdf_image.h"
#include "shared/pdf/pdf_text.h"
#include "shared/pdf/pdf_turned.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

const QColor kDrawGlass(0xE6, 0xEC, 0xEC);
const QColor kDrawShutterBox(0xE0, 0xE0, 0xE0);
const QColor kDrawDriveMarker(0xF4, 0x43, 0x36);
const QColor kDrawCurtainBand(0x75, 0x75, 0x75);
const QColor kDrawCurtainAlone(0xBD, 0xBD, 0xBD);
const QColor kDrawLamella(0x61, 0x61, 0x61);
const QColor kDrawDark(0x17, 0x18, 0x1A);

// Stroke widths are in points and do not pass through DrawMap, so a large element gets the same
// line weight as a small one.
constexpr double kOutlineWidth = 0.7;
constexpr double kThinWidth = 0.3;
constexpr double kSlatWidth = 0.25;
constexpr double kDimensionWidth = 0.4;
// Rails of a shutter sold alone, mm.
constexpr double kRail = 45;

// A figure in whole millimetres, halves away from zero, never "-0".
QString wholeMm(double mm) {
    const long long rounded = std::llround(mm);
    return QString::number(rounded == 0 ? 0 : rounded);
}

// Overall width in millimetres, side extensions included. _fit scales by it and _drawing prints it
// under the drawing, so the figure and the drawn outline describe the same span.
double totalWidthOf(const Design &d) { return d.extLeft() + d.width() + d.extRight(); }

// Maps design millimetres to points of the box.
struct DrawMap {
    // The origin is the point where the frame's corner (0, 0) lands, not the left edge of the
    // element; an extension on the left maps to the left of it.
    DrawingFit fit;
    [[nodiscard]] double x(double mm) const { return fit.originX + mm * fit.scale; }
    [[nodiscard]] double y(double mm) const { return fit.originY + mm * fit.scale; }
    [[nodiscard]] QRectF rect(double x0, double y0, double w, double h) const {
        // Only the corner takes the origin. Width and height are lengths and are just scaled.
        return {x(x0), y(y0), w * fit.scale, h * fit.scale};
    }
    [[nodiscard]] QRectF rect(const Box &b) const { return rect(b.x, b.y, b.w, b.h); }
};

// False for tilt and sliding openings too, so a caller that needs a truly right-handed leaf has to
// ask isTurnKind first, as the opening lines in _draw do.
bool isLeftHanded(Opening o) {
    return o == Opening::turnLeft || o == Opening::tiltTurnLeft || o == Opening::doorInLeft || o == Opening::doorOutLeft;
}

// An opening not listed here gets no turn lines. A new turning kind belongs in this list and, if
// it is left-handed, in isLeftHanded as well.
bool isTurnKind(Opening o) {
    switch (o) {
    case Opening::turnLeft:
    case Opening::turnRight:
    case Opening::tiltTurnLeft:
    case Opening::tiltTurnRight:
    case Opening::doorInLeft:
    case Opening::doorInRight:
    case Opening::doorOutLeft:
    case Opening::doorOutRight:
        return true;
    default:
        return false;
    }
}

// Tilt-and-turn kinds count here and in isTurnKind, so such a leaf gets both sets of opening
// lines.
bool isTiltKind(Opening o) { return o == Opening::tilt || o == Opening::tiltTurnLeft || o == Opening::tiltTurnRight; }

// A 3-point stroke at 45°, rising to the right, centred on the point.
void addTick(QPainterPath &path, double x, double y) {
    path.moveTo(x - 1.5, y + 1.5);
    path.lineTo(x + 1.5, y - 1.5);
}

void addLine(QPainterPath &path, QPointF from, QPointF to) {
    path.moveTo(from);
    path.lineTo(to);
}

void strokePath(QPainter &painter, const QPainterPath &path, QColor color, double width) {
    if (path.isEmpty()) {
        return;
    }
    QPen pen(color, width);
    // Flat caps end a line exactly at its end point, where Qt's default square cap would run past
    // it by half the pen width. Mitre joins keep the corners of the outlined boxes sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(path, pen);
}

// Paints the shutter box, the drive marker and the curtain. Beside a window the curtain is a short
// band at the top of the frame opening; for a shutter sold alone it fills the whole height between
// the rails.
void drawShutter(QPainter &painter, const DrawMap &map, const Design &d, const Shutter &shutter, double frameFace) {
    const double totalWidth = totalWidthOf(d);
    const double b = shutter.box();
    const double top = -d.above();
    painter.fillRect(map.rect(-d.extLeft(), top, totalWidth, b), kDrawShutterBox);
    // The marker's width and its distance from the box end are the same value: 1.2 % of the total
    // width, but at least 14 mm. A 2000 mm box gives 24 mm, a 1000 mm box would give 12 and so
    // gets 14. On the right the marker starts 2 * m before the end, which leaves the same gap of
    // m. Any side other than "left" is drawn on the right.
    const double m = std::max(0.012 * totalWidth, 14.0);
    const double markerLeft = shutter.side() == "left" ? -d.extLeft() + m : d.width() + d.extRight() - 2 * m;
    painter.fillRect(map.rect(markerLeft, top + 0.2 * b, m, 0.6 * b), kDrawDriveMarker);

    const bool alone = d.shutterOnly();
    const double bandLeft = alone ? kRail : frameFace;
    const double bandRight = alone ? d.width() - kRail : d.width() - frameFace;
    const double bandTop = alone ? 0 : frameFace;
    // Beside a window the band covers 14 % of the height, capped at 260 mm: a height of 1400 gives
    // 196, a height of 2000 would give 280 and so gets 260.
    const double c = alone ? d.height() : std::min(0.14 * d.height(), 260.0);
    const double bandBottom = bandTop + c;
    // A design narrower than its two rails or frame faces would give a negative width; it becomes
    // an empty band instead.
    const double bandWidth = std::max(0.0, bandRight - bandLeft);
    painter.fillRect(map.rect(bandLeft, bandTop, bandWidth, c), alone ? kDrawCurtainAlone : kDrawCurtainBand);
    if (!shutter.raff()) {
        // A shutter alone gets a line every fortieth of its height, but no closer than 55 mm: 2400
        // mm gives 60, 2000 mm gives 55 instead of 50. The short band is split into six slats, so
        // it shows five lines. A line that would fall within 1 mm of the lower edge is left out.
        const double pitch = alone ? std::max(d.height() / 40, 55.0) : c / 6;
        QPainterPath slats;
        for (int n = 1; pitch > 0 && bandTop + n * pitch < bandBottom - 1; ++n) {
            const double y = map.y(bandTop + n * pitch);
            addLine(slats, {map.x(bandLeft), y}, {map.x(bandRight), y});
        }
        strokePath(painter, slats, Qt::white, kSlatWidth);
    } else {
        // Lamellas are 25.6 mm high, start 24 mm below the top and repeat every 80 mm. The last
        // one is cut at the band's end: in a 196 mm band they start at 24, 104 and 184, and the
        // third is only 12 mm high.
        for (double t = bandTop + 24; t < bandBottom - 2; t += 80) {
            painter.fillRect(map.rect(bandLeft, t, bandWidth, std::min(25.6, bandBottom - t)), kDrawLamella);
        }
    }
    // _draw returns before its own outline step for a shutter sold alone, so the edges of box,
    // rails and curtain are stroked here. In the other case _draw outlines the box later.
    if (alone) {
        QPainterPath outline;
        outline.addRect(map.rect(-d.extLeft(), top, totalWidth, b));
        outline.addRect(map.rect(0, 0, kRail, d.height()));
        outline.addRect(map.rect(d.width() - kRail, 0, kRail, d.height()));
        outline.addRect(map.rect(bandLeft, bandTop, bandWidth, c));
        strokePath(painter, outline, kDrawDark, kOutlineWidth);
    }
}

// The distances from the outline are in points, and _drawing places its figures by the same ones:
// a line at bottom + 6 has its figure at bottom + 8, a line at bottom + 20 has it at bottom + 22.
// Change both methods together.
void drawDimensionLines(QPainter &painter, const DrawMap &map, const Design &d, const DrawingStops &stops,
                        QColor lineColor) {
    const double left = map.x(-d.extLeft());
    const double right = map.x(d.width() + d.extRight());
    const double top = map.y(-d.above());
    const double bottom = map.y(d.height() + d.extBottom());
    QPainterPath path;
    addLine(path, {left, bottom + 6}, {right, bottom + 6});
    addTick(path, left, bottom + 6);
    addTick(path, right, bottom + 6);
    addLine(path, {right + 6, top}, {right + 6, bottom});
    addTick(path, right + 6, top);
    addTick(path, right + 6, bottom);
    // Two stops are just the outer edges, which the overall line already shows. A second line is
    // worth drawing only when an extension or a divider adds a stop between them.
    if (stops.xs.size() > 2) {
        addLine(path, {map.x(stops.xs.front()), bottom + 20}, {map.x(stops.xs.back()), bottom + 20});
        for (const double x : stops.xs) {
            addTick(path, map.x(x), bottom + 20);
        }
    }
    // With stops in between, the line on the right becomes the chain and gets a tick at each stop,
    // while the overall height moves to a new line on the left. _drawing moves the total figure by
    // the same test.
    if (stops.ys.size() > 2) {
        for (const double y : stops.ys) {
            addTick(path, right + 6, map.y(y));
        }
        addLine(path, {left - 6, top}, {left - 6, bottom});
        addTick(path, left - 6, top);
        addTick(path, left - 6, bottom);
    }
    strokePath(painter, path, lineColor, kDimensionWidth);
}

// A text block painted with its top-left corner at the point, as wide as it measures.
void paintAt(QPainter &painter, const PdfBlockPtr &block, QPointF topLeft) {
    // 1e6 is a width no figure or label comes near, so the text is measured unbroken. _drawing
    // measures the same way when it works out the positions.
    const QSizeF size = block->measure(1e6);
    block->paint(painter, QRectF(topLeft, size));
}

} // namespace

// Finds the largest scale at which the whole element, extensions and shutter box included, fits
// the box less its inset without distortion.
DrawingFit QuotePdf::_fit(const Design &design, double width, double height, double inset) {
    const double totalWidth = totalWidthOf(design);
    const double totalHeight = design.totalHeight();
    // A box smaller than twice its inset keeps at least half of itself for the drawing.
    const auto room = [inset](double box) {
        const double safeBox = std::isfinite(box) ? std::max(0.0, box) : 0.0;
        // The inset is held to a quarter of the box: a box of 100 with an inset of 34 uses 25 on
        // each side and leaves 50. Sizes that are negative or not finite count as 0, which also
        // keeps the upper bound of std::clamp from falling below the lower one.
        const double safeInset = std::isfinite(inset) ? std::clamp(inset, 0.0, safeBox / 4) : 0.0;
        return safeBox - 2 * safeInset;
    };
    // A side that is zero or not finite sets no limit, and the other side alone decides. If
    // neither is usable the scale is 0.
    std::optional<double> scale;
    if (totalWidth > 0 && std::isfinite(totalWidth)) {
        scale = room(width) / totalWidth;
    }
    if (totalHeight > 0 && std::isfinite(totalHeight)) {
        const double byHeight = room(height) / totalHeight;
        scale = scale ? std::min(*scale, byHeight) : byHeight;
    }
    const double s = scale.value_or(0);
    // The element sits 4 points left of and above the centre, as dimensions stand to its right and
    // below it. The extension and the part above the frame are added because the origin is the
    // frame's corner. Example: an element of 1200 by 1440 mm, 200 of them above the frame, in a
    // box of 200 by 200 with inset 28 has 144 points of room, so the scale is min(0.12, 0.1) = 0.1
    // and the origin (36, 44).
    return {s, (width - totalWidth * s) / 2 - 4 + design.extLeft() * s,
            (height - totalHeight * s) / 2 - 4 + design.above() * s};
}

// Collects the positions that the dimension chains measure between: outer edges, frame edges and
// divider centres. The result is ascending and free of duplicates, which the size checks and the
// neighbour differences elsewhere rely on.
DrawingStops QuotePdf::_chain(const Construction &construction) {
    const Design &d = construction.design();
    std::vector<double> xs = {-d.extLeft(), 0, d.width(), d.width() + d.extRight()};
    std::vector<double> ys = {-d.above(), -d.extTop(), 0, d.height(), d.height() + d.extBottom()};
    // Rounding to a tenth of a millimetre lets divider centres that differ only by a trace fall
    // together: 700.02 and 700.04 both become 700.0, and the duplicate is dropped below.
    const auto tenth = [](double v) { return std::round(v * 10) / 10; };
    for (const DividerLayout &divider : construction.dividers()) {
        const Box &b = divider.box;
        // A box taller than it is wide is an upright divider and splits the width; any other, a
        // square one included, splits the height.
        if (b.h > b.w) {
            xs.push_back(tenth(b.x + b.w / 2));
        } else {
            ys.push_back(tenth(b.y + b.h / 2));
        }
    }
    const auto settle = [](std::vector<double> &values) {
        for (double &v : values) {
            v += 0.0;  // -0 becomes 0
        }
        // std::unique drops only equal neighbours, so the sort has to come first. Without
        // extensions the edge entries collapse to two: a 1200 mm frame with an upright divider
        // from 565 to 635 ends as 0, 600, 1200.
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    };
    settle(xs);
    settle(ys);
    return {std::move(xs), std::move(ys)};
}

// Later steps cover earlier ones, so the order matters: pane fills, shutter, outlines, handles,
// opening lines, dimensions. Pictures of the leaves in pictureLeaves must already be on the
// painter.
void QuotePdf::_draw(QPainter &painter, QSizeF boxSize, const Construction &construction, QColor lineColor,
                     const std::set<std::string, std::less<>> &pictureLeaves,
                     const std::map<std::string, std::uint32_t, std::less<>> &paneLooks, double inset) {
    const Design &d = construction.design();
    const DrawMap map{_fit(d, boxSize.width(), boxSize.height(), inset)};
    const DrawingStops stops = _chain(construction);
    const double f = construction.geometry().frameFace;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // A shutter sold alone needs no frame, panes or handles. This path leaves early and therefore
    // has to balance painter.save() itself.
    if (d.shutterOnly()) {
        if (d.shutter()) {
            drawShutter(painter, map, d, *d.shutter(), f);
        }
        drawDimensionLines(painter, map, d, stops, lineColor);
        painter.restore();
        return;
    }

    QPainterPath glass;
    for (const LeafLayout &layout : construction.leafLayouts()) {
        const std::string &id = layout.leaf->id();
        // The picture already lies underneath, and a fill would hide it. The outline of the pane
        // is still drawn later.
        if (pictureLeaves.contains(id)) {
            continue;
        }
        const auto look = paneLooks.find(id);
        if (look == paneLooks.end()) {
            glass.addRect(map.rect(layout.glass));
        }
    }
    painter.fillPath(glass, kDrawGlass);
    for (const LeafLayout &layout : construction.leafLayouts()) {
        const std::string &id = layout.leaf->id();
        const auto look = paneLooks.find(id);
        if (look != paneLooks.end() && !pictureLeaves.contains(id)) {
            const QRgb argb = look->second;
            // Only red, green and blue are taken over, so the pane is filled opaquely whatever
            // alpha the stored value has.
            painter.fillRect(map.rect(layout.glass), QColor(qRed(argb), qGreen(argb), qBlue(argb)));
        }
    }
    // Painted after the panes, so the curtain band covers their upper part, and before the
    // outlines, which stay visible across it.
    if (d.shutter()) {
        drawShutter(painter, map, d, *d.shutter(), f);
    }

    QPainterPath outline;
    outline.addRect(map.rect(0, 0, d.width(), d.height()));
    if (d.shutter()) {
        outline.addRect(map.rect(-d.extLeft(), -d.above(), totalWidthOf(d), d.shutter()->box()));
    }
    if (d.extBottom() > 0) {
        outline.addRect(map.rect(0, d.height(), d.width(), d.extBottom()));
    }
    if (d.extTop() > 0) {
        outline.addRect(map.rect(0, -d.extTop(), d.width(), d.extTop()));
    }
    if (d.extLeft() > 0) {
        // The side extensions run the full height past the top and bottom ones, which are only as
        // wide as the frame, so the corners belong to the sides. With 50 mm on top, a 1400 mm
        // frame and 30 mm below, a side piece is 1480 mm high.
        outline.addRect(map.rect(-d.extLeft(), -d.extTop(), d.extLeft(), d.extTop() + d.height() + d.extBottom()));
    }
    if (d.extRight() > 0) {
        outline.addRect(map.rect(d.width(), -d.extTop(), d.extRight(), d.extTop() + d.height() + d.extBottom()));
    }
    // With a threshold the frame's opening ends at the threshold's face instead of the usual frame
    // face: a height of 2100 with a face of 70 and a threshold of 20 leaves 2010.
    const double g = d.threshold() ? construction.geometry().thresholdFace : f;
    outline.addRect(map.rect(f, f, d.width() - 2 * f, d.height() - f - g));
    for (const DividerLayout &divider : construction.dividers()) {
        outline.addRect(map.rect(divider.box));
    }
    for (const LeafLayout &layout : construction.leafLayouts()) {
        if (layout.sash) {
            outline.addRect(map.rect(*layout.sash));
        }
        outline.addRect(map.rect(layout.glass));
    }
    for (const Box &adapter : construction.adapterBoxes()) {
        outline.addRect(map.rect(adapter));
    }
    strokePath(painter, outline, kDrawDark, kOutlineWidth);

    const double s = construction.geometry().sashFace;
    // The handle is sized in millimetres and scales with the drawing: 140 high and 30 % of the
    // sash face wide, but at least 18. A face of 80 gives 24, a face of 50 would give 15 and so
    // gets 18.
    const double handleWidth = std::max(0.3 * s, 18.0);
    for (const LeafLayout &layout : construction.leafLayouts()) {
        const Opening opening = layout.leaf->opening();
        if (!layout.sash || layout.passive || !opening.hasHandle()) {
            continue;
        }
        const Box &sash = *layout.sash;
        // A left-handed leaf has its handle on the right sash member, where its opening lines
        // meet. Every other opening with a handle gets it on the left member.
        const double centre = isLeftHanded(opening) ? sash.right() - s / 2 : sash.x + s / 2;
        painter.fillRect(map.rect(centre - handleWidth / 2, sash.y + sash.h / 2 - 70, handleWidth, 140), kDrawDark);
    }

    QPainterPath thin;
    // Short diagonals mark the frame's corner joints. With a threshold only the two upper corners
    // get them.
    addLine(thin, {map.x(0), map.y(0)}, {map.x(f), map.y(f)});
    addLine(thin, {map.x(d.width()), map.y(0)}, {map.x(d.width() - f), map.y(f)});
    if (!d.threshold()) {
        addLine(thin, {map.x(0), map.y(d.height())}, {map.x(f), map.y(d.height() - f)});
        addLine(thin, {map.x(d.width()), map.y(d.height())}, {map.x(d.width() - f), map.y(d.height() - f)});
    }
    for (const LeafLayout &layout : construction.leafLayouts()) {
        const Opening opening = layout.leaf->opening();
        const QRectF r = map.rect(layout.glass);
        // Turn lines start at the two corners on one side and meet halfway up the opposite side,
        // the one with the handle. Tilt lines start at the lower corners and meet at the middle of
        // the top edge. A sliding leaf gets a level stroke over the middle 60 % of the pane.
        if (isTurnKind(opening)) {
            if (isLeftHanded(opening)) {
                addLine(thin, r.topLeft(), {r.right(), r.center().y()});
                addLine(thin, r.bottomLeft(), {r.right(), r.center().y()});
            } else {
                addLine(thin, r.topRight(), {r.left(), r.center().y()});
                addLine(thin, r.bottomRight(), {r.left(), r.center().y()});
            }
        }
        if (isTiltKind(opening)) {
            addLine(thin, r.bottomLeft(), {r.center().x(), r.top()});
            addLine(thin, r.bottomRight(), {r.center().x(), r.top()});
        }
        if (opening == Opening::slideLeft || opening == Opening::slideRight) {
            addLine(thin, {r.left() + 0.2 * r.width(), r.center().y()}, {r.left() + 0.8 * r.width(), r.center().y()});
        }
    }
    strokePath(painter, thin, kDrawDark, kThinWidth);

    drawDimensionLines(painter, map, d, stops, lineColor);
    painter.restore();
}

// Everything that needs measuring is worked out here, before any painting, in points of a box of
// width by height.
PdfBlockPtr QuotePdf::_drawing(const Construction &construction, const PdfTextStyle &textStyle, QColor lineColor,
                               const std::map<std::string, std::uint32_t, std::less<>> &paneLooks, double width,
                               double height, double inset, const DrawingOptions &options) {
    const Design &d = construction.design();
    const DrawMap map{_fit(d, width, height, inset)};
    const DrawingStops stops = _chain(construction);

    // Pictures of panel leaves, nested ones included: every leaf layout is looked at.
    std::vector<std::pair<QRectF, QImage>> pictures;
    std::set<std::string, std::less<>> pictureLeaves;
    for (const LeafLayout &layout : construction.leafLayouts()) {
        const Leaf &leaf = *layout.leaf;
        // A leaf without a panel model or without a usable picture is left out of both lists, and
        // _draw then fills its pane like any other.
        if (leaf.fill() != Fill::panel || !leaf.panelModel()) {
            continue;
        }
        const auto picture = options.panelImages.find(*leaf.panelModel());
        if (picture == options.panelImages.end() || picture->second.isNull()) {
            continue;
        }
        pictureLeaves.insert(leaf.id());
        pictures.emplace_back(map.rect(layout.glass), picture->second);
    }

    // Figures and labels, each with its top-left corner.
    std::vector<std::pair<PdfBlockPtr, QPointF>> figures;
    const double left = map.x(-d.extLeft());
    const double right = map.x(d.width() + d.extRight());
    const double top = map.y(-d.above());
    const double bottom = map.y(d.height() + d.extBottom());
    const double outlineWidth = right - left;
    {
        const PdfBlockPtr figure = PdfText::line(wholeMm(totalWidthOf(d)), textStyle, Qt::AlignHCenter);
        const double w = figure->measure(1e6).width();
        figures.emplace_back(figure, QPointF(left + (outlineWidth - w) / 2, bottom + 8));
    }
    // Places a figure beside an upright line: x is its left edge, middle the height it is centred
    // on. The turned block is what gets measured, since that is what gets painted.
    const auto turnedFigure = [&](double mm, double x, double middle) {
        const PdfBlockPtr figure = PdfTurned::make(PdfText::line(wholeMm(mm), textStyle));
        const double h = figure->measure(1e6).height();
        figures.emplace_back(figure, QPointF(x, middle - h / 2));
    };
    // Follows the test in drawDimensionLines: once the chain needs the right side, the overall
    // height stands to the left of its line at left - 6.
    turnedFigure(d.totalHeight(), stops.ys.size() > 2 ? left - 15 : right + 8, (top + bottom) / 2);
    if (!options.paneText.empty()) {
        PdfTextStyle labelStyle = textStyle;
        labelStyle.size = 5.5;
        for (const LeafLayout &layout : construction.leafLayouts()) {
            const auto text = options.paneText.find(layout.leaf->id());
            if (text == options.paneText.end()) {
                continue;
            }
            const QRectF glass = map.rect(layout.glass);
            const PdfBlockPtr label = PdfText::line(text->second, labelStyle);
            const QSizeF size = label->measure(1e6);
            // The white backing is 1.5 points wider than the label on each side and starts 4
            // points above the pane's centre. A label 20 points wide on a pane centred at x = 100
            // gets a backing from 88.5 to 111.5 and itself starts at 90.
            const QRectF back(glass.center().x() - size.width() / 2 - 1.5, glass.center().y() - 4, size.width() + 3,
                              size.height());
            // The backing goes into the list before its label because the list is painted in
            // order; the other way round it would hide the text.
            figures.emplace_back(PdfCanvas::make(back.size(), [](QPainter &painter, QSizeF s) {
                                     painter.fillRect(QRectF(QPointF(0, 0), s), Qt::white);
                                 }),
                                 back.topLeft());
            figures.emplace_back(label, QPointF(back.left() + 1.5, back.top()));
        }
    }
    if (stops.xs.size() > 2) {
        // A figure belongs to a pair of neighbouring stops, so the loop starts at the second one.
        // Stops 0, 600 and 1200 give two figures of 600, centred on 300 and 900.
        for (std::size_t i = 1; i < stops.xs.size(); ++i) {
            const double mm = stops.xs[i] - stops.xs[i - 1];
            const PdfBlockPtr figure = PdfText::line(wholeMm(mm), textStyle);
            const double w = figure->measure(1e6).width();
            const double middle = map.x((stops.xs[i] + stops.xs[i - 1]) / 2);
            figures.emplace_back(figure, QPointF(middle - w / 2, bottom + 22));
        }
    }
    if (stops.ys.size() > 2) {
        for (std::size_t i = 1; i < stops.ys.size(); ++i) {
            turnedFigure(stops.ys[i] - stops.ys[i - 1], right + 8, map.y((stops.ys[i] + stops.ys[i - 1]) / 2));
        }
    }

    // The callback may run after this method has returned, so it captures the construction, the
    // looks and the prepared lists by value instead of keeping references to the caller's data.
    return PdfCanvas::clipped(
        QSizeF(width, height),
        [construction, lineColor, paneLooks, inset, pictures = std::move(pictures),
         pictureLeaves = std::move(pictureLeaves), figures = std::move(figures)](QPainter &painter, QSizeF size) {
            // Pictures go first so that the frame lines, handles and opening lines of _draw stay
            // visible over them; the figures and labels come last.
            for (const auto &[box, image] : pictures) {
                PdfImage::stretched(image, box.size())->paint(painter, box);
            }
            _draw(painter, size, construction, lineColor, pictureLeaves, paneLooks, inset);
            for (const auto &[block, at] : figures) {
                paintAt(painter, block, at);
            }
        });
}

} // namespace tesmaro
