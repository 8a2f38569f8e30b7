/*
 * Builds each failure of a backend call through a factory over one private constructor; only a
 * refusal is given an HTTP status, a code, details or a hint.
 */
#include "data/backend/backend_error.h"

namespace tesmaro {

// The base class is initialised before the members, so what() gets its text before the message is
// moved into _message.
BackendError::BackendError(Kind kind, int status, QString code, QString message, Json details, Json hint)
    : std::runtime_error(message.toStdString()), _kind(kind), _status(status), _code(std::move(code)),
      _message(std::move(message)), _details(std::move(details)), _hint(std::move(hint)) {}

BackendError BackendError::refusal(int status, QString code, QString message, Json details, Json hint) {
    return {Kind::Refusal, status, std::move(code), std::move(message), std::move(details), std::move(hint)};
}

BackendError BackendError::transport(QString reason) {
    return {Kind::Transport, 0, {}, std::move(reason), nullptr, nullptr};
}

BackendError BackendError::timeout(std::chrono::milliseconds limit) {
    return {Kind::Timeout, 0, {}, QStringLiteral("Timed out after %1 ms").arg(limit.count()), nullptr, nullptr};
}

BackendError BackendError::afterALostSend() const {
    BackendError later = *this;
    later._followsALostSend = true;
    return later;
}

} // namespace tesmaro
