#pragma once

#include "core/clock.h"
#include "tests/support/fake_clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <ctime>

namespace tesmaro::test {

// The local zone Europe/Belgrade (with its summer time) and a fake clock for one test.
class FinanceZone {
public:
    FinanceZone() {
        _hadZone = qEnvironmentVariableIsSet("TZ");
        _zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Belgrade");
        tzset();
        Clock::install(&clock);
    }
    ~FinanceZone() {
        Clock::install(nullptr);
        if (_hadZone) qputenv("TZ", _zone);
        else qunsetenv("TZ");
        tzset();
    }
    FinanceZone(const FinanceZone &) = delete;
    FinanceZone &operator=(const FinanceZone &) = delete;

    // Sets the clock to a local wall time of Belgrade.
    void setLocal(const QDate &date, const QTime &time) {
        clock.setNow(QDateTime(date, time, QTimeZone("Europe/Belgrade")));
    }

    FakeClock clock;

private:
    bool _hadZone = false;
    QByteArray _zone;
};

} // namespace tesmaro::test
