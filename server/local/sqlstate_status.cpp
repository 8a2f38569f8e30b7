#include "server/local/sqlstate_status.h"

#include <array>
#include <utility>

namespace tesmaro::test {
namespace {

// The REST service's own errors that the local backend raises.
constexpr std::array<std::pair<const char *, int>, 16> kRestCodes{{
    {"PGRST000", 503}, {"PGRST100", 400}, {"PGRST101", 405}, {"PGRST102", 400},
    {"PGRST103", 416}, {"PGRST116", 406}, {"PGRST117", 405}, {"PGRST125", 404},
    {"PGRST200", 400}, {"PGRST201", 300}, {"PGRST202", 404}, {"PGRST204", 400},
    {"PGRST205", 404}, {"PGRST301", 401}, {"PGRST302", 401}, {"PGRST303", 401},
}};

// SQLSTATE classes (the first two characters) and their status; an exact code is looked up first.
// 21000 is a cardinality violation such as a merge upsert that names one key twice: the REST
// service counts it a server error, but for an update or delete without a filter (below).
constexpr std::array<std::pair<const char *, int>, 9> kExactStates{{
    {"23503", 409}, {"23505", 409}, {"25006", 405}, {"53400", 500}, {"P0001", 400},
    {"42883", 404}, {"42P01", 404}, {"42P17", 500}, {"21000", 500},
}};
constexpr std::array<std::pair<const char *, int>, 19> kStateClasses{{
    {"08", 503}, {"09", 500}, {"0L", 403}, {"0P", 403}, {"25", 500}, {"28", 403}, {"2D", 500},
    {"38", 500}, {"39", 500}, {"3B", 500}, {"40", 500}, {"53", 503}, {"54", 500}, {"55", 500},
    {"57", 500}, {"58", 500}, {"F0", 500}, {"HV", 500}, {"P0", 500},
}};

} // namespace

int httpStatusOf(const QString &code, bool signedIn, const QString &message) {
    if (code.startsWith(QLatin1String("PGRST"))) {
        for (const auto &[name, status] : kRestCodes) {
            if (code == QLatin1String(name)) return status;
        }
        return 400;
    }
    // PTxyz names its status itself.
    if (code.size() == 5 && code.startsWith(QLatin1String("PT"))) {
        bool ok = false;
        const int status = code.mid(2).toInt(&ok);
        if (ok) return status;
    }
    if (code == QLatin1String("42501")) return signedIn ? 403 : 401;
    if (code == QLatin1String("21000") && message.endsWith(QLatin1String("requires a WHERE clause"))) return 400;
    for (const auto &[name, status] : kExactStates) {
        if (code == QLatin1String(name)) return status;
    }
    if (code.startsWith(QLatin1String("XX"))) return 500;
    for (const auto &[prefix, status] : kStateClasses) {
        if (code.startsWith(QLatin1String(prefix))) return status;
    }
    return 400;
}

} // namespace tesmaro::test
