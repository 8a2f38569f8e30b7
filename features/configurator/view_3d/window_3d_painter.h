#pragma once

#include "core/v_colors.h"
#include "features/configurator/view_3d/window_3d_face.h"
#include "features/configurator/view_3d/window_3d_scene.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tesmaro {

class Construction;
class Window3DRaster;
class Window3DShadow;

// A face as it is drawn: turned into view space, kept (not turned away), projected, shaded.
struct Window3DDrawnFace {
    // Index of the face in `Window3DPainter::faces()`.
    int index = 0;
    // The face with its corners in view space.
    Window3DFace face;
    Window3DPoint normal;
    Window3DPoint centre;
    std::array<QPointF, 4> screen;
    QColor fill;
    // On opaque faces the edge is the edge colour already blended over the face's own fill, so that
    // it is drawn opaque: see-through strokes cost many times their fill, and an opaque one also
    // lets an edge that a later face strokes again be drawn only once. Glass, one face per leaf
    // and seen through anyway, keeps its see-through edge.
    QColor edge;
};

// Draws one frame of the 3-D view: builds the faces, turns them, drops the ones turned away,
// sorts the rest back to front and fills them in flat shading over a soft shadow. A plain value,
// made anew for every frame from the view's state.
struct Window3DPainter {
    static constexpr double kEdgeWidth = 0.7;
    static constexpr double kShadowSigma = 18;

    std::shared_ptr<const Construction> construction;
    VColors palette;
    QColor colorIn;
    QColor colorOut;
    std::optional<QColor> shutterColor;
    std::shared_ptr<const Window3DPaneLooks> paneLooks;
    // The angles as drawn, in radians.
    double yaw = 0;
    double pitch = 0;
    // The eased opening amount, 0 to 1.
    double open = 0;

    // The colour of every shutter face: the shutter's own unless none is given or it is nearly
    // white, which would vanish against the wall; then the inside profile colour.
    [[nodiscard]] QColor shutterFaceColor() const;
    // A panel: halfway between the inside colour and the sunken colour of the palette.
    [[nodiscard]] QColor panelColor() const;

    // Every face in model space, before turning.
    [[nodiscard]] std::vector<Window3DFace> faces() const;
    // The faces drawn in a view of `size`, in drawing order; none for a design without size.
    [[nodiscard]] std::vector<Window3DDrawnFace> drawnFaces(QSizeF size) const;
    // The ellipse of the shadow (before the blur), none when nothing is drawn.
    [[nodiscard]] std::optional<QRectF> shadowRect(QSizeF size) const;

    // Paints a view of `size`. `shadow` keeps blurred shadows and `raster` the image of the faces
    // between frames; without them each is made for this frame.
    void paint(QPainter &painter, QSizeF size, Window3DShadow *shadow = nullptr, Window3DRaster *raster = nullptr) const;

    // True when `old` would draw something else.
    [[nodiscard]] bool shouldRepaint(const Window3DPainter &old) const;
};

} // namespace tesmaro
