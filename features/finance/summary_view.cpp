/*
 * Works out the money figures of a company for one range and lays them out as tiles, a six-column
 * chart and a list of overdue invoices. A loader from build runs summaryLoad and passes the rows
 * to view, which computes a single FinanceFigures::Summary that feeds the tiles, the chart and the
 * overdue list. The overdue invoices travel as positions in the loaded invoice vector, so both
 * must come from the same Data. The range is read from the page when the view is made, while the
 * company and the right to see expenses are fixed for the load when build is called. Callbacks
 * that can outlive the page hold it through a QPointer.
 */
#include "features/finance/summary_view.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/finance/finance_page.h"
#include "features/finance/finance_reads.h"
#include "l10n/plural_form.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/overline.h"
#include "shared/v_icon.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_segmented.h"
#include "shared/v_table.h"
#include "shared/v_wrap_layout.h"
#include "shared/v_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {
namespace {

constexpr int kTileWidth = 220;
// Inside the 16 px margins 138 px remain. A bar of 94 px, its 6 px gap below, 4 px gap above and
// 14 px figure take 118 of them, which leaves 20 for the month label. A change to any of these
// sizes has to fit this sum.
constexpr int kChartHeight = 170;

// A bordered box on the surface colour, as tiles and the chart are drawn.
class SummaryCard : public VCard {
public:
    SummaryCard() : VCard(10) {}
};

// The check in a circle of an empty overdue list.
class SummaryCheck : public QWidget {
public:
    SummaryCheck() { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M8.5 12.5l2.5 2.5 4.5-5"/>)"))
            .paint(painter, QRectF(rect()), 20, VThemeX::v().success);
    }
};

// The colour is passed as a reference to a theme colour, not as a fixed value. Without a foot no
// third label is made, but the height stays the same.
QWidget *summaryTile(const QString &name, const QString &label, const QString &value, VColorRef color,
                     const std::optional<QString> &foot = std::nullopt) {
    auto *tile = new SummaryCard;
    tile->setObjectName(name);
    tile->setFixedWidth(kTileWidth);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(new VLabel(label.toUpper(), VText::overline, &VColors::textMuted));
    auto *shown = new VLabel(value, VText::numM, color);
    // Every tile has a child of this name, so a lookup has to start from the tile, which carries
    // its own name.
    shown->setObjectName(QStringLiteral("value"));
    column->addWidget(shown);
    if (foot) {
        auto *line = new VLabel(*foot, VText::numS, &VColors::textMuted);
        line->setObjectName(QStringLiteral("foot"));
        column->addWidget(line);
    }
    // The fixed height of 98 px includes 22 px (6 + 16) for the foot. In a tile without one the
    // stretch takes that room, and the label and value stay at the top.
    column->addStretch(1);
    // One height for every tile, so that a row of them lines up whether a tile has a foot or not.
    tile->setFixedHeight(14 + 16 + 6 + 26 + 6 + 16 + 14);
    return tile;
}

// Six columns of collections, oldest at the left; the current month's bar in the accent colour.
class SummaryChart : public SummaryCard {
public:
    explicit SummaryChart(const FinanceFigures::Summary &figures) : _figures(figures) {
        setFixedHeight(kChartHeight);
        setObjectName(QStringLiteral("summaryChart"));
    }

