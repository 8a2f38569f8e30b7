/*
 * Paints the cutting plan of one article: a heading, a summary, one row per bar with its pieces
 * drawn to scale, and chips for the pieces that found no bar. The geometry comes from barBox,
 * barCells and unplacedCells, which painting and tooltips share, and the height is taken from the
 * same chip layout, so what is seen, hit and measured agrees. The constructor prepares the summary
 * and the chip texts and widths once, because the chips are laid out anew on every paint, tooltip
 * lookup and height request. Nothing here changes the plan afterwards.
 */
#include "features/production/cut_section.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/production/production_pdf.h"
#include "features/production/cut_labels.h"
#include "shared/v_tooltips.h"
#include "shared/v_paint.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr VTextStyle kCutCellStyle = VText::numS;
constexpr VTextStyle kCutSummaryStyle = VText::numS;
constexpr double kMinTextSize = 5;
constexpr int kSummaryGap = 4;
constexpr int kToBars = 14;
constexpr int kToUnplaced = 14;
constexpr int kUnplacedTitle = 18;

// Rounds to whole millimetres, halves away from zero: 1249.5 shows as 1250.
QString cutMm(double value) { return QString::number(static_cast<qint64>(std::llround(value))); }

// One line of text centred in a cell, scaled down until it fits; nothing in a sliver.
void fittedText(QPainter &painter, const QRectF &box, const QColor &color, const QString &text) {
    // Leaves 2 px free on either side of the text.
    const double inner = box.width() - 4;
    if (inner < 4 || text.isEmpty()) return;
    const double natural = VPaint::textWidth(kCutCellStyle, text);
    // Shrinks in proportion to the missing width: in a 44 px box, 40 px are usable, so a text 50
    // px wide is set at 0.8 of the normal size. Below kMinTextSize it is left out as unreadable.
    const double size = natural <= inner ? kCutCellStyle.size() : kCutCellStyle.size() * inner / natural;
    if (size < kMinTextSize) return;
    VPaint::text(painter, box, kCutCellStyle.withSize(size), color, text, Qt::AlignCenter, false);
}

} // namespace

// The summary is made from the members, as plan has been moved from by then. Members are
// initialised in the order of their declaration, so _plan and _s must be declared before _summary.
CutSection::CutSection(ArticlePlan plan, S s, QWidget *parent)
    : QWidget(parent), _plan(std::move(plan)), _s(s), _summary(summary(_plan, _s)) {
    setObjectName(QStringLiteral("cutSection-") + QString::fromStdString(_plan.article.id));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The three lists filled here run parallel to unplaced(), and unplacedCells reads them by the
    // same index.
    for (const CutRequest &cut : _plan.plan.unplaced()) {
        _unplacedLabels.push_back(CutLabels::shown(cut.label, _s));
        QString text = cutMm(cut.length) + QStringLiteral(": ") + _unplacedLabels.back();
        // The 16 px are the 8 px of padding on either side that paintEvent takes off again. A text
        // 61.3 px wide gives a chip of 62 + 16 = 78 px.
        _unplacedWidths.push_back(std::ceil(VPaint::textWidth(kCutCellStyle, text)) + 16);
        _unplacedTexts.push_back(std::move(text));
    }
}

// Three bars of 6500 mm at a yield rate of 0.913 begin "3 × 6500 mm · Yield 91.3%" in English.
// Waste is counted in millimetres and shown in metres, so 450 becomes "0.45 m".
QString CutSection::summary(const ArticlePlan &plan, const S &s) {
    QStringList offcuts;
    for (const double offcut : plan.plan.newOffcuts()) offcuts << cutMm(offcut);
    const QString yield = s.t(QStringLiteral("Shfrytëzimi"), QStringLiteral("Yield"), QStringLiteral("Iskorišćenost"));
    QStringList parts{QStringLiteral("%1 × %2 mm").arg(plan.plan.bars().size()).arg(plan.barLength()),
                      yield + QLatin1Char(' ') + QString::number(plan.plan.yieldRate() * 100, 'f', 1) + QLatin1Char('%')};
    // A plan that leaves no offcut names none, rather than a label with nothing after it.
    if (!offcuts.isEmpty()) {
        const QString word = offcuts.size() == 1 ? s.offcut()
                                                 : s.t(QStringLiteral("Mbetje"), QStringLiteral("Offcuts"), QStringLiteral("Ostaci"));
        parts << word + QLatin1Char(' ') + offcuts.join(QStringLiteral(", ")) + QStringLiteral(" mm");
    }
    parts << s.waste() + QLatin1Char(' ') + QString::number(plan.plan.waste() / 1000, 'f', 2) + QStringLiteral(" m");
    return parts.join(QStringLiteral(" · "));
}

