/*
 * Runs one animated value between 0 and 1 and passes its frames on as the changed signal.
 */
#include "features/configurator/view_3d/window_3d_open_controller.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {

Window3DOpenController::Window3DOpenController(int ms, QObject *parent)
    : QObject(parent), _ms(std::max(ms, 0)), _value(this, [this] { Q_EMIT changed(); }, 0.0) {}

void Window3DOpenController::forward() { runTo(1); }

void Window3DOpenController::reverse() { runTo(0); }

void Window3DOpenController::set(double value) { _value.set(std::clamp(value, 0.0, 1.0)); }

void Window3DOpenController::runTo(double to) {
    const double from = value();
    // From 0.25 to 1 at 900 ms in full this gives 675 ms, and at the target 0.
    const int ms = static_cast<int>(std::lround(std::abs(to - from) * _ms));
    _value.start(from, to, ms);
}

} // namespace tesmaro
