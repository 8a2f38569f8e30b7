/*
 * Turns a construction into a finished picture in two stages. drawnFaces() takes the model faces
 * through the camera, drops those that cannot be seen, shades the rest and sorts them; paint()
 * lays down the shadow, draws the sorted faces into an image and puts that image on the view. The
 * camera is built from the same design, size and angles for faces and shadow, so the two stay
 * aligned. Nothing is kept in the painter itself: what lasts between frames lives in the shadow
 * and raster objects handed to paint().
 */
#include "features/configurator/view_3d/window_3d_painter.h"

#include "core/color_math.h"
#include "engine/construction.h"
#include "features/configurator/view_3d/window_3d_camera.h"
#include "features/configurator/view_3d/window_3d_raster.h"
#include "features/configurator/view_3d/window_3d_shadow.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace tesmaro {
namespace {

constexpr double kW3dShutterWhite = 0.8;
constexpr double kW3dDefaultGlassOpacity = 0.28;
constexpr double kW3dTintedGlassOpacity = 0.88;
constexpr double kW3dDarkEdgeLuminance = 0.18;

bool w3dFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Multiplies rather than replaces the alpha, so a colour that is already half see-through stays
// weaker: 0.5 at opacity 0.28 gives 0.14.
QColor w3dWithOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// An edge between two screen points, the same whichever face it is taken from: neighbouring faces
// share their corners exactly, so their projections are bit for bit the same.
struct W3dEdgeKey {
    std::uint64_t ax, ay, bx, by;
    friend bool operator==(const W3dEdgeKey &, const W3dEdgeKey &) = default;
};

struct W3dEdgeHash {
    // Multiplication carries differences only towards the high bits, so the last step folds those
    // back down for the bucket choice.
    std::size_t operator()(const W3dEdgeKey &k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (const std::uint64_t v : {k.ax, k.ay, k.bx, k.by}) h = (h ^ v) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// The ends are put in order first, since neighbouring faces may run along a shared edge in
// opposite directions and must still get one key.
W3dEdgeKey w3dEdgeKey(QPointF a, QPointF b) {
    if (std::pair(a.x(), a.y()) > std::pair(b.x(), b.y())) std::swap(a, b);
    return {std::bit_cast<std::uint64_t>(a.x()), std::bit_cast<std::uint64_t>(a.y()), std::bit_cast<std::uint64_t>(b.x()),
            std::bit_cast<std::uint64_t>(b.y())};
}

} // namespace

QColor Window3DPainter::shutterFaceColor() const {
    if (shutterColor && ColorMath::luminance(*shutterColor) <= kW3dShutterWhite) {
        return *shutterColor;
    }
    return colorIn;
}

QColor Window3DPainter::panelColor() const { return ColorMath::mix(colorIn, palette.sunken, 0.5); }

std::vector<Window3DFace> Window3DPainter::faces() const {
    if (!construction) {
        return {};
    }
    const Window3DSceneColors colors{colorIn, colorOut, shutterFaceColor(), panelColor()};
    return Window3DScene::build(*construction, colors, paneLooks.get(), open);
}

std::vector<Window3DDrawnFace> Window3DPainter::drawnFaces(QSizeF size) const {
    if (!construction) {
        return {};
    }
    const Window3DCamera camera(construction->design(), size, yaw, pitch);
    if (!camera.valid()) {
        return {};
    }
    const std::vector<Window3DFace> all = faces();
    const Window3DPoint eye = camera.eye();
    // Fixed in view space, like the turned normals, so the light stays with the viewer and faces
    // change shade as the model turns. It comes from the upper left, y growing downwards, on the
    // camera's side.
    const Window3DPoint light = Window3DPoint{-0.35, -0.55, 0.75}.unit();
    const QColor standardEdge = palette.drawLine;
    const double standardAlpha = palette.dark ? 0.55 : 0.4;

    std::vector<Window3DDrawnFace> drawn;
    drawn.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        Window3DDrawnFace d;
        d.index = static_cast<int>(i);
        d.face = all[i];
        auto &p = d.face.points;
        for (auto &corner : p) corner = camera.view(corner);
        d.normal = (p[1] - p[0]).cross(p[2] - p[0]).unit();
        d.centre = (p[0] + p[1] + p[2] + p[3]) * 0.25;
        // Measured along the line from this face to the eye, not by the sign of normal.z alone,
        // because perspective shows some sides that a parallel view would hide.
        const bool facing = d.normal.dot(eye - d.centre) > 0;
        if (!facing && !d.face.translucent && !d.face.twoSided) {
            continue;
        }
        if (!facing && d.face.twoSided) {
            d.normal = d.normal * -1; // its other side is the one seen
        }
        bool drawable = true;
        for (std::size_t c = 0; c < 4; ++c) {
            // A corner at or behind the camera has no place on the screen.
            drawable = drawable && p[c].z < camera.distance();
            d.screen[c] = camera.project(p[c]);
            drawable = drawable && w3dFinite(d.screen[c]);
        }
        // One corner without a place on the screen drops the whole face; faces are not clipped.
        if (!drawable) {
            continue;
        }
        if (d.face.translucent) {
            // Plain glass is recognised by its colour alone, so a tint of exactly that colour is
            // drawn as plain too.
            const bool plain = d.face.color.rgba() == Window3DScene::kGlassColor.rgba();
            d.fill = w3dWithOpacity(d.face.color, plain ? kW3dDefaultGlassOpacity : kW3dTintedGlassOpacity);
            d.edge = w3dWithOpacity(standardEdge, standardAlpha);
        } else {
            const double lit = std::clamp(d.normal.dot(light), -1.0, 1.0);
            // Full light gives f = 1 and keeps the face's lightness; side-on light gives 0.62, or
            // about 83 % of it; turned fully away, f is held at 0.35, which leaves about 71 %.
            const double f = std::clamp(0.62 + 0.38 * lit, 0.35, 1.0);
            d.fill = ColorMath::withLightness(d.face.color, ColorMath::lightness(d.face.color) * (0.55 + 0.45 * f));
            // On a dark fill the edge is lightened with white instead, so that it still stands
            // out.
            d.edge = ColorMath::luminance(d.fill) >= kW3dDarkEdgeLuminance
                         ? ColorMath::mix(d.fill, standardEdge, standardAlpha)
                         : ColorMath::mix(d.fill, QColor(Qt::white), 0.3);
            d.edge.setAlpha(d.fill.alpha());
        }
        drawn.push_back(std::move(d));
    }
    // The camera sits at positive z, so a smaller z is farther away and goes first. The stable
    // sort keeps faces of equal depth in the order they were built, which stops them from swapping
    // between frames.
    std::stable_sort(drawn.begin(), drawn.end(), [](const Window3DDrawnFace &a, const Window3DDrawnFace &b) {
        if (a.face.layer != b.face.layer) return a.face.layer < b.face.layer;
        return a.centre.z < b.centre.z;
    });
    return drawn;
}

std::optional<QRectF> Window3DPainter::shadowRect(QSizeF size) const {
    if (!construction) {
        return std::nullopt;
    }
    const Design &design = construction->design();
    const Window3DCamera camera(design, size, yaw, pitch);
    if (!camera.valid()) {
        return std::nullopt;
    }
    const double floor = design.height() + std::max(design.extBottom(), 0.0);
    const QPointF a = camera.project(camera.view({0, floor, -40}));
    const QPointF b = camera.project(camera.view({design.width(), floor, 160}));
    if (!w3dFinite(a) || !w3dFinite(b)) {
        return std::nullopt;
    }
    // Turning can put b to the left of a, hence normalized(). Corners (300, 200) and (100, 210)
    // end as x 88..312 and y 204..238.
    return QRectF(a, b).normalized().adjusted(-12, -12, 12, 12).translated(0, 16);
}

void Window3DPainter::paint(QPainter &painter, QSizeF size, Window3DShadow *shadow, Window3DRaster *raster) const {
    const std::vector<Window3DDrawnFace> drawn = drawnFaces(size);
    const std::optional<QRectF> shadowAt = shadowRect(size);
    if (shadowAt) {
        Window3DShadow once;
        painter.save();
        (shadow != nullptr ? *shadow : once).paint(painter, *shadowAt, palette.dark ? 0.35 : 0.1, kShadowSigma);
        painter.restore();
    }
    if (drawn.empty()) {
        return;
    }

    // The faces go into an image of the box they cover, which then goes onto the view at once.
    QRectF box;
    for (const auto &d : drawn) {
        for (const QPointF &p : d.screen) {
            // Uniting with a rectangle of no size would leave the box as it was, so each corner
            // gets a tiny one.
            box |= QRectF(p, QSizeF(0.001, 0.001));
        }
    }
    // The margin leaves room for the strokes, and the cut to the view bounds the image however far
    // out a face projects.
    box = box.adjusted(-2, -2, 2, 2) & QRectF(QPointF(0, 0), size);
    if (box.isEmpty()) {
        return;
    }
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
    // Rounded outwards to whole pixels; the −1 is there because this QRect constructor counts its
    // last pixel in. At dpr 1.5 a box from 10.5 to 20.5 covers pixels 15 to 30.
    const QRect pixels(QPoint(static_cast<int>(std::floor(box.left() * dpr)), static_cast<int>(std::floor(box.top() * dpr))),
                       QPoint(static_cast<int>(std::ceil(box.right() * dpr)) - 1,
                              static_cast<int>(std::ceil(box.bottom() * dpr)) - 1));
    const QPointF origin(pixels.left() / dpr, pixels.top() / dpr);
    Window3DRaster once;
    QImage &frame = (raster != nullptr ? *raster : once).begin(pixels.size(), dpr);
    const auto device = [&](QPointF p) { return (p - origin) * dpr; };

    // An edge that a later face strokes opaquely ends under that stroke: drawing it earlier too
    // would only cost time.
    std::unordered_map<W3dEdgeKey, std::size_t, W3dEdgeHash> lastStroke;
    lastStroke.reserve(drawn.size() * 4);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // A see-through stroke does not hide what lies under it, so it must not stand in for an
        // earlier one.
        if (drawn[i].edge.alpha() != 255) continue;
        for (std::size_t e = 0; e < 4; ++e) {
            // Later faces overwrite earlier ones, which leaves the last index in drawing order.
            lastStroke[w3dEdgeKey(drawn[i].screen[e], drawn[i].screen[(e + 1) % 4])] = i;
        }
    }

