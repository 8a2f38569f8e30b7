/*
 * Gives clickable rows a common look: each state change sets the hover value going, and
 * paintBox(), called from a row's own paintEvent(), turns it into fill opacity and rings visible
 * focus.
 */
#include "features/shell/shell_row.h"

#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

ShellRow::ShellRow(QWidget *parent) : VAbstractButton(parent), _hover(this, 0.0) {}

void ShellRow::onStateChanged(State) {
    _hover.follow(state().hovered, kHoverMs);
    update();
}

void ShellRow::paintBox(QPainter &painter, const QRectF &box) const {
    const VColors p = VThemeX::v();
    VPaint::box(painter, box, kRadius, VPaint::withOpacity(p.sunken, _hover.value()));
    if (focusVisible()) {
        VPaint::box(painter, box, kRadius, Qt::transparent, p.accent, 1.5);
    }
}

} // namespace tesmaro
