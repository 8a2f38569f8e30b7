/*
 * Builds the invoice list, the debts table and the painted status chip of the finance page. A
 * loader fetches the company's invoices and its builder passes the rows, with today's local date,
 * to one of two table makers. The list copies the front rows, up to a cap, into shared storage,
 * while the debts view has the loaded rows grouped and summed in cents. Both tables ask a callback
 * for one cell at a time, and that callback reads the shared storage, so the loaded vector may go
 * once the widget is built. A click opens an invoice through a guarded page pointer.
 */
#include "features/finance/invoices_view.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/finance/finance_figures.h"
#include "features/finance/finance_page.h"
#include "features/finance/finance_reads.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/loader.h"
#include "shared/v_chip.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_table.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {
namespace {

QString invoicesColumnNumber(const S &s) { return s.t(QStringLiteral("Numri"), QStringLiteral("Number"), QStringLiteral("Broj")); }
QString invoicesColumnOwed(const S &s) { return s.t(QStringLiteral("Borxhi"), QStringLiteral("Owed"), QStringLiteral("Dug")); }

// The layout hands the children over to the box, which then deletes them with itself. They stand
// from top to bottom in the order given.
QWidget *invoicesColumn(std::vector<QWidget *> children, int spacing) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget *child : children) column->addWidget(child);
    return box;
}

// The debts variant offers no action. The invoice variant shows the button for a new invoice if
// the company can invoice, and otherwise passes null as the action.
QWidget *invoicesEmpty(FinancePage *page, const S &s, bool debtsOnly) {
    if (debtsOnly) {
        return new EmptyState({.title = s.t(QStringLiteral("Askush nuk ju ka borxh"), QStringLiteral("Nobody owes you"),
                                            QStringLiteral("Niko vam ne duguje")),
                               .icon = VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M8.5 12.5l2.5 2.5 4.5-5"/>)"))});
    }
    return new EmptyState({.title = s.t(QStringLiteral("Ende pa fatura"), QStringLiteral("No invoices yet"),
                                        QStringLiteral("Još nema faktura")),
                           .body = s.t(QStringLiteral("Lëshoni faturë nga një ofertë ose shkruajeni vetë, me ose pa TVSH."),
                                       QStringLiteral("Issue an invoice from a quote or write your own, with or without VAT."),
                                       QStringLiteral("Izdajte fakturu iz ponude ili je napišite sami, sa ili bez PDV-a.")),
                           .action = page->company().canInvoice() ? page->newInvoiceButton() : nullptr,
                           .icon = VIcon(QStringLiteral(R"(<path d="M6 3h12v18l-3-2-3 2-3-2-3 2z"/><path d="M9 8h6M9 12h6"/>)"))});
}

} // namespace

// The colours are handed on as members of VColors, not as finished colours. They become real ones
// in paintChip, which resolves them against the palette it looks up at that moment.
InvoicesView::Chip InvoicesView::chip(const S &s, InvoiceRow::Status status) {
    switch (status) {
    case InvoiceRow::Status::cancelled:
        return {s.t(QStringLiteral("Anuluar"), QStringLiteral("Cancelled"), QStringLiteral("Otkazano")), &VColors::textSecondary,
                &VColors::sunken};
    case InvoiceRow::Status::paid:
        return {s.t(QStringLiteral("Paguar"), QStringLiteral("Paid"), QStringLiteral("Plaćeno")), &VColors::success,
                &VColors::successSoft};
    case InvoiceRow::Status::overdue:
        return {s.t(QStringLiteral("Me vonesë"), QStringLiteral("Overdue"), QStringLiteral("Kasni")), &VColors::danger,
                &VColors::dangerSoft};
    case InvoiceRow::Status::partlyPaid:
        return {s.t(QStringLiteral("Pjesërisht"), QStringLiteral("Partly paid"), QStringLiteral("Delimično")), &VColors::warning,
                &VColors::warningSoft};
    // Leaves the switch for the return below, which also gives a chip for a value outside the
    // enum. With no default case, a compiler can still warn when a new status is left out here.
    case InvoiceRow::Status::unpaid: break;
    }
    return {s.t(QStringLiteral("E papaguar"), QStringLiteral("Unpaid"), QStringLiteral("Neplaćeno")), &VColors::info,
            &VColors::infoSoft};
}

