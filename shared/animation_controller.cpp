/*
 * Runs two animations side by side: one linear in time, which gives the progress and drives the
 * frames, and one eased, which gives the value shown. Runs in either direction go through runTo,
 * and jumps set both animations at once. Each change of the raw animation comes back through
 * ticked, which passes it on and spots the end of a run.
 */
#include "shared/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {

AnimationController::AnimationController(Config config, QObject *parent)
    : QObject(parent), _config(config), _raw(this, [this] { ticked(); }, std::clamp(config.value, 0.0, 1.0)) {
    _config.durationMs = std::max(0, _config.durationMs);
    const double start = _raw.value();
    _eased.set(start);
    _status = start >= 1.0 ? Status::completed : start <= 0.0 ? Status::dismissed : Status::forward;
}

double AnimationController::value() const { return _eased.value(); }

void AnimationController::forward(std::optional<double> from) { runTo(1.0, from); }

void AnimationController::reverse(std::optional<double> from) { runTo(0.0, from); }

void AnimationController::toggle() {
    // The test for 0 is needed because the direction starts out as forward, so a fresh controller
    // at 0 would otherwise run in reverse.
    if (!_forward || rawValue() <= 0.0) {
        forward();
    } else {
        reverse();
    }
}

void AnimationController::setValue(double value) {
    const double v = std::clamp(value, 0.0, 1.0);
    jump(v);
    setStatus(v >= 1.0 ? Status::completed : v <= 0.0 ? Status::dismissed
                                                       : (_forward ? Status::forward : Status::reverse));
}

void AnimationController::stop() {
    if (!_running) {
        return;
    }
    // Both values are read before either is set, and the running flag is cleared first so that
    // ticked does not take the halt for a finished run. The status stays as it was.
    const double eased = value();
    const double raw = rawValue();
    _running = false;
    _eased.set(eased);
    _raw.set(raw);
}

void AnimationController::jump(double value) {
    _running = false;
    // The eased value first: setting the raw one announces the change.
    _eased.set(value);
    _raw.set(value);
}

void AnimationController::runTo(double target, std::optional<double> from) {
    _forward = target > 0.5;
    if (from.has_value()) {
        jump(std::clamp(*from, 0.0, 1.0));
    }
    // With 300 ms and a raw value of 0.25, a reverse run takes 0.25 × 300 = 75 ms.
    const double raw = rawValue();
    // The share of the way that is left takes the same share of the time.
    const int ms = static_cast<int>(std::lround(std::abs(target - raw) * _config.durationMs));
    if (ms <= 0) {
        jump(target);
        setStatus(_forward ? Status::completed : Status::dismissed);
        return;
    }
    const Curve curve = _forward ? _config.curve : _config.reverseCurve.value_or(_config.curve);
    _running = true;
    _eased.start(value(), target, ms, curve);
    _raw.start(raw, target, ms);
    setStatus(_forward ? Status::forward : Status::reverse);
}

void AnimationController::ticked() {
    if (_running && !_raw.running()) {
        _running = false;
        Q_EMIT changed();
        setStatus(_forward ? Status::completed : Status::dismissed);
        return;
    }
    Q_EMIT changed();
}

void AnimationController::setStatus(Status status) {
    if (status == _status) {
        return;
    }
    _status = status;
    Q_EMIT statusChanged(status);
}

} // namespace tesmaro
