/*
 * Describes an exception in a short text made of fixed words, numbers and shortened codes, leaving
 * out its `what()` text. The pointer overload rethrows to get at the object and passes it to the
 * other one, which tests the project's own types before the standard ones; `transportKind` and
 * `channelKind` word two of its cases.
 */
#include "data/log_text.h"

#include "data/backend/auth_error.h"
#include "data/backend/backend_error.h"
#include "data/platform/channel_error.h"
#include "data/records/record_error.h"
#include "data/result_type_error.h"
#include "engine/format_error.h"

#include <array>

namespace tesmaro {
namespace {

// Our own names of transport failures: fixed texts that quote nothing (the rest of a reason may
// carry the system's text, which can name the address with its query).
constexpr std::array<const char *, 6> kTransportNames{
    "Connection refused", "Connection closed", "Failed host lookup", "Network is unreachable",
    "Malformed answer", "Transport failure",
};

// Only the matched name is returned, never the rest of the reason: "Connection refused: ..." gives
// "transport failure (Connection refused)".
QString transportKind(const QString &reason) {
    for (const char *name : kTransportNames) {
        if (reason.startsWith(QLatin1String(name))) return QStringLiteral("transport failure (%1)").arg(QLatin1String(name));
    }
    return QStringLiteral("transport failure");
}

QString channelKind(ChannelError::Kind kind) {
    switch (kind) {
    case ChannelError::Kind::Unregistered: return QStringLiteral("no handler");
    case ChannelError::Kind::UnknownMethod: return QStringLiteral("unknown method");
    case ChannelError::Kind::BadArguments: return QStringLiteral("bad arguments");
    case ChannelError::Kind::BadReply: return QStringLiteral("bad reply");
    case ChannelError::Kind::Failed: return QStringLiteral("failure");
    }
    // Reached only by a value outside the enumerators. Without a `default`, compilers can warn
    // when a new kind is not handled above.
    return QStringLiteral("failure");
}

} // namespace

QString LogText::kindOf(const std::exception_ptr &error) {
    // Rethrowing a null pointer is undefined behaviour, so this check has to come first.
    if (!error) return QStringLiteral("no failure");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return kindOf(e);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QString LogText::kindOf(const std::exception &error) {
    if (const auto *backend = dynamic_cast<const BackendError *>(&error)) {
        // The order matters: an error that is both a time-out and a transport failure reads as a
        // time-out, and the status is used only when it is neither.
        if (backend->isTimeout()) return QStringLiteral("time-out");
        if (backend->isTransport()) return transportKind(backend->message());
        // Status 409 with code "23505" gives "HTTP 409 23505"; the cut at 32 characters bounds the
        // text.
        QString text = QStringLiteral("HTTP %1").arg(backend->status());
        if (!backend->code().isEmpty()) text += u' ' + backend->code().left(32);
        return text;
    }
    if (const auto *auth = dynamic_cast<const AuthError *>(&error)) {
        QString text = QStringLiteral("sign-in refusal");
        // A status of 0 is left out rather than printed.
        if (auth->status() != 0) text += u' ' + QString::number(auth->status());
        if (!auth->code().isEmpty()) text += u' ' + auth->code().left(48);
        return text;
    }
    if (const auto *channel = dynamic_cast<const ChannelError *>(&error)) {
        return QStringLiteral("channel \"%1\": %2").arg(channel->channel().left(32), channelKind(channel->kind()));
    }
    if (const auto *json = dynamic_cast<const nlohmann::json::exception *>(&error)) {
        // `parse_error` derives from the general JSON exception. Only the id is written, since the
        // library's message can quote the input.
        if (dynamic_cast<const nlohmann::json::parse_error *>(&error) != nullptr) {
            return QStringLiteral("JSON parse error %1").arg(json->id);
        }
        return QStringLiteral("JSON error %1").arg(json->id);
    }
    if (dynamic_cast<const RecordError *>(&error) != nullptr) return QStringLiteral("unreadable record");
    if (dynamic_cast<const FormatError *>(&error) != nullptr) return QStringLiteral("unreadable stored value");
    if (dynamic_cast<const ResultTypeError *>(&error) != nullptr) return QStringLiteral("answer of another type");
    // `std::invalid_argument` is a `std::logic_error`, so it must be tested before it or it would
    // read as "program error".
    if (dynamic_cast<const std::invalid_argument *>(&error) != nullptr) return QStringLiteral("invalid argument");
    if (dynamic_cast<const std::logic_error *>(&error) != nullptr) return QStringLiteral("program error");
    return QStringLiteral("failure");
}

} // namespace tesmaro
