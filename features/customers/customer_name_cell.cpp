/*
 * Paints the initial in a rounded square and the customer's texts to its right. The constructor
 * derives the texts once and there are no setters, so painting only places them. textHeight()
 * serves both the fixed height and the vertical centring in paintEvent(), so a change to the line
 * heights must go through it.
 */
#include "features/customers/customer_name_cell.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tesmaro {

CustomerNameCell::CustomerNameCell(const Customer &customer, QString businessWord, QWidget *parent)
    : QWidget(parent), _name(QString::fromStdString(customer.name)) {
    // Set here and not in the initializer list: _initial is declared before _name, so there it
    // would read a name not yet constructed.
    _initial = initialOf(_name);
    if (customer.kind == "business") _kindLine = std::move(businessWord);
    setAccessibleName(_name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes after _kindLine is set, because textHeight() counts the second line only when that
    // text is not empty.
    setFixedHeight(std::max(kSquare, textHeight()));
}

QString CustomerNameCell::initialOf(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // One whole character as the reader sees it: a letter with its combining marks, or a
    // character beyond the basic plane, is never cut in half.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    // toNextBoundary() answers -1 when it finds no boundary; one code unit is taken then. "  ana"
    // gives "A".
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

int CustomerNameCell::textHeight() const {
    const double lines = VText::body.lineHeightPx() + (_kindLine.isEmpty() ? 0.0 : VText::bodyS.lineHeightPx());
    return static_cast<int>(std::ceil(lines));
}

QSize CustomerNameCell::sizeHint() const {
    const double text = std::max(VPaint::textWidth(VText::body, _name), VPaint::textWidth(VText::bodyS, _kindLine));
    return {kSquare + kGap + static_cast<int>(std::ceil(text)), height()};
}

QSize CustomerNameCell::minimumSizeHint() const {
    // A narrow column may squeeze the texts away entirely, but not the square; paintEvent() then
    // clamps their width to 0.
    return {kSquare, height()};
}

void CustomerNameCell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const QRectF square(0, (height() - kSquare) / 2.0, kSquare, kSquare);
    VPaint::box(painter, square, kSquareRadius, p.accentSoft);
    VPaint::text(painter, square, VText::weight(VText::label, 600), p.accentInk, _initial, Qt::AlignCenter, false);

    const double left = kSquare + kGap;
    const double width = std::max(0.0, this->width() - left);
    const double nameHeight = VText::body.lineHeightPx();
    // Centres the text block as a whole: in a cell 28 px high, a 20 px block starts at 4.
    double top = (height() - textHeight()) / 2.0;
    VPaint::text(painter, QRectF(left, top, width, nameHeight), VText::body, p.text, _name);
    if (!_kindLine.isEmpty()) {
        top += nameHeight;
        VPaint::text(painter, QRectF(left, top, width, VText::bodyS.lineHeightPx()), VText::bodyS, p.textMuted,
                     _kindLine);
    }
}

} // namespace tesmaro
