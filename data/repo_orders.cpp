/*
 * Reads a company's orders, their counts by status, a single order and an order's items from the
 * backend. Each method builds its query and hands the started read to a coroutine in the unnamed
 * namespace, which awaits it and turns the JSON into records or counts. No result is kept here, so
 * each call asks the backend again.
 */
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/records/read_records.h"

namespace tesmaro {
namespace {

// The task is taken by value so that this coroutine's frame owns it; a reference would dangle once
// the calling method had returned.
QCoro::Task<std::vector<OrderRow>> orderRows(QCoro::Task<std::vector<Json>> reading) {
    co_return readRecords<OrderRow>(Json(co_await reading));
}

QCoro::Task<OrderRow> orderRow(QCoro::Task<Json> reading) {
    co_return OrderRow::fromJson(co_await reading);
}

QCoro::Task<std::map<std::string, int>> statusCounts(QCoro::Task<std::vector<Json>> reading) {
    std::map<std::string, int> counts;
    for (const Json &row : co_await reading) {
        const auto status = row.find("status");
        // A row whose status is missing, null or not text is skipped, so the counts can add up to
        // less than the rows read. Statuses draft, draft and null give only draft = 2.
        if (status != row.end() && status->is_string()) ++counts[status->get<std::string>()];
    }
    co_return counts;
}

QCoro::Task<std::vector<OrderItem>> orderItemRows(QCoro::Task<std::vector<Json>> reading) {
    co_return readRecords<OrderItem>(Json(co_await reading));
}

} // namespace

// The sort comes before the cap: past kOrdersLimit it is the oldest orders that drop out.
QCoro::Task<std::vector<OrderRow>> Repo::orders() const {
    return orderRows(BackendClient::instance()
                         .from(QStringLiteral("orders"))
                         .select(QStringLiteral("*, customers(*)"))
                         .eq(QStringLiteral("company_id"), companyId().toStdString())
                         .order(QStringLiteral("created_at"), Desc)
                         .limit(kOrdersLimit)
                         .list());
}

// Has no kOrdersLimit, unlike orders(), so the counts can include orders that the capped list
// leaves out.
QCoro::Task<std::map<std::string, int>> Repo::orderCounts() const {
    return statusCounts(BackendClient::instance()
                            .from(QStringLiteral("orders"))
                            .select(QStringLiteral("id,status"))
                            .eq(QStringLiteral("company_id"), companyId().toStdString())
                            .listAll());
}

QCoro::Task<OrderRow> Repo::order(QString id) const {
    return orderRow(BackendClient::instance()
                        .from(QStringLiteral("orders"))
                        .select(QStringLiteral("*, customers(*)"))
                        .eq(QStringLiteral("id"), id.toStdString())
                        .single());
}

QCoro::Task<std::vector<OrderItem>> Repo::orderItems(QString orderId) const {
    return orderItemRows(BackendClient::instance()
                             .from(QStringLiteral("order_items"))
                             .select(QStringLiteral("*, units(*)"))
                             .eq(QStringLiteral("order_id"), orderId.toStdString())
                             .order(QStringLiteral("sort"), Asc)
                             .listAll());
}

} // namespace tesmaro
