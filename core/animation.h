#pragma once

#include "core/curve.h"

#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace tesmaro {

// A value that moves from one number to another over a time, read from the current Clock.
// While it runs, the FrameDriver calls its tick once a frame (a widget's update() by default),
// so a control only reads value() in its paint. Tests step it with a fake clock.
class Animation {
public:
    Animation() = default;
    // Repaints `target` on every frame while running.
    explicit Animation(QWidget *target, double value = 0);
    // Calls `onTick` on every frame while running, as long as `owner` lives.
    Animation(QObject *owner, std::function<void()> onTick, double value = 0);

    void start(double from, double to, int ms, Curve curve = Curve::linear());
    // Starts from the value shown now, so an interrupted animation turns without a jump.
    void animateTo(double to, int ms, Curve curve = Curve::linear());
    // Moves towards 1 while `on` holds and towards 0 otherwise (hover and press tints); a target
    // already set starts nothing, so a repeated state keeps the running move.
    void follow(bool on, int ms, Curve curve = Curve::standard());
    // Jumps to `value` and stops.
    void set(double value);

    [[nodiscard]] double value() const;
    // The share of the time that has passed, 0 to 1, before the curve.
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool running() const;
    [[nodiscard]] double target() const { return _to; }

private:
    QPointer<QObject> _owner;
    std::function<void()> _onTick;
    double _from = 0;
    double _to = 0;
    qint64 _startMs = 0;
    int _ms = 0;
    Curve _curve = Curve::linear();
    // Held while a run asks for frames: a new start, set() or the end of the animation drops it,
    // and the run's frames stop with it instead of ticking on to the old end time.
    std::shared_ptr<const char> _run;
};

} // namespace tesmaro
