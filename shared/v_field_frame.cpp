/*
 * Draws in a fixed order: the surface fill, the border, then the caption. A floating caption first
 * has its place cut out of the clip, so the border leaves a gap there; the inner save and restore
 * confine that clip to the border. The outer pair gives the caller its painter back unchanged.
 */
#include "shared/v_field_frame.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tesmaro {

void VFieldFrame::paint(QPainter &painter, const QRectF &box, const std::optional<QString> &label, bool floating,
                        bool focused, double trailing, double leading) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const double border = focused ? 1.5 : 1.0;
    const QColor borderColor = focused ? p.accent : p.lineStrong;

    QPainterPath outline;
    // A stroke is centred on its path, so the path moves in by half the border to keep the outer
    // edge on the box. Focused, 1.5 px gives an inset of 0.75 and a radius of 5.25.
    const double half = border / 2;
    outline.addRoundedRect(box.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
    painter.fillPath(outline, p.surface);

    const bool floats = label.has_value() && floating;
    painter.save();
    if (floats) {
        const double labelWidth = VPaint::textWidth(VText::label, *label);
        QPainterPath gap;
        // For a box at (0, 8), a 1 px border and a caption 40 px wide, the gap spans x 8 to 56 and
        // y 0 to 10, just past the border.
        gap.addRect(QRectF(box.left() + kPaddingX - 4, box.top() - kLabelRoom, labelWidth + 8, kLabelRoom + border + 1));
        QPainterPath visible;
        visible.addRect(box.adjusted(-2, -kLabelRoom - 2, 2, 2));
        painter.setClipPath(visible.subtracted(gap));
    }
    painter.strokePath(outline, QPen(borderColor, border));
    painter.restore();

    if (label.has_value()) {
        const double inner = box.width() - 2 * kPaddingX;
        if (floats) {
            VPaint::text(painter, QRectF(box.left() + kPaddingX, box.top() - 8, inner, 16), VText::label,
                         focused ? p.accentInk : p.textSecondary, *label, Qt::AlignLeft | Qt::AlignVCenter, true);
        } else {
            // Large leading and trailing parts in a narrow box would make the width negative, so
            // it stops at 0.
            VPaint::text(painter, QRectF(box.left() + kPaddingX + leading, box.top(), std::max(0.0, inner - trailing - leading), kBoxHeight),
                         VText::bodyS, p.textMuted, *label, Qt::AlignLeft | Qt::AlignVCenter, true);
        }
    }
    painter.restore();
}

} // namespace tesmaro
