/*
 * Builds the catalogue that documents use out of two sources: the active catalogue passed in and a
 * second one built from the company's rows. `load` queries four tables, turns the rows into a
 * catalogue and hands both to `merged`, which copies the active contents and appends the entries
 * they lack. Because the active part is copied first and never overwritten, it wins wherever an id
 * occurs in both.
 */
#include "data/catalog/document_catalog.h"

#include "data/backend/backend_client.h"
#include "data/catalog/catalog_rows.h"

#include <algorithm>
#include <set>

namespace tesmaro {
namespace {

// Appends the entries of `more` whose ids `into` does not hold yet.
template <typename Entry>
void appendMissing(std::vector<Entry> &into, const std::vector<Entry> &more) {
    // An appended id joins the set as well, so a repeat inside `more` is dropped too: {a, b} with
    // {b, c, c} gives {a, b, c}.
    std::set<std::string, std::less<>> ids;
    for (const Entry &entry : into) {
        ids.insert(entry.id);
    }
    for (const Entry &entry : more) {
        if (ids.insert(entry.id).second) {
            into.push_back(entry);
        }
    }
}

QueryBuilder everyRow(const char *table, const QString &companyId) {
    return BackendClient::instance()
        .from(QString::fromLatin1(table))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("company_id"), companyId.toStdString());
}

} // namespace

Catalog DocumentCatalog::merged(const Catalog &active, const Catalog &all) {
    // Norms and the demo flag come from the active catalogue alone; those of `all` are not merged.
    Catalog::Contents c{.systemsRaw = active.systemsRaw(),
                        .articles = active.articles(),
                        .glasses = active.glasses(),
                        .colors = active.colors(),
                        .colorHex = active.colorHex(),
                        .norms = active.norms(),
                        .isDemo = active.isDemo()};
    appendMissing(c.systemsRaw, all.systemsRaw());
    appendMissing(c.articles, all.articles());
    appendMissing(c.glasses, all.glasses());
    appendMissing(c.colors, all.colors());
    for (const auto &[id, argb] : all.colorHex()) {
        // `emplace` leaves an existing key alone, so an active colour keeps its own value.
        c.colorHex.emplace(id, argb);
    }
    return Catalog(std::move(c));
}

QCoro::Task<std::shared_ptr<const Catalog>> DocumentCatalog::load(QString companyId,
                                                                   std::shared_ptr<const Catalog> active) {
    try {
        CatalogRows rows;
        // Every row, page by page: a switched-off entry past the row cap still prints.
        auto systems = everyRow("systems", companyId).order(QStringLiteral("sort")).listAll();
        auto articles = everyRow("articles", companyId).order(QStringLiteral("code")).listAll();
        auto glass = everyRow("glass_types", companyId).order(QStringLiteral("sort")).listAll();
        auto colors = everyRow("colors", companyId).order(QStringLiteral("sort")).listAll();
        // A read that fails throws at its `co_await`, so the catalogue is never built from only
        // some of the tables.
        rows.systems = co_await systems;
        rows.results[CatalogRows::Articles] = co_await articles;
        rows.results[CatalogRows::GlassTypes] = co_await glass;
        rows.results[CatalogRows::Colors] = co_await colors;
        // `active` is dereferenced unchecked, so the caller must pass a catalogue.
        co_return std::make_shared<const Catalog>(merged(*active, rows.build(false)));
    } catch (const std::exception &) {
        co_return active;
    }
}

} // namespace tesmaro
