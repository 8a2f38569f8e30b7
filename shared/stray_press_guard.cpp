#include "shared/stray_press_guard.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace tesmaro {

StrayPressGuard::StrayPressGuard(QWidget *scope) : QObject(scope), _scope(scope) {
    setObjectName(QStringLiteral("strayPressGuard"));
    qApp->installEventFilter(this);
}

StrayPressGuard::~StrayPressGuard() {
    qApp->removeEventFilter(this);
}

bool StrayPressGuard::watches(const QWidget *widget) const {
    return _scope && widget->window() == _scope->window();
}

bool StrayPressGuard::continuesSeries(const QMouseEvent &press) const {
    if (!_series || press.timestamp() < _lastAt) return false;
    const auto interval = static_cast<quint64>(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    // A little wider than Qt's own double-click distance: a hand that moved a few pixels between
    // the two presses of a double press made a plain second press, aimed at the same thing.
    const double reach = std::max(QGuiApplication::styleHints()->mouseDoubleClickDistance(),
                                  QGuiApplication::styleHints()->startDragDistance());
    return press.timestamp() - _lastAt <= interval && (press.globalPosition() - _lastWhere).manhattanLength() <= reach;
}

bool StrayPressGuard::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove) {
        return false;
    }
    // Only the delivery to the widget under the pointer (or the one holding the press) is
    // spontaneous: its propagation to the parents, and events a program sends itself, are not.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || !event->spontaneous()) return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);

    if (type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
        if (!_dropping) return false;
        if (mouse->buttons() == Qt::NoButton) {
            // The gesture of the dropped press ends with its release; a move without buttons
            // (hover) is nobody's gesture.
            _dropping = false;
            return type == QEvent::MouseButtonRelease && watches(widget);
        }
        return watches(widget);
    }

    // A press, or the second press of a double press as Qt reports it.
    const bool continues = continuesSeries(*mouse);
    _lastAt = mouse->timestamp();
    _lastWhere = mouse->globalPosition();
    if (!continues) {
        // A new series; a gesture dropped before has ended, whether its release came here or not.
        _series = true;
        _owner = widget;
        _dropping = false;
        return false;
    }
    if (_owner != widget && watches(widget)) {
        _dropping = true;
        return true;
    }
    return false;
}

} // namespace tesmaro
