#include "data/repo.h"

#include "core/clock.h"
#include "data/backend/backend_client.h"

#include <stdexcept>

namespace tesmaro {
namespace {

Json scoped(Json values, const QString &companyId) {
    if (!values.is_object()) throw std::invalid_argument("Row values must be a JSON object");
    values["company_id"] = companyId.toStdString();
    return values;
}

QCoro::Task<Json> insertScoped(QueryBuilder query, Json values, QString companyId) {
    co_return co_await query.insertRow(scoped(std::move(values), companyId));
}

QCoro::Task<> upsertScoped(QueryBuilder query, Json values, QString companyId) {
    co_await query.upsert(scoped(std::move(values), companyId));
}

} // namespace

namespace repo_detail {

void wrongType(const QString &name, const char *wanted, const Json &value) {
    throw ResultTypeError("The procedure " + name.toStdString() + " answered " + std::string(value.type_name()) +
                          ", not " + wanted);
}

} // namespace repo_detail

Repo::Repo(QString companyId) : _companyId(std::move(companyId)) {}

std::optional<QString> Repo::userId() const {
    return BackendClient::instance().userId();
}

QCoro::Task<std::vector<Json>> Repo::rows(QString table, RowsOptions options) const {
    QueryBuilder query = BackendClient::instance().from(std::move(table)).select(options.select).eq(
        QStringLiteral("company_id"), _companyId.toStdString());
    for (const auto &[column, value] : options.eq) query = query.eq(column, value);
    // Rows without a value go last in every ordering, favourites included.
    if (options.orderFirst) query = query.order(*options.orderFirst, Desc, Nulls::Last);
    query = query.order(options.order, options.ascending ? Asc : Desc, Nulls::Last).limit(kRowsLimit);
    return query.list();
}

QCoro::Task<std::vector<Json>> Repo::rows(QString table) const {
    return rows(std::move(table), RowsOptions{});
}

QCoro::Task<Json> Repo::insert(QString table, Json values) const {
    return insertScoped(BackendClient::instance().from(std::move(table)), std::move(values), _companyId);
}

QCoro::Task<> Repo::update(QString table, QString id, Json values) const {
    return BackendClient::instance().from(std::move(table)).eq(QStringLiteral("id"), id.toStdString()).update(values);
}

QCoro::Task<> Repo::upsert(QString table, Json values, QString onConflict) const {
    QueryBuilder query = BackendClient::instance().from(std::move(table));
    if (!onConflict.isEmpty()) query = query.onConflict(onConflict);
    return upsertScoped(std::move(query), std::move(values), _companyId);
}

QCoro::Task<> Repo::remove(QString table, QString id) const {
    return BackendClient::instance().from(std::move(table)).eq(QStringLiteral("id"), id.toStdString()).remove();
}

QString Repo::utcNow() {
    return Clock::current().now().toUTC().toString(Qt::ISODateWithMs);
}

QCoro::Task<Json> Repo::rpcJson(QString name, Json params) const {
    return BackendClient::instance().rpc(std::move(name), std::move(params));
}

} // namespace tesmaro
