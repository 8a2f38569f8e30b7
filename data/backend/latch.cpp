/*
 * Joins a direct call, a time limit and the watched object's destruction into one release.
 */
#include "data/backend/latch.h"

#include <qcoro/qcorosignal.h>

namespace tesmaro {

Latch::Latch(QObject *watched) {
    _limit.setSingleShot(true);
    connect(&_limit, &QTimer::timeout, this, &Latch::release);
    if (watched != nullptr) connect(watched, &QObject::destroyed, this, &Latch::release);
}

void Latch::release() {
    if (_released) return;
    // Set before emitting, so that a slot calling release() again returns at once.
    _released = true;
    _limit.stop();
    Q_EMIT released();
}

void Latch::releaseAfter(std::chrono::milliseconds limit) {
    if (!_released) _limit.start(limit);
}

QCoro::Task<> Latch::wait() {
    if (_released) co_return;
    co_await qCoro(this, &Latch::released);
}

} // namespace tesmaro
