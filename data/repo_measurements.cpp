#include "data/backend/backend_client.h"
#include "data/replay_verdict.h"
#include "data/repo.h"
#include "data/row_write.h"

#include <algorithm>

namespace tesmaro {
namespace {

const QString kVisits = QStringLiteral("visits");

// A call that takes effect once however often it is sent (the backend answers a repeat as the
// first): a send whose answer was lost is sent once more.
template <typename T>
QCoro::Task<T> repeatableRpc(Repo repo, QString name, Json params) {
    std::exception_ptr failure;
    for (int send = 0; send < 2; ++send) {
        failure = nullptr;
        try {
            co_return co_await repo.rpc<T>(name, params);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!ReplayVerdict::mayHaveReached(failure)) break;
    }
    std::rethrow_exception(failure);
}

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

QCoro::Task<QString> Repo::createMeasurementQuote(QString id, QString quoteId, std::optional<QString> customerId,
                                                  QString title) const {
    const Json params{{"p_id", quoteId.toStdString()},
                      {"p_visit", id.toStdString()},
                      {"p_customer", customerId ? Json(customerId->toStdString()) : Json()},
                      {"p_title", title.toStdString()}};
    // A send whose answer was lost is sent once more: the measurement answers the quote it made.
    co_return co_await repeatableRpc<QString>(*this, QStringLiteral("create_quote_for_measurement"), params);
}

QCoro::Task<> Repo::linkMeasurementQuote(QString id, QString quoteId) const {
    const Json params{{"p_visit", id.toStdString()}, {"p_quote", quoteId.toStdString()}};
    co_await repeatableRpc<void>(*this, QStringLiteral("link_measurement_quote"), params);
}

} // namespace tesmaro
