/*
 * Turns a quote into rows of three texts and paints them as a table. The constructor formats the
 * rows once through rowsOf and keeps nothing else of the quote; setRows later swaps in a new set.
 * The widget's fixed height comes from the row count, so it has to be set again whenever the rows
 * change.
 */
#include "features/configurator/panel/price_breakdown.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "engine/unit.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// Rounds halves away from zero: 2.5 gives "3" and -2.5 gives "-3".
QString wholeNumber(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

} // namespace

PriceBreakdown::PriceBreakdown(const Quote1 &result, int tab, QWidget *parent)
    : QWidget(parent), _rows(rowsOf(result, tab)) {
    setObjectName(QStringLiteral("breakdownTable"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

// Tab 0 lists the price lines, 1 the pieces and 2 the panes; another number gives no rows and so a
// table of height 0.
std::vector<PriceBreakdown::Row> PriceBreakdown::rowsOf(const Quote1 &result, int tab) {
    std::vector<Row> rows;
    if (tab == 0) {
        for (const PriceLine &line : result.lines) {
            rows.push_back({fromStd(line.name),
                            qtyText(line.qty) + QLatin1Char(' ') + QString::fromUtf8(unitName(line.unit)),
                            euro(line.total)});
        }
    } else if (tab == 1) {
        for (const Piece &piece : result.construction.pieces()) {
            // Reinforcement is left out, so this tab can have fewer rows than the construction has
            // pieces.
            if (piece.role == PieceRole::reinforcement) {
                continue;
            }
            rows.push_back({fromStd(piece.name),
                            wholeNumber(piece.angle1) + QStringLiteral("°/") + wholeNumber(piece.angle2) +
                                QStringLiteral("°"),
                            wholeNumber(piece.length) + QStringLiteral(" mm")});
        }
    } else if (tab == 2) {
        // Sizes are in millimetres, so dividing by 1e6 gives square metres: 1200 × 800 shows as
        // "0.96 m²".
        for (const GlassPane &pane : result.construction.panes()) {
            // The words of the list are one text in every language.
            rows.push_back({fromStd(pane.leafId) + QStringLiteral(" · ") +
                                (pane.panel ? QStringLiteral("Panel") : QStringLiteral("Xham")),
                            QString::number(pane.width * pane.height / 1e6, 'f', 2) + QStringLiteral(" m²"),
                            wholeNumber(pane.width) + QStringLiteral(" × ") + wholeNumber(pane.height)});
        }
    }
    return rows;
}

void PriceBreakdown::setRows(std::vector<Row> rows) {
    // Equal rows return early, which spares a new layout and a repaint.
    if (rows == _rows) {
        return;
    }
    // Must come before the height is set, since sizeHint counts _rows.
    _rows = std::move(rows);
    setFixedHeight(sizeHint().height());
    update();
}

QSize PriceBreakdown::sizeHint() const { return {320, static_cast<int>(_rows.size()) * kRowHeight}; }

void PriceBreakdown::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VColors p = VThemeX::v();
    // Room at the right for the scroll bar that floats over a long table.
    const double w = width() - kScrollRoom;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const double top = static_cast<double>(i) * kRowHeight;
        if (i > 0) {
            painter.fillRect(QRectF(0, top, w, 1), p.line);
        }
        const Row &row = _rows[i];
        // The columns are placed from the right: the value ends at w, the figure stands a gap
        // before it, and the name gets what is left, down to 0 in a narrow table.
        const QRectF value(w - kValueWidth, top, kValueWidth, kRowHeight);
        const QRectF figure(value.left() - kGap - kFigureWidth, top, kFigureWidth, kRowHeight);
        const QRectF name(0, top, std::max(0.0, figure.left() - kGap), kRowHeight);
        VPaint::text(painter, name, VText::bodyS, p.text, row.name);
        VPaint::text(painter, figure, VText::numS, p.textMuted, row.figure, Qt::AlignRight | Qt::AlignVCenter);
        VPaint::text(painter, value, VText::numS, p.text, row.value, Qt::AlignRight | Qt::AlignVCenter);
    }
}

} // namespace tesmaro
