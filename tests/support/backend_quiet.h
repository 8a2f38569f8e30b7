#pragma once

#include "data/backend/backend_client.h"
#include "server/local/backend_server.h"
#include "tests/support/wait_factor.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

namespace tesmaro::test {

// Whether a request of the program is under way on its side: sent but not yet at the backend, or
// answered but the answer not yet taken. The backend's log shows neither, and a busy machine can
// hold the program in that gap for longer than a quiet.
inline bool programRequestUnderWay() {
    const auto replies = BackendClient::network()->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    return std::any_of(replies.begin(), replies.end(), [](const QNetworkReply *reply) { return reply->isRunning(); });
}

// Waits until no request is under way at the backend or in the program, none has come for
// `quiet` (stretched by the build's wait factor) and `idle` holds (the screen is not busy), at
// most for the limit; answers whether it came to that. The quiet is measured in time, not in rounds of the event
// loop, which come as fast as events do.
inline bool waitBackendQuiet(const BackendServer &backend, const std::function<bool()> &idle = {},
                             std::chrono::milliseconds quiet = std::chrono::milliseconds(80),
                             std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    quiet = scaledWait(quiet);
    QElapsedTimer still;
    still.start();
    std::size_t seen = 0;
    return waitUntil(
        [&] {
            const auto log = backend.requests();
            const bool pending = std::any_of(log.begin(), log.end(), [](const LoggedRequest &r) {
                return r.state == LoggedRequest::State::Pending;
            });
            if (pending || log.size() != seen || programRequestUnderWay() || (idle && !idle())) still.restart();
            seen = log.size();
            return still.elapsed() >= quiet.count();
        },
        limit);
}

} // namespace tesmaro::test
