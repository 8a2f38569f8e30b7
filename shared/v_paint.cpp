/*
 * Turns text styles and colours into QPainter calls for the painted controls. font() is the shared
 * base of measuring and drawing: textWidth() and text() both go through it, so a width measured
 * beforehand fits the text drawn later. The drawing helpers save the painter and restore it before
 * they return, so a caller's pen, brush and font survive a call.
 */
#include "shared/v_paint.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

double channel(double from, double to, double t) {
    return from + (to - from) * t;
}

double logicalDpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 dpi makes one point 96 / 72 pixels.
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

QColor VPaint::mix(const QColor &from, const QColor &to, double t) {
    // A share outside 0 to 1 is clamped, so an overshooting animation cannot leave the range
    // between the two colours.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF(), t)),
                            static_cast<float>(channel(from.greenF(), to.greenF(), t)),
                            static_cast<float>(channel(from.blueF(), to.blueF(), t)),
                            static_cast<float>(channel(from.alphaF(), to.alphaF(), t)));
}

QColor VPaint::withOpacity(const QColor &color, double opacity) {
    QColor out = color;
    out.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return out;
}

QFont VPaint::font(const VTextStyle &style) {
    QFont font = style.font();
    const double size = style.size();
    if (std::abs(size - std::round(size)) > 1e-6) {
        // Qt takes fractional sizes only in points.
        font.setPointSizeF(size * 72.0 / logicalDpi());
    }
    return font;
}

double VPaint::textWidth(const VTextStyle &style, const QString &text) {
    return QFontMetricsF(font(style)).horizontalAdvance(text);
}

void VPaint::text(QPainter &painter, const QRectF &box, const VTextStyle &style, const QColor &color,
                  const QString &text, Qt::Alignment align, bool elide) {
    const QFont f = font(style);
    const QFontMetricsF metrics(f);
    const double lineHeight = style.lineHeightPx();
    double top = box.top();
    // With neither flag set the line box stays at the top. A line higher than the box sticks out
    // equally above and below when centred.
    if (align & Qt::AlignVCenter) {
        top = box.top() + (box.height() - lineHeight) / 2;
    } else if (align & Qt::AlignBottom) {
        top = box.bottom() - lineHeight;
    }
    // The extra half pixel keeps rounding from cutting a text whose box has just its measured
    // width.
    const QString shown = elide ? metrics.elidedText(text, Qt::ElideRight, box.width() + 0.5) : text;
    const double width = metrics.horizontalAdvance(shown);
    double left = box.left();
    if (align & Qt::AlignHCenter) {
        left = box.left() + (box.width() - width) / 2;
    } else if (align & Qt::AlignRight) {
        left = box.right() - width;
    }
    // The glyphs are centred in the line box: with a line height of 20, an ascent of 12 and a
    // descent of 4, the spare 4 px split into 2 above and 2 below, and the baseline lies at top +
    // 2 + 12.
    const double baseline = top + (lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    painter.save();
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(QPointF(left, baseline), shown);
    painter.restore();
}

void VPaint::shadow(QPainter &painter, const QRectF &rect, double radius, const QColor &color, QPointF offset,
                    double blur) {
    if (color.alpha() == 0) {
        return;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = std::max(2, static_cast<int>(std::ceil(blur * 2)));
    const QRectF base = rect.translated(offset);
    // Rectangles from the blurred edge inwards; their overlap darkens towards the middle.
    for (int i = 0; i < steps; ++i) {
        // A blur of 4 gives 8 layers with grow going 4, 3, down to -3, so their edges run from 2
        // px outside the base to 1.5 px inside. A blur of 0 still draws two layers, both the size
        // of the base.
        const double grow = blur - (2.0 * blur * i) / steps;
        QColor layer = color;
        // Each layer carries an equal share of the alpha, so the stack never gets darker than the
        // colour given.
        layer.setAlphaF(static_cast<float>(color.alphaF() / steps));
        painter.setBrush(layer);
        const QRectF r = base.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        const double rr = std::max(0.0, radius + grow / 2);
        painter.drawRoundedRect(r, rr, rr);
    }
    painter.restore();
}

void VPaint::box(QPainter &painter, const QRectF &rect, double radius, const QColor &fill, const QColor &borderColor,
                 double border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool outlined = border > 0 && borderColor.alpha() > 0;
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, radius, radius);
    }
    if (outlined) {
        // A pen is centred on its path, so the path moves in by half the width to keep the line
        // within rect. For a 1 px border and a radius of 10 it runs 0.5 px inside with a radius of
        // 9.5, which keeps the outer corner at 10.
        const double half = border / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        const double r = std::max(0.0, radius - half);
        painter.setPen(QPen(borderColor, border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, r, r);
    }
    painter.restore();
}

} // namespace tesmaro
