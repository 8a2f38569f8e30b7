#pragma once

#include "core/animation.h"
#include "core/curve.h"

#include <QObject>

#include <optional>

namespace tesmaro {

// A value from 0 to 1 that a screen runs forward (towards 1) or in reverse (towards 0) over a
// duration, for the movements that outlive one control: sashes that open, a drawing that draws
// itself in, a block that unfolds. Time is read from the current Clock (tests step it with their
// fake clock). Each run eases from the value shown to its end with the curve of its direction,
// so a full run back mirrors the run out, and turning round half-way takes half the duration
// without a jump.
class AnimationController : public QObject {
    Q_OBJECT
public:
    // Where the value stands: at 0, moving up, moving down, at 1.
    enum class Status { dismissed, forward, reverse, completed };
    Q_ENUM(Status)

    struct Config {
        int durationMs = 300;
        Curve curve = Curve::linear();
        // The curve of runs in reverse; none: the forward one.
        std::optional<Curve> reverseCurve = std::nullopt;
        double value = 0; // where it stands at first
    };

    explicit AnimationController(Config config, QObject *parent = nullptr);

    [[nodiscard]] int durationMs() const { return _config.durationMs; }
    // The eased value, 0 to 1.
    [[nodiscard]] double value() const;
    // How far it stands in time, 0 to 1, before any curve.
    [[nodiscard]] double rawValue() const { return _raw.value(); }
    [[nodiscard]] Status status() const { return _status; }
    [[nodiscard]] bool isAnimating() const { return _running; }
    // True while the last run (or the jump) went towards 1.
    [[nodiscard]] bool isForward() const { return _forward; }

    // Runs to 1, from `from` when given, else from where it stands.
    void forward(std::optional<double> from = std::nullopt);
    // Runs to 0, from `from` when given, else from where it stands.
    void reverse(std::optional<double> from = std::nullopt);
    // Runs forward when it last went in reverse or stands at 0, else in reverse.
    void toggle();
    // Jumps to `value` (clamped to 0 .. 1) and stops there.
    void setValue(double value);
    // Stops where it stands.
    void stop();

Q_SIGNALS:
    // On every frame while it runs, and on every jump.
    void changed();
    // When the status changes: a run starts, reaches its end, or a jump lands.
    void statusChanged(tesmaro::AnimationController::Status status);

private:
    void runTo(double target, std::optional<double> from);
    void ticked();
    void jump(double value);
    void setStatus(Status status);

    Config _config;
    Animation _raw;   // linear in time; ticks the frames
    Animation _eased; // what value() shows
    Status _status = Status::dismissed;
    bool _forward = true;
    bool _running = false;
};

} // namespace tesmaro
