#pragma once

#include "features/finance/finance_figures.h"
#include "l10n/s.h"

#include <QDate>

#include <vector>

class QWidget;

namespace tesmaro {

class FinancePage;
class LoaderBase;

// The Summary tab: the range selector, the figure tiles, the chart of the last six months'
// collections and the overdue invoices. The figures come from every row of the three tables
// (expenses only for the roles that see them), so no old invoice drops out of them.
class SummaryView {
public:
    struct Data {
        std::vector<InvoiceRow> invoices;
        std::vector<PaymentFigure> payments;
        std::vector<ExpenseFigure> expenses;
    };

    // The range selector; it stays while the figures below it load again.
    [[nodiscard]] static QWidget *rangeSelector(FinancePage *page);
    // A loader of the three tables, read one after the other, for the page's current range.
    [[nodiscard]] static LoaderBase *build(FinancePage *page);
    [[nodiscard]] static QWidget *view(FinancePage *page, const Data &data, const QDate &today);
    // The foot of the Outstanding tile: "1 invoice", "2 invoices"; "1 faktura", "3 fakture".
    [[nodiscard]] static QString openInvoicesText(const S &s, qint64 count);
};

} // namespace tesmaro
