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
};

// A successful answer (status below 400).
struct BackendResponse {
    int status = 0;
    QByteArray body;
};

} // namespace tesmaro
