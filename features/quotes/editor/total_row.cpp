/*
 * Paints one row of label and amount at a fixed height; its size hints and its painting measure
 * the same texts in the same styles, so they must change together.
 */
#include "features/quotes/editor/total_row.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace tesmaro {

TotalRow::TotalRow(QString label, QString amount, QWidget *parent)
    : QWidget(parent), _label(std::move(label)), _amount(std::move(amount)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(_label + u' ' + _amount);
}

QSize TotalRow::sizeHint() const {
    const double w = VPaint::textWidth(VText::body, _label) + 24 + VPaint::textWidth(VText::num, _amount);
    return {static_cast<int>(std::ceil(w)), kHeight};
}

QSize TotalRow::minimumSizeHint() const {
    // The label's width is left out, so a layout may squeeze the row until the label no longer
    // fits.
    return {static_cast<int>(std::ceil(VPaint::textWidth(VText::num, _amount))) + 48, kHeight};
}

void TotalRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    const double amountWidth = std::ceil(VPaint::textWidth(VText::num, _amount));
    const QRectF row(0, 0, width(), height());
    VPaint::text(painter, row.adjusted(amountWidth + 12, 0, 0, 0), VText::num, p.text, _amount,
                 Qt::AlignRight | Qt::AlignVCenter, false);
    // The label stops 12 px short of the amount: an amount 60.3 px wide counts as 61, so the label
    // ends 73 px before the right edge.
    VPaint::text(painter, row.adjusted(0, 0, -(amountWidth + 12), 0), VText::body, p.textSecondary, _label);
}

} // namespace tesmaro
