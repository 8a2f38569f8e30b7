/*
 * Draws the 3-D view without a depth buffer: faces are moved into view space, culled, projected,
 * shaded and sorted from far to near, then painted over one another on top of the shadow.
 * drawnFaces does that work and paint only strokes and fills its result in order, so a wrong order
 * shows up directly as a wrong picture. Nothing is kept between calls except what the caller's
 * shadow cache holds.
 */
#include "features/configurator/window_3d_painter.h"

#include "core/color_math.h"
#include "engine/construction.h"
#include "features/configurator/window_3d_camera.h"
#include "features/configurator/window_3d_shadow.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr double kW3dShutterWhite = 0.8;
constexpr double kW3dDefaultGlassOpacity = 0.28;
constexpr double kW3dTintedGlassOpacity = 0.88;
constexpr double kW3dDarkEdgeLuminance = 0.18;

bool w3dFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Multiplies the alpha the colour already has instead of replacing it.
QColor w3dWithOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace

QColor Window3DPainter::shutterFaceColor() const {
    // A shutter colour brighter than the limit gives way to the inner profile colour, just as an
    // unset one does.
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
    // Points left, up (y runs downwards) and towards the viewer. It is compared with normals taken
    // after the camera's move, so the light stays put while the model turns.
    const Window3DPoint light = Window3DPoint{-0.35, -0.55, 0.75}.unit();
    const QColor standardEdge = palette.drawLine;
    const double standardAlpha = palette.dark ? 0.55 : 0.4;

    std::vector<Window3DDrawnFace> drawn;
    drawn.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        Window3DDrawnFace d;
        // The position in faces(), kept because culling and sorting change the order.
        d.index = static_cast<int>(i);
        d.face = all[i];
        auto &p = d.face.points;
        for (auto &corner : p) corner = camera.view(corner);
        // Three corners are enough for a flat face. One without area gets a zero normal and fails
        // the facing test below.
        d.normal = (p[1] - p[0]).cross(p[2] - p[0]).unit();
        d.centre = (p[0] + p[1] + p[2] + p[3]) * 0.25;
        // Measured from the face's own centre to the eye, as perspective can show a side wall that
        // the z sign of its normal alone would hide.
        const bool facing = d.normal.dot(eye - d.centre) > 0;
        if (!facing && !d.face.translucent && !d.face.twoSided) {
            continue;
        }
        if (!facing && d.face.twoSided) {
            d.normal = d.normal * -1; // its other side is the one seen
        }
        // There is no clipping: a single corner that can't be placed drops the whole face.
        bool drawable = true;
        for (std::size_t c = 0; c < 4; ++c) {
            // A corner at or behind the camera has no place on the screen.
            drawable = drawable && p[c].z < camera.distance();
            d.screen[c] = camera.project(p[c]);
            drawable = drawable && w3dFinite(d.screen[c]);
        }
        if (!drawable) {
            continue;
        }
        if (d.face.translucent) {
            // Default glass is recognised by its colour value, so a tint of exactly that colour is
            // also drawn at the lighter opacity.
            const bool plain = d.face.color.rgba() == Window3DScene::kGlassColor.rgba();
            d.fill = w3dWithOpacity(d.face.color, plain ? kW3dDefaultGlassOpacity : kW3dTintedGlassOpacity);
            d.edge = w3dWithOpacity(standardEdge, standardAlpha);
        } else {
            const double lit = std::clamp(d.normal.dot(light), -1.0, 1.0);
            // Full light leaves the lightness as it is; light from the side gives f = 0.62 and a
            // factor of about 0.83; facing away stops at f = 0.35, a factor of about 0.71.
            const double f = std::clamp(0.62 + 0.38 * lit, 0.35, 1.0);
            d.fill = ColorMath::withLightness(d.face.color, ColorMath::lightness(d.face.color) * (0.55 + 0.45 * f));
            // On dark fills the usual line colour would hardly stand out, so the edge is mixed
            // towards white there.
            d.edge = ColorMath::luminance(d.fill) >= kW3dDarkEdgeLuminance
                         ? ColorMath::mix(d.fill, standardEdge, standardAlpha)
                         : ColorMath::mix(d.fill, QColor(Qt::white), 0.3);
            d.edge.setAlpha(d.fill.alpha());
        }
        drawn.push_back(std::move(d));
    }
    // The eye is on the +z side, so ascending z draws the far faces first. Layers outrank depth,
    // and ties keep the order in which the scene was built.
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
    // A negative bottom extension is ignored, so the floor isn't raised above the frame's lower
    // edge.
    const double floor = design.height() + std::max(design.extBottom(), 0.0);
    const QPointF a = camera.project(camera.view({0, floor, -40}));
    const QPointF b = camera.project(camera.view({design.width(), floor, 160}));
    if (!w3dFinite(a) || !w3dFinite(b)) {
        return std::nullopt;
    }
    // Turning the view can swap the two corners, so the rectangle is normalised first; otherwise
    // the 12 pixels would shrink it instead of widening it.
    return QRectF(a, b).normalized().adjusted(-12, -12, 12, 12).translated(0, 16);
}

void Window3DPainter::paint(QPainter &painter, QSizeF size, Window3DShadow *shadow) const {
    const std::vector<Window3DDrawnFace> drawn = drawnFaces(size);
    const std::optional<QRectF> shadowAt = shadowRect(size);
    if (drawn.empty() && !shadowAt) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shadowAt) {
        // Without a cache from the caller, a temporary one serves this call and the blur is worked
        // out anew.
        Window3DShadow once;
        (shadow != nullptr ? *shadow : once).paint(painter, *shadowAt, palette.dark ? 0.35 : 0.1, kShadowSigma);
    }
    QPen pen;
    pen.setWidthF(kEdgeWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    for (const Window3DDrawnFace &d : drawn) {
        pen.setColor(d.edge);
        painter.setPen(pen);
        painter.setBrush(d.fill);
        painter.drawPolygon(d.screen.data(), 4);
    }
    painter.restore();
}

bool Window3DPainter::shouldRepaint(const Window3DPainter &old) const {
    // Any new field that affects the drawing has to be compared here too, or changing it alone
    // would leave the previous picture on screen.
    return construction != old.construction || yaw != old.yaw || pitch != old.pitch || open != old.open ||
           colorIn != old.colorIn || colorOut != old.colorOut || shutterColor != old.shutterColor ||
           paneLooks != old.paneLooks || !(palette == old.palette);
}

} // namespace tesmaro
