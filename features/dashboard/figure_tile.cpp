/*
 * Paints a single figure by hand from top to bottom, with `y` moving down by each text's line
 * height and gap. The texts are fixed at construction, while the colours are read from the theme
 * at each paint.
 */
#include "features/dashboard/figure_tile.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QLinearGradient>
#include <QPainter>

namespace tesmaro {
namespace {

constexpr VTextStyle kLabelStyle = VText::overline;
constexpr VTextStyle kValueStyle = VText::numL;
constexpr VTextStyle kLineStyle = VText::num;
constexpr int kLabelToValue = 8;
constexpr int kValueToLine = 4;

} // namespace

FigureTile::FigureTile(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    // Painted text is invisible to screen readers, so the label and value are also given as the
    // accessible name.
    setAccessibleName(_config.label + QLatin1Char(' ') + _config.value);
}

void FigureTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);

    const double inner = width() - 2.0 * kPadding;
    double y = kPadding;
    double labelX = kPadding;
    if (_config.marked) {
        const double top = y + (kLabelStyle.lineHeightPx() - kMark) / 2.0;
        painter.fillRect(QRectF(kPadding, top, kMark, kMark), p.accent);
        // With the mark, the label starts at 16 + 6 + 8 = 30 instead of 16.
        labelX += kMark + 8;
    }
    VPaint::text(painter, QRectF(labelX, y, kPadding + inner - labelX, kLabelStyle.lineHeightPx()), kLabelStyle, p.textMuted,
                 _config.label.toUpper());
    y += kLabelStyle.lineHeightPx() + kLabelToValue;

    // The value stays on one line; what does not fit fades into the tile.
    const QRectF valueBox(kPadding, y, inner, kValueStyle.lineHeightPx());
    painter.save();
    painter.setClipRect(valueBox);
    // The extra 1000 px give a long value room to run on; the clip rectangle cuts it at the
    // padding.
    VPaint::text(painter, QRectF(kPadding, y, inner + 1000, kValueStyle.lineHeightPx()), kValueStyle, p.text, _config.value,
                 Qt::AlignLeft | Qt::AlignVCenter, false);
    painter.restore();
    if (VPaint::textWidth(kValueStyle, _config.value) > inner) {
        QLinearGradient fade(valueBox.right() - kFade, 0, valueBox.right(), 0);
        // Fading from the surface colour at zero alpha adds no tint of its own. On a 230 px tile
        // the fade runs from 186 to 214.
        QColor clear = p.surface;
        clear.setAlpha(0);
        fade.setColorAt(0, clear);
        fade.setColorAt(1, p.surface);
        painter.fillRect(QRectF(valueBox.right() - kFade, valueBox.top(), kFade, valueBox.height()), fade);
    }
    y += kValueStyle.lineHeightPx() + kValueToLine;

    if (!_config.line.isEmpty()) {
        VPaint::text(painter, QRectF(kPadding, y, inner, kLineStyle.lineHeightPx()), kLineStyle, p.textSecondary, _config.line);
    }
}

} // namespace tesmaro
