#pragma once

#include "core/clock.h"

namespace tesmaro::test {

// A clock that moves only when a test says so. Starts at 0 ms and 2026-01-15 09:00 UTC.
class FakeClock final : public Clock {
public:
    [[nodiscard]] qint64 elapsedMs() const override { return _elapsedMs; }
    [[nodiscard]] QDateTime now() const override { return _start.addMSecs(_elapsedMs); }

    void advance(qint64 ms) { _elapsedMs += ms; }
    // Sets the wall-clock time; elapsed time keeps counting from there.
    void setNow(const QDateTime &now) { _start = now.toUTC().addMSecs(-_elapsedMs); }

private:
    qint64 _elapsedMs = 0;
    QDateTime _start = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
};

} // namespace tesmaro::test
