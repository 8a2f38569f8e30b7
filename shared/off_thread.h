#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tesmaro {

// Runs work that takes longer than a frame (a document's layout and painting) on the
// application's thread pool and awaits it, so that the window keeps answering meanwhile. The
// work gets only values it owns (no widget, nothing the interface thread changes); its failure
// is raised at the await.
class OffThread {
public:
    OffThread() = delete;

    template <typename T>
    [[nodiscard]] static QCoro::Task<T> run(std::function<T()> work) {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
            try {
                promise->addResult(work());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        co_return co_await future;
    }
};

} // namespace tesmaro
