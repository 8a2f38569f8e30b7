/*
 * Paints a fixed-size tile with a count at the top and a label at the bottom. Both values are set
 * at construction and have no setter, so a changed count needs a new tile.
 */
#include "features/production/stage_tile.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

StageTile::StageTile(QString label, int count, bool done, QWidget *parent)
    : QWidget(parent), _label(std::move(label)), _count(count), _done(done) {
    setFixedSize(kWidth, kHeight);
    // Reads the member because the label parameter has already been moved from.
    setAccessibleName(_label + QLatin1Char(' ') + QString::number(_count));
}

void StageTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    const QColor border = highlighted() ? VPaint::withOpacity(p.accent, 0.5) : p.line;
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, border, 1);
    const double inner = width() - 2.0 * kPadding;
    const VTextStyle countStyle = VText::numM;
    const VTextStyle labelStyle = VText::label;
    // A zero is muted, so empty stages recede.
    VPaint::text(painter, QRectF(kPadding, kPadding, inner, countStyle.lineHeightPx()), countStyle,
                 _count == 0 ? p.textMuted : p.text, QString::number(_count));
    // Measured up from the bottom edge, so the label's place does not depend on the height of the
    // count's line.
    VPaint::text(painter, QRectF(kPadding, height() - kPadding - labelStyle.lineHeightPx(), inner, labelStyle.lineHeightPx()),
                 labelStyle, p.textMuted, _label);
}

} // namespace tesmaro
