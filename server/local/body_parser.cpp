#include "server/local/body_parser.h"

namespace tesmaro::test {

BodyParser::BodyParser() : _worker(new QObject) {
    _worker->moveToThread(&_thread);
    _thread.setObjectName(QStringLiteral("body parser"));
    _thread.start();
}

BodyParser::~BodyParser() {
    _thread.quit();
    _thread.wait();
    delete _worker;
}

void BodyParser::parse(HttpRequest request, Parsed parsed) {
    _waiting.push_back({std::move(request), std::move(parsed)});
    if (!_busy) startNext();
}

void BodyParser::startNext() {
    _busy = !_waiting.empty();
    if (!_busy) return;
    Job job = std::move(_waiting.front());
    _waiting.pop_front();
    QMetaObject::invokeMethod(
        _worker,
        [this, job = std::move(job)]() mutable {
            try {
                job.request.parsed = std::make_shared<ParsedBody>(ParsedBody{job.request.json()});
            } catch (...) {
                // Parsed again where it is read, which refuses it in its own words.
            }
            // Back on the event loop; dropped with this object if it is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, job = std::move(job)]() mutable {
                    job.parsed(std::move(job.request));
                    startNext();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace tesmaro::test
