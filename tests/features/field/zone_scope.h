#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tesmaro::test {

// The time zone of the process for one test; the one before it comes back at the end.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone) : _had(qEnvironmentVariableIsSet("TZ")), _was(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope() {
        if (_had) qputenv("TZ", _was);
        else qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    bool _had;
    QByteArray _was;
};

} // namespace tesmaro::test
