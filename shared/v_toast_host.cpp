#include "shared/v_toast_host.h"

#include "shared/v_toast.h"

#include <QWidget>

#include <algorithm>

namespace tesmaro {

VToastHost::VToastHost(QWidget *area) : QObject(area), _area(area), _life(this, [this] { tick(); }) {}

VToast *VToastHost::current() const {
    return _current.data();
}

void VToastHost::show(const QString &text, bool error) {
    _queue.push_back({text, error});
    if (_current.isNull()) {
        next();
    }
}

void VToastHost::next() {
    if (_current) {
        _current->hide();
        _current->deleteLater();
        _current = nullptr;
    }
    if (_queue.empty()) {
        return;
    }
    const Pending pending = _queue.front();
    _queue.pop_front();
    _current = new VToast(pending.text, pending.error, _area);
    place();
    _current->setPresence(0);
    _current->show();
    _current->raise();
    // One value runs through the toast's whole life; tick() reads the fade in and out from it.
    _life.start(0, kShowMs, kShowMs);
    Q_EMIT toastShown(pending.text);
}

void VToastHost::tick() {
    if (_current.isNull()) {
        return;
    }
    const double at = _life.value();
    if (!_life.running() || at >= kShowMs) {
        next();
        return;
    }
    const double in = std::min(1.0, at / kFadeMs);
    const double out = std::min(1.0, (kShowMs - at) / kFadeMs);
    _current->setPresence(std::clamp(std::min(in, out), 0.0, 1.0));
}

void VToastHost::place() {
    if (_current.isNull()) {
        return;
    }
    const int width = std::min(VToast::kMaxWidth, std::max(0, _area->width() - 2 * kMargin));
    _current->setGeometry(_current->geometryFor(QPoint(_area->width() / 2, _area->height() - kBottom), width));
}

void VToastHost::raise() {
    if (_current) {
        _current->raise();
    }
}

} // namespace tesmaro