    QPainter fill(&frame);
    // Fills are given in view coordinates, while line() is handed image pixels, hence device() and
    // the width times dpr below.
    fill.translate(-origin);
    fill.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Window3DDrawnFace &d = drawn[i];
        // Scan-converted without antialiasing, a fraction of the cost of antialiased tall faces:
        // every edge of a face lies under an antialiased stroke.
        fill.setBrush(d.fill);
        fill.drawPolygon(d.screen.data(), 4);
        const QRgb edge = qPremultiply(d.edge.rgba());
        for (std::size_t e = 0; e < 4; ++e) {
            const QPointF a = d.screen[e];
            const QPointF b = d.screen[(e + 1) % 4];
            const auto later = lastStroke.find(w3dEdgeKey(a, b));
            // If faces 3 and 7 share an edge, it is skipped at 3 and drawn at 7, where the index
            // is equal and not greater.
            if (later != lastStroke.end() && later->second > i) continue;
            Window3DRaster::line(frame, device(a), device(b), kEdgeWidth * dpr, edge);
        }
    }
    fill.end();
    painter.drawImage(origin, frame);
}

// Construction and pane looks are compared by pointer, so a change inside the same object goes
// unnoticed; a new object has to be handed over. A field added to the painter that affects the
// picture must be added here as well.
bool Window3DPainter::shouldRepaint(const Window3DPainter &old) const {
    return construction != old.construction || yaw != old.yaw || pitch != old.pitch || open != old.open ||
           colorIn != old.colorIn || colorOut != old.colorOut || shutterColor != old.shutterColor ||
           paneLooks != old.paneLooks || !(palette == old.palette);
}

} // namespace tesmaro
