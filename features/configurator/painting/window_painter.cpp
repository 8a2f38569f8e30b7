/*
 * Draws a construction as a scaled picture and finds what lies under a pointer. paint() fits the
 * design into the canvas, then a WindowPaint made for that one call paints layer by layer, from
 * the frame and pane fills up to symbols, labels and dimensions. The progress option is split into
 * phases that the layers read to fade or grow in. The hit functions work out a fit of their own
 * and test geometry from the construction or the dimension chains, so they need nothing from an
 * earlier paint.
 */
#include "features/configurator/painting/window_painter.h"

#include "core/color_math.h"
#include "core/v_text.h"
#include "features/configurator/painting/pixel_grid.h"
#include "features/configurator/painting/static_texts.h"
#include "shared/door_panels.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace tesmaro {
namespace {

// The draw-in runs in four overlapping phases of `progress`.
double wpPhase(double progress, double from, double to) {
    // Progress 0.55 in a phase from 0.3 to 0.8 gives 0.25 / 0.5 = 0.5. Before the phase the result
    // is 0, after it 1. The two bounds must differ, as their difference is the divisor.
    return std::clamp((progress - from) / (to - from), 0.0, 1.0);
}

QColor wpWithAlpha(QColor color, double alpha) {
    // This replaces the colour's alpha and does not multiply it. To fade a colour that may already
    // be translucent, callers pass its own alpha times the phase.
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// `over` at opacity `alpha` on an opaque `under`, as one opaque colour: what the pixel becomes,
// drawn without the raster engine's slow path for translucent pens.
QColor wpOver(const QColor &under, const QColor &over, double alpha) {
    QColor mixed = ColorMath::mix(under, over, alpha);
    mixed.setAlpha(255);
    return mixed;
}

// The outline of `r`, or its first `phase` share: from the top-left corner clockwise.
void wpStrokeRect(QPainter &painter, const QRectF &r, double phase) {
    if (phase <= 0) return;
    if (phase >= 1) {
        painter.drawRect(r);
        return;
    }
    const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()};
    // The length still to draw, used up edge by edge. For a 100 × 50 box at phase 0.4 it is 120:
    // the whole top edge takes 100, and the last 20 run down the right edge.
    double left = phase * 2 * (r.width() + r.height());
    QPainterPath path(corners[0]);
    for (int i = 0; i < 4 && left > 0; ++i) {
        const QLineF edge(corners[i], corners[i + 1]);
        if (left >= edge.length()) {
            path.lineTo(corners[i + 1]);
            left -= edge.length();
        } else {
            path.lineTo(edge.pointAt(left / edge.length()));
            left = 0;
        }
    }
    // An open path would be filled as if closed when a brush is set, so the caller must have set
    // no brush.
    painter.drawPath(path);
}

// Dashes of 5 px every 9 px from `from` towards `to`, the last one cut at `to`.
void wpDashes(QVector<QLineF> &out, QPointF from, QPointF to) {
    const QLineF line(from, to);
    const double length = line.length();
    // A line of 20 px gets dashes at 0–5, 9–14 and 18–20. A line of length 0 never enters the
    // loop, which also keeps the divisions by `length` away from zero.
    for (double at = 0; at < length; at += 9) {
        out.append(QLineF(line.pointAt(at / length), line.pointAt(std::min(at + 5, length) / length)));
    }
}

// The part of `line` inside `r` (Liang–Barsky), or none.
std::optional<QLineF> wpClipped(const QLineF &line, const QRectF &r) {
    double t0 = 0;
    double t1 = 1;
    const double dx = line.dx();
    const double dy = line.dy();
    const double p[] = {-dx, dx, -dy, dy};
    // Each index stands for one side of the box: left, right, top, bottom. `p` is the line's
    // movement towards the outside of that side and `q` the distance from the start point to it,
    // negative when the start is already outside.
    const double q[] = {line.x1() - r.left(), r.right() - line.x1(), line.y1() - r.top(), r.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // A line parallel to this side never crosses it, so it is either wholly outside and
            // dropped, or the side puts no limit on it.
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative `p` means the line enters through this side, so the latest entry counts;
        // otherwise it leaves, and the earliest exit counts. Nothing is left once the entry is not
        // before the exit.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t0 >= t1) return std::nullopt;
    return QLineF(line.pointAt(t0), line.pointAt(t1));
}

const QFont &wpFont(int px) {
    // Built at the first call and kept until the program ends, so the returned references stay
    // valid. Any size other than 10 yields the 12 px font.
    static const QFont ten = VText::dimension.withSize(10).font();
    static const QFont twelve = VText::dimension.withSize(12).font();
    return px == 10 ? ten : twelve;
}

// Door pictures scaled to their box once, not on every frame: the same box repeats for the
// whole draw-in and while the pointer moves.
QImage wpScaledPicture(const QString &code, const QImage &picture, QSize size) {
    static QHash<QString, QImage> cache;
    // The key holds the picture's code and the pixel size, not the image, so a code must stand for
    // the same picture for as long as the cache lives.
    const QString key = code + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    // Resizing makes a new entry for every pixel size it passes through, so the cache is emptied
    // once it holds more than 48 pictures.
    if (cache.size() > 48) cache.clear();
    const QImage scaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.insert(key, scaled);
    return scaled;
}

bool wpHingeLeft(Opening opening) {
    // False for openings without a side hinge too, so a false result here does not mean that the
    // hinge is on the right.
    return opening == Opening::turnLeft || opening == Opening::tiltTurnLeft || opening == Opening::doorInLeft ||
           opening == Opening::doorOutLeft;
}

bool wpHingeRight(Opening opening) {
    return opening == Opening::turnRight || opening == Opening::tiltTurnRight || opening == Opening::doorInRight ||
           opening == Opening::doorOutRight;
}

// One paint: the fitted geometry, the colours and the phases.
class WindowPaint {
public:
    // Keeps references to its arguments, so they must outlive it. The fields are initialised in
    // the order they are declared, and the grid reads the painter's transform here, so the
    // transform must not change before run() is done.
    WindowPaint(QPainter &painter, const VColors &palette, const Construction &construction,
                const WindowPainter::Options &options, const WindowFit &fit)
        : p(painter), v(palette), c(construction), d(construction.design()), o(options), f(fit), s(fit.scale),
          frameFill(options.frameColor.value_or(palette.surface)), pa(wpPhase(options.progress, 0, 0.45)),
          pb(wpPhase(options.progress, 0.3, 0.8)), pc(wpPhase(options.progress, 0.65, 1)),
          pd(wpPhase(options.progress, 0.5, 1)),
          thinColor(wpWithAlpha(palette.drawLine, 0.55)), g(painter) {}

    void run() {
        // Partial outlines, symbols and rounded boxes need the smoothing. The grid switches it off
        // for its own whole-pixel fills and then back on.
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A shutter on its own has no frame, panes or marks, so everything below is left out. The
        // dimensions follow the same condition in both branches.
        if (d.shutterOnly()) {
            shutter(true);
            if (o.showDimensions && !o.compact) dimensions();
            return;
        }
        const double ff = c.geometry().frameFace;
        const double bf = d.threshold() ? c.geometry().thresholdFace : ff;
        const QRectF outer = f.map(Box{0, 0, d.width(), d.height()});
        // The threshold replaces only the bottom face. With a size of 1000 × 1200, a frame face of
        // 70 and a threshold of 20, the inner box is 860 wide and 1200 - 70 - 20 = 1110 high.
        const QRectF inner = f.map(Box{ff, ff, d.width() - 2 * ff, d.height() - ff - bf});

        g.ring(outer, inner, frameFill);                                     // 2
        panes();                                                             // 3
        for (const auto &divider : c.dividers()) g.fill(f.map(divider.box), frameFill);  // 4
        // The frame's outlines come after the ring, the panes and the dividers are filled, because
        // a stroke is centred on its edge and a later fill would cover the half that lies on its
        // side.
        outline(outer, pa);                                                  // 5
        outline(inner, pa);
        // The mitre lines appear at once, when the outlines they join are nearly closed. With a
        // threshold the lower corners get none.
        if (pa > 0.9) {                                                      // 6
            QVector<QLineF> corners{QLineF(outer.topLeft(), inner.topLeft()),
                                    QLineF(outer.topRight(), inner.topRight())};
            if (!d.threshold()) {
                corners.append(QLineF(outer.bottomLeft(), inner.bottomLeft()));
                corners.append(QLineF(outer.bottomRight(), inner.bottomRight()));
            }
            thinLines(corners);
        }
        for (const auto &divider : c.dividers()) outline(f.map(divider.box), pb);  // 7
        sashes();                                                            // 8
        for (const Box &box : c.adapterBoxes()) {                            // 9
            // The fill fades in with the phase while keeping the frame colour's own alpha: at 0.5
            // and phase 0.4 it is painted with 0.2.
            g.fill(f.map(box), wpWithAlpha(frameFill, frameFill.alphaF() * pb));
            outline(f.map(box), pb);
        }
        if (d.shutter()) shutter(false);                                     // 10
        extensions();                                                        // 11
        marks();                                                             // 12
        if (o.showDimensions && !o.compact) dimensions();                    // 13
    }

private:
    // Thin lines: drawLine at 0.55. They end on outlines drawn before them, so they are not
    // pre-blended (the ends would differ); one call for all keeps them cheap.
    void thinLines(const QVector<QLineF> &lines) {
        p.setPen(QPen(thinColor, 0.7));
        p.drawLines(lines);
    }

    // A box's outline at `phase`: whole on the pixel grid, partial (while drawing in) as a stroke.
    void outline(const QRectF &r, double phase, double width = 1.5, std::optional<QColor> color = std::nullopt) {
        if (phase <= 0) return;
        const QColor ink = color.value_or(v.drawLine);
        // Only a finished outline goes through the grid, which draws all four sides at once and
        // cannot show a part of them. Until then a pen follows the edge.
        if (phase >= 1) {
            g.outline(r, width, ink);
            return;
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        wpStrokeRect(p, r, phase);
    }

    [[nodiscard]] QColor glassColor(const LeafLayout &layout) const {
        // A panel ignores the pane looks. For other fills a look stored under the leaf's id takes
        // precedence over the palette's glass colour.
        if (layout.leaf->fill() == Fill::panel) return v.sunken;
        const auto look = o.paneLooks.find(layout.leaf->id());
        return look != o.paneLooks.end() ? QColor::fromRgba(look->second) : v.glass;
    }

    void panes() {
        for (const LeafLayout &layout : c.leafLayouts()) {
            // Snapping first gives the picture and the lines below the same edges as the fill. The
            // fill snaps again, which leaves an already snapped box where it is.
            const QRectF box = g.snap(f.map(layout.glass));
            const QColor color = glassColor(layout);
            g.fill(box, wpWithAlpha(color, pb));
            if (pb <= 0) continue;
            const bool opaque = pb >= 1;
            if (layout.leaf->fill() == Fill::glass) {
                // Once the fill is fully opaque, its colour is known to lie under the glints, so
                // they can be mixed with it in advance. While it is fading in they stay
                // translucent.
                reflections(box, opaque ? std::optional(wpWithAlpha(color, 1)) : std::nullopt);
                continue;
            }
            const auto &model = layout.leaf->panelModel();
            const QImage picture = model ? DoorPanels::image(QString::fromStdString(*model)) : QImage();
            // On a crisp grid the snapped width times the scale is a whole number up to
            // floating-point error, and rounding removes that error. A pane that collapses below
            // one pixel shows no picture.
            const QSize pixels(qRound(box.width() * g.scale()), qRound(box.height() * g.scale()));
            if (!picture.isNull() && pixels.width() >= 1 && pixels.height() >= 1) {
                p.save();
                p.setOpacity(pb);
                if (g.crisp()) {
                    QImage scaled = wpScaledPicture(QString::fromStdString(*model), picture, pixels);
                    // The pixel ratio makes the picture cover the box in logical units, one image
                    // pixel to one device pixel. It is set on this copy, so the cached image keeps
                    // its own ratio.
                    scaled.setDevicePixelRatio(g.scale());
                    p.drawImage(box.topLeft(), scaled);
                } else {
                    // Under a rotated or mirrored transform there is no pixel size to match, so
                    // the painter scales the original.
                    p.drawImage(box, picture);
                }
                p.restore();
            } else {
                // Reached when the leaf names no model, when no image comes back for it, or when
                // the pane is smaller than a pixel.
                panelLines(box, opaque ? std::optional(v.sunken) : std::nullopt);
            }
        }
    }

    void reflections(const QRectF &r, std::optional<QColor> under) {
        const double a = 0.14 * std::min(r.width(), r.height());
        // This vector has length 1, so `a` is the glint's length in pixels. On a pane of 200 × 100
        // that is 14: 8.4 to the left and 11.2 down.
        const QPointF dir(-0.6, 0.8);
        const QPointF start(r.right() - 0.16 * r.width(), r.top() + 0.06 * r.height());
        // The first glint starts 16 % of the width from the right edge, so on panes narrower than
        // about 56 px this point falls outside and the clipping below matters.
        const QPointF second = start + QPointF(9, 0);
        p.setPen(QPen(under ? wpOver(*under, v.drawLine, 0.3) : wpWithAlpha(v.drawLine, 0.3 * pb), 0.8));
        // On a narrow pane the second glint would start beyond the glass: it is kept to the pane.
        QVector<QLineF> glints;
        for (const QLineF &glint : {QLineF(start, start + a * dir), QLineF(second, second + 0.6 * a * dir)}) {
            if (const auto inside = wpClipped(glint, r)) glints.append(*inside);
        }
        p.drawLines(glints);
    }

    void panelLines(const QRectF &r, std::optional<QColor> under) {
        const QColor ink = under ? wpOver(*under, v.drawDim, 0.5) : wpWithAlpha(v.drawDim, 0.5 * pb);
        // The strict comparison keeps a line off the bottom edge: a panel 40 px high gets lines at
        // 10, 20 and 30.
        for (double y = r.top() + 10; y < r.bottom(); y += 10) g.hband(r.left(), r.right(), y, 0.6, ink);
    }

    void sashes() {
        // The bead's inset follows the drawing's scale but stays between 1.2 and 3 px.
        const double bead = 3 * std::clamp(s, 0.4, 1.0);
        QVector<QLineF> corners;
        for (const LeafLayout &layout : c.leafLayouts()) {
            const QRectF glass = f.map(layout.glass);
            // A leaf without a sash has its glass directly in the frame, so it gets only the bead
            // line, with no ring and no mitres.
            if (!layout.sash) {
                // The bead lies on the glass alone: over a whole glass fill it is pre-blended.
                const bool uniform = pb >= 1 && layout.leaf->fill() == Fill::glass;
                outline(glass.adjusted(bead, bead, -bead, -bead), pb, 0.7,
                        uniform ? wpOver(wpWithAlpha(glassColor(layout), 1), v.drawLine, 0.55) : thinColor);
                continue;
            }
            const QRectF sash = f.map(*layout.sash);
            g.ring(sash, glass, wpWithAlpha(frameFill, frameFill.alphaF() * pb));
            outline(sash, pb);
            outline(glass, pb, 1.0);
            if (pb > 0.9) {
                corners.append(QLineF(sash.topLeft(), glass.topLeft()));
                corners.append(QLineF(sash.topRight(), glass.topRight()));
                corners.append(QLineF(sash.bottomRight(), glass.bottomRight()));
                corners.append(QLineF(sash.bottomLeft(), glass.bottomLeft()));
            }
        }
        // The mitres of all sashes are collected and drawn here in one call, after every sash has
        // been filled and outlined.
        if (!corners.isEmpty()) thinLines(corners);
    }

    void extensions() {
        const double W = d.width();
        const double H = d.height();
        const double eT = d.extTop();
        const double eB = d.extBottom();
        const double eL = d.extLeft();
        const double eR = d.extRight();
        std::vector<Box> boxes;
        if (eB > 0) boxes.push_back({0, H, W, eB});
        if (eT > 0) boxes.push_back({0, -eT, W, eT});
        // The side strips run the full height including the top and bottom strips, which are only
        // as wide as the frame. So no corner is filled twice: with a height of 1000, 50 above and
        // 30 below, a side strip is 1080 high from -50.
        if (eL > 0) boxes.push_back({-eL, -eT, eL, eT + H + eB});
        if (eR > 0) boxes.push_back({W, -eT, eR, eT + H + eB});
        for (const Box &box : boxes) {
            const QRectF r = f.map(box);
            g.fill(r, frameFill);
            outline(r, pa);
        }
    }

    void shutter(bool alone) {
        const Shutter &sh = *d.shutter();
        // The shutter's own colour comes first, then the chosen frame colour, then the palette's
        // surface.
        const QColor color = o.shutterColor.value_or(o.frameColor.value_or(v.surface));
        const double W = d.width();
        const double H = d.height();
        // The box starts at the top of the whole position and spans both side extensions, so it is
        // wider than the curtain, which stays within the frame.
        const QRectF box = f.map(Box{-d.extLeft(), -d.above(), d.extLeft() + W + d.extRight(), sh.box()});
        g.fill(box, color);
        outline(box, pa);
        if (pa > 0.9) {
            // The line sits 16 % of the box height above its lower edge, but at most 6 px.
            const double y = box.bottom() - std::min(0.16 * box.height(), 6.0);
            thinLines({QLineF(box.left(), y, box.right(), y)});
        }
        if (pb <= 0) return;
        // Alone, the curtain runs down the full height between two rails 45 mm wide. In front of a
        // window it covers only 14 % of the height, at most 260 mm, so the panes stay visible. In
        // both cases its height grows with the fill phase.
        const double ff = c.geometry().frameFace;
        const QRectF curtain = alone ? f.map(Box{45, 0, W - 90, H * pb})
                                     : f.map(Box{ff, ff, W - 2 * ff, std::min(0.14 * H, 260.0) * pb});
        if (alone) {
            for (const Box &rail : {Box{0, 0, 45, H}, Box{W - 45, 0, 45, H}}) {
                g.fill(f.map(rail), color);
                outline(f.map(rail), pa);
            }
        }
        // The curtain must stand out from a box of the same colour, so a dark colour is lightened
        // a little and a light one darkened. The slat lines switch between white and the line
        // colour for the same reason.
        const bool dark = ColorMath::luminance(color) < 0.4;
        g.fill(curtain, wpWithAlpha(ColorMath::mix(color, dark ? Qt::white : Qt::black, dark ? 0.06 : 0.07), 0.94));
        const QColor slat = dark ? wpWithAlpha(Qt::white, 0.28) : wpWithAlpha(v.drawLine, 0.45);
        // Every branch sets a lower limit in pixels, which keeps slats apart at small scales and
        // keeps the loops below from standing still. At 0.05 px per mm, 80 mm would be 4 px and
        // becomes 9.
        double pitch = 0;
        if (sh.raff()) pitch = std::max(80 * s, 9.0);
        else if (alone) pitch = std::max(55 * s, 5.0);
        else pitch = std::max(curtain.height() / 7, 4.0);
        if (sh.raff()) {
            const QColor band = ColorMath::mix(color, Qt::black, 0.18);
            const double bandHeight = std::max(0.32 * pitch, 2.0);
            for (double y = curtain.top() + 0.3 * pitch; y < curtain.bottom() - 2; y += pitch) {
                // The last band is cut where the curtain ends, so it does not hang out below while
                // the curtain is still short.
                g.fill(QRectF(curtain.left(), y, curtain.width(), std::min(bandHeight, curtain.bottom() - y)), band);
            }
            for (const double share : {0.2, 0.8}) {
                g.vband(curtain.left() + share * curtain.width(), curtain.top(), curtain.bottom(), 0.7, slat);
            }
        } else {
            // With a pitch of a seventh of the height this draws six lines; the seventh would fall
            // on the lower edge, which gets its own stronger line below.
            for (double y = curtain.top() + pitch; y < curtain.bottom() - 1; y += pitch) {
                g.hband(curtain.left(), curtain.right(), y, 0.7, slat);
            }
        }
        g.hband(curtain.left(), curtain.right(), curtain.bottom(), 1.4, v.drawLine);
    }

    void marks() {
        QVector<QLineF> dashes;
        QVector<QLineF> slides;
        QVector<QRectF> fixedLetters;
        // The first pass tints the hovered cell and only collects symbols, so that each kind can
        // be drawn afterwards with one pen and one call. A cell that is also selected gets no
        // tint.
        for (const LeafLayout &layout : c.leafLayouts()) {
            const std::string &id = layout.leaf->id();
            if (o.hoverId == id && o.selectedId != id) g.fill(f.map(layout.cell), wpWithAlpha(v.accent, 0.05));
            if (pc > 0) symbol(layout, dashes, slides, fixedLetters);
        }
        if (!dashes.isEmpty()) {
            p.setPen(QPen(wpWithAlpha(v.drawLine, 0.75 * pc), 0.9, Qt::SolidLine, Qt::FlatCap));
            p.drawLines(dashes);
        }
        if (!slides.isEmpty()) {
            p.setPen(QPen(wpWithAlpha(v.drawLine, 0.8 * pc), 1.2));
            p.drawLines(slides);
        }
        if (!fixedLetters.isEmpty()) {
            const QStaticText letter = StaticTexts::of(QStringLiteral("F"), wpFont(12));
            p.setFont(wpFont(12));
            p.setPen(wpWithAlpha(v.textMuted, pc));
            for (const QRectF &box : fixedLetters) {
                // Static text is placed by its top-left corner, so half its size is subtracted to
                // centre the letter.
                p.drawStaticText(box.center() - QPointF(letter.size().width(), letter.size().height()) / 2, letter);
            }
        }
        // A second pass, so that handles, the selection and the field labels lie over the symbols
        // of all leaves.
        for (const LeafLayout &layout : c.leafLayouts()) {
            const Opening opening = layout.leaf->opening();
            if (pc > 0 && !layout.passive && opening.hasHandle() && layout.sash) handle(*layout.sash, opening);
            // Moved in by 1 px, the 2 px stroke centred on it stays inside the cell instead of
            // spilling into its neighbour.
            if (o.selectedId == layout.leaf->id()) g.outline(f.map(layout.cell).adjusted(1, 1, -1, -1), 2, v.accent);
            if (!o.compact) fieldLabel(layout);
        }
    }

    void symbol(const LeafLayout &layout, QVector<QLineF> &dashes, QVector<QLineF> &slides, QVector<QRectF> &letters) {
        const QRectF r = f.map(layout.glass);
        const Opening opening = layout.leaf->opening();
        const QPointF midLeft(r.left(), r.center().y());
        const QPointF midRight(r.right(), r.center().y());
        const QPointF midTop(r.center().x(), r.top());
        const QPointF midBottom(r.center().x(), r.bottom());
        if (opening == Opening::fixed) {
            letters.append(r);
            return;
        }
        // The dashes run from the two corners on the hinge side to the middle of the opposite
        // side. The tests are not exclusive: a tilt-and-turn leaf also gets the pair that meets at
        // the top.
        if (wpHingeLeft(opening)) {
            wpDashes(dashes, r.topLeft(), midRight);
            wpDashes(dashes, r.bottomLeft(), midRight);
        }
        if (wpHingeRight(opening)) {
            wpDashes(dashes, r.topRight(), midLeft);
            wpDashes(dashes, r.bottomRight(), midLeft);
        }
        if (opening == Opening::tiltTurnLeft || opening == Opening::tiltTurnRight || opening == Opening::tilt) {
            wpDashes(dashes, r.bottomLeft(), midTop);
            wpDashes(dashes, r.bottomRight(), midTop);
        }
        if (opening == Opening::topHung) {
            wpDashes(dashes, r.topLeft(), midBottom);
            wpDashes(dashes, r.topRight(), midBottom);
        }
        if (opening == Opening::slideLeft || opening == Opening::slideRight) {
            const double y = r.center().y();
            const double x1 = r.left() + 0.2 * r.width();
            const double x2 = r.left() + 0.8 * r.width();
            slides.append(QLineF(x1, y, x2, y));
            const bool left = opening == Opening::slideLeft;
            const QPointF tip(left ? x1 : x2, y);
            // The head's strokes run back from the tip into the shaft. On a pane 100 px wide,
            // sliding left puts the tip at 20 and the ends of both strokes at 30.
            const double back = left ? 10 : -10;
            slides.append(QLineF(tip, tip + QPointF(back, -6)));
            slides.append(QLineF(tip, tip + QPointF(back, 6)));
        }
    }

    void handle(const Box &sashBox, Opening opening) {
        const QRectF sash = f.map(sashBox);
        const double inset = 18 * std::clamp(s, 0.5, 1.2);
        // The handle sits opposite a left hinge; every other opening that has one gets it on the
        // left. The inset follows the scale between 9 and 21.6 px.
        const double cx = wpHingeLeft(opening) ? sash.right() - inset : sash.left() + inset;
        const double h = std::min(0.09 * sash.height(), 46.0);
        p.setPen(Qt::NoPen);
        p.setBrush(v.drawLine);
        p.drawRoundedRect(QRectF(cx - 2.5, sash.center().y() - h / 2, 5, h), 2, 2);
        // The brush is cleared again because strokes drawn later with this painter would otherwise
        // be filled.
        p.setBrush(Qt::NoBrush);
    }

    void fieldLabel(const LeafLayout &layout) {
        const QFont &font = wpFont(10);
        const QStaticText text = StaticTexts::of(QString::fromStdString(layout.leaf->id()), font);
        const QRectF light = f.map(layout.light);
        // The width follows the text, while the height comes from the font, so all labels are
        // equally high.
        const QRectF box(light.left() + 6, light.top() + 6, text.size().width() + 8, QFontMetricsF(font).height() + 4);
        const bool selected = o.selectedId == layout.leaf->id();
        p.setBrush(selected ? v.accentStrong : v.surface);
        // A pen of width 0 is cosmetic: it stays one device pixel wide at any scale.
        p.setPen(QPen(selected ? v.accentStrong : v.line, 0));
        p.drawRoundedRect(box, 2, 2);
        p.setFont(font);
        p.setPen(selected ? v.onAccent : v.textSecondary);
        p.drawStaticText(box.topLeft() + QPointF(4, 2), text);
        p.setBrush(Qt::NoBrush);
    }

    void dimensions() {
        // The chains are placed from the design and the fit alone, which lets dimHit() place them
        // again without a painter.
        DimensionChains::paint(p, DimensionChains::place(d, f), f, v, pd);
    }

    QPainter &p;
    const VColors &v;
    const Construction &c;
    const Design &d;
    const WindowPainter::Options &o;
    const WindowFit &f;
    const double s;
    const QColor frameFill;
    const double pa;  // frame phase
    const double pb;  // fill phase
    const double pc;  // symbol phase
    const double pd;  // dimension phase
    const QColor thinColor;
    const PixelGrid g;
};

bool wpInside(const Box &box, QPointF mm, double grow) {
    // The edges count as inside, and `grow` widens the box on all sides in millimetres.
    return mm.x() >= box.x - grow && mm.x() <= box.x + box.w + grow && mm.y() >= box.y - grow &&
           mm.y() <= box.y + box.h + grow;
}

} // namespace

void PrintTo(const DividerHit &hit, std::ostream *os) { *os << hit.divisionId << "#" << hit.index; }

WindowPainter::WindowPainter(const VColors &palette, std::shared_ptr<const Construction> construction, Options options)
    : _palette(palette), _construction(std::move(construction)), _options(std::move(options)) {
    // The check reads the member, because the parameter has been moved from by now. From here on
    // the other methods can use the construction without testing it.
    if (!_construction) throw std::invalid_argument("WindowPainter needs a construction");
}

void WindowPainter::paint(QPainter &painter, QSizeF size) const {
    // A compact picture has no dimension chains, so it needs only 3 px around it instead of the
    // room kept for them.
    const WindowFit f = fit(size, _construction->design(), _options.compact ? WindowInsets::all(3) : WindowInsets{});
    if (!f.drawable()) return;
    // run() changes render hints, pen, brush and font and leaves them changed; this pair gives the
    // caller its painter back as it was.
    painter.save();
    WindowPaint(painter, _palette, *_construction, _options, f).run();
    painter.restore();
}

bool WindowPainter::shouldRepaint(const WindowPainter &previous) const {
    const Options &a = _options;
    const Options &b = previous._options;
    // Constructions are compared by pointer, so an equal one in a new object counts as a change
    // and is painted again.
    return _construction != previous._construction || !(_palette == previous._palette) ||
           a.selectedId != b.selectedId || a.hoverId != b.hoverId || a.progress != b.progress ||
           a.frameColor != b.frameColor || a.shutterColor != b.shutterColor || a.paneLooks != b.paneLooks;
}

std::optional<std::string> WindowPainter::hit(const Construction &construction, QSizeF size, QPointF point) {
    const WindowFit f = fit(size, construction.design());
    // Without room the scale is 0, and toMm() would divide by it.
    if (!f.drawable()) return std::nullopt;
    const QPointF mm = f.toMm(point);
    const Design &design = construction.design();
    if (design.shutterOnly()) {
        // A roller shutter on its own lays out no leaf cells: its box and curtain are its one field.
        const Box drawn{0, -design.above(), design.width(), design.above() + design.height()};
        if (design.root() && wpInside(drawn, mm, 0)) return design.root()->id();
        return std::nullopt;
    }
    for (const LeafLayout &layout : construction.leafLayouts()) {
        // The first match wins, so a point on the edge shared by two cells belongs to the leaf
        // that is listed first.
        if (wpInside(layout.cell, mm, 0)) return layout.leaf->id();
    }
    return std::nullopt;
}

std::optional<DimHit> WindowPainter::dimHit(const Construction &construction, QSizeF size, QPointF point) {
    const Design &design = construction.design();
    const WindowFit f = fit(size, design);
    return DimensionChains::hit(DimensionChains::place(design, f), design, f, point);
}

std::optional<DividerHit> WindowPainter::dividerHit(const Construction &construction, QSizeF size, QPointF point) {
    const WindowFit f = fit(size, construction.design());
    if (!f.drawable()) return std::nullopt;
    const QPointF mm = f.toMm(point);
    // Six pixels on the canvas whatever the zoom: at 0.1 px per mm this is 60 mm. It makes thin
    // bars easy to grab.
    const double tolerance = 6 / f.scale;
    for (const DividerLayout &divider : construction.dividers()) {
        if (!wpInside(divider.box, mm, tolerance)) continue;
        // The part after the last dot is the divider's number counted from 1, the part before it
        // the division. "a.b.3" becomes division "a.b" with index 2.
        const auto dot = divider.id.rfind('.');
        if (dot == std::string::npos) continue;
        int number = 0;
        try {
            number = std::stoi(divider.id.substr(dot + 1));
        } catch (const std::exception &) {
            // std::stoi throws when there is no number or it is too large. Such a divider is
            // passed over and the search goes on with the others.
            continue;
        }
        return DividerHit{divider.id.substr(0, dot), number - 1};
    }
    const auto &boxes = construction.adapterBoxes();
    const auto &ids = construction.adapterIds();
    // Adapters are tried only after all dividers, so a divider within reach takes precedence.
    // Boxes and ids belong together by position, and the loop ends with the shorter list.
    for (std::size_t j = 0; j < boxes.size() && j < ids.size(); ++j) {
        if (wpInside(boxes[j], mm, tolerance)) return DividerHit{ids[j], 0};
    }
    return std::nullopt;
}

} // namespace tesmaro
