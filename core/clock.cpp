/*
 * Answers what time it is from one process-wide source: the clock set by install, or else a system
 * clock built, with its monotonic timer started, on first use.
 */
#include "core/clock.h"

#include <QElapsedTimer>

namespace tesmaro {
namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { _timer.start(); }
    [[nodiscard]] qint64 elapsedMs() const override { return _timer.elapsed(); }
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

private:
    QElapsedTimer _timer;
};

const Clock &systemClock() {
    static const SystemClock clock;
    return clock;
}

// Borrowed, not owned; null makes current() fall back to systemClock().
const Clock *installed = nullptr;

} // namespace

const Clock &Clock::current() { return installed != nullptr ? *installed : systemClock(); }

void Clock::install(const Clock *clock) { installed = clock; }

} // namespace tesmaro
