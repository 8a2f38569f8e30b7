/*
 * Runs a nested event loop that checks the predicate every millisecond until it holds or the
 * scaled limit passes.
 */
#include "tests/support/event_wait.h"

#include "tests/support/wait_factor.h"

#include <QEventLoop>
#include <QTimer>

namespace tesmaro::test {

bool waitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds limit) {
    if (predicate()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate()) loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(scaledWait(limit));
    loop.exec();
    // Asked again because the loop also ends at the deadline, which says nothing about the
    // predicate.
    return predicate();
}

} // namespace tesmaro::test
