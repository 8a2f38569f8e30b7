/*
 * Paints a rounded, bordered box over the widget's whole area, looking the colours up at each
 * paint so a theme switch shows.
 */
#include "shared/v_card.h"

#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {

VCard::VCard(double radius, VColorRef fill, QWidget *parent) : QWidget(parent), _radius(radius), _fill(fill) {}

void VCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), _radius, _fill.resolve(p), p.line, 1);
}

} // namespace tesmaro
