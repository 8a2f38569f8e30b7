#pragma once

#include <QString>

#include <stdexcept>

namespace tesmaro {

// A refusal of the sign-in service, as it sent it: its error code ("invalid_credentials",
// "otp_expired", ...), its message and the HTTP status. Errors that the client raises itself
// carry no status. Failures to reach the service are BackendError transport failures or
// time-outs, which the offline layer counts as network failures.
class AuthError : public std::runtime_error {
public:
    AuthError(QString message, QString code = {}, int status = 0);

    [[nodiscard]] const QString &message() const { return _message; }
    // Empty when the service sent none.
    [[nodiscard]] const QString &code() const { return _code; }
    // The HTTP status; 0 when there is none.
    [[nodiscard]] int status() const { return _status; }
    // The status as text ("429"), empty when there is none.
    [[nodiscard]] QString statusText() const;

private:
    QString _message;
    QString _code;
    int _status;
};

} // namespace tesmaro
