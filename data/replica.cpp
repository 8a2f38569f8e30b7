#include "data/replica.h"

#include "data/backend/backend_client.h"
#include "data/offline.h"
#include "data/replay_verdict.h"
#include "data/repo.h"

#include <algorithm>

namespace tesmaro {
namespace {

std::string cachedIdOf(const Json &object) {
    const auto id = object.find("id");
    return id != object.end() && id->is_string() ? id->get<std::string>() : std::string();
}

std::vector<Json> withQuote(std::vector<Json> list, const Json &quote) {
    const std::string id = cachedIdOf(quote);
    const auto same = std::find_if(list.begin(), list.end(), [&id](const Json &each) { return cachedIdOf(each) == id; });
    if (same != list.end()) {
        *same = quote;
    } else {
        list.insert(list.begin(), quote);
    }
    return list;
}

// A copy of another company's row: never served.
bool ofOtherCompany(const Json &object, const QString &companyId) {
    const auto company = object.find("company_id");
    return company != object.end() && company->is_string() && company->get<std::string>() != companyId.toStdString();
}

} // namespace

Replica::Replica(QString companyId)
    : _companyId(std::move(companyId)), _userId(Offline::instance().userId()),
      _prefix(QStringLiteral("u.") + _userId.value_or(QString()) + u'.') {}

bool Replica::ahead(const QString &quoteId) const {
    const Offline &offline = Offline::instance();
    return offline.hasPending(quoteId, _userId) || offline.isSetAside(quoteId, _userId);
}

bool Replica::setAside(const QString &quoteId) const {
    return Offline::instance().isSetAside(quoteId, _userId);
}

namespace {

// The coroutines work on a copy of the replica: a caller's replica may be gone before they end.
QCoro::Task<> writeThrough(Replica self, QString quoteId, std::function<QCoro::Task<>()> remote,
                           std::function<QCoro::Task<Json>()> local) {
    const std::optional<QString> &user = self.userId();
    Offline &offline = Offline::instance();
    std::exception_ptr failure;
    // A quote with edits set aside takes later ones into the outbox too, so that they are kept
    // with the same choice of sending again or discarding.
    if (offline.online() && !offline.hasPending(quoteId, user) && !offline.isSetAside(quoteId, user)) {
        try {
            co_await remote();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) co_return;
        // Kept to send again under the same ids when the backend was not reached or may have
        // carried it out without its answer arriving (a send lost before the one answered).
        if (!Offline::isNetworkError(failure) && !ReplayVerdict::mayHaveReached(failure)) std::rethrow_exception(failure);
    }
    Json entry = co_await local();
    if (user) entry[Offline::userKey] = user->toStdString();
    // When the answer of the write sent straight away may have been lost, nothing is replayed
    // before a late apply of it could have happened.
    if (failure) offline.afterDirectFailure(failure);
    co_await offline.enqueue(std::move(entry));
}

QCoro::Task<std::optional<Json>> objectOf(Replica self, QString key) {
    const QString &companyId = self.companyId();
    std::optional<Json> value;
    try {
        value = co_await Offline::instance().get(std::move(key));
    } catch (const FormatError &) {
        // An unreadable copy is no copy; the next read from the backend replaces it.
        co_return std::nullopt;
    }
    if (!value || !value->is_object() || ofOtherCompany(*value, companyId)) co_return std::nullopt;
    co_return value;
}

QCoro::Task<std::vector<Json>> listOf(Replica self, QString key) {
    const QString &companyId = self.companyId();
    std::optional<Json> value;
    try {
        value = co_await Offline::instance().get(std::move(key));
    } catch (const FormatError &) {
        co_return std::vector<Json>{};
    }
    std::vector<Json> rows;
    if (!value || !value->is_array()) co_return rows;
    for (const Json &row : *value) {
        if (!row.is_object() || !ofOtherCompany(row, companyId)) rows.push_back(row);
    }
    co_return rows;
}

QCoro::Task<> storeIn(QString key, Json value, std::optional<Attempt> attempt) {
    if (attempt) {
        co_await Offline::instance().put(std::move(key), std::move(value), *attempt);
    } else {
        co_await Offline::instance().put(std::move(key), std::move(value));
    }
}

QCoro::Task<> cacheQuoteIn(Replica self, Json quote, std::optional<Attempt> attempt) {
    co_await storeIn(self.quoteKey(QString::fromStdString(cachedIdOf(quote))), quote, attempt);
    const std::vector<Json> cached = co_await listOf(self, self.quotesKey());
    co_await storeIn(self.quotesKey(), Json(withQuote(cached, quote)), attempt);
}

QCoro::Task<> offlineTotalsIn(Replica self, QString quoteId, std::vector<Json> items) {
    const std::optional<Json> quote = co_await objectOf(self, self.quoteKey(quoteId));
    std::optional<Json> recalculated;
    if (quote) recalculated = Repo::recalcLocal(*quote, items);
    co_await storeIn(self.itemsKey(quoteId), Json(items), std::nullopt);
    if (recalculated) co_await cacheQuoteIn(self, std::move(*recalculated), std::nullopt);
}

} // namespace

QCoro::Task<> Replica::write(QString quoteId, std::function<QCoro::Task<>()> remote,
                             std::function<QCoro::Task<Json>()> local) const {
    return writeThrough(*this, std::move(quoteId), std::move(remote), std::move(local));
}

QCoro::Task<std::optional<Json>> Replica::object(QString key) const {
    return objectOf(*this, std::move(key));
}

QCoro::Task<std::vector<Json>> Replica::list(QString key) const {
    return listOf(*this, std::move(key));
}

QCoro::Task<> Replica::store(QString key, Json value, std::optional<Attempt> attempt) const {
    return storeIn(std::move(key), std::move(value), std::move(attempt));
}

QCoro::Task<> Replica::cacheQuote(Json quote, std::optional<Attempt> attempt) const {
    return cacheQuoteIn(*this, std::move(quote), std::move(attempt));
}

QCoro::Task<std::vector<Json>> Replica::localItems(QString quoteId) const {
    return listOf(*this, itemsKey(quoteId));
}

QCoro::Task<> Replica::offlineTotals(QString quoteId, std::vector<Json> items) const {
    return offlineTotalsIn(*this, std::move(quoteId), std::move(items));
}

} // namespace tesmaro
