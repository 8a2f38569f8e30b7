#pragma once

#include "core/v_text_style.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tesmaro {

// Small drawing helpers shared by the painted controls.
struct VPaint {
    // Each channel of `from` moved the share `t` of the way to `to` (alpha too).
    [[nodiscard]] static QColor mix(const QColor &from, const QColor &to, double t);
    // `color` with its alpha multiplied by `opacity`.
    [[nodiscard]] static QColor withOpacity(const QColor &color, double opacity);

    // The font of `style`, keeping a fractional size (VTextStyle::font rounds to whole pixels).
    [[nodiscard]] static QFont font(const VTextStyle &style);
    // The advance of `text` in `style`, letter spacing included.
    [[nodiscard]] static double textWidth(const VTextStyle &style, const QString &text);

    // Draws one line of `text` in `style` inside `box`. The line box (the style's line height)
    // is placed by the vertical part of `align`, the text by its horizontal part; a text wider
    // than the box is cut with an ellipsis when `elide` is set.
    static void text(QPainter &painter, const QRectF &box, const VTextStyle &style, const QColor &color,
                     const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool elide = true);

    // A soft shadow under a rounded rectangle: `color` (its alpha the darkest part) spread by
    // `blur` pixels, moved by `offset`. Layers of translucent rectangles stand in for a blur.
    static void shadow(QPainter &painter, const QRectF &rect, double radius, const QColor &color, QPointF offset,
                       double blur);

    // A rounded rectangle filled with `fill` and outlined inside its edge by a `border`-wide
    // line in `borderColor` (no outline when the width is 0 or the colour transparent).
    static void box(QPainter &painter, const QRectF &rect, double radius, const QColor &fill,
                    const QColor &borderColor = Qt::transparent, double border = 0);
};

} // namespace tesmaro
