#include "data/backend/backend_clock.h"

#include <QLocale>

#include <algorithm>

namespace tesmaro {
namespace {

// How far narrower bounds may move the time back: a time answered before holds that long.
constexpr qint64 kHoldMs = 2000;

} // namespace

void BackendClock::observe(const QDateTime &date, const QDateTime &sent, const QDateTime &arrived) {
    if (!date.isValid() || !sent.isValid() || !arrived.isValid() || arrived < sent) return;
    const qint64 dated = date.toMSecsSinceEpoch();
    const Bounds answer{dated - arrived.toMSecsSinceEpoch(), dated + 1000 - sent.toMSecsSinceEpoch()};
    Bounds next = answer;
    if (_bounds) {
        const Bounds both{std::max(answer.low, _bounds->low), std::min(answer.high, _bounds->high)};
        if (both.low <= both.high) next = both;
    }
    if (_bounds == next) return;
    _bounds = next;
    if (_listener) _listener(next);
}

void BackendClock::assume(Bounds bounds) {
    if (bounds.low > bounds.high) return;
    _bounds = bounds;
}

QDateTime BackendClock::now(const QDateTime &local) {
    QDateTime at = _bounds ? local.addMSecs(_bounds->middle()) : local;
    if (_latest.isValid() && at < _latest && at.msecsTo(_latest) < kHoldMs) at = _latest;
    _latest = at;
    return at.toUTC();
}

std::optional<QDateTime> BackendClock::dateOf(const QByteArray &header) {
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(header.trimmed()), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!at.isValid()) return std::nullopt;
    at.setTimeSpec(Qt::UTC);
    return at;
}

} // namespace tesmaro
