/*
 * Draws the cost summary row and makes it clickable. figuresText and marginText turn the QuoteCost
 * into words, and the size hint, the painting and, for the figures, the accessible name all use
 * those same strings. They are rebuilt at each call, so a language change needs no stored text
 * replaced except the accessible name, which changeEvent sets again.
 */
#include "features/quotes/cost/quote_cost_line.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "l10n/plural_form.h"
#include "l10n/strings_scope.h"
#include "shared/v_icons.h"
#include "shared/v_paint.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

// Both size hints use this height, so a layout cannot squeeze the row below its text. A line
// height of 17.4 is rounded up to 18 and gives 16 + 18 = 34.
int costLineRowHeight() {
    return 2 * QuoteCostLine::kPaddingY + static_cast<int>(std::ceil(VText::numS.lineHeightPx()));
}

// Shared by measuring and painting: a different weight in one of them would make the reserved
// width wrong.
VTextStyle costLineMarginStyle() { return VText::weight(VText::numS, 600); }

} // namespace

QuoteCostLine::QuoteCostLine(QuoteCost cost, std::function<void()> onTap, QWidget *parent)
    : VAbstractButton(parent), _cost(std::move(cost)) {
    setOnClick(std::move(onTap));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The text is painted rather than held in a child label, so assistive tools get it through
    // this name.
    setAccessibleName(figuresText());
}

// The profit is missing exactly when some position has no known cost, so the count in the second
// form is at least 1.
QString QuoteCostLine::figuresText() const {
    const S s = StringsX::s(const_cast<QuoteCostLine *>(this));
    const QString cost = s.cost() + u' ' + euro(_cost.total());
    if (const std::optional<double> profit = _cost.profit()) {
        return cost + QStringLiteral(" · ") +
               s.t(QStringLiteral("Fitimi"), QStringLiteral("Profit"), QStringLiteral("Dobit"), QStringLiteral("Gewinn")) + u' ' +
               euro(*profit);
    }
    // The known costs only, and how many are not: no profit is made of a cost counted as 0.
    const auto unknown = static_cast<qint64>(_cost.unknownPositions().size());
    QString without;
    // Few and many differ only in the third text, where the noun changes its ending; the first two
    // languages repeat their plural.
    switch (pluralForm(s.lang(), unknown)) {
    case PluralForm::one:
        without = s.t(QStringLiteral("pozicion pa kosto"), QStringLiteral("position without a cost"),
                      QStringLiteral("pozicija bez troška"));
        break;
    case PluralForm::few:
        without = s.t(QStringLiteral("pozicione pa kosto"), QStringLiteral("positions without a cost"),
                      QStringLiteral("pozicije bez troška"));
        break;
    case PluralForm::many:
        without = s.t(QStringLiteral("pozicione pa kosto"), QStringLiteral("positions without a cost"),
                      QStringLiteral("pozicija bez troška"));
        break;
    }
    return cost + QStringLiteral(" + ") + QString::number(unknown) + u' ' + without;
}

std::optional<QString> QuoteCostLine::marginText() const {
    const std::optional<double> margin = _cost.margin();
    if (!margin.has_value()) return std::nullopt;
    // Whole percent, halves away from zero; "-0" is never shown.
    const double percent = std::round(*margin * 100);
    return QString::number(static_cast<qint64>(percent == 0 ? 0.0 : percent)) + u'%';
}

// The colour can differ from what the rounded text suggests: 0.196 reads "20%" but is still below
// kGoodMargin and gets the warning colour.
QColor QuoteCostLine::marginColor() const {
    const VColors p = VThemeX::v();
    const std::optional<double> margin = _cost.margin();
    return margin.has_value() && *margin >= kGoodMargin ? p.success : p.warning;
}

QSize QuoteCostLine::sizeHint() const {
    const std::optional<QString> margin = marginText();
    // Adds up the parts in the order paintEvent lays them out, so a changed gap there must be
    // changed here too. The fixed parts come to 64 pixels before any text.
    double width = kPaddingX + kLockSize + kLockGap + VPaint::textWidth(VText::numS, figuresText()) + kChevronGap +
                   kChevronSize + kPaddingX;
    if (margin.has_value()) width += 8 + VPaint::textWidth(costLineMarginStyle(), *margin);
    return {static_cast<int>(std::ceil(width)), kSpaceAbove + costLineRowHeight()};
}

QSize QuoteCostLine::minimumSizeHint() const {
    return {kPaddingX * 2 + kLockSize + kChevronSize + 64, kSpaceAbove + costLineRowHeight()};
}

// A new language changes the text width as well as the words, so the layout must ask for the size
// hint again besides the repaint.
void QuoteCostLine::changeEvent(QEvent *event) {
    VAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(figuresText());
        updateGeometry();
        update();
    }
}

void QuoteCostLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const QRectF row(0, kSpaceAbove, width(), height() - kSpaceAbove);
    VPaint::box(painter, row, kRadius, p.sunken);

    // left and right close in on the space that remains for the figures, so the pieces must be
    // placed from the outside in. At width 300 the lock moves left from 12 to 32, the chevron
    // moves right from 288 to 268, and a margin 30 wide moves it to 230, leaving 198.
    double left = row.left() + kPaddingX;
    double right = row.right() - kPaddingX;
    VIcons::lock().paint(painter, QRectF(left, row.top(), kLockSize, row.height()), kLockSize, p.textMuted);
    left += kLockSize + kLockGap;
    VIcons::chevronRight().paint(painter, QRectF(right - kChevronSize, row.top(), kChevronSize, row.height()),
                                 kChevronSize, p.textMuted);
    right -= kChevronSize + kChevronGap;
    if (const std::optional<QString> margin = marginText()) {
        const double w = std::ceil(VPaint::textWidth(costLineMarginStyle(), *margin));
        VPaint::text(painter, QRectF(right - w, row.top(), w, row.height()), costLineMarginStyle(), marginColor(),
                     *margin, Qt::AlignRight | Qt::AlignVCenter, false);
        right -= w + 8;
    }
    // In a very narrow widget right can fall below left; the lower bound of 0 keeps the rectangle
    // from getting a negative width.
    VPaint::text(painter, QRectF(left, row.top(), std::max(0.0, right - left), row.height()), VText::numS,
                 p.textSecondary, figuresText());
}

} // namespace tesmaro
