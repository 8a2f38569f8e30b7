/*
 * Turns a company's finance rows into a tab that shows what the jobs earned. `build` makes a
 * loader that runs `profitJobs`, which reads the rows, prices the positions that lack a cost and
 * hands the result to `ProfitFigures::jobs`. The finished jobs go to `view`, which answers an
 * empty state or stacks the summary cards, the table and a note. Cards and table work from the
 * same vector of jobs, so their figures agree. Amounts stay in whole cents until `money` writes
 * them.
 */
#include "features/finance/profit_tab.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/catalog/catalog.h"
#include "features/finance/finance_page.h"
#include "features/finance/finance_reads.h"
#include "features/quotes/cost/planned_costs.h"
#include "l10n/plural_form.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/loader.h"
#include "shared/v_chip.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_wrap_layout.h"

#include <QPainter>
#include <QtMath>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace tesmaro {
namespace {

// `repo` is taken by value so that the coroutine's frame owns it: the function is suspended
// several times, and by then a reference to the caller's object could dangle.
QCoro::Task<std::vector<ProfitFigures::Job>> profitJobs(Repo repo) {
    // The rows come first because the search for unpriced positions works on `rows.items`.
    ProfitFigures::Rows rows = co_await FinanceReads::profitRows(repo.companyId());
    // Positions whose row holds no planned cost (saved by a role that sees no costs, copied,
    // changed since) are priced as the configurator prices them, off the interface thread, and
    // stored back once, so that the next visit reads them.
    std::vector<UnpricedPosition> unpriced = co_await FinanceReads::unpricedPositions(repo.companyId(), rows.items);
    if (!unpriced.empty()) {
        std::map<QString, PositionCost> costs = co_await PlannedCosts::price(Catalog::current(), unpriced);
        // Has to run before `keep` below, which moves `costs` away. The ids become `std::string`
        // because `ProfitFigures` looks them up with the text of the JSON row. A unit cost stored
        // in the row itself wins over an entry here, and a position left without either makes the
        // planned cost of its job unknown.
        for (const auto &[id, cost] : costs) rows.priced[id.toStdString()] = cost.unitCost;
        // Runs on by itself: the jobs do not wait for it.
        (void)PlannedCosts::keep(std::move(repo), std::move(unpriced), std::move(costs));
    }
    // While it sums, `jobs` holds views into the texts of `rows`, which this frame keeps alive;
    // the jobs it answers own their strings. It throws when a row lacks a required text, and the
    // exception then reaches whoever awaits this task.
    co_return ProfitFigures::jobs(rows);
}

// The step from cents to a floating-point amount is left to the moment of writing, after sums and
// comparisons are done: 123456 cents become 1234.56.
QString money(qint64 cents) { return euro(static_cast<double>(cents) / 100.0); }

// A bordered box on the surface colour.
class ProfitCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VColors p = VThemeX::v();
        // The one-pixel outline is centred on its path, so the half-pixel inset makes it cover
        // whole pixels. Without it the line would smear over two pixel rows and be cut off at the
        // widget's edge.
        VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, p.surface, p.line, 1);
    }
};

// The card is created without a parent; the layout it is added to has to take it over. Its labels
// are named "value" and "foot" on each card, so a search for them must start from the card's own
// name.
QWidget *profitCard(const QString &name, const QString &title, const QString &value, VColorRef color,
                    const std::optional<QString> &foot) {
    auto *card = new ProfitCard;
    card->setObjectName(name);
    card->setFixedWidth(ProfitTab::kCardWidth);
    auto *column = new QVBoxLayout(card);
    // The top and bottom margins and the spacing are counted again in the fixed height below: a
    // change here needs the same change there, or the foot is cut off.
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(new VLabel(title.toUpper(), VText::overline, &VColors::textMuted));
    auto *shown = new VLabel(value, VText::numL.withSize(22), color);
    shown->setObjectName(QStringLiteral("value"));
    column->addWidget(shown);
    // Without a foot the label is still added, with an empty text.
    auto *line = new VLabel(foot.value_or(QString()), VText::numS, &VColors::textMuted);
    line->setObjectName(QStringLiteral("foot"));
    column->addWidget(line);
    // Takes up the height left over when the foot needs one line, so that the labels stay at the
    // top.
    column->addStretch(1);
    // One height for the three, with room for a foot of two lines (the hint of the real card
    // wraps), so that they line up whatever their feet say.
    card->setFixedHeight(14 + qCeil(VText::overline.lineHeightPx()) + 6 + qCeil(VText::numL.withSize(22).lineHeightPx()) + 6 +
                         2 * qCeil(VText::numS.lineHeightPx()) + 14);
    return card;
}