    // A month's bar height: an empty month (or one whose refunds outweigh it) keeps 4 px.
    [[nodiscard]] static double barHeight(double sum, double maximum) { return std::max(0.0, sum) * 90.0 / maximum + 4.0; }

protected:
    void paintEvent(QPaintEvent *event) override {
        // The card is painted first so that the bars and texts land on top of it. The call also
        // stands before the painter below is opened, because a widget takes only one active
        // painter at a time.
        SummaryCard::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        const QRectF inner = QRectF(rect()).adjusted(16, 16, -16, -16);
        const double gap = 12;
        // Six columns have five gaps between them. A widget 692 px wide has 660 px inside, so each
        // column gets (660 - 60) / 6 = 100 px.
        const double width = (inner.width() - 5 * gap) / 6;
        // One maximum scales all six bars, so their heights can be compared. It must be above zero
        // because barHeight divides by it: with a maximum of 2000, a sum of 500 gives 500 * 90 /
        // 2000 + 4 = 26.5 px.
        const double maximum = _figures.chartMaximum();
        const VTextStyle valueStyle{10.5, 14, 400, 0, true};
        // The months and their sums are read at the same position, so both need six entries in the
        // same order.
        for (std::size_t i = 0; i < 6; ++i) {
            const double left = inner.left() + static_cast<double>(i) * (width + gap);
            const QDate month = _figures.months[i];
            const double sum = _figures.monthSums[i];
            // Each column is placed from the bottom up: the label on the lower edge, the bar 6 px
            // above it and the figure 4 px above the bar. The figure therefore moves with the
            // height of the bar.
            const double labelTop = inner.bottom() - VText::numS.lineHeightPx();
            // Month and year are padded to two digits each, so March 2025 reads "03.25".
            VPaint::text(painter, QRectF(left, labelTop, width, VText::numS.lineHeightPx()), VText::numS, p.textMuted,
                         QStringLiteral("%1.%2").arg(month.month(), 2, 10, QLatin1Char('0')).arg(month.year() % 100, 2, 10,
                                                                                                  QLatin1Char('0')),
                         Qt::AlignHCenter | Qt::AlignVCenter);
            const double bar = barHeight(sum, maximum);
            const QRectF barBox(left, labelTop - 6 - bar, width, bar);
            VPaint::box(painter, barBox, 3, i == 5 ? p.accent : p.text);
            // The test is made in cents, so a month that comes to zero cents shows its short bar
            // without a figure. A negative month, say -50, also has the shortest bar but does show
            // its figure, which tells the two apart.
            if (financeCents(sum) != 0) {
                // The text box reaches half a gap past the bar on both sides, which gives longer
                // amounts more room. Neighbouring boxes meet in the middle of the gap and do not
                // overlap.
                VPaint::text(painter, QRectF(left - gap / 2, barBox.top() - 4 - valueStyle.lineHeightPx(), width + gap, valueStyle.lineHeightPx()),
                             valueStyle, p.textMuted, euro(sum, 0), Qt::AlignHCenter | Qt::AlignVCenter);
            }
        }
    }

private:
    // A copy, because the summary in view is a local that is gone by the time paint events arrive.
    FinanceFigures::Summary _figures;
};

// The entries of `overdue` are positions in `invoices` and are used without a range check. With
// none, a card with a short message takes the place of the table.
QWidget *summaryOverdue(FinancePage *page, const S &s, const std::vector<InvoiceRow> &invoices,
                        const std::vector<int> &overdue) {
    if (overdue.empty()) {
        auto *card = new SummaryCard;
        card->setObjectName(QStringLiteral("noOverdue"));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(10);
        row->addWidget(new SummaryCheck);
        row->addWidget(new VLabel(s.t(QStringLiteral("Asnjë faturë me vonesë."), QStringLiteral("No overdue invoices."),
                                      QStringLiteral("Nema faktura koje kasne.")),
                                  VText::body, &VColors::textSecondary),
                       1);
        return card;
    }
    // The rows are copied because the table's callbacks run long after the loaded data may be
    // gone. The cell and the click callback share this one copy, so the row that is shown is also
    // the row that is opened.
    auto rows = std::make_shared<std::vector<InvoiceRow>>();
    rows->reserve(overdue.size());
    for (const int index : overdue) rows->push_back(invoices[static_cast<std::size_t>(index)]);
    std::vector<VCol> columns{
        {.label = s.t(QStringLiteral("Numri"), QStringLiteral("Number"), QStringLiteral("Broj")), .width = 130.0},
        {.label = s.customer(), .flex = 3},
        {.label = s.t(QStringLiteral("Afati"), QStringLiteral("Due"), QStringLiteral("Rok")), .width = 110.0},
        {.label = s.t(QStringLiteral("Borxhi"), QStringLiteral("Owed"), QStringLiteral("Dug")), .width = 130.0, .numeric = true},
    };
    // The column numbers follow the order of `columns` above, and the last column falls under
    // default. Moving or adding a column means changing this switch as well.
    auto cells = [rows](int row, int column) -> VTable::Cell {
        const InvoiceRow &invoice = (*rows)[static_cast<std::size_t>(row)];
        switch (column) {
        case 0: return {.text = invoice.number, .style = VText::numS};
        case 1: return {.text = invoice.hasCustomer ? invoice.customerName : QStringLiteral("–")};
        // The due date is read without a check, so the overdue list may hold only invoices that
        // have one.
        case 2: return {.text = _date(*invoice.dueDate), .style = VText::numS, .color = &VColors::danger};
        default: return {.text = euro(invoice.balance()), .style = VText::num, .color = &VColors::danger};
        }
    };
    // The pointer turns null when the page is destroyed, so a late click does nothing. A row
    // number outside the copied rows is ignored too.
    QPointer<FinancePage> self(page);
    auto *table = new VTable(std::move(columns), static_cast<int>(rows->size()), std::move(cells), [self, rows](int row) {
        if (self && row >= 0 && row < static_cast<int>(rows->size())) self->openInvoice((*rows)[static_cast<std::size_t>(row)].id);
    });
    table->setObjectName(QStringLiteral("overdueTable"));
    return table;
}

