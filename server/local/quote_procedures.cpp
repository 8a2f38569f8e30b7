#include "server/local/quote_procedures.h"

#include "data/quote_amounts.h"
#include "data/row_write.h"
#include "engine/money.h"
#include "server/local/procedure_roles.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"

#include <QDateTime>

#include <algorithm>

namespace tesmaro::test {
namespace {

const QStringList kStages{"new",  "materials", "cutting", "welding",    "cleaning", "assembly",
                          "beads", "glazing",  "ready",   "installing", "done"};

std::string procedureText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

double numberOf(const Json &row, const char *key, double fallback = 0) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : fallback;
}

std::optional<Json> findRow(const RestTables &tables, const char *table, const char *column, const std::string &value) {
    const std::vector<Json> rows = tables.rowsWhere(QString::fromLatin1(table), QString::fromLatin1(column), Json(value));
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// The rows under a parent that belong to the parent's company: a procedure never computes over
// another company's rows, whatever refers to the parent.
std::vector<Json> childrenOf(const RestTables &tables, const char *table, const char *column, const Json &parent) {
    std::vector<Json> rows;
    for (Json &row : tables.rowsWhere(QString::fromLatin1(table), QString::fromLatin1(column), parent["id"])) {
        if (row.value("company_id", Json()) == parent["company_id"]) rows.push_back(std::move(row));
    }
    return rows;
}

// The quote of a quote procedure, of a company in which the caller's role may call it; another
// company's quote answers as one that does not exist.
Json quoteOf(BackendServer &backend, const HttpRequest &request, const Json &params, const QString &procedure) {
    const std::string id = procedureText(RestTables::cast(ColumnType::Uuid, params.value("p_quote", Json())));
    const std::optional<Json> quote = findRow(backend.tables(), "quotes", "id", id);
    ProcedureRoles::require(backend, request, procedure, quote ? &*quote : nullptr,
                            RestRefusal(QStringLiteral("P0002"), QStringLiteral("quote not found")));
    return *quote;
}

// Each position's line total, then the quote's amounts (QuoteAmounts, as the database's
// private.recalc_quote computes them); only rows whose figures change are written.
void recalc(RestTables &tables, const std::string &quoteId) {
    const std::optional<Json> quote = findRow(tables, "quotes", "id", quoteId);
    if (!quote) return;
    std::vector<double> lines;
    for (const Json &item : childrenOf(tables, "quote_items", "quote_id", *quote)) {
        const double line = QuoteAmounts::positionLine(item);
        if (item.value("line_total", Json()) != Json(line)) {
            tables.update(QStringLiteral("quote_items"), QStringLiteral("id"), item["id"], Json{{"line_total", line}});
        }
        lines.push_back(line);
    }
    const Json amounts = QuoteAmounts::of(*quote, lines).writtenInto(Json::object());
    for (const auto &[name, value] : amounts.items()) {
        if (quote->value(name, Json()) != value) {
            tables.update(QStringLiteral("quotes"), QStringLiteral("id"), Json(quoteId), amounts);
            break;
        }
    }
}

// Writes as the backend itself through the REST layer, so that the row passes every schema
// rule of the table; a refusal is answered as the request's own.
void writeAsBackend(RestTables &tables, const QByteArray &target, const Json &row) {
    HttpRequest write;
    write.method = "POST";
    write.target = target;
    write.headers = {{"Prefer", "resolution=merge-duplicates,return=minimal"}, {"Content-Type", "application/json"}};
    write.body = QByteArray::fromStdString(row.dump());
    const HttpResponse answer = tables.handle(write);
    if (answer.status < 400) return;
    const Json body = Json::parse(answer.body.toStdString(), nullptr, false);
    const auto text = [&body](const char *key) {
        return body.is_object() && body.value(key, Json()).is_string() ? QString::fromStdString(body[key].get<std::string>()) : QString();
    };
    throw RestRefusal(text("code"), text("message"), body.is_object() ? body.value("details", Json()) : Json());
}

// Whether a stored edit time comes after the edit's own time: the rule the program's writes keep.
const auto editedLater = RowWrite::editedLater;

// A row stamped with its edit's time (updated_at), made ready to be merged over the stored row
// (none when there is none): a column whose own last edit (the stored edited_at) is later than the
// edit keeps its stored value, every other column takes the edit's value and time, and the row
// keeps the later of the two times. The key columns pass as given. Without a time the row passes
// as it is. The edit's time is the backend's: one later than `now` counts as `now`, and one that
// is no time is refused.
Json unlessNewer(const Json &row, const std::optional<Json> &stored, std::initializer_list<const char *> keys, const QString &now) {
    const Json stamp = rest::editTime(row.value("updated_at", Json()), now);
    if (stamp.is_null()) return row;
    const Json storedAt = stored ? stored->value("updated_at", Json()) : Json();
    const bool later = editedLater(storedAt, stamp);
    Json edited = stored ? stored->value("edited_at", Json()) : Json();
    if (!edited.is_object()) edited = Json::object();
    const auto isKey = [&keys](const std::string &name) {
        return std::any_of(keys.begin(), keys.end(), [&name](const char *key) { return name == key; });
    };
    Json rest = Json::object();
    for (const auto &[name, value] : row.items()) {
        if (name == "updated_at" || name == "edited_at") continue;
        if (!isKey(name) && later && editedLater(edited.value(name, Json()), stamp)) {
            // The stored value stays: the row is merged whole, so a replay older than every
            // column it carries changes nothing rather than failing for a missing value.
            rest[name] = stored->value(name, Json());
            continue;
        }
        rest[name] = value;
        if (!isKey(name)) edited[name] = stamp;
    }
    rest["edited_at"] = edited;
    rest["updated_at"] = later ? storedAt : stamp;
    return rest;
}

// A position's add-on lines without their costs: the row is read by every role that has quotes
// and by the customer's portal, while costs are for the roles that see costs alone.
Json withoutAddOnCosts(Json item) {
    if (!item.is_object()) return item;
    const auto extras = item.find("extras");
    if (extras == item.end() || !extras->is_array()) return item;
    for (Json &line : *extras) {
        if (line.is_object()) line.erase("cost");
    }
    return item;
}

// What prices a position, compared as JSON values (key order aside, 2 and 2.0 alike): its design
// with the meta inside it, its add-on lines and its quantity. A stored row's missing column is
// null; a row that does not bring all three (a change of other columns) prices nothing.
constexpr const char *kPricedColumns[] = {"design", "extras", "qty"};

nlohmann::json pricedPart(const Json &row) {
    nlohmann::json out = nlohmann::json::object();
    for (const char *key : kPricedColumns) out[key] = nlohmann::json::parse(row.value(key, Json()).dump());
    return out;
}

bool bringsPricing(const Json &row) {
    return row.is_object() && std::all_of(std::begin(kPricedColumns), std::end(kPricedColumns),
                                          [&row](const char *key) { return row.contains(key); });
}

bool pricedAlike(const Json &one, const Json &other) { return pricedPart(one) == pricedPart(other); }

// Whether each column that prices a position and that a save brings is stored as it brought it
// (an older edit replayed may have brought a design a later one replaced).
bool pricingStored(const Json &item, const Json &after) {
    return std::all_of(std::begin(kPricedColumns), std::end(kPricedColumns), [&](const char *key) {
        return !item.contains(key) ||
               nlohmann::json::parse(item[key].dump()) == nlohmann::json::parse(after.value(key, Json()).dump());
    });
}

// A planned cost goes only with the design it was priced for. After a save has merged the position
// and its cost row (each column unless a later edit set it): when what prices the position changed,
// its cost row is the save's own (its unit cost, unknown when it brought none, and its bill) if
// what the save brought of its design, add-ons and quantity is what is stored now, and unknown
// otherwise. When nothing that prices it changed, the stored cost stays unless the save brought
// one for what is stored, and a bill brought with a design that was not stored (an older edit
// replayed) is not taken. `stored` and `storedCost`: the rows as they were before the save.
void keepCostWithItsDesign(RestTables &tables, const Json &item, const Json &cost, const Json &itemId, const Json &company,
                           const Json &stored, const std::optional<Json> &storedCost) {
    const std::optional<Json> after = findRow(tables, "quote_items", "id", itemId.get<std::string>());
    const std::optional<Json> current = findRow(tables, "quote_item_costs", "item_id", itemId.get<std::string>());
    if (!after || !current) return;
    const bool changed = !pricedAlike(stored, *after);
    const bool applied = pricingStored(item, *after);
    const Json brought = cost.is_object() ? cost.value("unit_cost", Json()) : Json();
    const Json stamp = rest::editTime(item.value("updated_at", Json()), tables.now());
    Json fix = Json::object();
    Json edited = current->value("edited_at", Json());
    if (!edited.is_object()) edited = Json::object();
    const auto set = [&](const char *column, const Json &value) {
        fix[column] = value;
        if (!stamp.is_null()) edited[column] = stamp;
    };
    const Json before = storedCost ? *storedCost : Json::object();
    const auto restore = [&](const char *column, const Json &fallback) {
        fix[column] = before.contains(column) ? before[column] : fallback;
        const Json beforeEdited = before.value("edited_at", Json());
        if (beforeEdited.is_object() && beforeEdited.contains(column)) {
            edited[column] = beforeEdited[column];
        } else {
            edited.erase(column);
        }
    };
    if (changed && applied) {
        set("unit_cost", brought.is_number() ? brought : Json());
        if (cost.is_object() && cost.contains("bom")) set("bom", cost["bom"]);
    } else if (changed) {
        set("unit_cost", Json());
    } else {
        if (!(applied && brought.is_number())) restore("unit_cost", Json());
        if (!applied) restore("bom", Json::array());
    }
    bool differs = edited != current->value("edited_at", Json());
    for (const auto &[column, value] : fix.items()) differs = differs || current->value(column, Json()) != value;
    if (!differs) return;
    fix["item_id"] = itemId;
    fix["company_id"] = company;
    fix["edited_at"] = edited;
    writeAsBackend(tables, "/rest/v1/quote_item_costs?on_conflict=item_id", fix);
}

// The number of a label "P" + digits, or none.
std::optional<double> labelNumber(const Json &position) {
    if (!position.is_string()) return std::nullopt;
    const std::string &text = position.get_ref<const std::string &>();
    if (text.size() < 2 || text[0] != 'P') return std::nullopt;
    if (!std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stod(text.substr(1));
}

// A new position's label and place: after every position of the quote, whoever added them.
void placeLast(const std::vector<Json> &items, Json &row) {
    double highest = 0;
    int nextSort = 0;
    for (const Json &item : items) {
        highest = std::max(highest, labelNumber(item.value("position", Json())).value_or(0));
        nextSort = std::max(nextSort, int(numberOf(item, "sort")) + 1);
    }
    const double count = double(items.size());
    row["position"] = "P" + QString::number(std::max(count, highest) + 1, 'f', 0).toStdString();
    row["sort"] = std::max(int(items.size()), nextSort);
}

// A position and its cost row in one step, for the roles of the quote's company that make quotes:
// the cost row is merged without being read back, so that a role that may not read costs still
// writes them, and the totals follow in the same transaction. A late save keeps the columns of later ones, of
// the position and of its cost row alike; label and place are the backend's. A position that was
// deleted stays deleted: a save of its id is refused however late it arrives and whatever label
// it carries.
Json saveItem(BackendServer &backend, const HttpRequest &request, const Json &params) {
    RestTables &tables = backend.tables();
    const std::optional<QString> user = backend.userOf(request);
    if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
    const Json quoteId = RestTables::cast(ColumnType::Uuid, params.value("p_quote", Json()));
    const Json item = withoutAddOnCosts(params.value("p_item", Json()));
    const Json cost = params.value("p_cost", Json());
    if (!quoteId.is_string() || !item.is_object() || !(cost.is_null() || cost.is_object())) {
        throw RestRefusal(QStringLiteral("22023"), QStringLiteral("a quote, a position object and a cost object or null are needed"));
    }
    const Json itemId = RestTables::cast(ColumnType::Uuid, item.value("id", Json()));
    if (!itemId.is_string() || item.value("quote_id", Json()) != quoteId) {
        throw RestRefusal(QStringLiteral("22023"), QStringLiteral("the position needs its id and the quote's id"));
    }
    // A quote that is missing, or another company's, is the position's missing parent.
    const std::optional<Json> quote = findRow(tables, "quotes", "id", quoteId.get<std::string>());
    ProcedureRoles::require(backend, request, QStringLiteral("save_quote_item"), quote ? &*quote : nullptr,
                            rest::missingParent(QStringLiteral("quote_items"), QStringLiteral("quote_id")));
    const Json company = (*quote)["company_id"];
    // Only the quote's own positions and company: an id of another quote's position is refused. A
    // row that names no company is of the quote's (a change of some columns of a position).
    if (item.contains("company_id") && item["company_id"] != company) {
        throw RestRefusal(QStringLiteral("42501"), QStringLiteral("the position belongs to another company"));
    }
    const std::optional<Json> stored = findRow(tables, "quote_items", "id", itemId.get<std::string>());
    if (stored && ((*stored)["quote_id"] != quoteId || (*stored)["company_id"] != company)) {
        throw RestRefusal(QStringLiteral("42501"), QStringLiteral("the position belongs to another quote"));
    }
    if (cost.is_object() && (cost.value("item_id", Json()) != itemId || cost.value("company_id", Json()) != company)) {
        throw RestRefusal(QStringLiteral("42501"), QStringLiteral("the cost row belongs to another position"));
    }
    // A save without a label changes a position its caller had, which is not made by it.
    if (!stored && (!item.contains("position") || findRow(tables, "deleted_quote_items", "id", itemId.get<std::string>()))) {
        throw RestRefusal(QStringLiteral("P0002"), QStringLiteral("the position was deleted"));
    }
    const std::optional<Json> storedCost = findRow(tables, "quote_item_costs", "item_id", itemId.get<std::string>());
    Json row = item;
    // A position's creation is the backend's to date: a new one is made now, a saved one keeps its
    // time, whatever the call says (an infinity would sort and show as no time).
    for (const char *key : {"position", "sort", "edited_at", "created_at"}) row.erase(key);
    row["company_id"] = company;
    if (stored) {
        row["position"] = stored->value("position", Json());
        row["sort"] = stored->value("sort", Json());
    } else {
        placeLast(childrenOf(tables, "quote_items", "quote_id", *quote), row);
    }
    writeAsBackend(tables, "/rest/v1/quote_items?on_conflict=id",
                   unlessNewer(row, stored, {"id", "quote_id", "company_id", "position", "sort"}, tables.now()));
    if (cost.is_object()) {
        // The cost row is part of the position's edit and carries its time.
        Json costRow = cost;
        for (const char *key : {"updated_at", "edited_at", "created_at"}) costRow.erase(key);
        if (item.value("updated_at", Json()).is_string()) costRow["updated_at"] = item["updated_at"];
        writeAsBackend(tables, "/rest/v1/quote_item_costs?on_conflict=item_id", unlessNewer(costRow, storedCost, {"item_id", "company_id"}, tables.now()));
    }
    if (stored) keepCostWithItsDesign(tables, item, cost, itemId, company, *stored, storedCost);
    recalc(tables, quoteId.get<std::string>());
    return RestTables::voidResult();
}

// The most planned costs one call of fill_item_costs stores.
constexpr std::size_t kMostFilledCosts = 1000;

// The planned costs that a role seeing costs priced for positions of its company that had none.
// Each entry {"item_id", "design", "extras", "qty", "unit_cost", "bom"} is stored only while the
// position is still priced from exactly that design, those add-ons and that quantity and its cost
// is still unknown: a cost is stored once, never over a known one, never for a changed position.
// The bill is taken only where the position has none. Answers the ids of the positions whose
// cost was stored.
Json fillItemCosts(BackendServer &backend, const HttpRequest &request, const Json &params) {
    RestTables &tables = backend.tables();
    const Json company = RestTables::cast(ColumnType::Uuid, params.value("p_company", Json()));
    ProcedureRoles::require(backend, request, QStringLiteral("fill_item_costs"),
                            company.is_string() ? QString::fromStdString(company.get<std::string>()) : QString());
    const Json costs = params.value("p_costs", Json());
    if (!costs.is_array() || costs.size() > kMostFilledCosts) {
        throw RestRefusal(QStringLiteral("22023"), QStringLiteral("a list of at most 1000 costs is needed"));
    }
    for (const Json &entry : costs) {
        if (!entry.is_object() || !entry.value("item_id", Json()).is_string() || !entry.value("unit_cost", Json()).is_number()) {
            throw RestRefusal(QStringLiteral("22023"), QStringLiteral("each cost needs its position and a unit cost"));
        }
    }
    const Json now(tables.now().toStdString());
    Json filled = Json::array();
    for (const Json &entry : costs) {
        const Json itemId = RestTables::cast(ColumnType::Uuid, entry["item_id"]);
        const std::optional<Json> item = findRow(tables, "quote_items", "id", itemId.get<std::string>());
        if (!item || item->value("company_id", Json()) != company) continue;
        const Json priced = withoutAddOnCosts(entry);
        if (!bringsPricing(priced) || !pricedAlike(priced, *item)) continue;
        const std::optional<Json> stored = findRow(tables, "quote_item_costs", "item_id", itemId.get<std::string>());
        if (stored && stored->value("unit_cost", Json()).is_number()) continue;
        Json edited = stored ? stored->value("edited_at", Json()) : Json();
        if (!edited.is_object()) edited = Json::object();
        Json row{{"item_id", itemId}, {"company_id", company}, {"unit_cost", entry["unit_cost"]}, {"updated_at", now}};
        edited["unit_cost"] = now;
        const Json storedBom = stored ? stored->value("bom", Json()) : Json();
        if (!storedBom.is_array() || storedBom.empty()) {
            row["bom"] = entry.value("bom", Json::array());
            edited["bom"] = now;
        }
        row["edited_at"] = edited;
        writeAsBackend(tables, "/rest/v1/quote_item_costs?on_conflict=item_id", row);
        filled.push_back(itemId);
    }
    return filled;
}

// The prefix of a company's unit codes, given once: "C" and one more than the highest given so far.
std::string unitPrefix(RestTables &tables, const Json &company) {
    for (const Json &row : tables.rowsWhere(QStringLiteral("unit_prefixes"), QStringLiteral("company_id"), company)) {
        return procedureText(row["prefix"]);
    }
    // Only a company's first order goes through every prefix given.
    int highest = 0;
    for (const Json &row : tables.rows(QStringLiteral("unit_prefixes"))) {
        highest = std::max(highest, QString::fromStdString(procedureText(row["prefix"])).mid(1).toInt());
    }
    const std::string prefix = "C" + std::to_string(highest + 1);
    tables.insert(QStringLiteral("unit_prefixes"), Json{{"company_id", company}, {"prefix", prefix}});
    return prefix;
}

// The stage of a set of units: the least advanced one's ("done" when none has a stage).
std::string leastStage(const std::vector<Json> &units) {
    int least = int(kStages.size()) - 1;
    for (const Json &each : units) {
        const qsizetype stage = kStages.indexOf(QString::fromStdString(procedureText(each["status"])));
        if (stage >= 0) least = std::min(least, int(stage));
    }
    return kStages[least].toStdString();
}

// Deletes the rows a filter reaches as the backend itself; answers how many.
std::size_t removeAsBackend(RestTables &tables, const QByteArray &target) {
    HttpRequest remove;
    remove.method = "DELETE";
    remove.target = target;
    remove.headers = {{"Prefer", "return=representation"}};
    const HttpResponse answer = tables.handle(remove);
    if (answer.status >= 400) throw RestRefusal(QStringLiteral("XX000"), QStringLiteral("the position could not be deleted"));
    const Json body = Json::parse(answer.body.toStdString(), nullptr, false);
    return body.is_array() ? body.size() : 0;
}

// "P1", "P2", … with sort 0, 1, … in the positions' order (sort, then creation, then id); only
// the rows whose label or sort changes are written.
void renumberItems(RestTables &tables, const Json &quote) {
    std::vector<Json> items = childrenOf(tables, "quote_items", "quote_id", quote);
    std::stable_sort(items.begin(), items.end(), [](const Json &a, const Json &b) {
        const double sa = numberOf(a, "sort"), sb = numberOf(b, "sort");
        if (sa != sb) return sa < sb;
        const std::string ca = procedureText(a.value("created_at", Json())), cb = procedureText(b.value("created_at", Json()));
        if (ca != cb) return ca < cb;
        return procedureText(a["id"]) < procedureText(b["id"]);
    });
    int place = 0;
    for (const Json &item : items) {
        const std::string label = "P" + std::to_string(place + 1);
        if (item.value("position", Json()) != Json(label) || item.value("sort", Json()) != Json(place)) {
            tables.update(QStringLiteral("quote_items"), QStringLiteral("id"), item["id"], Json{{"position", label}, {"sort", place}});
        }
        ++place;
    }
}

// The deleted id stays behind (RestTables::keepDeletedItems), so that no late save makes it again.
Json deleteItem(BackendServer &backend, const HttpRequest &request, const Json &params) {
    RestTables &tables = backend.tables();
    const Json quote = quoteOf(backend, request, params, QStringLiteral("delete_quote_item"));
    const Json itemId = RestTables::cast(ColumnType::Uuid, params.value("p_item", Json()));
    bool deleted = false;
    if (itemId.is_string()) {
        const QByteArray target = QByteArray("/rest/v1/quote_items?id=eq.") + QByteArray::fromStdString(itemId.get<std::string>()) +
                                  "&quote_id=eq." + QByteArray::fromStdString(procedureText(quote["id"])) + "&company_id=eq." +
                                  QByteArray::fromStdString(procedureText(quote["company_id"]));
        deleted = removeAsBackend(tables, target) > 0;
    }
    renumberItems(tables, quote);
    recalc(tables, procedureText(quote["id"]));
    return Json(deleted);
}

// A "draft" quote of the company with the call's id (p_id), customer (p_customer) and title
// (p_title), its number, public token and the company's defaults (VAT rate, language from its
// locale, terms as notes, valid for its quote_valid_days, 15 when unset). A customer of another
// company is as missing as one that does not exist.
// The site measurement p_visit of a company in which the caller's role may call the procedure;
// one that does not exist, is no measurement or is another company's answers P0002 alike.
std::optional<Json> measurementOf(BackendServer &backend, const HttpRequest &request, const Json &params, const QString &procedure) {
    const Json visitId = RestTables::cast(ColumnType::Uuid, params.value("p_visit", Json()));
    std::optional<Json> visit = visitId.is_string() ? findRow(backend.tables(), "visits", "id", visitId.get<std::string>()) : std::nullopt;
    if (visit && visit->value("kind", Json()) != Json("measurement")) visit.reset();
    ProcedureRoles::require(backend, request, procedure, visit ? &*visit : nullptr,
                            RestRefusal(QStringLiteral("P0002"), QStringLiteral("measurement not found")));
    return visit;
}

// A quote is made only from a measurement sent to the office, which keeps its lines as they were sent.
RestRefusal notSentToTheOffice() {
    return RestRefusal(QStringLiteral("P0001"), QStringLiteral("the measurement was not sent to the office"));
}

Json makeQuote(RestTables &tables, const Json &params, const Json &company) {
    const std::string companyId = procedureText(company);
    const Json customer = params.value("p_customer", Json());
    if (customer.is_string()) {
        const std::optional<Json> known = findRow(tables, "customers", "id", customer.get<std::string>());
        if (!known || procedureText((*known)["company_id"]) != companyId) {
            throw rest::missingParent(QStringLiteral("quotes"), QStringLiteral("customer_id"));
        }
    }
    const std::optional<Json> row = findRow(tables, "companies", "id", companyId);
    const int validDays = row && row->value("quote_valid_days", Json()).is_number() ? (*row)["quote_valid_days"].get<int>() : 15;
    return tables.insert(
        QStringLiteral("quotes"),
        Json{{"id", params.value("p_id", Json())},
             {"company_id", company},
             {"customer_id", customer},
             {"title", params.value("p_title", Json())},
             {"status", "draft"},
             {"vat_rate", row ? row->value("vat_rate", Json(18)) : Json(18)},
             {"language", row && row->value("locale", Json()).is_string() ? (*row)["locale"] : Json("sq")},
             {"notes", row ? row->value("quote_terms", Json()) : Json()},
             {"valid_until", QDateTime::currentDateTimeUtc().date().addDays(validDays).toString(Qt::ISODate).toStdString()}});
}

Json scaledPrices(Json lines, double factor, const char *key) {
    if (!lines.is_array()) return lines;
    for (Json &line : lines) {
        if (line.is_object() && line.contains(key) && line[key].is_number()) line[key] = roundCents(line[key].get<double>() * factor);
    }
    return lines;
}

} // namespace

std::vector<Json> QuoteProcedures::callsOf(const QString &name) const {
    std::vector<Json> params;
    for (const Call &call : _state->calls) {
        if (call.name == name) params.push_back(call.params);
    }
    return params;
}

QuoteProcedures::QuoteProcedures(BackendServer &backend) {
    BackendServer *const server = &backend;
    RestTables &tables = backend.tables();
    backend.onRpc(
        QStringLiteral("create_quote_with_id"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("create_quote_with_id"), params});
            (void)RestTables::cast(ColumnType::Uuid, params.value("p_id", Json()));
            (void)RestTables::cast(ColumnType::Uuid, params.value("p_customer", Json()));
            const std::string company = procedureText(RestTables::cast(ColumnType::Uuid, params.value("p_company", Json())));
            ProcedureRoles::require(*server, request, QStringLiteral("create_quote_with_id"), QString::fromStdString(company));
            const Json stored = makeQuote(tables, params, Json(company));
            if (server->keepsRecords()) state->creations << QString::fromStdString(procedureText(stored["id"]));
            return stored["id"];
        },
        QStringList{"p_id", "p_company", "p_customer", "p_title"});

