/*
 * Turns table reads, inserts, changes and procedure calls into backend requests for one company.
 * Listing and adding pass through shared helpers: rowsQuery puts the company filter ahead of the
 * caller's filters, and scoped stamps the company on what is stored. Plain inserts end in
 * insertWithId, which settles whether a send with a lost answer stored its row. Changes and
 * deletions address a row by id alone; the "Reached" variants also fail when no row was touched.
 * Nothing here uses a cache or a queue.
 */
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/no_row_error.h"
#include "data/replay_verdict.h"
#include "data/row_write.h"

#include <stdexcept>

namespace tesmaro {
namespace {

// Overwrites a company_id that the caller supplied. The type check comes first because indexing a
// JSON null by key would quietly turn it into an object, so null is refused as well.
Json scoped(Json values, const QString &companyId) {
    if (!values.is_object()) throw std::invalid_argument("Row values must be a JSON object");
    values["company_id"] = companyId.toStdString();
    return values;
}

// Classifies a failure by rethrowing it, so the pointer must not be null.
bool isOwnDuplicate(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        // The primary key: the constraint "<table>_pkey", or the details naming the id.
        const QString details = e.details().is_string() ? QString::fromStdString(e.details().get<std::string>()) : QString();
        // 23505 is PostgreSQL's unique violation, which any unique column can raise. Details
        // starting "Key (id)=(" match, while "Key (number)=(" does not, so a clash on another
        // column stays a real failure.
        return e.isRefusal() && e.code() == QLatin1String("23505") &&
               (e.message().contains(QLatin1String("_pkey")) || details.startsWith(QLatin1String("Key (id)=")));
    } catch (...) {
        return false;
    }
}

// The row must already hold its "id", since both sends and the read-back rely on the same one.
// Example: send one stores the row but its answer is lost, send two is refused as a duplicate, and
// the read-back answers the stored row. That row holds the values of the send that stored it,
// which may differ from `row` when a caller reuses an id.
QCoro::Task<Json> insertWithId(QString table, QString select, Json row, QString companyId) {
    const BackendClient &client = BackendClient::instance();
    const Json id = row["id"];
    std::exception_ptr failure;
    for (int send = 0; send < 2; ++send) {
        const bool afterALostOne = failure != nullptr;
        failure = nullptr;
        try {
            co_return co_await client.from(table).select(select).insertRow(row);
        } catch (...) {
            // Kept for later because a coroutine cannot co_await inside a catch handler, and both
            // the second send and the read-back must await.
            failure = std::current_exception();
        }
        // The send before may have stored the row, whatever this one was answered; the duplicate
        // of its own id says that one did.
        if (afterALostOne) failure = ReplayVerdict::afterALostSend(failure);
        // Only an unknown outcome is worth a second send. A duplicate of the id already tells that
        // a row exists, and a failure that cannot have reached the backend is raised below.
        if (isOwnDuplicate(failure) || !ReplayVerdict::mayHaveReached(failure)) break;
    }
    if (!isOwnDuplicate(failure)) std::rethrow_exception(failure);
    // Read back only within this company, so that the id of another company's row cannot pass
    // for ours.
    const std::vector<Json> stored = co_await client.from(table)
                                         .select(select)
                                         .eq(QStringLiteral("id"), id)
                                         .eq(QStringLiteral("company_id"), companyId.toStdString())
                                         .list();
    // Without exactly one such row in this company the duplicate was not an earlier send of ours,
    // so the original refusal is raised.
    if (stored.size() != 1) std::rethrow_exception(failure);
    co_return stored[0];
}

// Being a coroutine, it delivers the exception for values that are no object when the task is
// awaited, not at the call.
QCoro::Task<> upsertScoped(QueryBuilder query, Json values, QString companyId) {
    co_await query.upsert(scoped(std::move(values), companyId));
}

} // namespace

namespace repo_detail {

// For a text wanted and a JSON null received, the message ends "answered null, not a text".
void wrongType(const QString &name, const char *wanted, const Json &value) {
    throw ResultTypeError("The procedure " + name.toStdString() + " answered " + std::string(value.type_name()) +
                          ", not " + wanted);
}

} // namespace repo_detail

Repo::Repo(QString companyId) : _companyId(std::move(companyId)) {}

std::optional<QString> Repo::userId() const {
    return BackendClient::instance().userId();
}

