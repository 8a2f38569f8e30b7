/*
 * Paints a figure tile straight from its Config, without child widgets or a layout. The height is
 * therefore fixed at 118, and the paint code places the icon row, the value and the sub line at
 * fixed offsets within it. The tap handler also decides on the hand cursor and the chevron.
 */
#include "features/admin/admin_kpi.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"

#include <QMouseEvent>
#include <QPainter>

namespace tesmaro {

AdminKpi::AdminKpi(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    // The texts are painted and not held by labels, so a screen reader gets them from this name.
    setAccessibleName(_config.label + QLatin1Char(' ') + _config.value);
    setFixedHeight(118);
    if (_config.width > 0) {
        setFixedWidth(_config.width);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    if (_config.onTap) setCursor(Qt::PointingHandCursor);
}

void AdminKpi::mouseReleaseEvent(QMouseEvent *event) {
    // A press that is dragged off the tile and released outside does not count as a tap.
    if (_config.onTap && rect().contains(event->position().toPoint())) _config.onTap();
}

void AdminKpi::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    // Without a colour of its own the icon takes the accent, while the value below falls back to
    // the normal text colour.
    const QColor tone = _config.colour.value_or(p.accent);
    VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, p.panel, p.line, 1);
    const double pad = 16;
    const QRectF square(pad, pad, 28, 28);
    VPaint::box(painter, square, 7, VPaint::withOpacity(tone, 0.12), Qt::transparent, 0);
    _config.icon.paint(painter, square.adjusted(6, 6, -6, -6), 16, tone);
    double right = width() - pad;
    // The chevron takes 20 px from the label: in a tile 230 wide the label runs from 54 to 194
    // instead of 214.
    if (_config.onTap) {
        VIcons::chevronRight().paint(painter, QRectF(right - 16, pad + 6, 16, 16), 16, p.textMuted);
        right -= 20;
    }
    VPaint::text(painter, QRectF(square.right() + 10, pad, right - square.right() - 10, 28), VText::bodyS, p.textSecondary,
                 _config.label, Qt::AlignLeft | Qt::AlignVCenter);
    // The value shrinks until it fits.
    double size = 28;
    const double inner = width() - 2 * pad;
    while (size > 10 && VPaint::textWidth(VText::numL.withSize(size), _config.value) > inner) size -= 1;
    // The size does not go below 10, so a value still too wide at that size is painted at 10 all
    // the same.
    const VTextStyle valueStyle = VText::numL.withSize(size);
    VPaint::text(painter, QRectF(pad, 52, inner, 36), valueStyle, _config.colour.value_or(p.text), _config.value,
                 Qt::AlignLeft | Qt::AlignVCenter);
    VPaint::text(painter, QRectF(pad, 88, inner, 20), VText::bodyS, p.textMuted, _config.sub, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace tesmaro
