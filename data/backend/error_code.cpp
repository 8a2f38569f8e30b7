/*
 * Sorts refusals by their code first and by HTTP status only where the code settles nothing. A
 * transport failure or time-out answers false to every question here, tookNoEffect included.
 */
#include "data/backend/error_code.h"

#include "data/backend/backend_error.h"

namespace tesmaro {
namespace {

// The length check keeps longer codes out of a class: "22P02" is in class "22", while "PGRST204"
// is in none.
bool isClass(const QString &code, const char *prefix) {
    return code.size() == 5 && code.startsWith(QLatin1String(prefix));
}

bool isOneOf(const QString &code, std::initializer_list<const char *> codes) {
    for (const char *each : codes) {
        if (code == QLatin1String(each)) return true;
    }
    return false;
}

// A code of PostgreSQL or of the REST service, rather than a gateway's or a proxy's own.
bool isServiceCode(const QString &code) {
    if (code.startsWith(QLatin1String("PGRST"))) return true;
    if (code.size() != 5) return false;
    for (const QChar each : code) {
        if (!(each.isDigit() || (each >= u'A' && each <= u'Z'))) return false;
    }
    return true;
}

} // namespace

bool ErrorCode::isDeliberate(const BackendError &error) {
    if (!error.isRefusal()) return false;
    const QString &code = error.code();
    return isClass(code, "P0") || isClass(code, "22") || isClass(code, "23") ||
           isOneOf(code, {"42501", "LIMIT", "42703", "PGRST204", "PGRST116"});
}

bool ErrorCode::isRollback(const BackendError &error) {
    return error.isRefusal() && isOneOf(error.code(), {"40001", "40P01"});
}

bool ErrorCode::isCancelled(const BackendError &error) {
    return error.isRefusal() && error.code() == QLatin1String("57014");
}

bool ErrorCode::isUnavailable(const BackendError &error) {
    if (!error.isRefusal()) return false;
    const QString &code = error.code();
    // 53400 with status 503 falls through to the last line and is false there too, because it is a
    // service code.
    if (isClass(code, "08") || (isClass(code, "53") && code != QLatin1String("53400"))) return true;
    if (isOneOf(code, {"PGRST000", "PGRST001", "PGRST002", "PGRST003"})) return true;
    const int status = error.status();
    return (status == 502 || status == 503 || status == 504) && !isServiceCode(code);
}

bool ErrorCode::tookNoEffect(const BackendError &error) {
    // An answer to a send after a lost one tells of that send only.
    if (!error.isRefusal() || error.followsALostSend()) return false;
    // The codes are asked before the status, so a P0002 that came with a 500 still counts as
    // without effect.
    if (isDeliberate(error) || isRollback(error) || isCancelled(error)) return true;
    const int status = error.status();
    // A bare 404 gives true here; 408, 429 and anything from 500 up leave the outcome open.
    return status < 500 && status != 408 && status != 429;
}

} // namespace tesmaro
