#include "data/backend/backend_clock.h"

#include <QLocale>

#include <algorithm>

namespace tesmaro {
namespace {

// How far narrower bounds may move the time back: a time answered before holds that long.
constexpr qint64 kHoldMs = 2000;

// How far apart two bounds lie: 0 when they meet.
qint64 gap(const BackendClock::Bounds &a, const BackendClock::Bounds &b) {
    if (a.high < b.low) return b.low - a.high;
    if (b.high < a.low) return a.low - b.high;
    return 0;
}

// What both bounds allow; `fallback` when they do not meet.
BackendClock::Bounds narrowed(const BackendClock::Bounds &a, const BackendClock::Bounds &b, const BackendClock::Bounds &fallback) {
    const BackendClock::Bounds both{std::max(a.low, b.low), std::min(a.high, b.high)};
    return both.low <= both.high ? both : fallback;
}

} // namespace

void BackendClock::observe(const QDateTime &date, const QDateTime &sent, const QDateTime &arrived) {
    if (!date.isValid() || !sent.isValid() || !arrived.isValid() || arrived < sent || date < earliest()) return;
    const qint64 dated = date.toMSecsSinceEpoch();
    const Bounds answer{dated - arrived.toMSecsSinceEpoch(), dated + 1000 - sent.toMSecsSinceEpoch()};
    // What the earlier answers agreed on, or this computer's own time while none told.
    const Bounds known = _bounds.value_or(Bounds{});
    if (gap(answer, known) <= kFollowMs) {
        _jump.reset();
        take(_bounds ? narrowed(answer, *_bounds, answer) : answer);
        return;
    }
    if (_jump && gap(answer, _jump->bounds) <= kAgreeMs) {
        _jump->bounds = narrowed(answer, _jump->bounds, answer);
        ++_jump->answers;
        if (_jump->answers >= kConfirmAnswers && _jump->first.msecsTo(arrived) >= kConfirmSpanMs) {
            const Bounds confirmed = _jump->bounds;
            _jump.reset();
            take(confirmed);
        }
        return;
    }
    _jump = Jump{answer, 1, arrived};
}

void BackendClock::take(const Bounds &bounds) {
    if (_bounds == bounds) return;
    _bounds = bounds;
    if (_listener) _listener(bounds);
}

bool BackendClock::assume(Bounds bounds, const QDateTime &local) {
    if (bounds.low > bounds.high || bounds.high - bounds.low > kFollowMs) return false;
    if (!local.isValid() || local.addMSecs(bounds.middle()) < earliest()) return false;
    _bounds = bounds;
    _jump.reset();
    return true;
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
