/*
 * Turns one quote's cost figures into a read-only page and shows it in a dialog. The constructor
 * reads total, revenue, profit and margin once, fixes them as coloured figures, and stacks tiles,
 * warning note and tables in a scroll area under a header that stays put. Static helpers make the
 * texts, so rounding, units and the reasons for unknown costs are settled there and not in the
 * layout code. A missing profit, margin or cost stays an empty optional until its cell is made,
 * where it becomes a dash or words instead of a zero. showQuoteCost sizes the dialog from the
 * window and waits for it to close.
 */
#include "features/quotes/cost/cost_view.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/catalog/catalog.h"
#include "features/quotes/documents/document_names.h"
#include "l10n/s.h"
#include "shared/navigator.h"
#include "shared/overline.h"
#include "shared/strings_of.h"
#include "shared/v_col.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_large_dialog.h"
#include "shared/v_paint.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <any>
#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kCostPadding = 24;
constexpr int kCostTileGap = 12;
constexpr int kCostTilePadding = 12;
constexpr int kCostLockSize = 14;
constexpr double kCostTileRadius = 10;
// Stands for a profit, a margin or a material's cost that is missing. A position without a cost
// shows unknownText instead, because its row also gives the reason.
const QString kCostDash = QStringLiteral("\u2014");

// The literals hold non-ASCII letters, so they are decoded as UTF-8 here. Leaving out `de` passes
// nullopt, which keeps "no German text given" distinct from an empty German text.
QString costT(const S &s, const char *sq, const char *en, const char *sr, const char *de = nullptr) {
    return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr),
               de != nullptr ? std::optional<QString>(QString::fromUtf8(de)) : std::nullopt);
}

// The four key figures side by side, as many to a row as fit at 140 px or more each.
class CostTiles : public QWidget {
public:
    explicit CostTiles(std::vector<CostView::Figure> tiles) : _tiles(std::move(tiles)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    [[nodiscard]] const std::vector<CostView::Figure> &tiles() const { return _tiles; }
    // Each column needs its own 140 px plus a gap of 12, except that the last has no gap; adding
    // one gap to the width evens that out. At 444 px, 456 / 152 gives exactly 3 columns, at 443 px
    // only 2. The clamp keeps one column in a very narrow widget and stops at one column per tile
    // in a wide one. It needs at least one tile, since its upper bound may not fall below 1.
    [[nodiscard]] int columnsAt(int width) const {
        const int fit = (width + kCostTileGap) / (CostView::kTileMin + kCostTileGap);
        return std::clamp(fit, 1, static_cast<int>(_tiles.size()));
    }
    // Padding above and below, the label line, 6 px and the value line. paintEvent places the two
    // texts with the same rounded-up heights and the same 6 px, so a change here has to be made
    // there too, or the value leaves its padding.
    [[nodiscard]] static int tileHeight() {
        return 2 * kCostTilePadding + static_cast<int>(std::ceil(VText::label.lineHeightPx())) + 6 +
               static_cast<int>(std::ceil(VText::numM.lineHeightPx()));
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The layout asks for this because the height depends on how the tiles wrap. The row count is
    // a division rounded up: 4 tiles in 3 columns give (4 + 3 - 1) / 3 = 2 rows, with one gap
    // between them.
    [[nodiscard]] int heightForWidth(int width) const override {
        const int columns = columnsAt(width);
        const int rows = (static_cast<int>(_tiles.size()) + columns - 1) / columns;
        return rows * tileHeight() + (rows - 1) * kCostTileGap;
    }
    // 752 is the wide dialog's 800 less 24 px of padding on both sides, the same width as the
    // hint's first value. Four tiles fit there in one row; if the dialog width or the padding
    // changes, both numbers must follow.
    [[nodiscard]] QSize sizeHint() const override { return {CostView::kWideWidth - 2 * kCostPadding, heightForWidth(752)}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {CostView::kTileMin, tileHeight()}; }

protected:
    // Works out the columns from the actual width by the same rule as heightForWidth, so the
    // painted rows fit the height the layout reserved. Colours are resolved against the theme at
    // paint time, not when the figures were made.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const int columns = columnsAt(width());
        // A fractional width lets the columns fill the row exactly: 4 columns in 752 px are (752 -
        // 36) / 4 = 179 px each. A last row with fewer tiles keeps this width and leaves the rest
        // of the row empty.
        const double w = (width() - (columns - 1) * kCostTileGap) / static_cast<double>(columns);
        const int h = tileHeight();
        for (std::size_t i = 0; i < _tiles.size(); ++i) {
            const int column = static_cast<int>(i) % columns;
            const int row = static_cast<int>(i) / columns;
            const QRectF box(column * (w + kCostTileGap), row * (h + kCostTileGap), w, h);
            VPaint::box(painter, box, kCostTileRadius, p.sunken);
            const QRectF inner = box.adjusted(kCostTilePadding, kCostTilePadding, -kCostTilePadding, -kCostTilePadding);
            const double labelHeight = std::ceil(VText::label.lineHeightPx());
            VPaint::text(painter, QRectF(inner.left(), inner.top(), inner.width(), labelHeight), VText::label,
                         p.textMuted, _tiles[i].label, Qt::AlignLeft | Qt::AlignVCenter, true);
            VPaint::text(painter, QRectF(inner.left(), inner.top() + labelHeight + 6, inner.width(),
                                         std::ceil(VText::numM.lineHeightPx())),
                         VText::numM, _tiles[i].color.resolve(p), _tiles[i].value, Qt::AlignLeft | Qt::AlignVCenter,
                         true);
        }
    }

private:
    std::vector<CostView::Figure> _tiles;
};

// The padlock beside the "internal" note.
class CostLock : public QWidget {
public:
    CostLock() { setFixedSize(kCostLockSize, kCostLockSize); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VIcons::lock().paint(painter, QRectF(rect()), kCostLockSize, VThemeX::v().textMuted);
    }
};

// Makes one table cell. `right` is meant for cells under numeric columns, and `cut` holds long
// names to one line; the reason under a name is made without `cut`, so no line limit is set on it.
VLabel *costCell(const QString &text, const VTextStyle &style, VColorRef color, bool right = false, bool cut = false) {
    auto *label = new VLabel(text, style, color);
    if (right) label->setAlignment(Qt::AlignRight);
    if (cut) label->setMaxLines(1);
    return label;
}

} // namespace

