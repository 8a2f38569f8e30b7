/*
 * Paints an arc whose angle comes from the clock and not from a counter, so rings painted at the
 * same moment point the same way. keepTurning repaints a widget frame by frame until it is hidden
 * or `running` answers false, and showEvent starts that again. Other widgets can use both static
 * methods to draw a ring of their own.
 */
#include "shared/v_spinner.h"

#include "core/clock.h"
#include "core/frame_driver.h"

#include <QPainter>
#include <QPointer>
#include <QVariant>

namespace tesmaro {

VSpinner::VSpinner(int size, double stroke, VColorRef color, QWidget *parent)
    : QWidget(parent), _size(size), _stroke(stroke), _color(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VSpinner::paint(QPainter &painter, const QRectF &box, double stroke, const QColor &color) {
    const qint64 now = Clock::current().elapsedMs();
    // At 450 ms the angle is 180 degrees, and the arc starts at (90 - 180) * 16 = -1440.
    const double angle = static_cast<double>(now % kTurnMs) / kTurnMs * 360.0;
    // A pen is centred on its path, so half the stroke must be taken off to stay inside the box.
    const double inset = stroke / 2;
    const QRectF ring = box.adjusted(inset, inset, -inset, -inset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles anticlockwise in sixteenths of a degree; the ring turns clockwise.
    painter.drawArc(ring, static_cast<int>((90.0 - angle) * 16), -270 * 16);
    painter.restore();
}

void VSpinner::keepTurning(QWidget *owner, std::function<bool()> running) {
    static const char *const kTurning = "_vTurning";
    // The property marks a running callback, so repeated calls do not add a second one.
    if (owner->property(kTurning).toBool()) {
        return;
    }
    owner->setProperty(kTurning, true);
    QPointer<QWidget> guard(owner);
    FrameDriver::instance().request(owner, [guard, running = std::move(running)] {
        if (guard.isNull()) {
            return false;
        }
        if (!guard->isVisible() || !running()) {
            // Cleared before stopping, or the next showEvent could not start the ring again.
            guard->setProperty(kTurning, false);
            return false;
        }
        guard->update();
        return true;
    });
}

void VSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), _stroke, _color.resolve());
}

void VSpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    keepTurning(this, [] { return true; });
}

} // namespace tesmaro
