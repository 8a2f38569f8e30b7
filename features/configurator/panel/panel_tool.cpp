/*
 * Paints a tool button and hands its action to the base button's click handler, so enabled and
 * hovered are read from the base state. State changes drive the hover fade, which paintEvent
 * blends into the background.
 */
#include "features/configurator/panel/panel_tool.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

PanelTool::PanelTool(ToolIcon icon, QString label, std::function<void()> onTap, QWidget *parent)
    : VAbstractButton(parent), _icon(icon), _label(std::move(label)), _hover(this, 0.0) {
    setFixedSize(kWidth, kHeight);
    setToolTip(_label);
    setAccessibleName(_label);
    setOnClick(std::move(onTap));
}

void PanelTool::setOnTap(std::function<void()> onTap) { setOnClick(std::move(onTap)); }

// The tooltip and accessible name hold the text too, so all three are set together.
void PanelTool::setLabel(const QString &label) {
    _label = label;
    setToolTip(label);
    setAccessibleName(label);
}

void PanelTool::onStateChanged(State) {
    _hover.follow(state().enabled && state().hovered, 140);
    update();
}

void PanelTool::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, VPaint::mix(p.surface, p.sunken, _hover.value()), p.line, 1);
    // Set after the box and reset before the focus ring, so that a disabled tool fades its picture
    // and not its frame.
    painter.setOpacity(state().enabled ? 1.0 : kDisabledOpacity);
    ToolPainter(_icon, p).paint(painter, QSizeF(size()));
    painter.setOpacity(1.0);
    if (focusVisible()) {
        VPaint::box(painter, QRectF(rect()).adjusted(-0.5, -0.5, 0.5, 0.5), kRadius, Qt::transparent, p.accent, 1.5);
    }
}

} // namespace tesmaro
