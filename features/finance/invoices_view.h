#pragma once

#include "core/v_colors.h"
#include "features/finance/invoice_row.h"
#include "l10n/s.h"
#include "shared/v_color_ref.h"

#include <QDate>
#include <QString>

#include <vector>

class QPainter;
class QRectF;
class QWidget;

namespace tesmaro {

class FinancePage;
class LoaderBase;

// The Invoices tab (every invoice, newest first, with its status chip) and the Debts tab (the
// open invoices by customer name), both from every invoice of the company.
class InvoicesView {
public:
    struct Chip {
        QString label;
        VColorRef color;
        VColorRef background;
    };
    [[nodiscard]] static Chip chip(const S &s, InvoiceRow::Status status);
    // Draws a status chip at the left of `box`, centred in its height.
    static void paintChip(QPainter &painter, const QRectF &box, const Chip &chip);

    // A loader of the company's invoices: the list, or with `debtsOnly` the debts.
    [[nodiscard]] static LoaderBase *build(FinancePage *page, bool debtsOnly);
    // The list's view of loaded invoices (at most the newest FinanceReads::kListRows rows).
    [[nodiscard]] static QWidget *list(FinancePage *page, const std::vector<InvoiceRow> &invoices, const QDate &today);
    [[nodiscard]] static QWidget *debts(FinancePage *page, const std::vector<InvoiceRow> &invoices, const QDate &today);
};

} // namespace tesmaro