void InvoicesView::paintChip(QPainter &painter, const QRectF &box, const Chip &chip) {
    const VColors p = VThemeX::v();
    const QColor color = chip.color.resolve(p);
    // The natural width is two paddings, the dot, the gap and the measured text, plus 1 of slack.
    // A cell narrower than that caps the chip at its own width.
    const double width = std::min(box.width(), 2.0 * VChip::kPaddingX + VChip::kDot + VChip::kGap +
                                                   VPaint::textWidth(VText::label, chip.label) + 1);
    const QRectF frame(box.left(), box.center().y() - VChip::kHeight / 2.0, width, VChip::kHeight);
    VPaint::box(painter, frame, 4, chip.background.resolve(p));
    painter.fillRect(QRectF(frame.left() + VChip::kPaddingX, frame.center().y() - VChip::kDot / 2.0, VChip::kDot, VChip::kDot),
                     color);
    const double textLeft = frame.left() + VChip::kPaddingX + VChip::kDot + VChip::kGap;
    // With text of width T in an uncapped chip, this box comes out T + 2 wide: the slack of the
    // frame plus the 1 added here. In a capped chip it shrinks by as much as the frame was cut.
    VPaint::text(painter, QRectF(textLeft, frame.top(), frame.right() - textLeft - VChip::kPaddingX + 1, VChip::kHeight),
                 VText::label, color, chip.label);
}

LoaderBase *InvoicesView::build(FinancePage *page, bool debtsOnly) {
    // Taken out of the page now, so that the fetch holds its own copy and does not reach for the
    // page when it runs.
    const QString companyId = page->repo().companyId();
    QPointer<FinancePage> self(page);
    auto *loader = new Loader<std::vector<InvoiceRow>>(
        [companyId]() { return FinanceReads::invoices(companyId); },
        [self, debtsOnly](QWidget *, const std::vector<InvoiceRow> &rows, std::function<void()>) -> QWidget * {
            // The page can be gone by the time the rows arrive. The builder still has to return a
            // widget, so it returns a blank one.
            if (!self) return new QWidget;
            // The date is read at each build and not when the tab is made, so a rebuild after
            // midnight judges overdue invoices by the new day.
            return debtsOnly ? debts(self, rows, financeToday()) : list(self, rows, financeToday());
        });
    loader->setObjectName(debtsOnly ? QStringLiteral("debtsTab") : QStringLiteral("invoicesTab"));
    return loader;
}

QWidget *InvoicesView::list(FinancePage *page, const std::vector<InvoiceRow> &invoices, const QDate &today) {
    const S s = StringsX::s(page);
    if (invoices.empty()) return invoicesEmpty(page, s, false);
    // The cap cuts from the end, so the rows must arrive newest first; nothing is sorted here.
    // With a cap of 1000, 1200 loaded invoices give a count of 1000 and 40 give 40.
    const int count = std::min<int>(static_cast<int>(invoices.size()), FinanceReads::kListRows);
    // Only the rows on screen are drawn; the shown ones are kept, as texts, by the table.
    auto shown = std::make_shared<std::vector<InvoiceRow>>(invoices.begin(), invoices.begin() + count);
    // The order here is the column index that the switch in cells uses, so a column added or moved
    // has to change in both places.
    std::vector<VCol> columns{
        {.label = invoicesColumnNumber(s), .width = 130.0},
        {.label = s.customer(), .flex = 3},
        {.label = s.date(), .width = 110.0},
        {.label = s.t(QStringLiteral("Statusi"), QStringLiteral("Status"), QStringLiteral("Status")), .width = 130.0},
        {.label = s.total(), .width = 120.0, .numeric = true},
        {.label = s.t(QStringLiteral("Paguar"), QStringLiteral("Paid"), QStringLiteral("Plaćeno")), .width = 120.0,
         .numeric = true},
    };
    // Everything is captured by value because the table calls this long after list has returned.
    // The shared pointer keeps the rows alive as long as a callback holds it.
    auto cells = [shown, s, today](int row, int column) -> VTable::Cell {
        const InvoiceRow &invoice = (*shown)[static_cast<std::size_t>(row)];
        switch (column) {
        case 0: return {.text = invoice.number, .style = VText::num};
        case 1:
            return {.text = invoice.hasCustomer ? invoice.customerName : QStringLiteral("–"),
                    .style = VText::weight(VText::body, 500)};
        case 2:
            return {.text = invoice.issueDate ? _date(*invoice.issueDate) : QStringLiteral("–"), .style = VText::numS,
                    .color = &VColors::textSecondary};
        case 3: {
            // The status follows from the date the table was built with, not from the clock at
            // painting, so the rows of one table agree with each other.
            const Chip chip = InvoicesView::chip(s, invoice.statusOn(today));
            // The painter callback takes its own copy of the chip, since the local one ends with
            // this call.
            return {.paint = [chip](QPainter &painter, const QRectF &box) { InvoicesView::paintChip(painter, box, chip); }};
        }
        case 4: return {.text = euro(invoice.total), .style = VText::num};
        default: return {.text = euro(invoice.paid), .style = VText::numS, .color = &VColors::textSecondary};
        }
    };
    QPointer<FinancePage> self(page);
    // The row is checked against the kept rows, which are as many as the table was given, before
    // its id is read.
    auto *table = new VTable(std::move(columns), count, std::move(cells), [self, shown](int row) {
        if (self && row >= 0 && row < static_cast<int>(shown->size())) {
            self->openInvoice((*shown)[static_cast<std::size_t>(row)].id);
        }
    });
    table->setObjectName(QStringLiteral("invoiceTable"));
    // Nothing was cut off, so the table stands alone without the note.
    if (static_cast<int>(invoices.size()) <= count) return table;
    // The number is written out in the three texts and not taken from FinanceReads::kListRows, so
    // a change of the cap has to be made here too.
    auto *note = new VLabel(s.t(QStringLiteral("Shfaqen 1000 faturat më të reja"), QStringLiteral("Showing the newest 1000 invoices"),
                                QStringLiteral("Prikazano najnovijih 1000 faktura")),
                            VText::bodyS, &VColors::textMuted);
    note->setObjectName(QStringLiteral("listCapNote"));
    return invoicesColumn({note, table}, 12);
}

