/*
 * Draws an opening's symbol in a box whose look follows two animations, one for the checked state
 * and one for hover. State changes set their targets, and each paint blends the colours from their
 * current values.
 */
#include "features/configurator/panel/opening_button.h"

#include "core/v_theme_x.h"
#include "features/configurator/painting/opening_icon_painter.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

OpeningButton::OpeningButton(Opening opening, bool selected, QString label, std::function<void()> onTap,
                             QWidget *parent)
    : VAbstractButton(parent), _opening(opening), _selection(this, selected ? 1.0 : 0.0), _hover(this, 0.0) {
    setObjectName(QStringLiteral("opening-") + QString::fromUtf8(std::string(opening.name())));
    setFixedSize(kWidth, kHeight);
    setToolTip(label);
    setAccessibleName(label);
    setChecked(selected);
    setOnClick(std::move(onTap));
}

void OpeningButton::onStateChanged(State was) {
    if (state().checked != was.checked) {
        _selection.animateTo(state().checked ? 1.0 : 0.0, kColourMs, Curve::standard());
    }
    // Being checked switches the hover tint off, even with the mouse still over the button.
    _hover.follow(state().enabled && state().hovered && !state().checked, kColourMs);
    update();
}

void OpeningButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const double t = _selection.value();
    // Hover tints only the resting colour; at t = 1 the accent fill replaces it fully. The border
    // grows with t: 1.25 px halfway.
    const QColor rest = VPaint::mix(p.surface, p.sunken, _hover.value());
    VPaint::box(painter, QRectF(rect()), kRadius, VPaint::mix(rest, p.accentSoft, t), VPaint::mix(p.line, p.accent, t),
                1.0 + 0.5 * t);
    OpeningIconPainter(_opening, p).paint(painter, QSizeF(size()));
    if (focusVisible()) {
        VPaint::box(painter, QRectF(rect()).adjusted(-0.5, -0.5, 0.5, 0.5), kRadius, Qt::transparent, p.accentInk, 1.5);
    }
}

} // namespace tesmaro
