/*
 * Draws an on/off switch and slides its knob between the two ends. The click handler does not
 * change the checked state itself but hands the opposite value to the callback; the knob moves
 * once the owner calls setOn(), whose state change reaches onStateChanged() and starts the
 * animation. paintEvent() derives position and colours from the two animated values, so a switch
 * in motion is drawn part way in both.
 */
#include "shared/v_toggle_switch.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

VToggleSwitch::VToggleSwitch(bool on, std::function<void(bool)> onToggled, QWidget *parent)
    : VAbstractButton(parent), _onToggled(std::move(onToggled)), _knob(this, on ? 1.0 : 0.0), _hover(this, 0.0) {
    setFixedSize(kWidth, kHeight);
    setChecked(on);
    setOnClick([this] {
        if (_onToggled) {
            // A copy: the owner may rebuild this switch from the callback.
            const auto onToggled = _onToggled;
            onToggled(!isOn());
        }
    });
}

void VToggleSwitch::setOn(bool on) { setChecked(on); }

void VToggleSwitch::setOnColors(VColorRef track, VColorRef knob) {
    _onTrack = track;
    _onKnob = knob;
    update();
}

void VToggleSwitch::onStateChanged(State was) {
    const State now = state();
    // Hover and other state changes arrive here too; without this check they would start the
    // knob's slide again.
    if (now.checked != was.checked) {
        _knob.animateTo(now.checked ? 1.0 : 0.0, kMoveMs, Curve::standard());
    }
    const double hover = now.enabled && now.hovered ? 1.0 : 0.0;
    if (_hover.target() != hover) {
        _hover.animateTo(hover, kMoveMs, Curve::standard());
    }
    update();
}

void VToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    if (!state().enabled) {
        painter.setOpacity(0.5);
    }
    const double t = _knob.value();
    const QColor offTrack = VPaint::mix(p.lineStrong, p.textMuted, 0.35 * _hover.value());
    // At t = 1 nothing of offTrack is left, so hovering tints the track while the switch is off or
    // moving.
    const QColor track = VPaint::mix(offTrack, _onTrack ? _onTrack->resolve(p) : p.accentStrong, t);
    const QRectF area(rect());
    VPaint::box(painter, area, area.height() / 2, track);
    const double knob = area.height() - 2 * kKnobInset;
    // With a 36 by 20 switch and an inset of 2 the knob is 16 wide, and x runs from 2 (off) to 18
    // (on).
    const double x = kKnobInset + t * (area.width() - 2 * kKnobInset - knob);
    const QRectF knobRect(x, kKnobInset, knob, knob);
    VPaint::shadow(painter, knobRect, knob / 2, QColor(0, 0, 0, 40), QPointF(0, 1), 2);
    painter.setPen(Qt::NoPen);
    const QColor offKnob = p.dark ? p.text : QColor(Qt::white);
    painter.setBrush(_onKnob ? VPaint::mix(offKnob, _onKnob->resolve(p), t) : offKnob);
    painter.drawEllipse(knobRect);
    if (focusVisible()) {
        VPaint::box(painter, area, area.height() / 2, Qt::transparent, p.accentInk, 1.5);
    }
}

} // namespace tesmaro
