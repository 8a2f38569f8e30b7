/*
 * Carries a sign-in refusal as an exception.
 */
#include "data/backend/auth_error.h"

namespace tesmaro {

// The base class is initialized first, so it reads `message` before the move.
AuthError::AuthError(QString message, QString code, int status)
    : std::runtime_error(message.toStdString()), _message(std::move(message)), _code(std::move(code)),
      _status(status) {}

QString AuthError::statusText() const {
    return _status == 0 ? QString() : QString::number(_status);
}

} // namespace tesmaro
