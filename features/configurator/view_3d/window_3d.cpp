/*
 * Boils the caller's fields, the dragged angles and the intro swing down to one painter value per
 * frame, built in painter(). paintEvent draws that value and keeps it in _shown, so that setFields
 * can compare the next one with the last one drawn and leave out a needless repaint. Drags and the
 * open controller's signal call update() directly.
 */
#include "features/configurator/view_3d/window_3d.h"

#include "core/v_theme_x.h"
#include "engine/construction.h"
#include "features/configurator/view_3d/window_3d_open_controller.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tesmaro {
namespace {

// An angle in (−π, π].
double w3dWrapAngle(double a) {
    // The remainder lies in [−π, π], so 3.2 becomes about −3.083 and only the lower end has to be
    // moved up.
    double r = std::remainder(a, 2 * std::numbers::pi);
    if (r <= -std::numbers::pi) r += 2 * std::numbers::pi;
    return r;
}

} // namespace

Window3D::Window3D(Fields fields, QWidget *parent) : QWidget(parent), _fields(std::move(fields)), _intro(this, 0.0) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::OpenHandCursor);
    listenTo(_fields.open);
}

void Window3D::setFields(Fields fields) {
    // Compared before the move below, while _fields still holds the old controller.
    if (fields.open != _fields.open) {
        listenTo(fields.open);
    }
    _fields = std::move(fields);
    // painter() reads _fields, so this comes after the assignment; before the first paint there is
    // nothing to compare with.
    if (!_shown || painter().shouldRepaint(*_shown)) {
        update();
    }
}

void Window3D::listenTo(Window3DOpenController *open) {
    disconnect(_openConnection);
    _openConnection = {};
    if (open != nullptr) {
        _openConnection = connect(open, &Window3DOpenController::changed, this, [this] { update(); });
    }
}

Window3DPainter Window3D::painter() const {
    Window3DPainter p;
    p.construction = _fields.construction;
    p.palette = VThemeX::v();
    p.colorIn = _fields.colorIn.value_or(Window3DScene::kProfileColor);
    p.colorOut = _fields.colorOut.value_or(p.colorIn);
    p.shutterColor = _fields.shutterColor;
    p.paneLooks = _fields.paneLooks;
    const double swing = _intro.value();
    // At swing 0 the view is straight; half-way a resting yaw of −0.55 is drawn as −0.275.
    p.yaw = _yaw * swing;
    p.pitch = _pitch * swing;
    p.open = _fields.open ? kOpenCurve.transform(_fields.open->value()) : 0.0;
    return p;
}

void Window3D::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Later shows, after the widget was hidden, do not replay the swing.
    if (!_introStarted) {
        _introStarted = true;
        _intro.start(0, 1, kIntroMs, kIntroCurve);
    }
}

void Window3D::paintEvent(QPaintEvent *) {
    ++_paints;
    const Window3DPainter frame = painter();
    QPainter p(this);
    frame.paint(p, QSizeF(size()), &_shadow, &_raster);
    _shown = frame;
}

void Window3D::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _dragging = true;
    _dragAt = event->position().toPoint();
    event->accept();
}

void Window3D::mouseMoveEvent(QMouseEvent *event) {
    // The button state is checked too, so a drag whose release never arrived stops turning the
    // view.
    if (!_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPoint delta = at - _dragAt;
    _dragAt = at;
    if (!delta.isNull()) {
        turn(delta);
    }
    event->accept();
}

void Window3D::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        _dragging = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void Window3D::turn(QPoint delta) {
    // A drag during the swing-in takes over from the angles drawn now and ends the swing; scaling
    // the dragged angle by the swing would throw the view round.
    if (_intro.value() < 1) {
        const double swing = _intro.value();
        _yaw *= swing;
        _pitch *= swing;
        _intro.set(1);
    }
    // Yaw goes round without end, while pitch stops at its limits: 100 pixels down from 0.16 would
    // give 0.76 and is held at 0.6.
    _yaw = w3dWrapAngle(_yaw + kYawPerPixel * delta.x());
    _pitch = std::clamp(_pitch + kPitchPerPixel * delta.y(), kMinPitch, kMaxPitch);
    update();
}

} // namespace tesmaro
