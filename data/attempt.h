#pragma once

#include "data/backend/query_builder.h"
#include "data/time_limit.h"
#include "engine/format_error.h"

#include <QDeadlineTimer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace tesmaro {

// One bounded attempt to reach the backend: a read of the offline layer or the replay of one
// outbox entry. Its requests share the attempt's deadline, so a request still open when the
// time is up is aborted by the client; once the attempt has expired or was called off nothing
// more is sent through it and nothing it wants cached is stored, so a late answer can never
// overwrite newer local data. Copies share the attempt.
class Attempt {
public:
    explicit Attempt(std::chrono::milliseconds limit);

    [[nodiscard]] std::chrono::milliseconds limit() const { return _state->limit; }
    // The time is up or the attempt was called off.
    [[nodiscard]] bool expired() const;
    void abort() const { _state->aborted = true; }
    // The time left, at least one millisecond; raises the time-out once expired.
    [[nodiscard]] std::chrono::milliseconds left() const;

    // A query on a table whose request ends with the attempt.
    [[nodiscard]] QueryBuilder from(QString table) const;
    // A remote procedure whose request ends with the attempt; answers its JSON value.
    [[nodiscard]] QCoro::Task<Json> rpc(QString name, Json params = Json::object()) const;

    // Waits for the work at most until the deadline; then calls the attempt off and fails with
    // the time-out.
    template <typename T>
    [[nodiscard]] QCoro::Task<T> bound(QCoro::Task<T> work) const;

private:
    struct State {
        std::chrono::milliseconds limit;
        QDeadlineTimer deadline;
        bool aborted = false;
    };
    std::shared_ptr<State> _state;
};

template <typename T>
QCoro::Task<T> Attempt::bound(QCoro::Task<T> work) const {
    const Attempt self = *this;
    return TimeLimit::within(std::move(work), std::chrono::milliseconds(_state->deadline.remainingTime()),
                             [self] { self.abort(); });
}

} // namespace tesmaro