    backend.onRpc(
        QStringLiteral("create_quote_for_measurement"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("create_quote_for_measurement"), params});
            (void)RestTables::cast(ColumnType::Uuid, params.value("p_id", Json()));
            (void)RestTables::cast(ColumnType::Uuid, params.value("p_customer", Json()));
            const std::optional<Json> visit = measurementOf(*server, request, params, QStringLiteral("create_quote_for_measurement"));
            if (visit->value("sent_at", Json()).is_null()) throw notSentToTheOffice();
            // The measurement's quote: linked, or made by an earlier call (another computer's, or
            // this one's whose positions were not all saved, or whose answer was lost).
            const Json linked = visit->value("quote_id", Json());
            if (linked.is_string()) return linked;
            const std::string visitId = procedureText((*visit)["id"]);
            if (const std::optional<Json> made = findRow(tables, "measurement_quotes", "visit_id", visitId)) return (*made)["quote_id"];
            const Json stored = makeQuote(tables, params, (*visit)["company_id"]);
            tables.insert(QStringLiteral("measurement_quotes"), Json{{"visit_id", visitId}, {"quote_id", stored["id"]}});
            if (server->keepsRecords()) state->creations << QString::fromStdString(procedureText(stored["id"]));
            return stored["id"];
        },
        QStringList{"p_id", "p_visit", "p_customer", "p_title"});

    backend.onRpc(
        QStringLiteral("link_measurement_quote"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("link_measurement_quote"), params});
            const Json quote = RestTables::cast(ColumnType::Uuid, params.value("p_quote", Json()));
            const std::optional<Json> visit = measurementOf(*server, request, params, QStringLiteral("link_measurement_quote"));
            const Json linked = visit->value("quote_id", Json());
            // Linked already: this call sent again after its answer was lost.
            if (quote.is_string() && linked == quote) return RestTables::voidResult();
            const std::optional<Json> made = findRow(tables, "measurement_quotes", "visit_id", procedureText((*visit)["id"]));
            if (!made || (*made)["quote_id"] != quote) throw RestRefusal(QStringLiteral("P0002"), QStringLiteral("quote not found"));
            if (!linked.is_null()) {
                throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("the measurement holds another quote"));
            }
            tables.update(QStringLiteral("visits"), QStringLiteral("id"), (*visit)["id"], Json{{"quote_id", quote}});
            return RestTables::voidResult();
        },
        QStringList{"p_visit", "p_quote"});

    backend.onRpc(
        QStringLiteral("recalc_quote"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("recalc_quote"), params});
            const Json quote = quoteOf(*server, request, params, QStringLiteral("recalc_quote"));
            if (server->keepsRecords()) state->recalced << QString::fromStdString(procedureText(quote["id"]));
            recalc(tables, procedureText(quote["id"]));
            return RestTables::voidResult();
        },
        QStringList{"p_quote"});

    backend.onRpc(
        QStringLiteral("save_quote_item"),
        [server, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("save_quote_item"), params});
            const Json saved = saveItem(*server, request, params);
            if (server->keepsRecords()) state->recalced << QString::fromStdString(procedureText(params["p_quote"]));
            return saved;
        },
        QStringList{"p_quote", "p_item", "p_cost"});

    backend.onRpc(
        QStringLiteral("fill_item_costs"),
        [server, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("fill_item_costs"), params});
            return fillItemCosts(*server, request, params);
        },
        QStringList{"p_company", "p_costs"});

    backend.onRpc(
        QStringLiteral("delete_quote_item"),
        [server, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("delete_quote_item"), params});
            const Json deleted = deleteItem(*server, request, params);
            if (server->keepsRecords()) state->recalced << QString::fromStdString(procedureText(params["p_quote"]));
            return deleted;
        },
        QStringList{"p_quote", "p_item"});

    backend.onRpc(
        QStringLiteral("set_quote_total"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("set_quote_total"), params});
            const Json quote = quoteOf(*server, request, params, QStringLiteral("set_quote_total"));
            // A total of less than a cent would spread as nothing and leave every price 0; one
            // beyond a total's range could be no quote's.
            const Json total = params.value("p_total", Json());
            if (!total.is_number() || !(roundCents(total.get<double>()) >= 0.01 && total.get<double>() < 1e15)) {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("p_total must be a number from 0.01 to below 1000000000000000"));
            }
            const std::string id = procedureText(quote["id"]);
            recalc(tables, id);
            const Json current = *findRow(tables, "quotes", "id", id);
            const double subtotal = numberOf(current, "subtotal");
            const double keep = (1 - numberOf(current, "discount_pct") / 100) * (1 + numberOf(current, "vat_rate") / 100);
            if (!(subtotal > 0) || !(keep > 0) || !(numberOf(params, "p_total") > 0)) {
                throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("nothing to spread the total over"));
            }
            const double factor = numberOf(params, "p_total") / keep / subtotal;
            for (const Json &item : childrenOf(tables, "quote_items", "quote_id", current)) {
                tables.update(QStringLiteral("quote_items"), QStringLiteral("id"), item["id"],
                              Json{{"unit_price", roundCents(numberOf(item, "unit_price") * factor)},
                                   {"extras", scaledPrices(item.value("extras", Json::array()), factor, "price")},
                                   {"manual_price", true}});
            }
            tables.update(QStringLiteral("quotes"), QStringLiteral("id"), Json(id),
                          Json{{"services", scaledPrices(current.value("services", Json::array()), factor, "price")}});
            recalc(tables, id);
            return RestTables::voidResult();
        },
        QStringList{"p_quote", "p_total"});

    backend.onRpc(
        QStringLiteral("quote_to_order"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("quote_to_order"), params});
            const Json quote = quoteOf(*server, request, params, QStringLiteral("quote_to_order"));
            const Json orderId = RestTables::cast(ColumnType::Uuid, params.value("p_order", Json()));
            if (procedureText(quote["status"]) == "converted") {
                // The same call again (its answer lost) answers the order it made.
                const std::optional<Json> made = orderId.is_string() ? findRow(tables, "orders", "id", orderId.get<std::string>()) : std::nullopt;
                if (made && made->value("quote_id", Json()) == quote["id"]) return orderId;
                throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("already_converted"));
            }
            // Order numbers restart per company: the company's prefix keeps unit codes unique
            // across the backend ("C2-P-0001-P1-1").
            const std::string prefix = unitPrefix(tables, quote["company_id"]);
            Json orderRow{{"company_id", quote["company_id"]}, {"customer_id", quote["customer_id"]}, {"quote_id", quote["id"]}};
            if (orderId.is_string()) orderRow["id"] = orderId;
            const Json order = tables.insert(QStringLiteral("orders"), orderRow);
            std::vector<Json> items = childrenOf(tables, "quote_items", "quote_id", quote);
            std::stable_sort(items.begin(), items.end(),
                             [](const Json &a, const Json &b) { return numberOf(a, "sort") < numberOf(b, "sort"); });
            for (const Json &item : items) {
                const std::vector<Json> costs = childrenOf(tables, "quote_item_costs", "item_id", item);
                const std::optional<Json> cost = costs.empty() ? std::nullopt : std::optional<Json>(costs.front());
                const Json stored = tables.insert(QStringLiteral("order_items"),
                                                  Json{{"company_id", quote["company_id"]},
                                                       {"order_id", order["id"]},
                                                       {"quote_item_id", item["id"]},
                                                       {"position", item["position"]},
                                                       {"kind", item["kind"]},
                                                       {"name", item["name"]},
                                                       {"qty", item["qty"]},
                                                       {"design", item["design"]},
                                                       {"bom", cost ? cost->value("bom", Json::array()) : Json::array()},
                                                       {"unit_price", item["unit_price"]},
                                                       {"sort", item["sort"]}});
                Json units = Json::array();
                for (int serial = 1; serial <= item.value("qty", 0); ++serial) {
                    units.push_back({{"company_id", quote["company_id"]},
                                     {"order_item_id", stored["id"]},
                                     {"code", prefix + "-" + procedureText(order["number"]) + "-" + procedureText(item["position"]) + "-" +
                                                  std::to_string(serial)},
                                     {"serial", serial}});
                }
                if (!units.empty()) tables.insert(QStringLiteral("units"), units);
            }
            tables.update(QStringLiteral("quotes"), QStringLiteral("id"), quote["id"], Json{{"status", "converted"}});
            return order["id"];
        },
        QStringList{"p_quote", "p_order"});

    backend.onRpc(
        QStringLiteral("scan_unit"),
        [server, &tables, state = _state](const Json &params, const HttpRequest &request) {
            if (server->keepsRecords()) state->calls.push_back({QStringLiteral("scan_unit"), params});
            const std::string status = procedureText(params.value("p_status", Json()));
            if (!kStages.contains(QString::fromStdString(status)) && status != "cancelled") {
                throw RestRefusal(QStringLiteral("22023"), QStringLiteral("unknown status"));
            }
            // Codes run in sequence: another company's unit answers as a code nobody gave, so that
            // nobody counts another company's orders.
            const std::optional<Json> unit = findRow(tables, "units", "code", procedureText(params.value("p_code", Json())));
            ProcedureRoles::require(*server, request, QStringLiteral("scan_unit"), unit ? &*unit : nullptr,
                                    RestRefusal(QStringLiteral("P0002"), QStringLiteral("unit not found")));
            tables.update(QStringLiteral("units"), QStringLiteral("id"), (*unit)["id"], Json{{"status", status}});
            // The position and the order follow their least advanced unit.
            const Json item = *findRow(tables, "order_items", "id", procedureText((*unit)["order_item_id"]));
            tables.update(QStringLiteral("order_items"), QStringLiteral("id"), item["id"],
                          Json{{"status", leastStage(childrenOf(tables, "units", "order_item_id", item))}});
            const std::optional<Json> order = findRow(tables, "orders", "id", procedureText(item["order_id"]));
            std::vector<Json> units;
            for (const Json &each : childrenOf(tables, "order_items", "order_id", *order)) {
                for (Json &one : childrenOf(tables, "units", "order_item_id", each)) units.push_back(std::move(one));
            }
            tables.update(QStringLiteral("orders"), QStringLiteral("id"), item["order_id"], Json{{"status", leastStage(units)}});
            return RestTables::voidResult();
        },
        QStringList{"p_code", "p_status"});
}

} // namespace tesmaro::test
