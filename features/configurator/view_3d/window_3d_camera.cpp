/*
 * Fits the drawn extent of a design into the view: the constructor works out centre, distance and
 * scale once, and each point then goes through view() and after it project(). When valid() is
 * false, distance and scale stay 0, so callers check it first.
 */
#include "features/configurator/view_3d/window_3d_camera.h"

#include "engine/design.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {

Window3DCamera::Window3DCamera(const Design &design, QSizeF view, double yaw, double pitch)
    : _size(view), _yaw(yaw), _pitch(pitch) {
    const double w = design.width();
    const double h = design.height();
    // Only what is drawn counts: extensions and a box of no or negative size draw nothing.
    const double eL = std::max(design.extLeft(), 0.0);
    const double eR = std::max(design.extRight(), 0.0);
    const double eT = std::max(design.extTop(), 0.0);
    const double eB = std::max(design.extBottom(), 0.0);
    const double box = design.shutter() ? std::max(design.shutter()->box(), 0.0) : 0.0;
    const double totalW = eL + w + eR;
    const double totalH = box + eT + h + eB;
    _valid = std::isfinite(totalW) && std::isfinite(totalH) && w > 0 && h > 0 && view.width() > 0 &&
             view.height() > 0 && std::isfinite(yaw) && std::isfinite(pitch);
    if (!_valid) {
        return;
    }
    // Extensions to the left and top reach into negative coordinates: with w 1000 and eL 100 the
    // middle of −100..1000 is 450.
    _centre = {(w + eR - eL) / 2, (h + eB - box - eT) / 2, 35};
    _distance = 3.2 * std::max({totalW, totalH, kMinExtent});
    // The tighter side decides: 1000 × 1200 in 480 × 360 gives 0.95 · min(0.384, 0.25) = 0.2375.
    _scale = 0.95 * std::min(view.width() / (1.25 * totalW), view.height() / (1.2 * totalH));
}

Window3DPoint Window3DCamera::view(const Window3DPoint &p) const { return (p - _centre).rotY(_yaw).rotX(_pitch); }

QPointF Window3DCamera::project(const Window3DPoint &q) const {
    // Points nearer than the centre grow; z must stay below _distance, where this divides by zero.
    const double s = _distance / (_distance - q.z);
    return {_size.width() / 2 + q.x * s * _scale, _size.height() / 2 + q.y * s * _scale};
}

} // namespace tesmaro
