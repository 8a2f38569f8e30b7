#pragma once

#include "core/clock.h"

namespace tesmaro::test {

// Another clock's time shifted by a fixed amount: the clock of a computer that runs ahead of the
// true time (a positive shift) or behind it.
class ShiftedClock final : public Clock {
public:
    ShiftedClock(const Clock &base, qint64 shiftMs) : _base(base), _shiftMs(shiftMs) {}

    [[nodiscard]] qint64 elapsedMs() const override { return _base.elapsedMs(); }
    [[nodiscard]] QDateTime now() const override { return _base.now().addMSecs(_shiftMs); }

private:
    const Clock &_base;
    qint64 _shiftMs;
};

} // namespace tesmaro::test
