/*
 * Paints a decoded picture in a rounded frame and lets the wheel and a left-button drag move it.
 * The view is held in a zoom factor and an offset from the centred place; imageRect derives the
 * drawn rectangle from these and the widget's size. Wheel, drag and resize all pass through
 * setPan, which clamps the offset for the present zoom, so a new zoom must be set before it is
 * called.
 */
#include "features/quotes/sketch/sketch_photo.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tesmaro {

SketchPhoto::SketchPhoto(const QByteArray &bytes, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sketchPhoto"));
    _image.loadFromData(bytes);
    setMinimumSize(120, 120);
}

QRectF SketchPhoto::imageRect() const {
    if (_image.isNull() || width() <= 0 || height() <= 0) return {};
    // The smaller ratio fits both sides: an 800x400 image in a 400x400 widget gets 0.5 and, at
    // zoom 1, is drawn 400x200 from (0, 100).
    const double fit = std::min(width() / double(_image.width()), height() / double(_image.height()));
    const QSizeF size(_image.width() * fit * _zoom, _image.height() * fit * _zoom);
    const QPointF topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
    return {topLeft + _pan, size};
}

void SketchPhoto::setPan(QPointF pan) {
    if (_image.isNull()) return;
    const double fit = std::min(width() / double(_image.width()), height() / double(_image.height()));
    // A zoomed image moves until its edge reaches the widget's edge, no further.
    const double roomX = std::max(0.0, (_image.width() * fit * _zoom - width()) / 2);
    const double roomY = std::max(0.0, (_image.height() * fit * _zoom - height()) / 2);
    // An axis on which the image does not overflow has no room, so it stays centred there.
    _pan = {std::clamp(pan.x(), -roomX, roomX), std::clamp(pan.y(), -roomY, roomY)};
}

void SketchPhoto::zoomAt(QPointF anchor, double factor) {
    if (_image.isNull()) return;
    const double next = std::clamp(_zoom * factor, 1.0, kMaxZoom);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The point under the anchor stays there: its offset from the image centre scales.
    const QPointF imageCentre = centre + _pan;
    // Scales by the clamped ratio, not by `factor`, so nothing shifts at the zoom limits. In a 400
    // px wide widget, doubling at x = 100 moves the image centre from 200 to 300, a pan of 100.
    const QPointF offset = (imageCentre - anchor) * (next / _zoom);
    _zoom = next;
    setPan(anchor + offset - centre);
    update();
}

void SketchPhoto::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const VColors p = VThemeX::v();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), p.sunken);
    if (!_image.isNull()) painter.drawImage(imageRect(), _image);
    painter.setClipping(false);
    VPaint::box(painter, QRectF(rect()), kRadius, Qt::transparent, p.line, 1);
}

void SketchPhoto::wheelEvent(QWheelEvent *event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    zoomAt(event->position(), std::pow(1.2, steps));
    event->accept();
}

void SketchPhoto::mousePressEvent(QMouseEvent *event) {
    // Holds the pointer's place less the pan, so a move gets the new pan by one subtraction.
    if (event->button() == Qt::LeftButton) _drag = event->position() - _pan;
}

void SketchPhoto::mouseMoveEvent(QMouseEvent *event) {
    if (!_drag.has_value()) return;
    setPan(event->position() - *_drag);
    update();
}

void SketchPhoto::mouseReleaseEvent(QMouseEvent *) { _drag.reset(); }

void SketchPhoto::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new size changes the room to move, so the old pan is clamped again.
    setPan(_pan);
}

} // namespace tesmaro
