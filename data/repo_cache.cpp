/*
 * Keeps cached quotes, quote lists and positions in the offline store and decides whether a write
 * may skip the queue. A changed quote goes through cacheQuote, which updates the single copy and
 * then the company's list; offlineTotals ends in the same path when it has a cached quote to
 * recalculate. Nothing is held here between calls: reads and writes all reach the shared Offline
 * instance.
 */
#include "data/repo_cache.h"

#include "data/offline.h"
#include "data/repo.h"

#include <algorithm>

namespace tesmaro {
namespace {

std::string cachedIdOf(const Json &object) {
    const auto id = object.find("id");
    return id != object.end() && id->is_string() ? id->get<std::string>() : std::string();
}

// Given [A, B], a new version of B yields [A, B'] with the order kept, while an unknown C yields
// [C, A, B]. A quote without a text id compares as the empty string, so it replaces the first
// entry that also lacks one.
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

QCoro::Task<> store(QString key, Json value, std::optional<Attempt> attempt) {
    if (attempt) {
        co_await Offline::instance().put(std::move(key), std::move(value), *attempt);
    } else {
        co_await Offline::instance().put(std::move(key), std::move(value));
    }
}

} // namespace

bool RepoCache::direct() {
    const Offline &offline = Offline::instance();
    return offline.online() && !offline.hasOwnPending();
}

QCoro::Task<> RepoCache::queue(Json entry, std::exception_ptr directFailure) {
    Offline &offline = Offline::instance();
    // Reported before the entry is queued, so that Offline already knows of the uncertain send
    // when the entry arrives.
    if (directFailure) offline.afterDirectFailure(directFailure);
    co_await offline.enqueue(std::move(entry));
}

QCoro::Task<std::optional<Json>> RepoCache::object(QString key) {
    std::optional<Json> value;
    try {
        value = co_await Offline::instance().get(std::move(key));
    } catch (const FormatError &) {
        // An unreadable copy is no copy; the next read from the backend replaces it.
        co_return std::nullopt;
    }
    if (!value || !value->is_object()) co_return std::nullopt;
    co_return value;
}

QCoro::Task<std::vector<Json>> RepoCache::list(QString key) {
    std::optional<Json> value;
    try {
        value = co_await Offline::instance().get(std::move(key));
    } catch (const FormatError &) {
        co_return std::vector<Json>{};
    }
    if (!value || !value->is_array()) co_return std::vector<Json>{};
    co_return std::vector<Json>(value->begin(), value->end());
}

QCoro::Task<> RepoCache::cacheQuote(QString companyId, Json quote, std::optional<Attempt> attempt) {
    co_await store(quoteKey(QString::fromStdString(cachedIdOf(quote))), quote, attempt);
    const std::vector<Json> cached = co_await list(quotesKey(companyId));
    co_await store(quotesKey(companyId), Json(withQuote(cached, quote)), attempt);
}

QCoro::Task<std::vector<Json>> RepoCache::localItems(QString quoteId) {
    return list(RepoCache::itemsKey(quoteId));
}

QCoro::Task<> RepoCache::offlineTotals(QString companyId, QString quoteId, std::vector<Json> items) {
    const std::optional<Json> quote = co_await object(quoteKey(quoteId));
    std::optional<Json> recalculated;
    // Must come before the positions are stored: the recalculation writes each line total into
    // this same vector, and storing first would keep the old ones.
    if (quote) recalculated = Repo::recalcLocal(*quote, items);
    co_await Offline::instance().put(RepoCache::itemsKey(quoteId), Json(items));
    if (recalculated) co_await cacheQuote(companyId, std::move(*recalculated));
}

} // namespace tesmaro
