#include "data/replay_verdict.h"

#include "data/backend/backend_error.h"
#include "data/backend/error_code.h"
#include "data/no_row_error.h"

#include <array>
#include <stdexcept>

namespace tesmaro {
namespace {

// Reasons of transport failures that come before anything was sent.
constexpr std::array<const char *, 3> kNeverSent{"Connection refused", "Failed host lookup", "Network is unreachable"};

Json refusalOf(int status, const QString &code, const QString &message) {
    return Json{{"status", status}, {"code", code.toStdString()}, {"message", message.toStdString()}};
}

} // namespace

bool ReplayVerdict::mayHaveReached(const std::exception_ptr &failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        // A send lost before the one answered may still be carried out.
        if (e.isTimeout() || e.followsALostSend()) return true;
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

std::exception_ptr ReplayVerdict::afterALostSend(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        return std::make_exception_ptr(e.afterALostSend());
    } catch (...) {
        return failure;
    }
}

ReplayVerdict ReplayVerdict::of(const std::exception_ptr &failure) {
    ReplayVerdict verdict;
    verdict.uncertain = mayHaveReached(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        if (e.isRefusal()) {
            // The code decides, not the status: the hosted REST service answers a missing row
            // (P0002) with 500 and a rule (P0001) with 400. Only an answer that asks for
            // credentials (401: a token it could not take, or the anonymous role refused) says
            // more than its code, and then a renewed token may help.
            verdict.renewToken = e.status() == 401;
            verdict.refused = !verdict.renewToken && ErrorCode::isDeliberate(e);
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
