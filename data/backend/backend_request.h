#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <chrono>
#include <optional>

namespace tesmaro {

// One HTTP call to the backend, complete but for the endpoint and the credentials, which the
// client adds when it sends it. `target` is the path below the endpoint with its encoded query.
struct BackendRequest {
    QByteArray method = "GET";
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The client's own time limit applies when none is given.
    std::optional<std::chrono::milliseconds> timeLimit;
    // Whether the network stack may send it again on its own when its connection closes before
    // the answer. Not a procedure or a server function: the backend may have carried it out
    // already, and the caller then hears of a closed connection instead.
    bool resendable = true;
};

// A successful answer (status below 400).
struct BackendResponse {
    int status = 0;
    QByteArray body;
    // The rows answered and, when counted, how many match: "0-999/4200", "*/4200" or "0-9/*".
    QByteArray contentRange = {};
};

} // namespace tesmaro
