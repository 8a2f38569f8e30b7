#include "data/replay_verdict.h"

#include "data/backend/backend_error.h"
#include "data/no_row_error.h"

#include <array>
#include <stdexcept>

namespace tesmaro {
namespace {

// Reasons of transport failures that come before anything was sent.
constexpr std::array<const char *, 3> kNeverSent{"Connection refused", "Failed host lookup", "Network is unreachable"};

// SQLSTATE classes 22 (data exception: a malformed or out-of-range value) and 23 (integrity
// constraint: duplicate, missing parent, missing value, check).
bool isDataState(const QString &code) {
    return code.size() == 5 && (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")));
}

bool refusesTheData(const BackendError &e) {
    const int status = e.status();
    const QString &code = e.code();
    if ((status == 400 || status == 409 || status == 422) && isDataState(code)) return true;
    // A column the body or a filter names that the table does not have.
    if (status == 400 && (code == QLatin1String("PGRST204") || code == QLatin1String("42703"))) return true;
    // Row security or a missing privilege refused the insert or change.
    if (status == 403 && code == QLatin1String("42501")) return true;
    // Not exactly one row for an object answer.
    if (status == 406 && code == QLatin1String("PGRST116")) return true;
    // What the entry changes is not there (a quote or position deleted meanwhile): the hosted
    // REST service answers this code with 500, so the code decides, not the status.
    if (code == QLatin1String("P0002")) return true;
    return false;
}

Json refusalOf(int status, const QString &code, const QString &message) {
    return Json{{"status", status}, {"code", code.toStdString()}, {"message", message.toStdString()}};
}

} // namespace

bool ReplayVerdict::mayHaveReached(const std::exception_ptr &failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        if (e.isTimeout()) return true;
        if (e.isTransport()) {
            for (const char *reason : kNeverSent) {
                if (e.message().startsWith(QLatin1String(reason))) return false;
            }
            return true;
        }
        // A gateway that gave up or lost its upstream may have handed the request on.
        return e.status() == 502 || e.status() == 504;
    } catch (...) {
        return false;
    }
}

ReplayVerdict ReplayVerdict::of(const std::exception_ptr &failure) {
    ReplayVerdict verdict;
    verdict.uncertain = mayHaveReached(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        if (e.isRefusal()) {
            verdict.refused = refusesTheData(e);
            verdict.renewToken = e.status() == 401;
            verdict.refusal = refusalOf(e.status(), e.code(), e.message());
        }
    } catch (const NoRowError &e) {
        verdict.refused = true;
        verdict.refusal = refusalOf(0, QStringLiteral("no_row"), QString::fromUtf8(e.what()));
    } catch (const std::invalid_argument &e) {
        // An entry that lacks what its op needs can never be sent.
        verdict.refused = true;
        verdict.refusal = refusalOf(0, QStringLiteral("malformed_entry"), QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return verdict;
}

} // namespace tesmaro