// `strings` is moved into the member, so the body and the helper methods read the texts through
// `_s`. The figures and tables are built once here; nothing in this class refreshes them
// afterwards.
CostView::CostView(QuoteCost cost, S strings, QWidget *parent)
    : QWidget(parent), _cost(std::move(cost)), _s(std::move(strings)) {
    setObjectName(QStringLiteral("costView"));
    const S &s = _s;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header goes into the outer column and not into the scrolled content, so the title and
    // the close button stay in view.
    column->addWidget(header());

    auto *scroll = new VScrollArea;
    scroll->setObjectName(QStringLiteral("costScroll"));
    // With no sideways scrolling the content has to adapt to the width, which the tiles do by
    // wrapping.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(kCostPadding, 8, kCostPadding, kCostPadding);
    body->setSpacing(0);

    const std::optional<double> margin = _cost.margin();
    const std::optional<double> profit = _cost.profit();
    const bool complete = _cost.complete();
    // The order is material cost, sale, profit, margin, as figures() promises its callers. A
    // profit of exactly 0 still takes the success colour, while a margin needs kGoodMargin: 0.2 is
    // success and 0.19 is warning. A missing profit or margin keeps the neutral text colour, so
    // that a dash does not read as a judgement.
    _figures = {
        // Without every cost the sum is only that of the known ones: it says so in the warning colour.
        {costT(s, "Kosto e materialit", "Material cost", "Trošak materijala", "Materialkosten"), euro(_cost.total()),
         complete ? VColorRef(&VColors::text) : VColorRef(&VColors::warning)},
        {costT(s, "Shitja pa TVSH", "Sale excl. VAT", "Prodaja bez PDV", "Verkauf netto"), euro(_cost.revenue()),
         &VColors::text},
        {costT(s, "Fitimi", "Profit", "Dobit", "Gewinn"), profit.has_value() ? euro(*profit) : kCostDash,
         !profit.has_value() ? VColorRef(&VColors::text)
                             : *profit >= 0 ? VColorRef(&VColors::success) : VColorRef(&VColors::danger)},
        {costT(s, "Marzha", "Margin", "Marža"), marginTileText(margin),
         !margin.has_value() ? VColorRef(&VColors::text)
                             : *margin >= kGoodMargin ? VColorRef(&VColors::success) : VColorRef(&VColors::warning)},
    };
    // The tiles get their own copy of the figures, so changing `_figures` later would not change
    // what is painted.
    auto *figures = new CostTiles(_figures);
    figures->setObjectName(QStringLiteral("costTiles"));
    body->addWidget(figures);

    // Explains the warning colour of the material cost by naming the positions that the sum leaves
    // out.
    if (!complete) {
        body->addSpacing(16);
        auto *hint = new VLabel(incompleteText(s, _cost.unknownPositions()), VText::bodyS, &VColors::warning);
        hint->setObjectName(QStringLiteral("costHint"));
        body->addWidget(hint);
    }

    body->addSpacing(24);
    auto *perPosition = new Overline(costT(s, "Sipas pozicionit", "Per position", "Po poziciji", "Pro Position"));
    perPosition->setObjectName(QStringLiteral("perPositionHeading"));
    body->addWidget(perPosition);
    body->addSpacing(8);
    body->addWidget(positionsTable());

    const std::vector<MaterialLine> lines = _cost.materials();
    if (!lines.empty()) {
        body->addSpacing(24);
        auto *all = new Overline(costT(s, "Materiali komplet", "All materials", "Sav materijal", "Material gesamt"));
        all->setObjectName(QStringLiteral("materialsHeading"));
        body->addWidget(all);
        body->addSpacing(8);
        body->addWidget(materialsTable(lines));
    }
    // Takes up the spare height when the content is shorter than the view, so the tables stay
    // together at the top.
    body->addStretch(1);
    scroll->setContent(content);
    column->addWidget(scroll, 1);
}

