#pragma once

#include "core/animation.h"

#include <QObject>

namespace tesmaro {

// How far the sashes of a 3-D view are open, 0 (closed) to 1 (open), owned and driven by the
// screen that shows the view ("Open sashes", "Close sashes"). It runs linearly in time; the view
// eases it. One controller may serve several views.
class Window3DOpenController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 900;

    explicit Window3DOpenController(int ms = kDefaultMs, QObject *parent = nullptr);

    [[nodiscard]] double value() const { return _value.value(); }
    [[nodiscard]] bool running() const { return _value.running(); }
    // The value it is heading for.
    [[nodiscard]] double target() const { return _value.target(); }

    // Runs from the value shown towards 1 (forward) or 0 (reverse), in the share of the full time
    // that the remaining way takes, so that turning back half-way takes half the time.
    void forward();
    void reverse();
    // Jumps to `value` (clamped to 0..1) and stops.
    void set(double value);

Q_SIGNALS:
    // Once a frame while running, and on every jump.
    void changed();

private:
    void runTo(double to);

    int _ms;
    Animation _value;
};

} // namespace tesmaro