QString CutSection::barName(int index) const { return _s.bar() + QLatin1Char(' ') + QString::number(index + 1); }

// Does not depend on the width, because the heading and the summary have fixed heights.
int CutSection::barsTop() const { return kPadding + kHeadingHeight + kSummaryGap + kSummaryHeight + kToBars; }

int CutSection::unplacedTop() const {
    const int bars = static_cast<int>(_plan.plan.bars().size());
    // Gaps lie only between bars: three bars take three heights and two gaps. Without bars the
    // spacing before the chips is dropped too, so they start where the first bar would.
    return barsTop() + bars * kBarHeight + std::max(0, bars - 1) * kBarGap + (bars > 0 ? kToUnplaced : 0);
}

QRectF CutSection::barBox(int index, int width) const {
    // The width stays at least 1 px even when the widget is narrower than its paddings and number
    // column.
    const double left = kPadding + kNumberColumn;
    return {left, double(barsTop() + index * (kBarHeight + kBarGap)), std::max(1.0, width - kPadding - left),
            double(kBarHeight)};
}

// The index must be that of an existing bar; both callers limit it first.
std::vector<CutSection::Cell> CutSection::barCells(int index, int width) const {
    const CutBar &bar = _plan.plan.bars()[static_cast<std::size_t>(index)];
    const QRectF box = barBox(index, width);
    // A stock length of zero or less is replaced by 1 to keep the division below defined.
    const double stock = bar.stock.length > 0 ? bar.stock.length : 1;
    std::vector<Cell> cells;
    cells.reserve(bar.cuts.size() + 1);
    double x = box.left();
    for (const CutRequest &cut : bar.cuts) {
        // Lengths are scaled to the bar's box: on a 6500 mm bar drawn 650 px wide, a piece of 1300
        // mm takes 130 px.
        const double w = box.width() * cut.length / stock;
        cells.push_back({QRectF(x, box.top(), w, box.height()), cutMm(cut.length), CutLabels::shown(cut.label, _s)});
        x += w;
    }
    const double remaining = bar.remaining();
    // The last cell is always the remainder, even at no width. Its box is whatever the pieces
    // leave up to the right edge, never below zero, while its text comes from the bar's own
    // remaining(). A remainder of exactly kOffcutFrom already counts as an offcut.
    cells.push_back({QRectF(x, box.top(), std::max(0.0, box.right() - x), box.height()), cutMm(remaining), QString(),
                     true, remaining >= kOffcutFrom});
    return cells;
}

std::vector<CutSection::Cell> CutSection::unplacedCells(int width) const {
    std::vector<Cell> cells;
    const auto &pieces = _plan.plan.unplaced();
    if (pieces.empty()) return cells;
    const double left = kPadding;
    const double right = width - kPadding;
    double x = left;
    double y = unplacedTop() + kUnplacedTitle;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A chip wider than the row is cut down to the row's width.
        const double w = std::min(_unplacedWidths[i], std::max(1.0, right - left));
        // Between edges 200 px apart, a chip of 100 px after one of 120 px would pass the right
        // edge and moves to the next row. The check on x keeps the first chip of a row where it
        // is, so no empty row can arise.
        if (x > left && x + w > right) {
            x = left;
            y += kChipHeight + kChipGap;
        }
        cells.push_back({QRectF(x, y, w, kChipHeight), _unplacedTexts[i], _unplacedLabels[i]});
        x += w + kChipGap;
    }
    return cells;
}

int CutSection::heightForWidth(int width) const {
    const std::vector<Cell> pieces = unplacedCells(width);
    if (pieces.empty()) {
        const int bars = static_cast<int>(_plan.plan.bars().size());
        // Both tops already include the spacing to a part that is absent here, so that spacing is
        // taken off before the bottom padding is added.
        return (bars > 0 ? unplacedTop() - kToUnplaced : barsTop() - kToBars) + kPadding;
    }
    return static_cast<int>(pieces.back().box.bottom()) + kPadding;
}

QSize CutSection::sizeHint() const { return {800, heightForWidth(800)}; }

std::optional<QString> CutSection::toolTipAt(QPoint point) const {
    const auto &bars = _plan.plan.bars();
    const int step = kBarHeight + kBarGap;
    const int y = point.y() - barsTop();
    // The sign is checked before dividing, because integer division rounds towards zero and a
    // point just above the bars would otherwise land on bar 0.
    if (y >= 0 && !bars.empty()) {
        const int index = y / step;
        // The second condition rules out the gap below a bar. Only the one bar under the pointer
        // has its cells built.
        if (index < static_cast<int>(bars.size()) && y - index * step < kBarHeight) {
            for (const Cell &cell : barCells(index, width())) {
                // The remainder has no piece to name, so it shows no tip.
                if (!cell.remainder && cell.box.contains(point)) return cell.toolTip;
            }
        }
    }
    for (const Cell &cell : unplacedCells(width())) {
        if (cell.box.contains(point)) return cell.toolTip;
    }
    return std::nullopt;
}