QWidget *InvoicesView::debts(FinancePage *page, const std::vector<InvoiceRow> &invoices, const QDate &today) {
    const S s = StringsX::s(page);
    qint64 totalCents = 0;
    // The call fills totalCents through the pointer as well as returning the groups. All loaded
    // invoices go in, without the cap of the list.
    auto groups = std::make_shared<std::vector<FinanceFigures::Debt>>(FinanceFigures::debts(invoices, &totalCents));
    if (groups->empty()) return invoicesEmpty(page, s, true);
    // A group's first is an index into the loaded invoices, which are borrowed for this call
    // alone. The ids are therefore looked up now and kept in the same order as the groups.
    auto ids = std::make_shared<std::vector<QString>>();
    ids->reserve(groups->size());
    for (const FinanceFigures::Debt &group : *groups) ids->push_back(invoices[static_cast<std::size_t>(group.first)].id);
    // Sums stay in whole cents until they become text: 8750 cents are shown as 87.50 euros.
    auto *total = new VLabel(s.t(QStringLiteral("Gjithsej për t'u arkëtuar"), QStringLiteral("Total outstanding"),
                                 QStringLiteral("Ukupno za naplatu")) +
                                 QStringLiteral(": ") + euro(static_cast<double>(totalCents) / 100.0),
                             VText::numM, &VColors::text);
    total->setObjectName(QStringLiteral("debtsTotal"));
    std::vector<VCol> columns{
        {.label = s.customer(), .flex = 3},
        {.label = s.phone(), .flex = 2},
        {.label = s.t(QStringLiteral("Fatura"), QStringLiteral("Invoices"), QStringLiteral("Fakture")), .width = 90.0,
         .numeric = true},
        {.label = s.t(QStringLiteral("Afati më i vjetër"), QStringLiteral("Oldest due"), QStringLiteral("Najstariji rok")),
         .width = 140.0},
        {.label = invoicesColumnOwed(s), .width = 130.0, .numeric = true},
    };
    auto cells = [groups, today](int row, int column) -> VTable::Cell {
        const FinanceFigures::Debt &group = (*groups)[static_cast<std::size_t>(row)];
        // A group with no due date is not late. With the oldest due date on 10 March, the group
        // turns late on 11 March, and both its date and its amount take the danger colour.
        const bool late = group.oldestDue && InvoiceRow::overdueDate(*group.oldestDue, today);
        switch (column) {
        case 0: return {.text = group.name, .style = VText::weight(VText::body, 500)};
        case 1:
            return {.text = group.phone.isEmpty() ? QStringLiteral("–") : group.phone, .style = VText::numS,
                    .color = &VColors::textSecondary};
        case 2: return {.text = QString::number(group.count), .style = VText::numS, .color = &VColors::textSecondary};
        case 3:
            return {.text = group.oldestDue ? _date(*group.oldestDue) : QStringLiteral("–"), .style = VText::numS,
                    .color = late ? &VColors::danger : &VColors::textSecondary};
        default:
            return {.text = euro(static_cast<double>(group.cents) / 100.0), .style = VText::num,
                    .color = late ? &VColors::danger : &VColors::text};
        }
    };
    QPointer<FinancePage> self(page);
    // A row stands for a customer name but opens one invoice, the one whose id was kept for that
    // group.
    auto *table = new VTable(std::move(columns), static_cast<int>(groups->size()), std::move(cells), [self, ids](int row) {
        if (self && row >= 0 && row < static_cast<int>(ids->size())) self->openInvoice((*ids)[static_cast<std::size_t>(row)]);
    });
    table->setObjectName(QStringLiteral("debtsTable"));
    return invoicesColumn({total, table}, 12);
}

} // namespace tesmaro
