/*
 * Measures and draws a key cap: a bordered box holding text in which each command sign is replaced
 * by an icon. Measuring and painting split the text at the same sign and use the same style and
 * icon width, so a change to one must be made in the other or the content no longer fits its box.
 */
#include "shared/kbd.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

constexpr double kPadX = 5;
constexpr double kPadY = 1;
constexpr double kKeyCapRadius = 3;
constexpr double kBorder = 1;

VTextStyle capStyle() {
    return VText::numS.withSize(10.5);
}

// "⌘" is in neither interface font; caps draw it as an icon of this width.
constexpr QChar kCommand(0x2318);
constexpr double kCommandWidth = 10;

// Splitting leaves empty runs around a leading or trailing sign: "⌘K" gives "" and "K", so the
// width is that of "K" plus 10 for the icon.
double capTextWidth(const QString &text) {
    double width = 0;
    for (const QString &run : text.split(kCommand)) {
        width += VPaint::textWidth(capStyle(), run);
    }
    return width + kCommandWidth * static_cast<double>(text.count(kCommand));
}

} // namespace

Kbd::Kbd(QString text, bool inverted, QWidget *parent) : QWidget(parent), _text(std::move(text)), _inverted(inverted) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Kbd::Platform Kbd::hostPlatform() {
#if defined(Q_OS_DARWIN)
    return Platform::apple;
#else
    return Platform::other;
#endif
}

QString Kbd::shortcut(QChar key, Platform platform) {
    // The key 'k' gives "⌘K" on Apple systems and "Ctrl+K" elsewhere.
    return platform == Platform::apple ? QString(kCommand) + key.toUpper() : QStringLiteral("Ctrl+") + key.toUpper();
}

QSizeF Kbd::sizeFor(const QString &text) {
    const VTextStyle style = capStyle();
    // Padding and border count on both sides, adding 12 to the width and 4 to the height.
    return {capTextWidth(text) + 2 * (kPadX + kBorder), style.lineHeightPx() + 2 * (kPadY + kBorder)};
}

QColor Kbd::textColor(const VColors &palette, bool inverted) {
    if (!inverted) {
        return palette.textMuted;
    }
    // Inverted caps use white on a light palette and the background colour on a dark one.
    return VPaint::withOpacity(palette.dark ? palette.bg : QColor(Qt::white), 0.7);
}

QColor Kbd::borderColor(const VColors &palette, bool inverted) {
    const QColor base = inverted ? (palette.dark ? palette.bg : QColor(Qt::white)) : palette.textMuted;
    return VPaint::withOpacity(base, 0.4);
}

void Kbd::paint(QPainter &painter, QPointF topLeft, const QString &text, bool inverted, const VColors &palette) {
    const QRectF box(topLeft, sizeFor(text));
    VPaint::box(painter, box, kKeyCapRadius, Qt::transparent, borderColor(palette, inverted), kBorder);
    const QRectF inner = box.adjusted(kPadX + kBorder, kPadY + kBorder, -kPadX - kBorder, -kPadY - kBorder);
    const QColor color = textColor(palette, inverted);
    double x = inner.left();
    const QStringList runs = text.split(kCommand);
    for (int i = 0; i < runs.size(); ++i) {
        // Each gap between two runs stands for one command sign, so the icon comes before every
        // run except the first.
        if (i > 0) {
            VIcons::commandKey().paint(painter, QRectF(x, inner.top(), kCommandWidth, inner.height()), 9, color);
            x += kCommandWidth;
        }
        const double width = VPaint::textWidth(capStyle(), runs[i]);
        // The extra pixel leaves room for rounding in the text box only; x advances by the
        // measured width, which keeps the total equal to capTextWidth.
        VPaint::text(painter, QRectF(x, inner.top(), width + 1, inner.height()), capStyle(), color, runs[i],
                     Qt::AlignLeft | Qt::AlignVCenter, false);
        x += width;
    }
}

QSize Kbd::sizeHint() const {
    const QSizeF size = sizeFor(_text);
    // Rounded up, because a widget has whole-pixel sizes and rounding down would cut off the
    // border.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void Kbd::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, {0, 0}, _text, _inverted, VThemeX::v());
}

} // namespace tesmaro
