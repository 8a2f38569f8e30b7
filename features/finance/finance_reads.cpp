#include "features/finance/finance_reads.h"

#include "data/backend/backend_client.h"
#include "data/no_row_error.h"
#include "data/row_write.h"
#include "data/when_all.h"

namespace tesmaro {
namespace {

// What the lists and figures read of an invoice: its lines and texts stay on the server.
const QString kInvoiceColumns = QStringLiteral(
    "id,number,status,issue_date,due_date,total,paid,customer_id,order_id,created_at,customers(name,phone)");

QueryBuilder companyRows(QString table, QString select, QString companyId) {
    return BackendClient::instance()
        .from(std::move(table))
        .select(select)
        .eq(QStringLiteral("company_id"), companyId.toStdString());
}

QCoro::Task<std::vector<Json>> everyRow(QString table, QString select, QString order, QString companyId) {
    return companyRows(std::move(table), std::move(select), std::move(companyId)).order(order, Desc, Nulls::Last).listAll();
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

QCoro::Task<ProfitFigures::Rows> FinanceReads::profitRows(QString companyId) {
    std::vector<QCoro::Task<std::vector<Json>>> reads;
    reads.push_back(companyRows(QStringLiteral("orders"),
                                QStringLiteral("id,number,status,quote_id,created_at,customers(name),quotes(number,subtotal,discount)"),
                                companyId)
                        .order(QStringLiteral("created_at"), Desc, Nulls::Last)
                        .listAll());
    // Only what the figures count: consumption that names an order.
    reads.push_back(companyRows(QStringLiteral("stock_moves"), QStringLiteral("id,article_id,qty,order_id"), companyId)
                        .eq(QStringLiteral("kind"), "consume")
                        .notIs(QStringLiteral("order_id"), nullptr)
                        .order(QStringLiteral("created_at"), Desc, Nulls::Last)
                        .listAll());
    reads.push_back(companyRows(QStringLiteral("article_costs"), QStringLiteral("article_id,cost_price"), companyId)
                        .order(QStringLiteral("article_id"), Desc, Nulls::Last)
                        .listAll(QStringLiteral("article_id")));
    reads.push_back(companyRows(QStringLiteral("expenses"), QStringLiteral("id,order_id,amount"), companyId)
                        .notIs(QStringLiteral("order_id"), nullptr)
                        .order(QStringLiteral("spent_at"), Desc, Nulls::Last)
                        .listAll());
    std::vector<std::vector<Json>> read = co_await WhenAll::values(std::move(reads));
    ProfitFigures::Rows rows{.orders = std::move(read[0]),
                             .moves = std::move(read[1]),
                             .articleCosts = std::move(read[2]),
                             .expenses = std::move(read[3])};

    // Only the positions of the orders' quotes: a company's quotes that never became orders can
    // hold far more positions than its orders. Each comes with its cost row, which is keyed by the
    // position and so embeds as one object (null without one), in the same pages.
    std::vector<Json> quoteIds;
    for (const Json &order : rows.orders) {
        const auto quote = order.find("quote_id");
        if (quote != order.end() && quote->is_string()) quoteIds.push_back(*quote);
    }
    rows.items = co_await companyRows(QStringLiteral("quote_items"), QStringLiteral("id,quote_id,qty,quote_item_costs(unit_cost)"),
                                      companyId)
                     .order(QStringLiteral("sort"), Asc, Nulls::Last)
                     .listAllIn(QStringLiteral("quote_id"), std::move(quoteIds));
    co_return rows;
}

QCoro::Task<std::vector<UnpricedPosition>> FinanceReads::unpricedPositions(QString companyId, std::vector<Json> items) {
    std::vector<Json> ids;
    for (const Json &item : items) {
        const auto cost = item.find("quote_item_costs");
        const bool stored = cost != item.end() && cost->is_object() && cost->value("unit_cost", Json()).is_number();
        const auto id = item.find("id");
        if (!stored && id != item.end() && id->is_string()) ids.push_back(*id);
    }
    std::vector<UnpricedPosition> out;
    if (ids.empty()) co_return out;
    const std::vector<Json> rows = co_await companyRows(QStringLiteral("quote_items"), QStringLiteral("id,quote_id,design,extras,qty"),
                                                        std::move(companyId))
                                       .listAllIn(QStringLiteral("id"), std::move(ids));
    out.reserve(rows.size());
    for (const Json &row : rows) {
        const auto text = [&row](const char *key) {
            const auto found = row.find(key);
            return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
        };
        out.push_back({text("id"), text("quote_id"),
                       Json{{"design", row.value("design", Json())}, {"extras", row.value("extras", Json())}, {"qty", row.value("qty", Json())}}});
    }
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
