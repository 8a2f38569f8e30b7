/*
 * Writes the starter catalogue into the backend for a company, and adds the extras to one that has
 * none. writeStarter reads what the company already has, condenses it into an Existing and then
 * inserts table by table, consulting it for everything but systems and profiles; the row functions
 * only shape the JSON. A parent row goes in before its children, because its id comes from the
 * backend and the profile, cost and norm rows need it. Both public calls run through a
 * SingleFlight keyed by company id, and the extras are left to ensureExtras.
 */
#include "data/catalog/catalog_seeding.h"

#include "data/backend/backend_client.h"
#include "data/catalog/starter_catalog.h"
#include "data/log_text.h"
#include "data/single_flight.h"
#include "engine/system_geometry.h"

#include <QDebug>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

using Starter = StarterCatalog;

// The sets and maps below are keyed by std::string and their lookups take no string_view, hence
// the copies.
std::string seedText(std::string_view view) { return std::string(view); }

// One object for the whole process, made at the first call, so that all callers meet in it.
// Seeding and extras have one each, since both use the company id as key.
SingleFlight &seedings() {
    static SingleFlight flights;
    return flights;
}

SingleFlight &extrasChecks() {
    static SingleFlight flights;
    return flights;
}

QueryBuilder table(const char *name) {
    return BackendClient::instance().from(QString::fromLatin1(name));
}

Json geometryJson(const Starter::Geometry &g) {
    // SystemGeometry writes the JSON itself, because CatalogRows::build reads the column back with
    // its fromJson.
    return SystemGeometry(g.frameFace, g.mullionFace, g.sashFace, g.sashOverlap, g.thresholdFace, g.weldAllowance,
                          g.mullionAllowance, g.glassGapFixed, g.glassGapSash, g.reinforcementDeduction, g.welded)
        .toJson();
}

// The rows of the starter catalogue, each with the company's id first.

Json colourRow(const std::string &company, const Starter::Colour &c, int sort) {
    return Json{{"company_id", company}, {"code", c.code},          {"name", c.name},
                {"hex", c.hex},          {"surcharge_pct", c.surchargePct}, {"is_foil", c.foil},
                {"sort", sort}};
}

Json glassRow(const std::string &company, const Starter::Glass &g, int sort) {
    Json row{{"company_id", company}, {"code", g.code},   {"name", g.name},
             {"composition", g.name}, {"panes", g.panes}, {"thickness_mm", g.thicknessMm}};
    // A glass without a ug is sent without the key.
    if (g.ug) row["ug"] = *g.ug;
    row["price_m2"] = g.priceM2;
    row["min_area_m2"] = Starter::glassMinArea;
    row["sort"] = sort;
    return row;
}

// Costs have tables of their own, which fetch leaves unread in a load without costs; hence the
// second insert for a glass or an article.
Json glassCostRow(const std::string &company, const Json &glassId, double cost) {
    return Json{{"company_id", company}, {"glass_id", glassId}, {"cost_m2", cost}};
}

Json systemRow(const std::string &company, const Starter::SeedSystem &s) {
    return Json{{"company_id", company}, {"brand", s.brand},
                {"name", s.name},        {"material", s.material},
                {"geometry", geometryJson(s.geometry)}, {"sort", s.sort}};
}

// The code joins both parts, prefix "P" and suffix "1" giving "P-1", so systems can share
// suffixes. Waste and colour dependence follow from the kind, not from the single profile.
Json profileRow(const std::string &company, const Json &systemId, const Starter::SeedSystem &s,
                const Starter::SeedProfile &p) {
    Json row{{"company_id", company},
             {"system_id", systemId},
             {"code", seedText(s.codePrefix) + "-" + seedText(p.codeSuffix)},
             {"name", p.profile.name},
             {"kind", p.profile.kind},
             {"unit", "m"}};
    row["bar_length_mm"] = p.profile.barLengthMm ? Json(*p.profile.barLengthMm) : Json();
    row["waste_pct"] = Starter::seedWastePct(p.profile.kind);
    row["color_dependent"] = Starter::seedColorDependent(p.profile.kind);
    row["sell_price"] = p.profile.sellPrice;
    row["min_stock"] = Starter::profileMinStock;
    return row;
}

Json articleCostRow(const std::string &company, const Json &articleId, double cost) {
    return Json{{"company_id", company}, {"article_id", articleId}, {"cost_price", cost}};
}

// No system_id is sent: existingOf finds the panel again only among articles outside any system.
// The same holds for hardware.
Json panelRow(const std::string &company) {
    const auto &p = Starter::panel();
    return Json{{"company_id", company}, {"code", p.code}, {"name", p.name},
                {"kind", "panel"},       {"unit", p.unit}, {"sell_price", p.priceM2}};
}

Json hardwareRow(const std::string &company, const Starter::Hardware &h) {
    Json row{{"company_id", company}, {"code", h.code}, {"name", h.name},
             {"kind", h.seedKind},    {"unit", h.unit}, {"sell_price", h.sellPrice}};
    if (h.seedKind != "other") row["min_stock"] = Starter::hardwareMinStock;
    return row;
}

