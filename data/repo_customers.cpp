/*
 * Lists, searches, saves and deletes a company's customers. A list read asks the backend or,
 * through Offline, filters the cached list with the same four columns, and either result is
 * converted to Customer records in one place. Only reads have a local source here; a save of an
 * existing customer goes to the backend client directly. Saves return the customer as stored, not
 * as the caller passed it.
 */
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/offline.h"
#include "data/records/read_records.h"
#include "data/replica.h"

namespace tesmaro {
namespace {

QString listKey(const QString &companyId) {
    return QStringLiteral("customers.") + companyId;
}

// A missing or non-text column becomes an empty string, which cannot contain a search text that is
// not empty.
QString lowerText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()).toLower() : QString();
}

// The offline search: the same "contains, without regard to case" on the cached list.
std::vector<Json> matching(const std::vector<Json> &rows, const QString &search) {
    if (search.isEmpty()) return rows;
    const QString needle = search.toLower();
    std::vector<Json> found;
    for (const Json &row : rows) {
        for (const char *column : {"name", "phone", "city", "email"}) {
            if (lowerText(row, column).contains(needle)) {
                found.push_back(row);
                // One matching column is enough; going on would list a customer twice when, say,
                // both name and email match.
                break;
            }
        }
    }
    return found;
}

QCoro::Task<std::vector<Json>> remoteCustomers(Attempt attempt, QString companyId, QString search) {
    QueryBuilder query = attempt.from(QStringLiteral("customers")).select(QStringLiteral("*")).eq(QStringLiteral("company_id"), companyId.toStdString());
    // The text travels only as one quoted value of the filter; nothing in it can change the query.
    if (!search.isEmpty()) {
        query = query.orContains({QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("city"), QStringLiteral("email")}, search);
    }
    // The limit applies after the filter, so a backend search can find customers beyond the newest
    // ones. The cached list is cut at the same limit, and an offline search sees just those rows.
    std::vector<Json> rows = co_await query.order(QStringLiteral("created_at"), Desc).limit(Repo::kCustomersLimit).list();
    // Only the unfiltered list is the company's list.
    if (search.isEmpty()) co_await Offline::instance().put(listKey(companyId), Json(rows), attempt);
    co_return rows;
}

QCoro::Task<std::optional<std::vector<Json>>> localCustomers(QString companyId, QString search) {
    const std::vector<Json> cached = co_await Replica(companyId).list(listKey(companyId));
    co_return matching(cached, search);
}

QCoro::Task<std::vector<Json>> customerRows(const QString &companyId, const QString &search) {
    return Offline::instance().read<std::vector<Json>>(
        [companyId, search](Attempt attempt) { return remoteCustomers(std::move(attempt), companyId, search); },
        [companyId, search] { return localCustomers(companyId, search); });
}

QCoro::Task<std::vector<Customer>> asCustomers(QCoro::Task<std::vector<Json>> reading) {
    co_return readRecords<Customer>(Json(co_await reading));
}

// Sets the company over whatever the values carry. As saveCustomer is no coroutine, the exception
// for a non-object leaves that call itself, before any task is returned.
Json customerValues(Json values, const QString &companyId) {
    if (!values.is_object()) throw std::invalid_argument("Customer values must be a JSON object");
    values["company_id"] = companyId.toStdString();
    return values;
}

QCoro::Task<Customer> storedCustomer(QCoro::Task<Json> saving) {
    co_return Customer::fromJson(co_await saving);
}

QCoro::Task<Json> updateAndReadBack(QueryBuilder row, Json values) {
    // The update has to finish before the row is read back, or the answer could still show the old
    // values. Both requests use the same id filter.
    co_await row.update(values);
    co_return co_await row.select(QStringLiteral("*")).single();
}

} // namespace

QCoro::Task<std::vector<Customer>> Repo::customers(std::optional<QString> search) const {
    // Trimming makes a search of blanks equal to no search: "  " reads and caches the full list,
    // and " Ann " looks for "Ann".
    return asCustomers(customerRows(companyId(), search.value_or(QString()).trimmed()));
}

QCoro::Task<Customer> Repo::saveCustomer(Json values, std::optional<QString> id) const {
    Json row = customerValues(std::move(values), companyId());
    if (!id) return storedCustomer(insert(QStringLiteral("customers"), std::move(row)));
    const QueryBuilder target = BackendClient::instance().from(QStringLiteral("customers")).eq(QStringLiteral("id"), id->toStdString());
    return storedCustomer(updateAndReadBack(target, std::move(row)));
}

QCoro::Task<> Repo::deleteCustomer(QString id) const {
    return remove(QStringLiteral("customers"), std::move(id));
}

} // namespace tesmaro
