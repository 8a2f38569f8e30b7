#pragma once

#include "features/configurator/view_3d/window_3d_point.h"

#include <QPointF>
#include <QSizeF>

namespace tesmaro {

class Design;

// Where the 3-D view looks from: the position turned about its centre by yaw and pitch, seen in
// perspective from a camera on the room side, scaled to fill the view.
class Window3DCamera {
public:
    // The distance never comes closer than for a design of this size, so that a tiny design keeps
    // the camera well in front of its profiles (which are tens of millimetres deep whatever the size).
    static constexpr double kMinExtent = 200;

    Window3DCamera(const Design &design, QSizeF view, double yaw, double pitch);

    // False for a design without width or height, or a view without area: nothing is drawn.
    [[nodiscard]] bool valid() const { return _valid; }
    [[nodiscard]] const Window3DPoint &centre() const { return _centre; }
    // The camera's distance from the centre, towards the room.
    [[nodiscard]] double distance() const { return _distance; }
    // Pixels per millimetre at the centre's depth.
    [[nodiscard]] double scale() const { return _scale; }
    // The camera in view space.
    [[nodiscard]] Window3DPoint eye() const { return {0, 0, _distance}; }

    // A model point in view space: about the centre, turned by yaw, then by pitch.
    [[nodiscard]] Window3DPoint view(const Window3DPoint &p) const;
    // A view-space point on the screen.
    [[nodiscard]] QPointF project(const Window3DPoint &q) const;

private:
    QSizeF _size;
    double _yaw;
    double _pitch;
    bool _valid = false;
    Window3DPoint _centre;
    double _distance = 0;
    double _scale = 0;
};

} // namespace tesmaro
