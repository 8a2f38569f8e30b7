/*
 * Turns mouse, key and focus events into one State value and runs the click action when a tap
 * completes. Each pointer handler copies the state, changes its own flag and hands the copy to
 * setState, which tells subclasses only about real changes. A tap is armed by a press, dropped
 * when the pointer moves off or the button gets disabled, and fired by a release inside. Keys fire
 * the action directly, without the pressed state.
 */
#include "shared/v_abstract_button.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace tesmaro {

VAbstractButton::VAbstractButton(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    refresh();
}

void VAbstractButton::setOnClick(std::function<void()> onClick) {
    _onClick = std::move(onClick);
    refresh();
}

void VAbstractButton::setClickable(bool clickable) {
    _clickable = clickable;
    refresh();
}

void VAbstractButton::setChecked(bool checked) {
    State next = _state;
    next.checked = checked;
    setState(next);
}

void VAbstractButton::onStateChanged(State) {
    update();
}

// Enabled is derived from three things: the clickable flag, a set action and Qt's own enabled
// flag. Losing one of them ends a running tap, so a later release fires nothing.
void VAbstractButton::refresh() {
    State next = _state;
    next.enabled = _clickable && static_cast<bool>(_onClick) && isEnabled();
    if (!next.enabled) {
        _tracking = false;
        next.pressed = false;
    }
    setState(next);
    setCursor(next.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void VAbstractButton::setState(State next) {
    if (next == _state) {
        return;
    }
    const State was = _state;
    _state = next;
    onStateChanged(was);
}

void VAbstractButton::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    State next = _state;
    next.hovered = true;
    setState(next);
}

void VAbstractButton::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    State next = _state;
    next.hovered = false;
    setState(next);
}

void VAbstractButton::mousePressEvent(QMouseEvent *event) {
    // A disabled button still takes the tap, so that it does not reach a tappable row below.
    event->accept();
    // Recorded before the early return, so presses on a disabled button are remembered too.
    _presses.pressed(*event);
    if (event->button() != Qt::LeftButton || !_state.enabled) {
        return;
    }
    _tracking = true;
    State next = _state;
    next.pressed = true;
    setState(next);
}

void VAbstractButton::mouseMoveEvent(QMouseEvent *event) {
    if (!_tracking) {
        event->ignore();
        return;
    }
    // Moving off the button cancels the tap.
    if (!rect().contains(event->position().toPoint())) {
        // Once dropped, the tap stays dropped even if the pointer comes back before the release.
        _tracking = false;
        State next = _state;
        next.pressed = false;
        setState(next);
    }
}

void VAbstractButton::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !_tracking) {
        return;
    }
    _tracking = false;
    State next = _state;
    next.pressed = false;
    setState(next);
    // onStateChanged has run by now and may have disabled the button, so the state is read again.
    if (_state.enabled && rect().contains(event->position().toPoint())) {
        activate();
    }
}

// Qt sends this event in place of the second press, so it is passed on as one; two quick clicks
// then count as two taps.
void VAbstractButton::mouseDoubleClickEvent(QMouseEvent *event) {
    if (_ignoresStrayDoubleClicks && !_presses.continues(*event)) {
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void VAbstractButton::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // A held key fires once, since its repeats go to the base class.
    if (_state.enabled && !event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VAbstractButton::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Also arrives when a parent widget is disabled or enabled.
    if (event->type() == QEvent::EnabledChange) {
        refresh();
    }
}

void VAbstractButton::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    _focusVisible = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void VAbstractButton::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    _focusVisible = false;
    update();
}

void VAbstractButton::activate() {
    // The action may delete this button (a dialog closing, a page changing).
    const auto action = _onClick;
    if (action) {
        action();
    }
}

} // namespace tesmaro
