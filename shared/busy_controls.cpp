/*
 * Switches buttons between live and inert by giving them a handler or an empty one, and queues
 * actions that come while busy. All changes of state meet in apply, which compares each binding
 * with what it last applied and touches only those that differ. When busy ends, the queue is
 * drained from the event loop, not inside setBusy.
 */
#include "shared/busy_controls.h"

#include "shared/v_abstract_button.h"
#include "shared/v_button.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tesmaro {

BusyControls::BusyControls(QObject *parent) : QObject(parent) {}

void BusyControls::bind(VAbstractButton *control, std::function<void()> action, bool enabled) {
    _bound.push_back({.control = control, .action = std::move(action), .enabled = enabled});
    apply();
}

void BusyControls::setEnabled(VAbstractButton *control, bool enabled) {
    bool changed = false;
    for (Bound &bound : _bound) {
        if (bound.control != control || bound.enabled == enabled) continue;
        bound.enabled = enabled;
        changed = true;
    }
    if (changed) apply();
}

void BusyControls::setBusy(bool busy) {
    _busy = busy;
    apply();
    if (_busy || _waiting.empty()) return;
    QPointer<BusyControls> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->runWaiting();
    });
}

void BusyControls::runWaiting() {
    // The busy flag is read again on each turn, as an action may start a new busy state; the rest
    // then wait for its end. An action may also delete this object, hence the guard after the
    // call.
    while (!_busy && !_waiting.empty()) {
        const std::function<void()> next = std::move(_waiting.front());
        _waiting.pop_front();
        QPointer<BusyControls> self(this);
        next();
        if (!self) return;
    }
}

void BusyControls::runWhenIdle(std::function<void()> action) {
    // Even when idle, an action joins the queue if others are waiting, so it cannot overtake them.
    if (!_busy && _waiting.empty()) {
        action();
        return;
    }
    _waiting.push_back(std::move(action));
    apply();
}

void BusyControls::apply() {
    std::erase_if(_bound, [](const Bound &bound) { return bound.control.isNull(); });
    const bool held = QGuiApplication::mouseButtons() != Qt::NoButton;
    if (_busy && held) watchRelease(true);
    QPointer<BusyControls> self(this);
    for (Bound &bound : _bound) {
        bool live = bound.enabled && !_busy;
        // Held: what was live stays live until the release, which may be on it.
        if (_busy && held && bound.live.value_or(false)) live = bound.enabled;
        // An unset live state never matches, so a new binding always gets its handler set, even
        // when that is an empty one.
        if (bound.live.has_value() && *bound.live == live) continue;
        bound.live = live;
        std::function<void()> action;
        if (live) {
            // The handler goes through runWhenIdle, so a press that lands on a button kept live
            // during a busy state is queued.
            action = [self, run = bound.action] {
                if (self) self->runWhenIdle(run);
            };
        }
        if (auto *button = qobject_cast<VButton *>(bound.control.data())) {
            button->setOnPressed(std::move(action));
        } else {
            bound.control->setOnClick(std::move(action));
        }
    }
}

void BusyControls::watchRelease(bool on) {
    if (on == _watching) return;
    _watching = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool BusyControls::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // After the release has reached its button.
        watchRelease(false);
        QPointer<BusyControls> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->apply();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tesmaro
