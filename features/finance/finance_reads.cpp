#include "features/finance/finance_reads.h"

#include "data/backend/backend_client.h"
#include "data/no_row_error.h"
#include "data/row_write.h"

namespace tesmaro {
namespace {

// What the lists and figures read of an invoice: its lines and texts stay on the server.
const QString kInvoiceColumns = QStringLiteral(
    "id,number,status,issue_date,due_date,total,paid,customer_id,order_id,created_at,customers(name,phone)");

QCoro::Task<std::vector<Json>> everyRow(QString table, QString select, QString order, QString companyId) {
    return BackendClient::instance()
        .from(std::move(table))
        .select(select)
        .eq(QStringLiteral("company_id"), companyId.toStdString())
        .order(order, Desc, Nulls::Last)
        .listAll();
}

} // namespace

QCoro::Task<std::vector<InvoiceRow>> FinanceReads::invoices(QString companyId) {
    const std::vector<Json> rows = co_await everyRow(QStringLiteral("invoices"), kInvoiceColumns,
                                                     QStringLiteral("created_at"), companyId);
    std::vector<InvoiceRow> out;
    out.reserve(rows.size());
    for (const Json &row : rows) out.push_back(InvoiceRow::fromJson(row));
    co_return out;
}

QCoro::Task<std::vector<PaymentFigure>> FinanceReads::payments(QString companyId) {
    const std::vector<Json> rows = co_await everyRow(QStringLiteral("payments"), QStringLiteral("kind,amount,paid_at,id"),
                                                     QStringLiteral("paid_at"), companyId);
    std::vector<PaymentFigure> out;
    out.reserve(rows.size());
    for (const Json &row : rows) out.push_back(PaymentFigure::fromJson(row));
    co_return out;
}

QCoro::Task<std::vector<ExpenseFigure>> FinanceReads::expenseFigures(QString companyId) {
    const std::vector<Json> rows = co_await everyRow(QStringLiteral("expenses"), QStringLiteral("amount,spent_at,id"),
                                                     QStringLiteral("spent_at"), companyId);
    std::vector<ExpenseFigure> out;
    out.reserve(rows.size());
    for (const Json &row : rows) out.push_back(ExpenseFigure::fromJson(row));
    co_return out;
}

QCoro::Task<std::vector<Json>> FinanceReads::expenses(Repo repo) {
    return repo.rows(QStringLiteral("expenses"), Repo::RowsOptions{.order = QStringLiteral("spent_at")});
}

QCoro::Task<> FinanceReads::saveExpense(Repo repo, QString id, QString newId, Json values) {
    if (id.isEmpty()) {
        values["id"] = newId.toStdString();
        co_await repo.insert(QStringLiteral("expenses"), std::move(values));
        co_return;
    }
    co_await RowWrite::update(BackendClient::instance().from(QStringLiteral("expenses")), Json(id.toStdString()),
                              std::move(values));
}

QCoro::Task<> FinanceReads::deleteExpense(QString id) {
    const bool deleted =
        co_await RowWrite::remove(BackendClient::instance().from(QStringLiteral("expenses")), Json(id.toStdString()));
    if (!deleted) throw NoRowError(QStringLiteral("expenses"), QStringLiteral("delete"));
}

} // namespace tesmaro
