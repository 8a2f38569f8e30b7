/*
 * Draws a clickable label in a rounded box sized to its text. Selection runs through one number:
 * setSelected sends _fill towards its new end, and paintEvent blends fill, border and text from
 * that value, so the three colours change in step.
 */
#include "features/catalog/catalog_chip.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {

CatalogChip::CatalogChip(QString label, bool selected, std::function<void()> onTap, QWidget *parent)
    : VAbstractButton(parent), _label(std::move(label)), _selected(selected), _fill(this, selected ? 1.0 : 0.0) {
    setOnClick(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CatalogChip::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    _fill.follow(selected, kFadeMs);
    update();
}

// Rounding up keeps the label from losing a fraction of a pixel: a text 41.3 wide gives 42 + 2 *
// 12 = 66.
QSize CatalogChip::sizeHint() const {
    const double text = VPaint::textWidth(VText::label, _label);
    return {static_cast<int>(std::ceil(text)) + 2 * kPaddingX,
            static_cast<int>(std::ceil(VText::label.lineHeightPx())) + 2 * kPaddingY};
}

void CatalogChip::onStateChanged(State) { update(); }

void CatalogChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const double t = _fill.value();
    QColor fill = VPaint::mix(p.surface, p.primary, t);
    // The hover tint applies only in the unselected half of the fade.
    if (state().hovered && t < 0.5) fill = VPaint::mix(fill, p.sunken, 0.6);
    VPaint::box(painter, QRectF(rect()), kRadius, fill, VPaint::mix(p.line, p.primary, t), 1);
    VPaint::text(painter, QRectF(rect()).adjusted(kPaddingX, 0, -kPaddingX, 0), VText::label,
                 VPaint::mix(p.text, p.onPrimary, t), _label, Qt::AlignCenter, false);
}

} // namespace tesmaro
