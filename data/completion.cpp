/*
 * Resumes waiting coroutines through the application's event loop, once, when the shared event is
 * completed.
 */
#include "data/completion.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tesmaro {

Completion::Completion() : _state(std::make_shared<State>()) {}

void Completion::complete() const {
    if (_state->done) return;
    _state->done = true;
    std::vector<std::coroutine_handle<>> waiters;
    // Emptying the shared list first leaves no scheduled handle behind in it.
    waiters.swap(_state->waiters);
    for (const std::coroutine_handle<> waiter : waiters) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace tesmaro