// Example: one job sold for 1000.00 with a planned cost of 600.00, another sold for 500.00 with an
// unknown one. The sales card shows 1500.00 for 2 jobs; the planned card shows 400.00 and "40%",
// measured against 1000.00 and not 1500.00, and its foot names the 1 job left out.
QWidget *profitCards(const S &s, const std::vector<ProfitFigures::Job> &jobs) {
    const ProfitFigures::Totals totals = ProfitFigures::totals(jobs);
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("profitCards"));
    auto *flow = new VWrapLayout(12, 12, VWrapLayout::Alignment::start, cards);
    flow->addWidget(profitCard(QStringLiteral("salesCard"),
                               s.t(QStringLiteral("Shitje pa TVSH"), QStringLiteral("Sales net of VAT"), QStringLiteral("Prodaja bez PDV")),
                               money(totals.salesCents), &VColors::text,
                               ProfitTab::jobsText(s, totals.jobs)));
    // Over the jobs whose planned cost is known; the others are left out, and the card says so.
    QStringList plannedFoot;
    // Jobs may be planned and still have no sales to measure against. `percent` would answer 0
    // then, which would read as a real margin, so the percentage is left off.
    if (totals.plannedSalesCents > 0) {
        plannedFoot << ProfitFigures::percentText(ProfitFigures::percent(totals.plannedProfitCents, totals.plannedSalesCents));
    }
    if (totals.unknownJobs > 0) plannedFoot << ProfitTab::leftOutText(s, totals.unknownJobs);
    flow->addWidget(profitCard(
        QStringLiteral("plannedCard"),
        s.t(QStringLiteral("Fitimi i planifikuar"), QStringLiteral("Planned profit"), QStringLiteral("Planirana dobit")),
        totals.plannedJobs > 0 ? money(totals.plannedProfitCents) : QStringLiteral("–"),
        totals.plannedJobs > 0 ? VColorRef(&VColors::text) : VColorRef(&VColors::textMuted),
        plannedFoot.isEmpty() ? std::nullopt : std::optional(plannedFoot.join(QStringLiteral(" · ")))));
    const QString realTitle = s.t(QStringLiteral("Fitimi i vërtetë"), QStringLiteral("Real profit"), QStringLiteral("Stvarna dobit"));
    // Profit and percentage cover just the jobs with a stock move or an expense. A job without
    // either is not taken as one that cost nothing, which would inflate the profit. A profit of
    // exactly 0 keeps the success colour.
    if (totals.actualJobs > 0) {
        flow->addWidget(profitCard(
            QStringLiteral("realCard"), realTitle, money(totals.actualProfitCents),
            totals.actualProfitCents >= 0 ? VColorRef(&VColors::success) : VColorRef(&VColors::danger),
            ProfitFigures::percentText(ProfitFigures::percent(totals.actualProfitCents, totals.actualSalesCents)) +
                QStringLiteral(" · ") + ProfitTab::jobsText(s, totals.actualJobs)));
    } else {
        flow->addWidget(profitCard(QStringLiteral("realCard"), realTitle, QStringLiteral("–"), &VColors::textMuted,
                                   s.t(QStringLiteral("zbritni materialin te porosia"), QStringLiteral("take material from stock on the order"),
                                       QStringLiteral("skinite materijal na nalogu"))));
    }
    return cards;
}

