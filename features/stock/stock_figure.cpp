/*
 * Paints a fixed-size figure, a label above its value, on top of VAbstractButton, whose state
 * supplies hover, enabled and checked. The setters change the text or the alert flag and ask for a
 * repaint; paintEvent() derives colours and positions afresh from these each time.
 */
#include "features/stock/stock_figure.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

// Starts as not clickable, so a figure reacts only once its owner turns that on.
StockFigure::StockFigure(QString label, QString value, QWidget *parent)
    : VAbstractButton(parent), _label(std::move(label)), _value(std::move(value)) {
    setFixedSize(kWidth, kHeight);
    setAccessibleName(_label + QLatin1Char(' ') + _value);
    setClickable(false);
}

void StockFigure::setValue(const QString &value) {
    if (value == _value) return;
    _value = value;
    // The accessible name contains the value, so it has to be renewed with it or a screen reader
    // would keep reading the old one.
    setAccessibleName(_label + QLatin1Char(' ') + _value);
    update();
}

void StockFigure::setAlert(bool alert) {
    if (alert == _alert) return;
    _alert = alert;
    update();
}

void StockFigure::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    const State st = state();
    // A disabled figure keeps the plain surface even under the pointer.
    const QColor fill = st.hovered && st.enabled ? VPaint::mix(p.surface, p.sunken, 0.6) : p.surface;
    if (st.checked) {
        VPaint::box(painter, QRectF(rect()), kRadius, fill, p.accent, kSelectedBorder);
    } else {
        VPaint::box(painter, QRectF(rect()), kRadius, fill, p.line, 1);
    }
    const double inner = width() - 2.0 * kPadding;
    const double lineHeight = VText::overline.lineHeightPx();
    double left = kPadding;
    if (_alert) {
        // The alert's dot stands before the label, centred on its line.
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.danger);
        painter.drawEllipse(QRectF(left, kPadding + (lineHeight - kDot) / 2, kDot, kDot));
        // The label moves from 14 to 26 px and its width shrinks by the same 12, from 172 to 160,
        // so its right edge stays within the padding.
        left += kDot + kDotGap;
    }
    VPaint::text(painter, QRectF(left, kPadding, inner - (left - kPadding), lineHeight), VText::overline, p.textMuted,
                 _label.toUpper());
    const double top = kPadding + VText::overline.lineHeightPx() + 8;
    VPaint::text(painter, QRectF(kPadding, top, inner, VText::numM.lineHeightPx() + 8), VText::weight(VText::numM, 500),
                 _alert ? p.danger : p.text, _value);
}

} // namespace tesmaro