bool CutSection::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<QString> tip = toolTipAt(help->pos());
        if (tip.has_value() && !tip->isEmpty()) {
            QToolTip::showText(help->globalPos(), VTooltips::plain(*tip), this);
        } else {
            // Takes away a tip left from the neighbouring cell. The ignored event can then go on
            // to the parent widget, although true is returned.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void CutSection::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors &p = VThemeX::v();
    const int w = width();
    VPaint::box(painter, QRectF(rect()), kRadius, p.surface, p.line, 1);

    // Heading: an accent mark, the name, the code at the right end.
    const double headTop = kPadding;
    painter.fillRect(QRectF(kPadding, headTop + 3, 3, kHeadingHeight - 6), p.accent);
    const QString code = QString::fromStdString(_plan.article.code);
    // The code is measured first because the name gets only what is left: the width less both
    // paddings, the 11 px for the mark, the code and a 12 px gap.
    const double codeWidth = VPaint::textWidth(VText::numS, code) + 1;
    VPaint::text(painter, QRectF(w - kPadding - codeWidth, headTop, codeWidth, kHeadingHeight), VText::numS, p.textMuted, code);
    VPaint::text(painter, QRectF(kPadding + 11, headTop, std::max(0.0, w - 2.0 * kPadding - 11 - codeWidth - 12), kHeadingHeight),
                 VText::headingS, p.text, QString::fromStdString(_plan.article.name));
    VPaint::text(painter, QRectF(kPadding, headTop + kHeadingHeight + kSummaryGap, w - 2.0 * kPadding, kSummaryHeight),
                 kCutSummaryStyle, p.textSecondary, _summary);

    // Only the bars in the exposed band are drawn: a section may hold hundreds.
    const auto &bars = _plan.plan.bars();
    const int step = kBarHeight + kBarGap;
    // An exposed area that starts above the bars gives 0. Without bars, last is -1 and the loop
    // does not run.
    const int first = std::max(0, (event->rect().top() - barsTop()) / step);
    const int last = std::min(static_cast<int>(bars.size()) - 1, (event->rect().bottom() - barsTop()) / step);
    const QColor edge = VPaint::withOpacity(p.text, 0.7);
    const QColor cutFill = VPaint::withOpacity(p.glass, 0.5);
    for (int i = first; i <= last; ++i) {
        const QRectF box = barBox(i, w);
        VPaint::text(painter, QRectF(kPadding, box.top(), kNumberColumn - 8, box.height()), VText::numS, p.textMuted,
                     barName(i));
        // Cell edges rarely fall on whole pixels, and smoothing them would leave faint seams
        // between neighbours. So it is off for fills and lines and switched on just for the text.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Cell &cell : barCells(i, w)) {
            if (cell.remainder) {
                painter.fillRect(cell.box, cell.offcut ? p.accentSoft : p.sunken);
                painter.setRenderHint(QPainter::Antialiasing, true);
                fittedText(painter, cell.box, cell.offcut ? p.accentInk : p.textMuted, cell.text);
                painter.setRenderHint(QPainter::Antialiasing, false);
                continue;
            }
            painter.fillRect(cell.box, cutFill);
            painter.fillRect(QRectF(cell.box.right() - 1, cell.box.top(), 1, cell.box.height()), edge);
            painter.setRenderHint(QPainter::Antialiasing, true);
            fittedText(painter, cell.box, p.text, cell.text);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        painter.setPen(QPen(edge, 1));
        painter.setBrush(Qt::NoBrush);
        // Drawn after the cells so that their fills do not cover it, and set in by half a pixel to
        // keep the 1 px pen inside the box.
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }

    // Pieces longer than a bar can hold: named, so the workshop makes them another way.
    const std::vector<Cell> pieces = unplacedCells(w);
    if (!pieces.empty()) {
        // The title fills the kUnplacedTitle band that unplacedCells leaves free above the first
        // chip.
        VPaint::text(painter, QRectF(kPadding, unplacedTop(), w - 2.0 * kPadding, kUnplacedTitle - 2), VText::label, p.danger,
                     ProductionPdf::notPlacedText(_s));
        for (const Cell &cell : pieces) {
            VPaint::box(painter, cell.box, 4, p.dangerSoft, Qt::transparent, 0);
            VPaint::text(painter, cell.box.adjusted(8, 0, -8, 0), kCutCellStyle, p.danger, cell.text);
        }
    }
}

} // namespace tesmaro
