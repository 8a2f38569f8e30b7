/*
 * Draws a tile of the design picker by hand: a card, a miniature page built from plain rectangles,
 * then the name and the wrapped description. The size hint and the painting add up the same
 * margins and line heights and wrap the description to the same width, so a change to one has to
 * be made in the other too. The miniature takes its box and accent as arguments and uses nothing
 * of a tile, so it can be painted elsewhere.
 */
#include "features/quotes/documents/template_tile.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/quotes/documents/template_names.h"
#include "l10n/strings_scope.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

// The paper's own colours: a page looks the same in both palettes.
const QColor kTileSheet(0xFF, 0xFF, 0xFF);
const QColor kTileSheetBorder(0xE0, 0xDC, 0xD3);
const QColor kTileInk(0x17, 0x18, 0x1A);
const QColor kTileLineColor(0xD5, 0xD1, 0xC7);
const QColor kTileDrawingFill(0xF0, 0xEE, 0xE8);
const QColor kTileDrawingBorder(0x8D, 0x8A, 0x82);

constexpr double kTileInset = 8;     // inside the sheet
constexpr double kTileLineHeight = 3;  // height of a text line and the space between two
constexpr double kTileBlockGap = 6;  // between header and body, and between position lines

// 148 - 2 * 10 = 128 pixels for the schematic and the texts.
int tileInnerWidth() { return TemplateTile::kWidth - 2 * TemplateTile::kMargin; }

// A drawing box followed by its two text lines; answers the line's height.
double paintTilePositionLine(QPainter &painter, double x, double y, bool large) {
    const QSizeF drawing = large ? QSizeF(34, 28) : QSizeF(18, 16);
    const double first = large ? 34 : 44;
    const double second = large ? 26 : 30;
    const double border = 0.8;
    painter.setPen(QPen(kTileDrawingBorder, border));
    painter.setBrush(kTileDrawingFill);
    // The pen is centred on the outline, so the rectangle shrinks by half the border, 0.4 on each
    // side, to keep the stroke within the drawing's size.
    painter.drawRect(QRectF(QPointF(x, y), drawing).adjusted(border / 2, border / 2, -border / 2, -border / 2));
    painter.setPen(Qt::NoPen);
    const double textX = x + drawing.width() + 6;
    painter.fillRect(QRectF(textX, y + 2, first, kTileLineHeight), kTileLineColor);
    // The first line covers y + 2 to y + 5 and this one starts at y + 8, which leaves a gap as
    // high as a line.
    painter.fillRect(QRectF(textX, y + 2 + 2 * kTileLineHeight, second, kTileLineHeight), kTileLineColor);
    return drawing.height();
}

} // namespace

TemplateTile::TemplateTile(QuoteTemplate design, bool selected, std::function<void()> onTap, QWidget *parent)
    : VAbstractButton(parent), _design(design), _selected(selected) {
    setOnClick(std::move(onTap));
    // Fixed in both directions, so a layout keeps the tile at its size hint, the width the
    // painting assumes.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TemplateTile::paintSchematic(QPainter &painter, const QRectF &box, QuoteTemplate design, const QColor &accent) {
    painter.save();
    // Without antialiasing the sheet's edges and the header bars stay sharp; it is turned on again
    // for the body.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, kTileSheet);
    painter.setPen(QPen(kTileSheetBorder, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the one-pixel border inside the box.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);

    // A tile's box of 128 by 118 leaves 112 by 102 for the marks.
    const QRectF inner = box.adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
    double y = inner.top();
    // Header.
    if (design == QuoteTemplate::klasik || design == QuoteTemplate::modern) {
        painter.fillRect(QRectF(inner.left(), y, inner.width(), 12), design == QuoteTemplate::modern ? accent : kTileInk);
        y += 12;
    } else {
        painter.fillRect(QRectF(inner.left(), y, 40, 4), kTileInk);
        y += 4 + kTileLineHeight;
        // Minimal is the one design whose rule is grey, as it shows no accent at all.
        painter.fillRect(QRectF(inner.left(), y, inner.width(), 1.2), design == QuoteTemplate::minimal ? kTileLineColor : accent);
        y += 1.2;
    }
    y += kTileBlockGap + 2;
    // Body.
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (design == QuoteTemplate::kompakt) {
        for (int line = 0; line < 6; ++line) {
            painter.fillRect(QRectF(inner.left(), y, line % 2 == 0 ? 100 : 80, kTileLineHeight), kTileLineColor);
            y += 2 * kTileLineHeight;
        }
    } else {
        const bool large = design == QuoteTemplate::katalog;
        // In a tile three small lines take 3 * (16 + 6) = 66 and two large ones 2 * (28 + 6) = 68,
        // so either ends above the total mark, which starts 94 below the inner top.
        const int lines = large ? 2 : 3;
        for (int line = 0; line < lines; ++line) y += paintTilePositionLine(painter, inner.left(), y, large) + kTileBlockGap;
    }
    // Total.
    painter.fillRect(QRectF(inner.right() - 44, inner.bottom() - 8, 44, 8),
                     design == QuoteTemplate::modern ? accent : kTileInk);
    // Gives the caller back its pen, brush and render hints.
    painter.restore();
}

QSize TemplateTile::sizeHint() const {
    // The strings lookup takes a non-const widget, hence the cast in this const method.
    const S s = StringsX::s(const_cast<TemplateTile *>(this));
    // At least two description lines are reserved, so tiles with one-line and two-line hints get
    // the same height.
    const int hintLines =
        std::max<int>(2, static_cast<int>(VLabel::breakLines(_templateHint(s, _design), VText::bodyS, tileInnerWidth()).size()));
    const double height = kMargin + kSchematicHeight + kGap + VText::body.lineHeightPx() +
                          hintLines * VText::bodyS.lineHeightPx() + kMargin;
    // Rounded up, so that a fractional line height does not cut off the last line.
    return {kWidth, static_cast<int>(std::ceil(height))};
}

void TemplateTile::changeEvent(QEvent *event) {
    VAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The new language may wrap the description differently, so the layout has to ask for the
        // size again besides the repaint.
        updateGeometry();
        update();
    }
}

void TemplateTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const S s = StringsX::s(this);
    const QRectF card(0, 0, kWidth, height());
    VPaint::box(painter, card, kRadius, p.surface, _selected ? p.accent : p.line, _selected ? kSelectedBorder : 1.0);

    const double w = tileInnerWidth();
    paintSchematic(painter, QRectF(kMargin, kMargin, w, kSchematicHeight), _design, p.accent);
    double y = kMargin + kSchematicHeight + kGap;
    VPaint::text(painter, QRectF(kMargin, y, w, VText::body.lineHeightPx()), VText::weight(VText::body, 500), p.text,
                 templateName(s, _design));
    y += VText::body.lineHeightPx();
    for (const QString &line : VLabel::breakLines(_templateHint(s, _design), VText::bodyS, w)) {
        VPaint::text(painter, QRectF(kMargin, y, w, VText::bodyS.lineHeightPx()), VText::bodyS, p.textMuted, line);
        y += VText::bodyS.lineHeightPx();
    }
}

} // namespace tesmaro