// The company id is taken by value because the coroutine goes on after the caller's argument may
// be gone. An exception from one read skips the later ones and reaches whoever awaits the task.
// Without `account` the expenses are not read at all and their vector stays empty.
QCoro::Task<SummaryView::Data> summaryLoad(QString companyId, bool account) {
    SummaryView::Data data;
    data.invoices = co_await FinanceReads::invoices(companyId);
    data.payments = co_await FinanceReads::payments(companyId);
    if (account) data.expenses = co_await FinanceReads::expenseFigures(companyId);
    co_return data;
}

} // namespace

// The numbers 0 to 3 are the page's range indexes. A choice goes to setRangeIndex, and view later
// hands the page's index to FinanceFigures::summary, so the numbers here must mean the same there.
QWidget *SummaryView::rangeSelector(FinancePage *page) {
    const S s = StringsX::s(page);
    QPointer<FinancePage> self(page);
    auto *segmented = new VSegmented<int>(
        {{0, s.t(QStringLiteral("Ky muaj"), QStringLiteral("This month"), QStringLiteral("Ovaj mesec"))},
         {1, s.t(QStringLiteral("Muaji i kaluar"), QStringLiteral("Last month"), QStringLiteral("Prošli mesec"))},
         {2, s.t(QStringLiteral("Ky vit"), QStringLiteral("This year"), QStringLiteral("Ova godina"))},
         {3, s.t(QStringLiteral("Krejt"), QStringLiteral("All time"), QStringLiteral("Sve"))}},
        page->rangeIndex(), [self](int index) {
            if (self) self->setRangeIndex(index);
        });
    segmented->setObjectName(QStringLiteral("summaryRange"));
    segmented->setFixedWidth(460);
    return segmented;
}

LoaderBase *SummaryView::build(FinancePage *page) {
    const QString companyId = page->repo().companyId();
    const bool account = page->account();
    QPointer<FinancePage> self(page);
    // The load captures plain values and never touches the page, so it can finish after the page
    // has gone.
    auto *loader = new Loader<Data>([companyId, account]() { return summaryLoad(companyId, account); },
                                    [self](QWidget *, const Data &data, std::function<void()>) -> QWidget * {
                                        // The builder has to return a widget even when the page is
                                        // gone, hence the empty one. Today's date is taken here,
                                        // when the data is shown, and not when the load starts.
                                        return self ? view(self, data, financeToday()) : new QWidget;
                                    });
    loader->setObjectName(QStringLiteral("summaryTab"));
    return loader;
}

