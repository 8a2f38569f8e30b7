/*
 * Loads one company's catalogue: fetch reads the systems, has them seeded when there are none,
 * then reads the other tables into a CatalogRows. loadCatalog puts a time limit around that,
 * stores the rows in the offline cache on success and builds the Catalog from them. On failure it
 * chooses between the demo, the offline copy and raising the error again. The systems must come
 * first, since an empty list is what decides about seeding.
 */
#include "data/catalog/catalog_repo.h"

#include "data/backend/backend_client.h"
#include "data/catalog/catalog_rows.h"
#include "data/catalog/catalog_seeding.h"
#include "data/offline.h"
#include "data/time_limit.h"

#include <stdexcept>

namespace tesmaro {
namespace {

// The company has no active profile system and the user may not seed one.
class NoCatalog : public std::runtime_error {
public:
    NoCatalog() : std::runtime_error("The company has no catalogue") {}
};

QueryBuilder activeRows(const char *table, const QString &companyId) {
    return BackendClient::instance()
        .from(QString::fromLatin1(table))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("company_id"), companyId.toStdString())
        .eq(QStringLiteral("is_active"), true);
}

QueryBuilder allRows(const char *table, const QString &companyId) {
    return BackendClient::instance()
        .from(QString::fromLatin1(table))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("company_id"), companyId.toStdString());
}

QCoro::Task<std::vector<Json>> readSystems(QString companyId) {
    co_return co_await activeRows("systems", companyId).order(QStringLiteral("sort")).listAll();
}

// Gives fetch something to await in a load without costs, so that both arms of its conditional fit
// together and the cost tables are not read.
QCoro::Task<std::vector<Json>> noRows() {
    co_return std::vector<Json>{};
}

QCoro::Task<CatalogRows> fetch(QString companyId, bool withCosts, bool canManage) {
    CatalogRows rows;
    rows.systems = co_await readSystems(companyId);
    if (rows.systems.empty()) {
        if (!canManage) throw NoCatalog();
        co_await CatalogSeeding::seed(companyId);
        // The ids come from the backend, so the seeded systems have to be read back.
        rows.systems = co_await readSystems(companyId);
    }
    // Before the articles are read, so that extras added now are already in this load.
    if (canManage) co_await CatalogSeeding::ensureExtras(companyId);

    // All at once; each is awaited in turn. No limit bounds a catalogue: each read pages through
    // the service's row cap, so that a company with thousands of articles gets all of them.
    auto articles = activeRows("articles", companyId).order(QStringLiteral("code")).listAll();
    auto glass = activeRows("glass_types", companyId)
                     // Favourites first; a glass without the flag is not one.
                     .order(QStringLiteral("is_favorite"), Desc, Nulls::Last)
                     .order(QStringLiteral("sort"))
                     .listAll();
    auto colors = activeRows("colors", companyId).order(QStringLiteral("sort")).listAll();
    auto norms = activeRows("norms", companyId).order(QStringLiteral("sort")).listAll();
    auto articleCosts = withCosts ? allRows("article_costs", companyId).listAll(QStringLiteral("article_id")) : noRows();
    auto glassCosts = withCosts ? allRows("glass_costs", companyId).listAll(QStringLiteral("glass_id")) : noRows();
    rows.results[CatalogRows::Articles] = co_await articles;
    rows.results[CatalogRows::GlassTypes] = co_await glass;
    rows.results[CatalogRows::Colors] = co_await colors;
    rows.results[CatalogRows::Norms] = co_await norms;
    rows.results[CatalogRows::ArticleCosts] = co_await articleCosts;
    rows.results[CatalogRows::GlassCosts] = co_await glassCosts;
    co_return rows;
}

// An exception_ptr shows its type only when rethrown.
bool isNoCatalog(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const NoCatalog &) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<Catalog> loadCatalog(QString companyId, std::chrono::milliseconds limit, bool canManage,
                                 bool withCosts) {
    const QString key = CatalogRepo::cacheKey(companyId, withCosts);
    std::exception_ptr failure;
    std::optional<CatalogRows> rows;
    try {
        rows.emplace(co_await TimeLimit::within(fetch(companyId, withCosts, canManage), limit));
    } catch (...) {
        // A handler may not contain co_await, so the failure is kept and dealt with after the try
        // block.
        failure = std::current_exception();
    }
    if (rows) {
        // The rows are stored before they are built, and outside the try: an error from put or
        // build reaches the caller and does not lead to the offline copy.
        co_await Offline::instance().put(key, rows->toJson());
        co_return rows->build(withCosts);
    }
    if (isNoCatalog(failure)) co_return Catalog::demo();
    if (!Offline::isNetworkError(failure)) std::rethrow_exception(failure);
    const std::optional<Json> copy = co_await Offline::instance().get(key);
    // With no copy to fall back on, the caller gets the fetch error.
    if (!copy) std::rethrow_exception(failure);
    co_return CatalogRows::fromJson(*copy).build(withCosts);
}

} // namespace

CatalogRepo::CatalogRepo(QString companyId, std::chrono::milliseconds fetchLimit)
    : _companyId(std::move(companyId)), _fetchLimit(fetchLimit) {}

QString CatalogRepo::cacheKey(const QString &companyId, bool withCosts) {
    // Separate keys keep a copy with costs from serving a load without them: company "c1" has
    // "catalog.c1.true" and "catalog.c1.false".
    return QStringLiteral("catalog.") + companyId + (withCosts ? QStringLiteral(".true") : QStringLiteral(".false"));
}

QCoro::Task<Catalog> CatalogRepo::load(bool canManage, bool withCosts) const {
    // The coroutine gets copies and not this object, so the repo may be gone before the load ends.
    return loadCatalog(_companyId, _fetchLimit, canManage, withCosts);
}

} // namespace tesmaro
