/*
 * Queues messages and runs them one at a time through a toast widget placed in the area. A raised
 * message goes through enqueue() into the queue; next() retires the toast on screen, builds one
 * for the front entry and starts its clock. From there tick() turns elapsed time into presence and
 * calls next() when the time is up, and taps and dismissals end in next() too. _current and _shown
 * describe the same message, so next() changes them together.
 */
#include "shared/v_toast_host.h"

#include "shared/v_toast.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace tesmaro {

static_assert(VToastHost::kAboveBar >= VToast::kShadowMargin + VToast::kRise);

VToastHost::VToastHost(QWidget *area) : QObject(area), _area(area), _life(this, [this] { tick(); }) {}

VToast *VToastHost::current() const {
    return _current.data();
}

void VToastHost::show(const QString &text, bool error) {
    enqueue({text, error, std::nullopt});
}

void VToastHost::show(const QString &text, bool error, Action action) {
    enqueue({text, error, std::move(action)});
}

// Keeps the queue in two parts, passing messages first and persistent ones behind them. With A and
// a persistent P waiting, a new passing B gives A, B, P.
void VToastHost::enqueue(Pending pending) {
    if (persists(pending)) {
        _queue.push_back(std::move(pending));
    } else {
        // Messages that pass go before those that wait for a tap, and one on screen makes way.
        auto firstPersistent = std::find_if(_queue.begin(), _queue.end(), [](const Pending &p) { return persists(p); });
        firstPersistent = _queue.insert(firstPersistent, std::move(pending));
        if (_current && _shown && persists(*_shown)) {
            // The displaced message goes right behind the new one, ahead of other waiting
            // persistent ones. It has to be copied before next(), which resets _shown.
            _queue.insert(std::next(firstPersistent), *_shown);
            next();
            return;
        }
    }
    if (_current.isNull()) {
        next();
    }
}

void VToastHost::dismiss(const QString &key) {
    if (key.isEmpty()) return;
    const auto named = [&key](const Pending &pending) { return pending.action && pending.action->key == key; };
    // The queue is purged first, so that next() cannot bring up another message with the same key.
    std::erase_if(_queue, named);
    if (_current && _shown && named(*_shown)) next();
}

void VToastHost::clear() {
    _queue.clear();
    next();
}

void VToastHost::next() {
    if (_current) {
        _current->hide();
        // Deleted later, because next() can run inside a signal of this very toast, after a tap.
        _current->deleteLater();
        _current = nullptr;
    }
    _shown.reset();
    if (_queue.empty()) {
        return;
    }
    const Pending pending = _queue.front();
    _queue.pop_front();
    _shown = pending;
    _current = pending.action ? new VToast(pending.text, pending.error, pending.action->label, _area)
                              : new VToast(pending.text, pending.error, _area);
    if (pending.action) {
        _current->setMark(pending.action->mark);
        connect(_current, &VToast::actionTapped, this, [this] { tapped(true); });
        connect(_current, &VToast::closeTapped, this, [this] { tapped(false); });
    }
    place();
    // A new toast starts with presence 1, so this keeps it from flashing fully drawn before the
    // first tick.
    _current->setPresence(0);
    _current->show();
    _current->raise();
    // One value runs through the toast's whole life; tick() reads the fade in and out from it.
    const int life = lifeMs();
    _life.start(0, life, life);
    Q_EMIT toastShown(pending.text);
}

void VToastHost::tick() {
    if (_current.isNull()) {
        return;
    }
    const double at = _life.value();
    const bool persist = _shown && persists(*_shown);
    if (persist) {
        // Fades in, then stays until tapped.
        _current->setPresence(std::clamp(at / kFadeMs, 0.0, 1.0));
        return;
    }
    const int life = lifeMs();
    if (!_life.running() || at >= life) {
        next();
        return;
    }
    const double in = std::min(1.0, at / kFadeMs);
    // With a life of 4000 ms and fades of 200 ms, 100 ms gives in = 0.5 and 3900 ms gives out =
    // 0.5; the smaller of the two rules.
    const double out = std::min(1.0, (life - at) / kFadeMs);
    _current->setPresence(std::clamp(std::min(in, out), 0.0, 1.0));
}

int VToastHost::lifeMs() const {
    // At least two fades long, so that the fade in is complete before the fade out begins, even
    // with a duration of 0.
    return _shown && _shown->action ? std::max(kFadeMs * 2, _shown->action->durationMs) : kShowMs;
}

void VToastHost::tapped(bool onAction) {
    // The action is taken out before next() resets _shown and runs after it, so a toast raised
    // from the callback meets a settled host.
    const std::optional<Action> action = _shown ? std::move(_shown->action) : std::nullopt;
    next();
    if (onAction && action && action->onTap) {
        action->onTap();
    }
}

void VToastHost::keepClearOf(QWidget *bar) {
    if (bar == nullptr || !_area->isAncestorOf(bar)) {
        return;
    }
    for (const QPointer<QWidget> &known : _bars) {
        if (known == bar) {
            return;
        }
    }
    _bars.erase(std::remove(_bars.begin(), _bars.end(), nullptr), _bars.end());
    _bars.emplace_back(bar);
    bar->installEventFilter(this);
    place();
}

int VToastHost::toastBottom() const {
    int bottom = _area->height() - kBottom;
    for (const QPointer<QWidget> &bar : _bars) {
        if (bar && bar->isVisible() && _area->isAncestorOf(bar)) {
            const QRect at(bar->mapTo(_area, QPoint(0, 0)), bar->size());
            if (at.intersects(_area->rect())) {
                // In an area 800 high the bottom is 776 without bars; a bar with its top at 744
                // lifts it to 716.
                bottom = std::min(bottom, at.top() - kAboveBar);
            }
        }
    }
    return bottom;
}

bool VToastHost::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        place();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void VToastHost::place() {
    if (_current.isNull()) {
        return;
    }
    const int width = std::min(VToast::kMaxWidth, std::max(0, _area->width() - 2 * kMargin));
    _current->setGeometry(_current->geometryFor(QPoint(_area->width() / 2, toastBottom()), width));
}

void VToastHost::raise() {
    if (_current) {
        _current->raise();
    }
}

} // namespace tesmaro
