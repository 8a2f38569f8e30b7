#include "shared/v_chip.h"

#include "core/v_text.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {

VChip::VChip(QString label, VColorRef color, VColorRef background, QWidget *parent)
    : QWidget(parent), _label(std::move(label)), _color(color), _background(background) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(_label);
}

QSize VChip::sizeHint() const {
    const double width = 2 * kPaddingX + kDot + kGap + VPaint::textWidth(VText::label, _label);
    return {static_cast<int>(std::ceil(width)), kHeight};
}

void VChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor color = _color.resolve();
    const QRectF box(0, 0, width(), kHeight);
    VPaint::box(painter, box, 4, _background.resolve());
    const double dotTop = (kHeight - kDot) / 2.0;
    painter.fillRect(QRectF(kPaddingX, dotTop, kDot, kDot), color);
    const double textLeft = kPaddingX + kDot + kGap;
    VPaint::text(painter, QRectF(textLeft, 0, width() - textLeft - kPaddingX + 1, kHeight), VText::label, color, _label,
                 Qt::AlignLeft | Qt::AlignVCenter, true);
}

} // namespace tesmaro
