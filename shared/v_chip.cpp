/*
 * Draws a dot and a label on a tinted box as wide as the label needs. The widget resolves its
 * colours at paint time and hands them to the static paint, which takes plain colours. widthFor
 * and paint use the same paddings and must change together.
 */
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

void VChip::set(QString label, VColorRef color, VColorRef background) {
    // Compared before the move empties `label`; colours do not affect the width, so they need no
    // new layout.
    const bool resized = label != _label;
    _label = std::move(label);
    _color = color;
    _background = background;
    setAccessibleName(_label);
    if (resized) updateGeometry();
    update();
}

double VChip::widthFor(const QString &label) { return 2 * kPaddingX + kDot + kGap + VPaint::textWidth(VText::label, label); }

// Rounded up: a 40.3 px label needs 66.3 px, so the chip gets 67.
QSize VChip::sizeHint() const { return {static_cast<int>(std::ceil(widthFor(_label))), kHeight}; }

void VChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, width(), kHeight), _label, _color.resolve(), _background.resolve());
}

void VChip::paint(QPainter &painter, const QRectF &box, const QString &label, const QColor &color, const QColor &background) {
    VPaint::box(painter, box, 4, background);
    const double dotTop = box.top() + (box.height() - kDot) / 2.0;
    painter.fillRect(QRectF(box.left() + kPaddingX, dotTop, kDot, kDot), color);
    const double textLeft = box.left() + kPaddingX + kDot + kGap;
    // At the width from widthFor the label gets its measured width plus 1 px of slack.
    VPaint::text(painter, QRectF(textLeft, box.top(), box.right() - textLeft - kPaddingX + 1, box.height()), VText::label, color,
                 label, Qt::AlignLeft | Qt::AlignVCenter, true);
}

} // namespace tesmaro