// No system_id is sent, so the rule is not tied to one system; hardware without an opening sends
// null for it.
Json normRow(const std::string &company, const Json &articleId, const Starter::Hardware &h, int sort) {
    return Json{{"company_id", company},
                {"article_id", articleId},
                {"qty_formula", h.qtyFormula},
                {"opening", h.opening ? Json(seedText(*h.opening)) : Json()},
                {"sort", sort}};
}

Json warehouseRow(const std::string &company) {
    return Json{{"company_id", company}, {"name", Starter::warehouseName}, {"is_default", true}};
}

Json extraRow(const std::string &company, const Starter::Extra &e) {
    return Json{{"company_id", company}, {"code", e.code}, {"name", e.name},
                {"kind", e.kind},        {"unit", e.unit}, {"sell_price", e.sellPrice}};
}

std::vector<Json> extraKinds() {
    return {"shutter", "blind", "mosquito_net", "sill"};
}

// What an earlier seeding of the company already wrote, by the keys the seeding writes them with.
struct Existing {
    // The texts here are in keyText form, so ids have to go through keyText before a lookup.
    std::set<std::string> colourCodes;
    std::map<std::string, Json> glassByCode;       // code → id
    std::set<std::string> costedGlass;              // glass ids with a cost row
    std::map<std::string, Json> articleByCode;     // code → id, articles outside any system
    std::set<std::string> costedArticles;           // article ids with a cost row
    std::set<std::string> normedArticles;           // article ids with a norm rule
    std::set<std::string> warehouseNames;
};

// Ids may be text or numbers: the string "17" and the number 17 give the same key, and null gives
// "null".
std::string keyText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::set<std::string> column(const std::vector<Json> &rows, const char *name) {
    std::set<std::string> values;
    for (const Json &row : rows) values.insert(keyText(row.value(name, Json())));
    return values;
}

Existing existingOf(const std::vector<Json> &colours, const std::vector<Json> &glass,
                    const std::vector<Json> &glassCosts, const std::vector<Json> &articles,
                    const std::vector<Json> &articleCosts, const std::vector<Json> &norms,
                    const std::vector<Json> &warehouses) {
    Existing e;
    e.colourCodes = column(colours, "code");
    // When a code repeats, emplace keeps the first id.
    for (const Json &row : glass) e.glassByCode.emplace(keyText(row.value("code", Json())), row.value("id", Json()));
    e.costedGlass = column(glassCosts, "glass_id");
    for (const Json &row : articles) {
        // A profile may carry the same code as the panel or a hardware article; without this line
        // its id could be taken for theirs.
        if (!row.value("system_id", Json()).is_null()) continue;
        e.articleByCode.emplace(keyText(row.value("code", Json())), row.value("id", Json()));
    }
    e.costedArticles = column(articleCosts, "article_id");
    e.normedArticles = column(norms, "article_id");
    e.warehouseNames = column(warehouses, "name");
    return e;
}

// All of them: what the seeding finds decides what it writes again. `key` is the table's unique
// key, which orders the pages.
QCoro::Task<std::vector<Json>> companyRows(const char *name, QString columns, QString company,
                                           QString key = QStringLiteral("id")) {
    // No filter on is_active: a row switched off still counts as present and is not written twice.
    co_return co_await table(name).select(columns).eq(QStringLiteral("company_id"), company.toStdString()).listAll(key);
}

// Inserts one row and answers its new id.
QCoro::Task<Json> insertId(const char *name, Json row) {
    const Json stored = co_await table(name).insertRow(row);
    const Json id = stored.value("id", Json());
    // Stops here, as a null id would otherwise go into the rows that refer to this one.
    if (id.is_null()) throw std::runtime_error(std::string("The backend stored a row of ") + name + " without an id");
    co_return id;
}

QCoro::Task<> insert(const char *name, Json row) {
    co_await table(name).insert(row);
}

