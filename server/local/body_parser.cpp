#include "server/local/body_parser.h"

#include "server/local/json_memory.h"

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

void BodyParser::parse(HttpRequest request, std::function<qsizetype()> room, Parsed parsed) {
    _waiting.push_back({std::move(request), std::move(room), std::move(parsed)});
    if (!_busy) startNext();
}

void BodyParser::startNext() {
    _busy = !_waiting.empty();
    if (!_busy) return;
    Job job = std::move(_waiting.front());
    _waiting.pop_front();
    const qsizetype room = job.room();
    QMetaObject::invokeMethod(
        _worker,
        [this, job = std::move(job), room]() mutable {
            JsonMemory memory(room, &_progress);
            try {
                Json value = job.request.json(&memory);
                job.request.parsed = std::make_shared<ParsedBody>(ParsedBody{std::move(value), false, memory.bytes(), false});
            } catch (const JsonMemory::TooLarge &) {
                job.request.parsed = std::make_shared<ParsedBody>(ParsedBody{Json(), false, 0, true});
            } catch (...) {
                // Parsed again where it is read, which refuses it in its own words.
            }
            // Back on the event loop; dropped with this object if it is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, job = std::move(job), room]() mutable {
                    // From here the request's parsed body counts where it waits.
                    _progress.store(0, std::memory_order_relaxed);
                    job.parsed(std::move(job.request), room);
                    startNext();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace tesmaro::test
