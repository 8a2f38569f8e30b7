#pragma once

#include "server/local/http_request.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>

namespace tesmaro::test {

// Parses request bodies as JSON on a thread of its own while the event loop serves the other
// connections: a large body costs its parse there, not everyone's wait. Each request comes back
// on the event loop's thread with its parsed body (HttpRequest::json hands it over); the parse
// touches nothing but the request, and the backend's tables stay on the event loop's thread. One
// body is parsed at a time, within the memory its caller gives it when its parse starts (`room`):
// a body whose value would take more comes back without it, marked too large (ParsedBody), the
// part built freed. A body it cannot parse comes back as it went and is parsed, and refused,
// where it is read.
class BodyParser : public QObject {
    Q_OBJECT
public:
    // The request, and the memory its value was given.
    using Parsed = std::function<void(HttpRequest, qsizetype room)>;

    BodyParser();
    // Waits for the body being parsed; the requests still waiting are dropped.
    ~BodyParser() override;
    BodyParser(const BodyParser &) = delete;
    BodyParser &operator=(const BodyParser &) = delete;

    // Parses the request's body, its value taking at most what `room` answers when its parse
    // starts, and calls `parsed` with it from the event loop.
    void parse(HttpRequest request, std::function<qsizetype()> room, Parsed parsed);
    // What the value being parsed takes so far (until its request came back).
    [[nodiscard]] qsizetype parsingBytes() const { return _progress.load(std::memory_order_relaxed); }

private:
    struct Job {
        HttpRequest request;
        std::function<qsizetype()> room;
        Parsed parsed;
    };

    void startNext();

    QThread _thread;
    QObject *_worker;
    std::deque<Job> _waiting;
    bool _busy = false;
    std::atomic<qsizetype> _progress{0};
};

} // namespace tesmaro::test