// The form comes from the language and the count together. In the third wording 1 gives "faktura",
// 3 gives "fakture" and 5 gives "faktura" again, so a simple test for one or more would not do.
QString SummaryView::openInvoicesText(const S &s, qint64 count) {
    QString word;
    switch (pluralForm(s.lang(), count)) {
    case PluralForm::one: word = s.t(QStringLiteral("faturë"), QStringLiteral("invoice"), QStringLiteral("faktura")); break;
    case PluralForm::few: word = s.t(QStringLiteral("fatura"), QStringLiteral("invoices"), QStringLiteral("fakture")); break;
    case PluralForm::many: word = s.t(QStringLiteral("fatura"), QStringLiteral("invoices"), QStringLiteral("faktura")); break;
    }
    return QString::number(count) + u' ' + word;
}

// `today` is a parameter, so the figures can be worked out for a chosen day without the clock.
QWidget *SummaryView::view(FinancePage *page, const Data &data, const QDate &today) {
    const S s = StringsX::s(page);
    const FinanceFigures::Summary figures =
        FinanceFigures::summary(data.invoices, data.payments, data.expenses, page->rangeIndex(), today);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("summaryBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("summaryTiles"));
    auto *flow = new VWrapLayout(12, 12, VWrapLayout::Alignment::start, tiles);
    flow->addWidget(summaryTile(QStringLiteral("tileCollected"),
                                s.t(QStringLiteral("Të arkëtuara"), QStringLiteral("Collected"), QStringLiteral("Naplaćeno")),
                                euro(figures.collected), &VColors::success));
    flow->addWidget(summaryTile(QStringLiteral("tileInvoiced"),
                                s.t(QStringLiteral("Të faturuara"), QStringLiteral("Invoiced"), QStringLiteral("Fakturisano")),
                                euro(figures.invoiced), &VColors::text));
    // The amount turns to the warning colour only when at least a cent is open, and the foot tells
    // how many invoices it is spread over.
    flow->addWidget(summaryTile(
        QStringLiteral("tileOutstanding"),
        s.t(QStringLiteral("Për t'u arkëtuar"), QStringLiteral("Outstanding"), QStringLiteral("Za naplatu")),
        euro(figures.outstanding), financeCents(figures.outstanding) > 0 ? VColorRef(&VColors::warning) : VColorRef(&VColors::text),
        openInvoicesText(s, figures.openCount)));
    // Without this right the expenses were not loaded, so both tiles are left out: they would show
    // expenses of zero and a net equal to the collections.
    if (page->account()) {
        flow->addWidget(summaryTile(QStringLiteral("tileExpenses"),
                                    s.t(QStringLiteral("Shpenzimet"), QStringLiteral("Expenses"), QStringLiteral("Troškovi")),
                                    euro(figures.expenses), &VColors::text));
        // Money received less expenses, so invoiced but unpaid amounts do not count. With 1200
        // collected and 1500 spent it is -300, in the danger colour; exactly zero still gets the
        // success colour.
        const double net = figures.collected - figures.expenses;
        flow->addWidget(summaryTile(QStringLiteral("tileNet"),
                                    s.t(QStringLiteral("Arkëtime − shpenzime"), QStringLiteral("Collected − expenses"),
                                        QStringLiteral("Naplata − troškovi")),
                                    euro(net), financeCents(net) >= 0 ? VColorRef(&VColors::success) : VColorRef(&VColors::danger)));
    }
    column->addWidget(tiles);
    column->addSpacing(24);
    column->addWidget(new Overline(s.t(QStringLiteral("Arkëtimet, 6 muajt e fundit"), QStringLiteral("Collected, last 6 months"),
                                       QStringLiteral("Naplata, poslednjih 6 meseci"))));
    column->addSpacing(8);
    column->addWidget(new SummaryChart(figures));
    column->addSpacing(24);
    column->addWidget(new Overline(s.t(QStringLiteral("Kërkojnë vëmendje"), QStringLiteral("Needs attention"),
                                       QStringLiteral("Zahteva pažnju"))));
    column->addSpacing(8);
    // This must be the same invoice vector that the summary was computed from, or the positions in
    // `figures.overdue` would point at other invoices.
    column->addWidget(summaryOverdue(page, s, data.invoices, figures.overdue));
    return body;
}

} // namespace tesmaro