QWidget *profitTable(const S &s, const std::vector<ProfitFigures::Job> &jobs) {
    // The table asks for its cells after this function has returned, so the callback needs jobs of
    // its own. Behind a shared pointer, copying the callback does not copy the vector.
    auto shown = std::make_shared<const std::vector<ProfitFigures::Job>>(jobs);
    // The order of this list is what `ProfitTab::cell` switches on: inserting or moving a column
    // here means renumbering the cases there.
    std::vector<VCol> columns{
        {.label = s.t(QStringLiteral("Porosia"), QStringLiteral("Order"), QStringLiteral("Nalog")), .width = 120.0},
        {.label = s.customer(), .flex = 3},
        {.label = s.t(QStringLiteral("Shitja"), QStringLiteral("Sale"), QStringLiteral("Prodaja")), .width = 110.0, .numeric = true},
        {.label = s.t(QStringLiteral("Kosto plan"), QStringLiteral("Planned cost"), QStringLiteral("Plan trošak")), .width = 110.0,
         .numeric = true},
        {.label = s.t(QStringLiteral("Kosto reale"), QStringLiteral("Real cost"), QStringLiteral("Stvarni trošak")), .width = 110.0,
         .numeric = true},
        {.label = s.t(QStringLiteral("Fitimi"), QStringLiteral("Profit"), QStringLiteral("Dobit")), .width = 110.0, .numeric = true},
        {.label = s.t(QStringLiteral("Marzha"), QStringLiteral("Margin"), QStringLiteral("Marža")), .width = 90.0, .numeric = true},
    };
    auto *table = new VTable(std::move(columns), static_cast<int>(shown->size()), [shown, s](int row, int column) {
        return ProfitTab::cell((*shown)[static_cast<std::size_t>(row)], column, s);
    });
    table->setObjectName(QStringLiteral("profitTable"));
    return table;
}

} // namespace

// Columns 0 to 5 have their own case; a higher number lands on the margin chip.
VTable::Cell ProfitTab::cell(const ProfitFigures::Job &job, int column, const S &s) {
    switch (column) {
    case 0: return {.text = job.number, .style = VText::num};
    case 1: return {.text = job.customer, .style = VText::weight(VText::body, 500)};
    case 2: return {.text = money(job.saleCents()), .style = VText::numS};
    case 3:
        // A planned cost with a position whose cost is not known is not a figure to read.
        if (!job.plannedKnown) return {.text = unknownText(s), .style = VText::numS, .color = &VColors::warning};
        return {.text = money(job.plannedCents()), .style = VText::numS, .color = &VColors::textSecondary};
    case 4:
        // Tests for linked moves or expenses, not for a sum of 0: an order with an expense of 0.00
        // shows that amount, while an order with nothing linked shows the dash.
        if (!job.hasActual) return {.text = QStringLiteral("–"), .style = VText::numS, .color = &VColors::textSecondary};
        // With 100.00 planned, a real cost of 105.00 keeps the normal colour and 105.01 turns to
        // danger. Next to an unknown planned cost the figure is never marked.
        return {.text = money(job.realCostCents()),
                .style = VText::numS,
                .color = job.overPlan() ? VColorRef(&VColors::danger) : VColorRef(&VColors::textSecondary)};
    case 5: {
        // The real profit where real figures exist, else the planned one. A row can therefore say
        // that its planned cost is unknown and still show a profit here.
        const std::optional<qint64> profit = job.profitCents();
        if (!profit) return {.text = QStringLiteral("–"), .style = VText::num, .color = &VColors::textSecondary};
        return {.text = money(*profit),
                .style = VText::num,
                .color = *profit >= 0 ? VColorRef(&VColors::text) : VColorRef(&VColors::danger)};
    }
    default: {
        // Missing exactly when the profit is. A job sold for nothing does have a margin, written
        // "0%" on a danger chip.
        const std::optional<int> margin = job.marginPercent();
        if (!margin) return {.text = QStringLiteral("–"), .style = VText::numS, .color = &VColors::textSecondary};
        const QString label = ProfitFigures::percentText(*margin);
        // Band and label can seem to disagree: a profit of 99.60 on 1000.00 is written "10%" but
        // is poor, because the band looks at the unrounded ratio.
        const std::pair<VColorRef, VColorRef> colors = chipColors(ProfitFigures::band(job));
        const VColorRef color = colors.first;
        const VColorRef background = colors.second;
        // The painter function runs after this call has ended, so it captures its values by copy.
        // The colours are resolved inside it, at the time of painting.
        return {.text = label,
                .style = VText::numS,
                .color = color,
                .paint = [label, color, background](QPainter &painter, const QRectF &box) {
                    // Right-aligned like the figures beside it.
                    const double width = VChip::widthFor(label);
                    const QRectF chip(box.right() - width, box.center().y() - VChip::kHeight / 2.0, width, VChip::kHeight);
                    VChip::paint(painter, chip, label, color.resolve(), background.resolve());
                }};
    }
    }
}

// The text colour comes first, the background second; `cell` relies on that order. The default
// stands for `poor`, which also covers jobs with nothing sold.
std::pair<VColorRef, VColorRef> ProfitTab::chipColors(ProfitFigures::Band band) {
    switch (band) {
    case ProfitFigures::Band::good: return {&VColors::success, &VColors::successSoft};
    case ProfitFigures::Band::fair: return {&VColors::warning, &VColors::warningSoft};
    default: return {&VColors::danger, &VColors::dangerSoft};
    }
}

