/*
 * Stacks a label over its value in a column and paints a rounded box behind them. The texts are
 * fixed at construction, and the value is also kept as a string so it can be read back.
 */
#include "features/admin/admin_mini.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tesmaro {

AdminMini::AdminMini(const QString &label, const QString &value, QWidget *parent) : QWidget(parent), _value(value) {
    setAccessibleName(label + QLatin1Char(' ') + value);
    setMinimumWidth(kMinWidth);
    // The width may grow past the minimum, while the height stays at what the two labels and the
    // margins need.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    column->addWidget(new VLabel(label, VText::bodyS, &VColors::textMuted, this));
    column->addWidget(new VLabel(value, VText::numM, &VColors::text, this));
}

void AdminMini::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No border is drawn, so the box fills the whole rectangle without a half-pixel inset.
    VPaint::box(painter, QRectF(rect()), 10, VThemeX::v().sunken);
}

} // namespace tesmaro
