#include "tests/support/wait_until.h"

#include "tests/support/wait_factor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace tesmaro::test {

bool waitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds limit) {
    // Checked before any event is handled: a pass could undo what the caller waits for.
    if (predicate()) return true;
    const QDeadlineTimer deadline(scaledWait(limit), Qt::PreciseTimer);
    // Timers wake the blocked pass: one at the limit, one for predicates no event announces.
    QTimer atLimit;
    atLimit.setSingleShot(true);
    atLimit.setTimerType(Qt::PreciseTimer);
    atLimit.start(scaledWait(limit));
    QTimer look;
    look.start(10);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (predicate()) return true;
    } while (!deadline.hasExpired());
    return predicate();
}

} // namespace tesmaro::test
