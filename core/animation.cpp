#include "core/animation.h"

#include "core/clock.h"
#include "core/frame_driver.h"

#include <QWidget>

#include <algorithm>

namespace tesmaro {

Animation::Animation(QWidget *target, double value)
    : _owner(target), _onTick([target] { target->update(); }), _from(value), _to(value) {}

Animation::Animation(QObject *owner, std::function<void()> onTick, double value)
    : _owner(owner), _onTick(std::move(onTick)), _from(value), _to(value) {}

void Animation::start(double from, double to, int ms, Curve curve) {
    _from = from;
    _to = to;
    _ms = std::max(ms, 0);
    _curve = curve;
    _startMs = Clock::current().elapsedMs();
    if (_owner.isNull() || !_onTick) {
        return;
    }
    const qint64 end = _startMs + _ms;
    auto tick = _onTick;
    _run = std::make_shared<const char>();
    // The frame keeps its own copy of what it needs: the animation may move or die first.
    FrameDriver::instance().request(_owner.data(), [tick, end, run = std::weak_ptr<const char>(_run)] {
        if (run.expired()) {
            return false;
        }
        // The clock is read before the tick: read after it, time could pass the end in between
        // (a busy machine), and the last tick would have seen the animation still running. A
        // toast then never saw its time run out and held every later one back.
        const bool beforeEnd = Clock::current().elapsedMs() < end;
        tick();
        return beforeEnd;
    });
}

void Animation::animateTo(double to, int ms, Curve curve) { start(value(), to, ms, curve); }

void Animation::follow(bool on, int ms, Curve curve) {
    const double to = on ? 1.0 : 0.0;
    if (to != _to) {
        animateTo(to, ms, curve);
    }
}

void Animation::set(double value) {
    _from = value;
    _to = value;
    _ms = 0;
    _run.reset();
    if (!_owner.isNull() && _onTick) {
        _onTick();
    }
}

double Animation::progress() const {
    if (_ms <= 0) {
        return 1.0;
    }
    const double elapsed = static_cast<double>(Clock::current().elapsedMs() - _startMs);
    return std::clamp(elapsed / _ms, 0.0, 1.0);
}

double Animation::value() const {
    const double t = progress();
    if (t >= 1.0) {
        return _to;
    }
    return _from + (_to - _from) * _curve.transform(t);
}

bool Animation::running() const { return progress() < 1.0; }

} // namespace tesmaro