QWidget *CostView::header() {
    const S &s = _s;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("costHeader"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(kCostPadding, 20, 16, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new VLabel(costT(s, "Kosto e ofertës", "Quote cost", "Trošak ponude", "Angebotskosten"),
                             VText::headingM, &VColors::text);
    title->setObjectName(QStringLiteral("costTitle"));
    texts->addWidget(title);
    auto *note = new QHBoxLayout;
    note->setSpacing(6);
    note->addWidget(new CostLock, 0, Qt::AlignVCenter);
    auto *internal = new VLabel(costT(s, "Info e brendshme · nuk del në PDF", "Internal · never on the PDF",
                                      "Interno · ne ide u PDF", "Intern · nicht im PDF"),
                                VText::bodyS, &VColors::textMuted);
    internal->setObjectName(QStringLiteral("costInternal"));
    note->addWidget(internal, 1, Qt::AlignVCenter);
    texts->addLayout(note);
    row->addLayout(texts, 1);
    // The close handler holds a QPointer, which turns null when the view is destroyed, so a late
    // click does not reach a dead object. The page is popped with an empty result, and
    // showQuoteCost ignores the result anyway.
    QPointer<CostView> self(this);
    auto *close = new VIconButton(VIcons::close(), [self] {
        if (self) Navigator::pop(self, std::any());
    }, QStringLiteral("×"));
    close->setObjectName(QStringLiteral("costClose"));
    row->addWidget(close, 0, Qt::AlignTop);
    return box;
}

// Builds one row per quote item. Cells are matched to columns by their place alone, so the six
// cells pushed below must keep the order of the six columns.
QWidget *CostView::positionsTable() {
    const S &s = _s;
    std::vector<VCol> columns{
        {.label = costT(s, "Poz.", "Pos.", "Poz.", "Pos."), .flex = 1},
        {.label = costT(s, "Emri", "Name", "Naziv", "Name"), .flex = 4},
        {.label = costT(s, "Sasia", "Qty", "Kol.", "Menge"), .flex = 1, .numeric = true},
        {.label = costT(s, "Kosto", "Cost", "Trošak"), .flex = 2, .numeric = true},
        {.label = costT(s, "Shitja", "Sale", "Prodaja", "Verkauf"), .flex = 2, .numeric = true},
        {.label = costT(s, "Marzha", "Margin", "Marža"), .flex = 1, .numeric = true},
    };
    std::vector<VTable::Row> rows;
    for (const QuoteItem &item : _cost.items()) {
        const std::optional<double> unitCost = _cost.unitCost(item);
        // The margin is tried only with a known unit cost. A line total of 300 for 2 pieces at 100
        // gives (300 - 200) / 300, shown as "33%" in the success colour.
        const std::optional<double> margin = unitCost.has_value() ? rowMargin(item, *unitCost) : std::nullopt;
        VColorRef marginColor = &VColors::textMuted;
        // The unrounded fraction is compared with kGoodMargin, so a margin of 0.196 reads "20%"
        // but keeps the warning colour.
        if (margin.has_value()) marginColor = *margin >= kGoodMargin ? &VColors::success : &VColors::warning;
        // A position whose cost cannot be known says why under its name.
        QWidget *name = costCell(nameOf(item, s), VText::body, &VColors::text, false, true);
        // The name label moves into a small two-line widget, which then takes its place as the
        // row's single name cell. The reason's object name carries the position's label, so that
        // one row's reason can be found among the others.
        if (const std::optional<PositionCost> gap = _cost.gap(item)) {
            auto *both = new QWidget;
            auto *lines = new QVBoxLayout(both);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(name);
            VLabel *why = costCell(gapText(s, *gap), VText::bodyS, &VColors::warning);
            why->setObjectName(QStringLiteral("costGap-") + QString::fromStdString(item.position));
            lines->addWidget(why);
            name = both;
        }
        // The unit cost is multiplied by the quantity because the sale beside it is the total of
        // the line; both cells thus speak of the same number of pieces.
        rows.push_back({costCell(QString::fromStdString(item.position), VText::numS, &VColors::textSecondary),
                        name,
                        costCell(QString::number(item.qty), VText::num, &VColors::text, true),
                        costCell(unitCost.has_value() ? euro(*unitCost * item.qty) : unknownText(s), VText::num,
                                 unitCost.has_value() ? VColorRef(&VColors::text) : VColorRef(&VColors::warning), true),
                        costCell(euro(item.lineTotal), VText::num, &VColors::text, true),
                        costCell(margin.has_value() ? wholePercent(*margin) : kCostDash,
                                 VText::weight(VText::num, 600), marginColor, true)});
    }
    auto *table = new VTable(std::move(columns), std::move(rows));
    table->setObjectName(QStringLiteral("positionsTable"));
    return table;
}

// Shows the lines as they come, without adding up or sorting. A material without a cost keeps its
// quantity and gets a muted dash, so it does not look free of charge.
QWidget *CostView::materialsTable(const std::vector<MaterialLine> &lines) {
    const S &s = _s;
    std::vector<VCol> columns{
        {.label = costT(s, "Materiali", "Material", "Materijal", "Material"), .flex = 5},
        {.label = costT(s, "Sasia", "Qty", "Kol.", "Menge"), .flex = 2, .numeric = true},
        {.label = costT(s, "Kosto", "Cost", "Trošak"), .flex = 2, .numeric = true},
    };
    std::vector<VTable::Row> rows;
    for (const MaterialLine &line : lines) {
        rows.push_back({costCell(line.label, VText::body, &VColors::text, false, true),
                        costCell(quantityText(line.qty, line.unit, s), VText::num, &VColors::textSecondary, true),
                        costCell(line.cost.has_value() ? euro(*line.cost) : kCostDash, VText::num,
                                 line.cost.has_value() ? VColorRef(&VColors::text) : VColorRef(&VColors::textMuted),
                                 true)});
    }
    auto *table = new VTable(std::move(columns), std::move(rows));
    table->setObjectName(QStringLiteral("materialsTable"));
    return table;
}

QString CostView::unknownText(const S &s) {
    return costT(s, "E panjohur", "Unknown", "Nepoznat");
}

// Picks the sentence for the recorded gap; a PositionCost with no gap set counts as notPriced. Two
// of the sentences name the article: with `missing` holding "A12" the row reads "A12 has no cost:
// fill it in the Catalogue", and with it empty the sentence starts with "An article".
QString CostView::gapText(const S &s, const PositionCost &gap) {
    const QString missing = QString::fromStdString(gap.missing);
    const QString article = missing.isEmpty() ? costT(s, "Një artikull", "An article", "Artikal") : missing;
    switch (gap.gap.value_or(CostGap::notPriced)) {
    case CostGap::noCatalogue:
        return costT(s, "Katalogu i kompanisë nuk është ngarkuar", "The company's catalogue is not loaded",
                     "Katalog firme nije učitan");
    case CostGap::noDesign:
        return costT(s, "Pa skicë për ta llogaritur", "No design to price it from", "Nema crteža za obračun");
    case CostGap::noSystem:
        return costT(s, "Sistemi i profilit nuk është më në Katalog", "Its profile system is no longer in the Catalogue",
                     "Profilni sistem više nije u Katalogu");
    case CostGap::noGlass:
        return costT(s, "Xhami i tij nuk është më në Katalog", "Its glass is no longer in the Catalogue",
                     "Njegovo staklo više nije u Katalogu");
    case CostGap::noArticle:
        return costT(s, "%1 nuk është më në Katalog", "%1 is no longer in the Catalogue", "%1 više nije u Katalogu").arg(article);
    case CostGap::noCost:
        return costT(s, "%1 s'ka kosto: plotësojeni te Katalogu", "%1 has no cost: fill it in the Catalogue",
                     "%1 nema trošak: unesite ga u Katalogu")
            .arg(article);
    // Leaves the switch for the general sentence after it, which also serves a value that no case
    // handles.
    case CostGap::notPriced: break;
    }
    return costT(s, "Ende pa u llogaritur", "Not priced yet", "Još nije obračunato");
}

// Joins the labels with commas, so "1" and "3" give "Cost unknown for 1, 3: …". The constructor
// calls it only when the cost is incomplete; an empty list would leave the sentence without a
// subject.
QString CostView::incompleteText(const S &s, const std::vector<QString> &positions) {
    QStringList labels;
    for (const QString &label : positions) labels << label;
    return costT(s,
                 "Kosto e panjohur për %1: kosto e materialit numëron vetëm pozicionet e tjera, prandaj fitimi dhe "
                 "marzha nuk tregohen.",
                 "Cost unknown for %1: the material cost counts only the other positions, so profit and margin are "
                 "not shown.",
                 "Nepoznat trošak za %1: trošak materijala obuhvata samo ostale pozicije, pa se dobit i marža ne "
                 "prikazuju.")
        .arg(labels.join(QStringLiteral(", ")));
}

// A window of 1000 × 700 gives 800 × 595. Below the threshold the dialog takes the full width, so
// 600 × 800 gives 600 × 680.
QSize CostView::sizeIn(QSize window) {
    const int width = window.width() >= kWideWindow ? kWideWidth : window.width();
    return {width, static_cast<int>(std::lround(window.height() * kHeightShare))};
}

QString CostView::marginTileText(std::optional<double> margin) {
    // Rounds to a tenth of a percent before formatting: 0.2354 becomes 235.4, then 235, then 23.5.
    // A tiny loss such as -0.0003 rounds to negative zero, which compares equal to 0 and is
    // replaced by a plain 0.0.
    if (!margin.has_value()) return kCostDash;
    // A margin that rounds to nothing shows no minus.
    const double percent = std::round(*margin * 1000) / 10;
    return pct(percent == 0 ? 0.0 : percent) + u'%';
}

// The negated comparisons also turn away NaN, and they keep the division from meeting a zero
// total. A sale below cost is still answered, as a negative fraction: 100 for 2 pieces at 60 gives
// -0.2.
std::optional<double> CostView::rowMargin(const QuoteItem &item, double unitCost) {
    if (!(item.lineTotal > 0) || !(unitCost > 0)) return std::nullopt;
    return (item.lineTotal - item.qty * unitCost) / item.lineTotal;
}

QString CostView::wholePercent(double fraction) {
    const double percent = std::round(fraction * 100);
    return QString::number(static_cast<qint64>(percent == 0 ? 0.0 : percent)) + u'%';
}

// The fallback size counts the extensions on each side, not just the design's own width and
// height. A width of 1200 with 30 on the left and a height of 1400 with 100 above read "1230 ×
// 1500". The parts are added before rounding, so their fractions do not round separately.
QString CostView::nameOf(const QuoteItem &item, const S &s) {
    if (!item.name.empty()) return itemName(item, s);
    const Design &d = item.design;
    const auto whole = [](double mm) { return QString::number(static_cast<qint64>(std::llround(mm))); };
    return whole(d.width() + d.extLeft() + d.extRight()) + QStringLiteral(" × ") +
           whole(d.height() + d.above() + d.extBottom());
}

// Ten lengths of 0.1 may sum to 0.9999999999999999; within the tolerance this counts as whole and
// is written "1".
QString CostView::quantityText(double qty, const QString &unitCode, const S &s) {
    const bool whole = std::abs(qty - std::round(qty)) < 1e-9;
    // A sum of per-piece quantities may miss a whole number by a rounding error.
    const QString number = qtyText(whole ? std::round(qty) : qty);
    // The flag for exactly one is taken from the written number and not from `qty`, so the unit
    // agrees with what the reader sees. An empty unit adds no trailing space.
    const QString unit = QuoteCost::_unit(unitCode, s, number == u"1");
    return unit.isEmpty() ? number : number + u' ' + unit;
}

// Without a context or a window it assumes a window of 800 × 800, which gives a dialog of 800 ×
// 680. The size is worked out once, on opening.
QCoro::Task<> showQuoteCost(const QWidget *context, QuoteCost cost) {
    const QWidget *window = context != nullptr ? context->window() : nullptr;
    const QSize size = CostView::sizeIn(window != nullptr ? window->size() : QSize(CostView::kWideWidth, 800));
    auto *view = new CostView(std::move(cost), stringsOf(context));
    (void)co_await showVLargeDialog<bool>(context, view, size);
}

} // namespace tesmaro