QWidget *ProfitTab::view(const S &s, const std::vector<ProfitFigures::Job> &jobs) {
    // Cancelled orders and orders without a quote were dropped before this point, so a company
    // that has no others sees the empty state too.
    if (jobs.empty()) {
        auto *empty = new EmptyState(
            {.title = s.t(QStringLiteral("Ende pa punë për të matur"), QStringLiteral("No jobs to measure yet"),
                          QStringLiteral("Još nema poslova za merenje")),
             .body = s.t(QStringLiteral("Kur një ofertë kalon në prodhim, këtu shihni fitimin e planifikuar dhe atë të vërtetë për "
                                        "secilën punë."),
                         QStringLiteral("When a quote goes to production, you see the planned and the real profit of each job here."),
                         QStringLiteral("Kada ponuda pređe u proizvodnju, ovde vidite planiranu i stvarnu dobit svakog posla.")),
             // A rising line through three points, with sparks above it.
             .icon = VIcon(QStringLiteral(R"(<path d="M3 17l6-6 4 4 8-8"/><path d="M15 7h6v6"/><path d="M5 5v2M4 6h2"/>)"))});
        empty->setObjectName(QStringLiteral("profitEmpty"));
        return empty;
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("profitBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(profitCards(s, jobs));
    column->addSpacing(24);
    column->addWidget(profitTable(s, jobs));
    column->addSpacing(16);
    auto *note = new VLabel(
        s.t(QStringLiteral("Kosto plan vjen nga normativa e ofertës. Kosto reale është materiali i zbritur nga stoku për porosinë, plus "
                           "shpenzimet e lidhura me të."),
            QStringLiteral("Planned cost comes from the quote's bill of materials. Real cost is the material taken from stock for the "
                           "order, plus expenses linked to it."),
            QStringLiteral("Planirani trošak dolazi iz normativa ponude. Stvarni trošak je materijal skinut sa zaliha za nalog, plus "
                           "troškovi vezani za njega.")),
        VText::bodyS, &VColors::textMuted);
    note->setObjectName(QStringLiteral("profitNote"));
    column->addWidget(note);
    return body;
}

QString ProfitTab::unknownText(const S &s) {
    return s.t(QStringLiteral("E panjohur"), QStringLiteral("Unknown"), QStringLiteral("Nepoznat"));
}

// The count follows a colon, so the phrase before it need not agree with the number; `jobsText`
// inflects the noun alone.
QString ProfitTab::leftOutText(const S &s, qint64 count) {
    return s.t(QStringLiteral("jashtë, kosto e panjohur: "), QStringLiteral("left out, cost unknown: "),
               QStringLiteral("izostavljeno, trošak nepoznat: ")) +
           jobsText(s, count);
}

QString ProfitTab::jobsText(const S &s, qint64 count) {
    QString word;
    // The last of the three languages has a different word for each form, English tells one from
    // the rest, and the first uses a single word throughout.
    switch (pluralForm(s.lang(), count)) {
    case PluralForm::one: word = s.t(QStringLiteral("punë"), QStringLiteral("job"), QStringLiteral("posao")); break;
    case PluralForm::few: word = s.t(QStringLiteral("punë"), QStringLiteral("jobs"), QStringLiteral("posla")); break;
    case PluralForm::many: word = s.t(QStringLiteral("punë"), QStringLiteral("jobs"), QStringLiteral("poslova")); break;
    }
    return QString::number(count) + u' ' + word;
}

LoaderBase *ProfitTab::build(FinancePage *page) {
    const Repo repo = page->repo();
    // The load may finish after the page is gone. The pointer then reads as null, and the builder
    // answers a bare widget instead of asking a destroyed page for its strings. The load itself
    // works on a copy of the repo and does not touch the page.
    QPointer<FinancePage> self(page);
    auto *loader = new Loader<std::vector<ProfitFigures::Job>>(
        [repo] { return profitJobs(repo); },
        [self](QWidget *, const std::vector<ProfitFigures::Job> &jobs, std::function<void()>) -> QWidget * {
            return self ? ProfitTab::view(StringsX::s(self), jobs) : new QWidget;
        },
        QStringLiteral("pf%1").arg(page->reloadCounter()));
    loader->setObjectName(QStringLiteral("profitTab"));
    return loader;
}

} // namespace tesmaro
