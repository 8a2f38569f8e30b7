/*
 * Paints an icon over a fill whose strength follows the animated _hover value. A state change sets
 * the animation's target, and paintEvent() reads the current value, drawing fill, focus outline
 * and icon in that order. Clicks and the button state come from VAbstractButton.
 */
#include "shared/v_icon_button.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

VIconButton::VIconButton(VIcon icon, std::function<void()> onPressed, QString accessibleName, QWidget *parent)
    : VAbstractButton(parent), _icon(std::move(icon)), _hover(this, 0.0) {
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setFixedSize(kSize, kSize);
    setOnClick(std::move(onPressed));
}

void VIconButton::setIcon(VIcon icon) {
    if (icon == _icon) {
        return;
    }
    _icon = std::move(icon);
    update();
}

void VIconButton::onStateChanged(State) {
    const State now = state();
    const double target = now.enabled && now.hovered ? 1.0 : 0.0;
    // Other state changes arrive here too; comparing targets keeps them from restarting a fade
    // already on its way to the same value.
    if (_hover.target() != target) {
        _hover.animateTo(target, 140, Curve::standard());
    }
    update();
}

void VIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    if (!state().enabled) {
        // Set before all drawing, so the fill, outline and icon fade together.
        painter.setOpacity(0.5);
    }
    VPaint::box(painter, QRectF(rect()), 6, VPaint::withOpacity(p.sunken, _hover.value()));
    if (focusVisible()) {
        VPaint::box(painter, QRectF(rect()), 6, Qt::transparent, p.accent, 1.5);
    }
    _icon.paint(painter, QRectF(rect()), kIconSize, p.textSecondary);
}

} // namespace tesmaro
