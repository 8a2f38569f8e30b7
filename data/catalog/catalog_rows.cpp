/*
 * Turns raw backend rows into a Catalog, and to and from the JSON of the offline copy. build first
 * gathers the two cost tables into maps by id, then reads the other tables through eachRow,
 * looking up costs as it goes, and hands the filled Contents to the Catalog constructor. Rows keep
 * their order throughout, so the sorting done by the fetch becomes the order of the catalogue. The
 * six result lists are told apart by position alone, in memory and in the copy.
 */
#include "data/catalog/catalog_rows.h"

#include "core/color_math.h"
#include "data/records/record_error.h"
#include "data/records/row_reader.h"

#include <map>
#include <string>

namespace tesmaro {
namespace {

// Same order as CatalogRows::Result, as fromJson pairs name and list by index; the names only
// appear in errors.
constexpr std::array<const char *, 6> resultTables{"articles",  "glass_types",   "colors",
                                                   "norms",     "article_costs", "glass_costs"};

// Reads each row of a table, naming the table and the row in a failure.
template <typename Read>
void eachRow(const std::vector<Json> &rows, const char *table, Read read) {
    // An error with key "code" in the third article row is raised again with key "articles.code"
    // and row 2, counted from 0. Other exceptions pass unchanged.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            read(RowReader(rows[i]));
        } catch (const RecordError &error) {
            const std::string key = error.key().empty() ? table : std::string(table) + "." + error.key();
            throw RecordError(key, error.problem(), i);
        }
    }
}

std::vector<Json> rowsOf(const Json &list, const std::string &name) {
    if (!list.is_array()) throw RecordError(name, "expected a list");
    std::vector<Json> rows;
    for (const Json &row : list) {
        // rows.size() is the index of the bad element, as those before it were all taken: in [{},
        // 3] it is 1.
        if (!row.is_object()) throw RecordError(name, "expected a list of objects", rows.size());
        rows.push_back(row);
    }
    return rows;
}

// The costs that are filled in; a row whose cost is empty tells no cost.
std::map<std::string, double> costMap(const std::vector<Json> &rows, const char *table, const char *idColumn,
                                      const char *costColumn) {
    std::map<std::string, double> costs;
    eachRow(rows, table, [&](const RowReader &row) {
        // The id is only asked for when there is a cost, so a row with an empty cost needs none.
        // For a repeated id the last cost counts.
        if (const std::optional<double> cost = row.optNumber(costColumn)) costs[row.text(idColumn)] = *cost;
    });
    return costs;
}

// An article or glass whose cost was never filled in, or was emptied, has no cost: a cost or a
// margin that counts on it is unknown, not one that counts it as free.
std::optional<double> costOf(bool withCosts, const std::map<std::string, double> &costs, const std::string &id) {
    // Checked before the map, so a build without costs shows none even if the rows hold some.
    if (!withCosts) return std::nullopt;
    const auto found = costs.find(id);
    return found == costs.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

Json CatalogRows::toJson() const {
    Json results = Json::array();
    // The local list hides the member, hence this->. A list without rows is written as an empty
    // array, which keeps the six places fromJson insists on.
    for (const auto &rows : this->results) results.push_back(Json(rows));
    return Json{{"systems", Json(systems)}, {"results", std::move(results)}};
}

CatalogRows CatalogRows::fromJson(const Json &copy) {
    if (!copy.is_object()) throw RecordError("", "the catalogue copy is not an object");
    CatalogRows rows;
    rows.systems = rowsOf(copy.value("systems", Json()), "systems");
    // A missing key gives null, which fails the check below instead of passing as an empty
    // catalogue.
    const Json results = copy.value("results", Json());
    if (!results.is_array() || results.size() != rows.results.size()) {
        throw RecordError("results", "expected a list of six lists");
    }
    for (std::size_t i = 0; i < rows.results.size(); ++i) rows.results[i] = rowsOf(results[i], resultTables[i]);
    return rows;
}

std::uint32_t CatalogRows::colorValue(std::string_view hex) { return ColorMath::readArgb(hex); }

Catalog CatalogRows::build(bool withCosts) const {
    // Before the articles and glasses, which look their cost up in these maps.
    const auto articleCosts = costMap(results[ArticleCosts], "article_costs", "article_id", "cost_price");
    const auto glassCosts = costMap(results[GlassCosts], "glass_costs", "glass_id", "cost_m2");

    Catalog::Contents c;
    eachRow(systems, "systems", [&](const RowReader &row) {
        // A system without this column hands null to SystemGeometry, which decides what that
        // means.
        const Json *geometry = row.find("geometry");
        c.systemsRaw.push_back(CatalogSystem{
            .uf = row.optNumber("uf"),
            .id = row.text("id"),
            .name = row.text("name"),
            .brand = row.textOr("brand", ""),
            .material = row.text("material"),
            .geometry = SystemGeometry::fromJson(geometry == nullptr ? Json() : *geometry),
        });
    });
    eachRow(results[Articles], "articles", [&](const RowReader &row) {
        const std::string id = row.text("id");
        c.articles.push_back(CatalogArticle{
            .weightPerUnit = row.optNumber("weight_per_unit"),
            .uValue = row.optNumber("u_value"),
            .id = id,
            .code = row.text("code"),
            .name = row.text("name"),
            .kind = row.text("kind"),
            .unit = row.text("unit"),
            .systemId = row.optText("system_id"),
            .sellPrice = row.number("sell_price", 0),
            .costPrice = costOf(withCosts, articleCosts, id),
            .wastePct = row.number("waste_pct", 0),
            .barLengthMm = row.optWhole("bar_length_mm"),
            .colorDependent = row.isTrue("color_dependent"),
            .minStock = row.optNumber("min_stock"),
        });
    });
    eachRow(results[GlassTypes], "glass_types", [&](const RowReader &row) {
        const std::string id = row.text("id");
        // By position: favourite flag, ug, id, name, price, cost, minimum area, as in
        // Catalog::demo.
        c.glasses.emplace_back(row.isTrue("is_favorite"), row.optNumber("ug"), id, row.text("name"),
                               row.number("price_m2", 0), costOf(withCosts, glassCosts, id),
                               row.number("min_area_m2", 0));
    });
    eachRow(results[Colors], "colors", [&](const RowReader &row) {
        const std::string id = row.text("id");
        c.colors.emplace_back(id, row.text("name"), row.number("surcharge_pct", 0));
        // For a repeated id the last hex stays.
        c.colorHex.insert_or_assign(id, colorValue(row.text("hex")));
    });
    eachRow(results[Norms], "norms", [&](const RowReader &row) {
        c.norms.push_back(CatalogNorm{
            .id = row.text("id"),
            .articleId = row.text("article_id"),
            .qtyFormula = row.text("qty_formula"),
            .systemId = row.optText("system_id"),
            .opening = row.optText("opening"),
            .condition = row.optText("condition"),
        });
    });
    return Catalog(std::move(c));
}

} // namespace tesmaro
