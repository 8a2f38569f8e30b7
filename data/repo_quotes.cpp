// The quote operations that work offline: reads with a local copy, creation as a local draft and
// changes through the cache and the outbox.
#include "data/repo.h"

#include "core/clock.h"
#include "data/backend/backend_client.h"
#include "data/offline.h"
#include "data/records/read_records.h"
#include "data/quote_creation.h"
#include "data/replica.h"
#include "data/row_write.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

namespace tesmaro {
namespace {

constexpr double kDefaultVatRate = 18;
constexpr double kDefaultValidDays = 15;

std::string textOf(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A value of the cached company row; its default when the row or the value is missing.
Json companyValue(const std::optional<Json> &company, const char *key, Json fallback) {
    if (!company) return fallback;
    const auto found = company->find(key);
    return found == company->end() || found->is_null() ? fallback : *found;
}

Json optionalText(const std::optional<QString> &text) {
    return text ? Json(text->toStdString()) : Json();
}

// The user's copy, marked when edits of it were set aside unsent.
Json ownCopy(const Replica &replica, Json quote) {
    if (replica.setAside(QString::fromStdString(textOf(quote, "id")))) {
        quote["unsaved"] = true;
    } else {
        quote.erase("unsaved");
    }
    return quote;
}

// The list answer: quotes created offline and not on the backend yet first, in their cached
// order, then the backend's rows, each replaced by the user's cached copy while the user's edits
// of it are queued or set aside. A colleague's unsent edits are not in this user's copies.
std::vector<Json> mergedList(const Replica &replica, const std::vector<Json> &rows, const std::vector<Json> &cached) {
    std::vector<Json> pending;
    for (const Json &quote : cached) {
        if (replica.ahead(QString::fromStdString(textOf(quote, "id")))) pending.push_back(ownCopy(replica, quote));
    }
    std::set<std::string> remoteIds;
    for (const Json &row : rows) remoteIds.insert(textOf(row, "id"));
    std::vector<Json> answer;
    for (const Json &quote : pending) {
        if (!remoteIds.count(textOf(quote, "id"))) answer.push_back(quote);
    }
    for (const Json &row : rows) {
        const std::string id = textOf(row, "id");
        const auto local = std::find_if(pending.begin(), pending.end(), [&id](const Json &quote) { return textOf(quote, "id") == id; });
        answer.push_back(local != pending.end() ? *local : row);
    }
    return answer;
}

QCoro::Task<std::vector<Json>> remoteQuotes(Attempt attempt, Replica replica, std::optional<QString> customerId) {
    const QString &companyId = replica.companyId();
    QueryBuilder query = attempt.from(QStringLiteral("quotes"))
                             .select(QStringLiteral("*, customers(*)"))
                             .eq(QStringLiteral("company_id"), companyId.toStdString());
    if (customerId) query = query.eq(QStringLiteral("customer_id"), customerId->toStdString());
    std::vector<Json> rows = co_await query.order(QStringLiteral("created_at"), Desc).limit(Repo::kQuotesLimit).list();
    // One customer's quotes are a view; only the company's whole list is cached.
    if (customerId) co_return rows;
    const std::vector<Json> cached = co_await replica.list(replica.quotesKey());
    std::vector<Json> answer = mergedList(replica, rows, cached);
    co_await replica.store(replica.quotesKey(), Json(answer), attempt);
    co_return answer;
}

QCoro::Task<std::optional<std::vector<Json>>> localQuotes(Replica replica, std::optional<QString> customerId) {
    std::vector<Json> cached = co_await replica.list(replica.quotesKey());
    for (Json &quote : cached) quote = ownCopy(replica, std::move(quote));
    if (!customerId) co_return cached;
    const std::string customer = customerId->toStdString();
    std::vector<Json> mine;
    for (const Json &quote : cached) {
        if (textOf(quote, "customer_id") == customer) mine.push_back(quote);
    }
    co_return mine;
}

QCoro::Task<std::vector<Json>> quoteRows(const QString &companyId, const std::optional<QString> &customerId) {
    const Replica replica(companyId);
    return Offline::instance().read<std::vector<Json>>(
        [replica, customerId](Attempt attempt) { return remoteQuotes(std::move(attempt), replica, customerId); },
        [replica, customerId] { return localQuotes(replica, customerId); });
}

QCoro::Task<std::vector<QuoteRow>> asQuotes(QCoro::Task<std::vector<Json>> reading) {
    co_return readRecords<QuoteRow>(Json(co_await reading));
}

QCoro::Task<Json> remoteQuote(Attempt attempt, Replica replica, QString quoteId) {
    Json row = co_await attempt.from(QStringLiteral("quotes"))
                   .select(QStringLiteral("*, customers(*)"))
                   .eq(QStringLiteral("id"), quoteId.toStdString())
                   .single();
    co_await replica.cacheQuote(row, attempt);
    co_return row;
}

QCoro::Task<std::optional<Json>> localQuote(Replica replica, QString quoteId) {
    std::optional<Json> copy = co_await replica.object(replica.quoteKey(quoteId));
    if (copy) copy = ownCopy(replica, std::move(*copy));
    co_return copy;
}

QCoro::Task<QuoteRow> readQuote(QString companyId, QString quoteId) {
    const Replica replica(companyId);
    // While the user's edits of it are queued or set aside the backend's copy is behind the
    // user's own.
    if (replica.ahead(quoteId)) {
        const std::optional<Json> local = co_await localQuote(replica, quoteId);
        if (local) co_return QuoteRow::fromJson(*local);
    }
    // Named: GCC 12 destroys a closure twice when it is a temporary of a co_await expression.
    std::function<QCoro::Task<Json>(Attempt)> remote = [replica, quoteId](Attempt attempt) {
        return remoteQuote(std::move(attempt), replica, quoteId);
    };
    std::function<QCoro::Task<std::optional<Json>>()> local = [replica, quoteId] { return localQuote(replica, quoteId); };
    const Json row = co_await Offline::instance().read<Json>(std::move(remote), std::move(local));
    co_return QuoteRow::fromJson(row);
}

struct DraftInput {
    QString id;
    QString companyId;
    std::optional<QString> customerId;
    std::optional<QString> title;
};

Json draftOf(const DraftInput &input, const std::optional<Json> &company, const std::vector<Json> &customers) {
    Json customer;
    if (input.customerId) {
        const std::string wanted = input.customerId->toStdString();
        for (const Json &each : customers) {
            if (textOf(each, "id") == wanted) {
                customer = each;
                break;
            }
        }
    }
    const QString title = input.title.value_or(QString()).trimmed();
    const Json validDays = companyValue(company, "quote_valid_days", kDefaultValidDays);
    const double days = validDays.is_number() ? validDays.get<double>() : kDefaultValidDays;
    const QDateTime now = Clock::current().now();
    const QDateTime validUntil = now.toLocalTime().addMSecs(static_cast<qint64>(days * 24 * 3600 * 1000));
    return Json{
        {"id", input.id.toStdString()},
        {"company_id", input.companyId.toStdString()},
        {"number", QuoteRow::kPlaceholderNumber},
        {"status", "draft"},
        {"customer_id", optionalText(input.customerId)},
        {"customers", customer},
        {"title", title.isEmpty() ? Json() : Json(title.toStdString())},
        {"language", companyValue(company, "locale", "sq")},
        {"vat_rate", companyValue(company, "vat_rate", kDefaultVatRate)},
        {"discount_pct", 0},
        {"subtotal", 0},
        {"discount", 0},
        {"vat", 0},
        {"total", 0},
        {"services", Json::array()},
        {"template", "plan"},
        {"public_token", ""},
        {"notes", companyValue(company, "quote_terms", nullptr)},
        {"valid_until", validUntil.toString(Qt::ISODate).left(10).toStdString()},
        {"created_at", now.toUTC().toString(Qt::ISODateWithMs).toStdString()},
    };
}

Json createEntry(const DraftInput &input) {
    return Json{{"op", "create_quote"},
                {"quote", input.id.toStdString()},
                {"company", input.companyId.toStdString()},
                {"customer", optionalText(input.customerId)},
                {"title", optionalText(input.title)}};
}

Json createParams(const DraftInput &input) {
    return Json{{"p_id", input.id.toStdString()},
                {"p_company", input.companyId.toStdString()},
                {"p_customer", optionalText(input.customerId)},
                {"p_title", optionalText(input.title)}};
}

QCoro::Task<> sendCreation(DraftInput input) {
    // A send whose answer was lost is sent once more; a duplicate of this id is that send.
    co_await QuoteCreation::send([] { return Attempt(BackendClient::instance().timeLimit()); }, createParams(input), 2);
}

QCoro::Task<Json> draftCreation(Replica replica, DraftInput input) {
    const std::optional<Json> company = co_await replica.object(QStringLiteral("company.") + input.companyId);
    const std::vector<Json> customers = co_await replica.list(QStringLiteral("customers.") + input.companyId);
    co_await replica.cacheQuote(draftOf(input, company, customers));
    co_await replica.store(replica.itemsKey(input.id), Json::array());
    co_return createEntry(input);
}

QCoro::Task<QString> create(DraftInput input) {
    const Replica replica(input.companyId);
    // Named: GCC 12 destroys a closure twice when it is a temporary of a co_await expression.
    std::function<QCoro::Task<>()> remote = [input] { return sendCreation(input); };
    std::function<QCoro::Task<Json>()> local = [replica, input] { return draftCreation(replica, input); };
    co_await replica.write(input.id, std::move(remote), std::move(local));
    co_return input.id;
}

Json withValues(Json quote, const Json &values) {
    for (const auto &[key, value] : values.items()) quote[key] = value;
    return quote;
}

Json updateEntry(const QString &quoteId, const Json &values) {
    return Json{{"op", "update_quote"}, {"quote", quoteId.toStdString()}, {"values", values}};
}

QCoro::Task<> sendChange(QString quoteId, Json values) {
    // As a replay does: a send applied late, after the client gave up on it, sets nothing a later
    // edit has set. The amounts follow in the same request: the backend computes them.
    co_await RowWrite::updateUnlessNewer(BackendClient::instance().from(QStringLiteral("quotes")), quoteId.toStdString(), values);
}

QCoro::Task<Json> localChange(Replica replica, QString quoteId, Json values) {
    const std::optional<Json> cached = co_await replica.object(replica.quoteKey(quoteId));
    if (!cached) throw std::runtime_error("offline: quote not cached");
    std::vector<Json> items = co_await replica.localItems(quoteId);
    co_await replica.cacheQuote(Repo::recalcLocal(withValues(*cached, values), items));
    co_return updateEntry(quoteId, values);
}

QCoro::Task<> change(QString companyId, QString quoteId, Json values) {
    // The edit's time: a replay of it later does not overwrite an edit made after it.
    values["updated_at"] = Repo::utcNow().toStdString();
    const Replica replica(companyId);
    std::function<QCoro::Task<>()> remote = [quoteId, values] { return sendChange(quoteId, values); };
    std::function<QCoro::Task<Json>()> local = [replica, quoteId, values] { return localChange(replica, quoteId, values); };
    co_await replica.write(quoteId, std::move(remote), std::move(local));
}

Json servicesValue(const std::vector<QuoteService> &services) {
    Json list = Json::array();
    for (const QuoteService &service : services) list.push_back(service.toJson());
    return Json{{"services", list}};
}

} // namespace

QCoro::Task<std::vector<QuoteRow>> Repo::quotes(std::optional<QString> customerId) const {
    return asQuotes(quoteRows(companyId(), customerId));
}

QCoro::Task<QuoteRow> Repo::quote(QString id) const {
    return readQuote(companyId(), std::move(id));
}

QCoro::Task<QString> Repo::createQuote(std::optional<QString> customerId, std::optional<QString> title) const {
    return create(DraftInput{newId(), companyId(), std::move(customerId), std::move(title)});
}

QCoro::Task<> Repo::updateQuote(QString id, Json values) const {
    return change(companyId(), std::move(id), std::move(values));
}

QCoro::Task<> Repo::saveServices(QString id, std::vector<QuoteService> services) const {
    return updateQuote(std::move(id), servicesValue(services));
}

} // namespace tesmaro
