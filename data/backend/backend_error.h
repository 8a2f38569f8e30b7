#pragma once

#include "engine/format_error.h"

#include <QString>

#include <chrono>
#include <stdexcept>

namespace tesmaro {

// The one failure of a backend call. The offline layer tells a refusal (the backend answered
// with an HTTP error) from a transport failure or a time-out (the backend was not reached).
class BackendError : public std::runtime_error {
public:
    enum class Kind { Refusal, Transport, Timeout };

    // The backend's answer with status >= 300; message, code, details and hint as it sent them.
    [[nodiscard]] static BackendError refusal(int status, QString code, QString message, Json details = nullptr,
                                              Json hint = nullptr);
    // The backend could not be reached or the connection broke; the reason names the kind of
    // failure ("Connection refused", "Connection closed", ...).
    [[nodiscard]] static BackendError transport(QString reason);
    [[nodiscard]] static BackendError timeout(std::chrono::milliseconds limit);

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] bool isRefusal() const { return _kind == Kind::Refusal; }
    [[nodiscard]] bool isTransport() const { return _kind == Kind::Transport; }
    [[nodiscard]] bool isTimeout() const { return _kind == Kind::Timeout; }
    // HTTP status of a refusal; 0 otherwise.
    [[nodiscard]] int status() const { return _status; }
    [[nodiscard]] const QString &code() const { return _code; }
    // The backend's message for a refusal, the reason of a transport failure or the time-out.
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const Json &details() const { return _details; }
    [[nodiscard]] const Json &hint() const { return _hint; }

    // Whether an earlier send of the same request went out whole and was never answered (the
    // network stack sent the request again on its own): that send may have taken effect, so this
    // failure, the answer to a later send, says nothing of whether the request did.
    [[nodiscard]] bool followsALostSend() const { return _followsALostSend; }
    // The same failure, answered to a send that followed a lost one.
    [[nodiscard]] BackendError afterALostSend() const;

private:
    BackendError(Kind kind, int status, QString code, QString message, Json details, Json hint);

    Kind _kind;
    int _status;
    QString _code;
    QString _message;
    Json _details;
    Json _hint;
    bool _followsALostSend = false;
};

} // namespace tesmaro
