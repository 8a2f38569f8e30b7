/*
 * Bounds backend requests by one shared deadline: a query or procedure call takes the time left as
 * its own limit, and an expired attempt throws instead of sending.
 */
#include "data/attempt.h"

#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/rest_encoding.h"

namespace tesmaro {
namespace {

QCoro::Task<Json> attemptJsonOf(QCoro::Task<BackendResponse> sending) {
    const BackendResponse response = co_await sending;
    co_return BackendClient::parseBody(response);
}

} // namespace

Attempt::Attempt(std::chrono::milliseconds limit)
    : _state(std::make_shared<State>(State{limit, QDeadlineTimer(limit), false})) {}

bool Attempt::expired() const {
    return _state->aborted || _state->deadline.hasExpired();
}

std::chrono::milliseconds Attempt::left() const {
    if (expired()) throw BackendError::timeout(_state->limit);
    // The deadline can run out just after the check above, leaving 0; the floor keeps the limit
    // positive.
    return std::max(std::chrono::milliseconds(1), std::chrono::milliseconds(_state->deadline.remainingTime()));
}

QueryBuilder Attempt::from(QString table) const {
    return BackendClient::instance().from(std::move(table)).timeLimit(left());
}

// Not a coroutine itself, so an expired attempt throws at the call and not at the co_await.
QCoro::Task<Json> Attempt::rpc(QString name, Json params) const {
    BackendRequest request;
    request.method = "POST";
    request.target = "/rest/v1/rpc/" + RestEncoding::component(name);
    request.body = QByteArray::fromStdString(params.dump());
    request.timeLimit = left();
    return attemptJsonOf(BackendClient::instance().send(std::move(request)));
}

} // namespace tesmaro
