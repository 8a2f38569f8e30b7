#pragma once

#include <QDateTime>

namespace tesmaro {

// The time that animations, timers of screens and "today" read. The program uses the system
// clock; tests install a fake one that they move by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale; only differences mean anything.
    [[nodiscard]] virtual qint64 elapsedMs() const = 0;
    // The wall-clock time, UTC.
    [[nodiscard]] virtual QDateTime now() const = 0;

    [[nodiscard]] static const Clock &current();
    // Makes `clock` the current clock; nullptr goes back to the system clock. The caller keeps
    // ownership and must reinstall before destroying it.
    static void install(const Clock *clock);
};

} // namespace tesmaro
