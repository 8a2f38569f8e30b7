/*
 * Draws the square and its tick, and turns a click into a request to the owner. The static paint
 * does the drawing for the widget and for painted lists alike; the paint event passes it the
 * button's state and adds the focus ring. A click changes nothing on screen until setCheckedState
 * is called.
 */
#include "shared/v_check_box.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace tesmaro {

VCheckBox::VCheckBox(bool checked, std::function<void(bool)> onToggled, QWidget *parent)
    : VAbstractButton(parent), _onToggled(std::move(onToggled)) {
    setFixedSize(kSize, kSize);
    setChecked(checked);
    setOnClick([this] {
        if (_onToggled) {
            // A copy: the owner may delete this box from the callback.
            const auto onToggled = _onToggled;
            onToggled(!isChecked());
        }
    });
}

// The painter may go on to draw other things, so save and restore keep the opacity, pen and brush
// from leaking out.
void VCheckBox::paint(QPainter &painter, const QRectF &area, bool checked, bool hovered, bool enabled) {
    const VColors p = VThemeX::v();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled) painter.setOpacity(0.5);
    const QRectF box(area.center().x() - kBox / 2.0, area.center().y() - kBox / 2.0, kBox, kBox);
    if (checked) {
        VPaint::box(painter, box, kRadius, p.accentStrong);
        QPainterPath tick;
        // Offsets from the square's corner, fitted to 18 px: they do not scale with kBox.
        tick.moveTo(box.left() + 4.5, box.top() + 9.5);
        tick.lineTo(box.left() + 7.8, box.top() + 12.6);
        tick.lineTo(box.left() + 13.5, box.top() + 5.8);
        QPen pen(p.onAccent, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        VPaint::box(painter, box, kRadius, hovered ? p.sunken : p.surface, hovered ? p.textMuted : p.lineStrong, 1.5);
    }
    painter.restore();
}

void VCheckBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const State now = state();
    paint(painter, QRectF(rect()), now.checked, now.hovered, now.enabled);
    if (focusVisible()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Lies 2.5 px outside the square: in the 28 px widget it runs from 2.5 to 25.5.
        const QRectF ring(width() / 2.0 - kBox / 2.0 - 2.5, height() / 2.0 - kBox / 2.0 - 2.5, kBox + 5, kBox + 5);
        VPaint::box(painter, ring, kRadius + 2, Qt::transparent, VThemeX::v().accent, 1.5);
    }
}

} // namespace tesmaro