namespace {

// The order calls are sequence-dependent: `orderFirst` must be added before `order`, which then
// only ranks rows that tie on it.
QueryBuilder rowsQuery(const QString &companyId, QString table, const Repo::RowsOptions &options) {
    QueryBuilder query = BackendClient::instance().from(std::move(table)).select(options.select).eq(
        QStringLiteral("company_id"), companyId.toStdString());
    for (const auto &[column, value] : options.eq) query = query.eq(column, value);
    for (const QString &column : options.isNull) query = query.is(column, nullptr);
    for (const QString &column : options.notNull) query = query.notIs(column, nullptr);
    for (const auto &[column, values] : options.in) query = query.in(column, values);
    for (const auto &[column, values] : options.notIn) query = query.notIn(column, values);
    if (options.below) query = query.below(options.below->first, options.below->second);
    if (options.notBelow) query = query.notBelow(options.notBelow->first, options.notBelow->second);
    // Rows without a value go last in every ordering, favourites included.
    if (options.orderFirst) query = query.order(*options.orderFirst, Desc, Nulls::Last);
    return query.order(options.order, options.ascending ? Asc : Desc, Nulls::Last);
}

} // namespace

// With 1200 matching rows this answers the first 1000 in the chosen order and gives no sign of the
// rest; allRows answers all 1200.
QCoro::Task<std::vector<Json>> Repo::rows(QString table, RowsOptions options) const {
    return rowsQuery(_companyId, std::move(table), options).limit(kRowsLimit).list();
}

QCoro::Task<std::vector<Json>> Repo::allRows(QString table, RowsOptions options) const {
    return rowsQuery(_companyId, std::move(table), options).listAll();
}

QCoro::Task<std::vector<Json>> Repo::rows(QString table) const {
    return rows(std::move(table), RowsOptions{});
}

QCoro::Task<Json> Repo::insert(QString table, Json values) const {
    return insertSelecting(std::move(table), QStringLiteral("*"), std::move(values));
}

// The id is fixed before the first send, so the repeat carries the same one. A missing or null id
// is replaced, but an empty text is kept as given.
QCoro::Task<Json> Repo::insertSelecting(QString table, QString select, Json values) const {
    Json row = scoped(std::move(values), _companyId);
    if (!row.contains("id") || row["id"].is_null()) row["id"] = newId().toStdString();
    return insertWithId(std::move(table), std::move(select), std::move(row), _companyId);
}

QCoro::Task<> Repo::update(QString table, QString id, Json values) const {
    return BackendClient::instance().from(std::move(table)).eq(QStringLiteral("id"), id.toStdString()).update(values);
}

// Unlike an insert, this makes no id and does not repeat a send whose answer was lost.
QCoro::Task<> Repo::upsert(QString table, Json values, QString onConflict) const {
    QueryBuilder query = BackendClient::instance().from(std::move(table));
    if (!onConflict.isEmpty()) query = query.onConflict(onConflict);
    return upsertScoped(std::move(query), std::move(values), _companyId);
}

QCoro::Task<> Repo::remove(QString table, QString id) const {
    return BackendClient::instance().from(std::move(table)).eq(QStringLiteral("id"), id.toStdString()).remove();
}

QCoro::Task<> Repo::updateReached(QString table, QString id, Json values) const {
    return RowWrite::update(BackendClient::instance().from(std::move(table)), id.toStdString(), std::move(values));
}

QCoro::Task<> Repo::removeReached(QString table, QString id) const {
    // Copied because `table` is moved from in the next statement, while the error still needs the
    // name.
    const QString name = table;
    const bool removed = co_await RowWrite::remove(BackendClient::instance().from(std::move(table)), id.toStdString());
    if (!removed) throw NoRowError(name, QStringLiteral("delete"));
}

QString Repo::utcNow() {
    return BackendClient::instance().backendNow().toString(Qt::ISODateWithMs);
}

// Passes the answer on unchecked; repo_detail::convert compares its JSON type with the one the
// caller of `rpc` asked for.
QCoro::Task<Json> Repo::rpcJson(QString name, Json params, std::optional<std::chrono::milliseconds> timeLimit) const {
    return BackendClient::instance().rpc(std::move(name), std::move(params), timeLimit);
}

} // namespace tesmaro
