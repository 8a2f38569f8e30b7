#include "features/stock/stock_figure.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

StockFigure::StockFigure(QString label, QString value, QWidget *parent)
    : VAbstractButton(parent), _label(std::move(label)), _value(std::move(value)) {
    setFixedSize(kWidth, kHeight);
    setAccessibleName(_label + QLatin1Char(' ') + _value);
    setClickable(false);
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
    const QColor fill = st.hovered && st.enabled ? VPaint::mix(p.surface, p.sunken, 0.6) : p.surface;
    if (st.checked) {
        VPaint::box(painter, QRectF(rect()), kRadius, fill, p.accent, 2);
    } else {
        VPaint::box(painter, QRectF(rect()), kRadius, fill, p.line, 1);
    }
    const double inner = width() - 2.0 * kPadding;
    VPaint::text(painter, QRectF(kPadding, kPadding, inner, VText::overline.lineHeightPx()), VText::overline, p.textMuted,
                 _label.toUpper());
    const double top = kPadding + VText::overline.lineHeightPx() + 8;
    VPaint::text(painter, QRectF(kPadding, top, inner, VText::numM.lineHeightPx() + 8), VText::weight(VText::numM, 500),
                 _alert ? p.danger : p.text, _value);
}

} // namespace tesmaro
