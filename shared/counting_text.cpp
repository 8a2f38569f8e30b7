/*
 * Paints a number that runs from what is on screen to the latest target. The target changes at
 * once, while the animation supplies the number that is formatted on each paint.
 */
#include "shared/counting_text.h"

#include "shared/v_paint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesmaro {

CountingText::CountingText(double value, std::function<QString(double)> format, std::optional<VTextStyle> style,
                           VColorRef color, QWidget *parent)
    : QWidget(parent), _format(std::move(format)), _style(style.value_or(VText::body)), _color(color), _target(value),
      _count(this, value) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CountingText::setValue(double value) {
    // Compared with the target, not the number on screen, so giving the same value again during a
    // count does not restart it. A new target mid-count starts from the number shown, without a
    // jump.
    if (value == _target) {
        return;
    }
    _target = value;
    _count.start(_count.value(), value, kCountMs, Curve::easeOut());
    updateGeometry();
    update();
}

QSize CountingText::sizeHint() const {
    // Wide enough for both ends of a count, so the text does not jostle its neighbours.
    const double width = std::max(VPaint::textWidth(_style, _format(_target)), VPaint::textWidth(_style, shownText()));
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(_style.lineHeightPx()))};
}

void CountingText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    VPaint::text(painter, QRectF(rect()), _style, _color.resolve(), shownText(), Qt::AlignLeft | Qt::AlignVCenter,
                 false);
}

} // namespace tesmaro
