#include "data/backend/backend_client.h"
#include "data/no_row_error.h"
#include "data/repo.h"
#include "data/row_write.h"

#include <algorithm>

namespace tesmaro {
namespace {

const QString kVisits = QStringLiteral("visits");

} // namespace

QCoro::Task<std::vector<Json>> Repo::measurements(QString select, std::optional<QString> worker) const {
    // Filtered on the server, so that the cap counts only the rows shown: the office's by their
    // sent time; a field worker's by row security, which gives the worker only the rows made by
    // or given to them.
    QueryBuilder query = BackendClient::instance()
                             .from(kVisits)
                             .select(select)
                             .eq(QStringLiteral("company_id"), companyId().toStdString())
                             .eq(QStringLiteral("kind"), "measurement");
    if (!worker) query = query.notIs(QStringLiteral("sent_at"), nullptr);
    std::vector<Json> rows = co_await query.order(QStringLiteral("created_at"), Desc, Nulls::Last)
                                 .order(QStringLiteral("id"), Desc)
                                 .limit(kRowsLimit)
                                 .list();
    if (worker) {
        const std::string user = worker->toStdString();
        std::erase_if(rows, [&](const Json &row) {
            const auto assignees = row.find("assignees");
            const bool given = assignees != row.end() && assignees->is_array() &&
                               std::find(assignees->begin(), assignees->end(), Json(user)) != assignees->end();
            return !given && row.value("created_by", Json()) != Json(user);
        });
    }
    co_return rows;
}

QCoro::Task<> Repo::saveNewMeasurement(QString id, Json values) const {
    values["id"] = id.toStdString();
    values["company_id"] = companyId().toStdString();
    co_await RowWrite::upsert(BackendClient::instance().from(kVisits), QStringLiteral("id"), std::move(values));
}

QCoro::Task<> Repo::updateDraftMeasurement(QString id, Json values) const {
    co_await RowWrite::update(BackendClient::instance().from(kVisits).is(QStringLiteral("sent_at"), nullptr),
                              id.toStdString(), std::move(values));
}

QCoro::Task<std::optional<QString>> Repo::measurementQuote(QString id) const {
    const Json row = co_await BackendClient::instance()
                         .from(kVisits)
                         .select(QStringLiteral("quote_id"))
                         .eq(QStringLiteral("id"), id.toStdString())
                         .single();
    const auto found = row.find("quote_id");
    if (found == row.end() || !found->is_string() || found->get<std::string>().empty()) co_return std::nullopt;
    co_return QString::fromStdString(found->get<std::string>());
}

QCoro::Task<QString> Repo::linkMeasurementQuote(QString id, QString quoteId) const {
    try {
        Json values;
        values["quote_id"] = quoteId.toStdString();
        co_await RowWrite::update(BackendClient::instance().from(kVisits).is(QStringLiteral("quote_id"), nullptr),
                                  id.toStdString(), values);
        co_return quoteId;
    } catch (const NoRowError &) {
    }
    // Somebody linked a quote meanwhile: that one is the measurement's.
    const std::optional<QString> linked = co_await measurementQuote(id);
    if (!linked) throw NoRowError(kVisits, QStringLiteral("update"));
    co_return *linked;
}

} // namespace tesmaro
