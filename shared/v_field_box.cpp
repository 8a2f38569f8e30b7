/*
 * Turns left clicks and the opening keys into calls of activate(), which the subclass defines.
 * Each press is noted in _presses first, so the second half of a double click can be matched to
 * its beginning. The height follows from whether a label was given, and box() and sizeHint() must
 * agree on that room.
 */
#include "shared/v_field_box.h"

#include "shared/v_field_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tesmaro {

VFieldBox::VFieldBox(std::optional<QString> label, QWidget *parent) : QWidget(parent), _label(std::move(label)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Inside the constructor this call reaches VFieldBox's own sizeHint(), even when a subclass
    // overrides it: 44 px without a label, 52 with one.
    setFixedHeight(sizeHint().height());
    if (_label.has_value()) {
        setAccessibleName(*_label);
    }
}

QSize VFieldBox::sizeHint() const {
    return {240, VFieldFrame::kBoxHeight + (_label.has_value() ? VFieldFrame::kLabelRoom : 0)};
}

QSize VFieldBox::minimumSizeHint() const { return {80, sizeHint().height()}; }

QRectF VFieldBox::box() const {
    const double top = _label.has_value() ? VFieldFrame::kLabelRoom : 0;
    return {0, top, static_cast<double>(width()), static_cast<double>(VFieldFrame::kBoxHeight)};
}

bool VFieldBox::opensOnKey(int) const { return false; }

void VFieldBox::mousePressEvent(QMouseEvent *event) {
    event->accept();
    _presses.pressed(*event);
    if (event->button() == Qt::LeftButton) {
        activate();
    }
}

void VFieldBox::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt delivers the second press here instead of to mousePressEvent(). One that continues a
    // press on this field is forwarded and activates again; another is accepted, so it does not
    // travel on to the parent.
    if (!_presses.continues(*event)) {
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void VFieldBox::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || opensOnKey(key)) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VFieldBox::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void VFieldBox::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace tesmaro
