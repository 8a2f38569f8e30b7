#pragma once

#include "server/local/http_request.h"

#include <QObject>
#include <QThread>

#include <deque>
#include <functional>

namespace tesmaro::test {

// Parses request bodies as JSON on a thread of its own while the event loop serves the other
// connections: a large body costs its parse there, not everyone's wait. Each request comes back
// on the event loop's thread with its parsed body (HttpRequest::json hands it over); the parse
// touches nothing but the request, and the backend's tables stay on the event loop's thread. One
// body is parsed at a time, and the next only once the last one's request was handled, so that
// no more than one parsed body is held at once. A body it cannot parse comes back as it went and
// is parsed, and refused, where it is read.
class BodyParser : public QObject {
    Q_OBJECT
public:
    using Parsed = std::function<void(HttpRequest)>;

    BodyParser();
    // Waits for the body being parsed; the requests still waiting are dropped.
    ~BodyParser() override;
    BodyParser(const BodyParser &) = delete;
    BodyParser &operator=(const BodyParser &) = delete;

    // Parses the request's body and calls `parsed` with it from the event loop.
    void parse(HttpRequest request, Parsed parsed);

private:
    struct Job {
        HttpRequest request;
        Parsed parsed;
    };

    void startNext();

    QThread _thread;
    QObject *_worker;
    std::deque<Job> _waiting;
    bool _busy = false;
};

} // namespace tesmaro::test
