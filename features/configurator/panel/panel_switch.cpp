/*
 * Paints an animated switch whose value is decided by the owner. A click only reports the opposite
 * value; the owner's setOn then changes the checked state, and onStateChanged starts the thumb
 * moving. paintEvent takes the thumb's place and the colours from the same animated value, so they
 * change together.
 */
#include "features/configurator/panel/panel_switch.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

// The thumb starts at the end that matches `on`, so the setChecked below leaves it no distance to
// travel.
PanelSwitch::PanelSwitch(bool on, std::function<void(bool)> onChanged, QWidget *parent)
    : VAbstractButton(parent), _onChanged(std::move(onChanged)), _thumb(this, on ? 1.0 : 0.0), _hover(this, 0.0) {
    setObjectName(QStringLiteral("switch"));
    setFixedSize(kWidth, kHeight);
    setChecked(on);
    setOnClick([this] {
        if (_onChanged) {
            // A copy: the owner may rebuild this switch from the callback.
            const auto onChanged = _onChanged;
            onChanged(!isOn());
        }
    });
}

void PanelSwitch::onStateChanged(State was) {
    if (state().checked != was.checked) {
        _thumb.animateTo(state().checked ? 1.0 : 0.0, kMoveMs, Curve::standard());
    }
    // Tied to enabled as well, so a switch disabled under the pointer loses its highlight.
    _hover.follow(state().enabled && state().hovered, kMoveMs);
    update();
}

void PanelSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    if (!state().enabled) {
        painter.setOpacity(0.5);
    }
    const double t = _thumb.value();
    const QRectF track(rect());
    const QColor off = VPaint::mix(p.sunken, p.line, 0.5 + 0.5 * _hover.value());
    VPaint::box(painter, track, track.height() / 2, VPaint::mix(off, p.primary, t),
                VPaint::mix(p.lineStrong, p.primary, t), 1);
    const double thumb = track.height() - 2 * kThumbInset;
    // At 40 × 22 the thumb is 22 - 6 = 16 px wide and x runs from 3 (off) through 12 (halfway) to
    // 21 (on), which leaves the same 3 px at either end.
    const double x = kThumbInset + t * (track.width() - 2 * kThumbInset - thumb);
    const QRectF thumbRect(x, kThumbInset, thumb, thumb);
    VPaint::shadow(painter, thumbRect, thumb / 2, QColor(0, 0, 0, p.dark ? 70 : 35), QPointF(0, 1), 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VPaint::mix(p.dark ? p.textSecondary : p.textMuted, p.onPrimary, t));
    painter.drawEllipse(thumbRect);
    if (focusVisible()) {
        VPaint::box(painter, track.adjusted(-1, -1, 1, 1), track.height() / 2 + 1, Qt::transparent, p.accent, 1.5);
    }
}

} // namespace tesmaro