// The company id comes by value, since a reference parameter of a coroutine could dangle after its
// first suspension.
QCoro::Task<> writeStarter(QString companyId) {
    const std::string company = companyId.toStdString();

    // Read at once, all of them; awaited in turn.
    auto colours = companyRows("colors", QStringLiteral("code"), companyId);
    auto glass = companyRows("glass_types", QStringLiteral("id,code"), companyId);
    auto glassCosts = companyRows("glass_costs", QStringLiteral("glass_id"), companyId, QStringLiteral("glass_id"));
    auto articles = companyRows("articles", QStringLiteral("id,code,system_id"), companyId);
    auto articleCosts = companyRows("article_costs", QStringLiteral("article_id"), companyId, QStringLiteral("article_id"));
    auto norms = companyRows("norms", QStringLiteral("article_id"), companyId);
    auto warehouses = companyRows("warehouses", QStringLiteral("name"), companyId);
    const std::vector<Json> colourRows = co_await colours;
    const std::vector<Json> glassRows = co_await glass;
    const std::vector<Json> glassCostRows = co_await glassCosts;
    const std::vector<Json> articleRows = co_await articles;
    const std::vector<Json> articleCostRows = co_await articleCosts;
    const std::vector<Json> normRows = co_await norms;
    const std::vector<Json> warehouseRows = co_await warehouses;
    // A snapshot from before the first insert; rows written below are not added to it.
    const Existing existing =
        existingOf(colourRows, glassRows, glassCostRows, articleRows, articleCostRows, normRows, warehouseRows);

    // Skipped colours are counted too, so each keeps its starter position: with the first two
    // present, the third is written with sort 2.
    int sort = 0;
    for (const auto &c : Starter::colours()) {
        if (!existing.colourCodes.contains(seedText(c.code))) co_await insert("colors", colourRow(company, c, sort));
        ++sort;
    }

    sort = 1;
    for (const auto &g : Starter::glasses()) {
        const auto found = existing.glassByCode.find(seedText(g.code));
        // Either the stored id or that of the new row. A new id is not in the snapshot, so its
        // cost is written too, while a found glass gets one only if it has no cost row yet.
        Json id;
        if (found != existing.glassByCode.end()) {
            id = found->second;
        } else {
            id = co_await insertId("glass_types", glassRow(company, g, sort));
        }
        if (!existing.costedGlass.contains(keyText(id))) {
            co_await insert("glass_costs", glassCostRow(company, id, g.costM2()));
        }
        ++sort;
    }

    // A system is only written by a seeding that found none active, so its profiles are new too.
    for (const auto &s : Starter::seedSystems()) {
        const Json systemId = co_await insertId("systems", systemRow(company, s));
        for (const auto &p : s.profiles) {
            // Each profile needs the id of its system, and each cost the id of its profile, so
            // these inserts cannot trade places.
            const Json articleId = co_await insertId("articles", profileRow(company, systemId, s, p));
            co_await insert("article_costs", articleCostRow(company, articleId, p.profile.costPrice));
        }
    }

    const auto &panel = Starter::panel();
    // Panel and hardware share articleByCode, so outside the systems a code stands for one article
    // whatever its kind.
    const auto foundPanel = existing.articleByCode.find(seedText(panel.code));
    Json panelId;
    if (foundPanel != existing.articleByCode.end()) {
        panelId = foundPanel->second;
    } else {
        panelId = co_await insertId("articles", panelRow(company));
    }
    if (!existing.costedArticles.contains(keyText(panelId))) {
        co_await insert("article_costs", articleCostRow(company, panelId, panel.costM2));
    }

    sort = 0;
    for (const auto &h : Starter::hardware()) {
        const auto found = existing.articleByCode.find(seedText(h.code));
        Json articleId;
        if (found != existing.articleByCode.end()) {
            articleId = found->second;
        } else {
            articleId = co_await insertId("articles", hardwareRow(company, h));
        }
        if (!existing.costedArticles.contains(keyText(articleId))) {
            co_await insert("article_costs", articleCostRow(company, articleId, h.costPrice));
        }
        // Checked apart from the cost, so an article that has a cost but no norm still gets its
        // rule. One norm row of the article, whatever its formula, is enough to skip this.
        if (!existing.normedArticles.contains(keyText(articleId))) {
            co_await insert("norms", normRow(company, articleId, h, sort));
        }
        ++sort;
    }

    // The starter warehouse is recognised by its name, so one that was renamed does not count as
    // present.
    if (!existing.warehouseNames.contains(seedText(Starter::warehouseName))) {
        co_await insert("warehouses", warehouseRow(company));
    }
}

QCoro::Task<> addExtras(QString companyId) {
    const std::string company = companyId.toStdString();
    try {
        // One row settles the question, hence the limit. No is_active filter is set, so extras
        // that were switched off count as present and are not added again.
        const std::vector<Json> found = co_await table("articles")
                                            .select(QStringLiteral("id"))
                                            .eq(QStringLiteral("company_id"), company)
                                            .in(QStringLiteral("kind"), extraKinds())
                                            .limit(1)
                                            .list();
        if (!found.empty()) co_return;
        for (const auto &e : Starter::extras()) {
            const Json articleId = co_await insertId("articles", extraRow(company, e));
            co_await insert("article_costs", articleCostRow(company, articleId, e.costPrice));
        }
    } catch (const std::exception &error) {
        // The error ends here, so the load that awaits this check goes on to read the articles
        // without the extras.
        qDebug().noquote() << "The catalogue extras could not be added:" << LogText::kindOf(error);
    }
}

} // namespace

QCoro::Task<> CatalogSeeding::seed(QString companyId) {
    // The lambda is no coroutine itself: calling it copies the id into the frame of writeStarter,
    // so that work does not depend on the lambda staying alive.
    return seedings().run(companyId, [companyId] { return writeStarter(companyId); });
}

QCoro::Task<> CatalogSeeding::ensureExtras(QString companyId) {
    return extrasChecks().run(companyId, [companyId] { return addExtras(companyId); });
}

} // namespace tesmaro
