#pragma once

#include "data/repo.h"
#include "features/finance/finance_figures.h"
#include "features/finance/invoice_row.h"
#include "features/finance/profit_figures.h"
#include "features/quotes/cost/planned_costs.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

namespace tesmaro {

// The finance screens' reads and writes. Figures need every row, so the reads page through the
// service's row cap; a list on screen may show fewer (and says so).
class FinanceReads {
public:
    // What the invoice list shows at most.
    static constexpr int kListRows = 1000;

    // Every invoice of the company with its customer's name and phone, newest first.
    [[nodiscard]] static QCoro::Task<std::vector<InvoiceRow>> invoices(QString companyId);
    // Every payment, newest paid first.
    [[nodiscard]] static QCoro::Task<std::vector<PaymentFigure>> payments(QString companyId);
    // Every expense, newest spent first.
    [[nodiscard]] static QCoro::Task<std::vector<ExpenseFigure>> expenseFigures(QString companyId);
    // What the profit per job is made of: orders, consumption, cost prices and expenses read
    // together, then the positions of the orders' quotes with their cost rows; each read pages to
    // its end under an order made unique by the table's key, and the first failure fails them all
    // once every read has ended.
    [[nodiscard]] static QCoro::Task<ProfitFigures::Rows> profitRows(QString companyId);
    // The positions among `items` (rows of profitRows) whose row holds no planned cost, with what
    // prices them, read to the end: for the program to price them.
    [[nodiscard]] static QCoro::Task<std::vector<UnpricedPosition>> unpricedPositions(QString companyId, std::vector<Json> items);
    // The newest expenses for the list (at most the row cap), newest spent first.
    [[nodiscard]] static QCoro::Task<std::vector<Json>> expenses(Repo repo);

    // Saves an expense: inserted under `newId` when `id` is empty, else the row with `id` changed
    // (a row that is gone by now fails with NoRowError).
    [[nodiscard]] static QCoro::Task<> saveExpense(Repo repo, QString id, QString newId, Json values);
    // Deletes the expense; fails with NoRowError when no row was deleted.
    [[nodiscard]] static QCoro::Task<> deleteExpense(QString id);
};

} // namespace tesmaro
