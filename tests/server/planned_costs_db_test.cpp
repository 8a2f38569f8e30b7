// Planned costs on both backends, for every role, with two companies whose numbers coincide: a
// position's add-on lines are stored without their costs; a cost goes only with the design it was
// priced for (a change without its cost leaves it unknown, an older save of another design leaves
// the stored one); fill_item_costs takes the cost a role that sees costs priced for a position
// without one, once, only while the position is still priced as it was read, never over a known
// cost, and from no other role; and no role but those that see costs reads one.
#include "engine/design.h"
#include "engine/opening.h"
#include "server/local/quote_procedures.h"
#include "tests/server/support/two_companies_test.h"
#include "tests/support/named_ids.h"

#include <cstdio>
#include <map>

namespace tesmaro::test {
namespace {

const char *const kPlannedQuoteRoles[] = {"owner", "admin", "sales", "accountant", "partner"};
const char *const kPlannedOtherRoles[] = {"production", "field"};
constexpr const char *kPlannedPast = "2026-01-01T08:00:00.000Z";
constexpr const char *kPlannedBefore = "2025-12-01T08:00:00.000Z";
constexpr const char *kPlannedLater = "2026-02-01T08:00:00.000Z";

// A value as both backends are compared on: numbers by their value, objects with their keys sorted.
Json plannedCanonical(const Json &value) {
    if (value.is_number()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", value.get<double>());
        return text;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &element : value) out.push_back(plannedCanonical(element));
        return out;
    }
    if (value.is_object()) {
        std::map<std::string, Json> sorted;
        for (const auto &[key, element] : value.items()) sorted[key] = plannedCanonical(element);
        Json out = Json::object();
        for (auto &[key, element] : sorted) out[key] = std::move(element);
        return out;
    }
    return value;
}

// A design as the configurator stores it, with its meta: a window of two sashes.
Json plannedDesign(double width) {
    Json design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, width, 1400).toJson();
    design["meta"] = {{"system", "sys-1"}, {"glass", "glass-1"}, {"color_in", "white"}, {"color_out", "white"}, {"kind", "window"}};
    return design;
}

const Json kPlannedStoredBom = Json::array({{{"article_id", "frame"}, {"qty", 5.2}, {"unit", "m"}, {"label", "Rama"}}});
const Json kPlannedNewBom = Json::array({{{"article_id", "frame"}, {"qty", 6}, {"unit", "m"}, {"label", "Rama"}}});

class PlannedCostsDb : public TwoCompaniesTest {
public:
    PlannedCostsDb() : TwoCompaniesTest("pc", "costs.example") {}

protected:
    void SetUp() override {
        DbTest::SetUp();
        clearTables();
        for (const char *role : kPlannedQuoteRoles) addPerson(role);
        for (const char *role : kPlannedOtherRoles) addPerson(role);
        addPerson("b-owner");
        storeCompanies();
        for (const char *role : kPlannedQuoteRoles) member("a", role, role);
        for (const char *role : kPlannedOtherRoles) member("a", role, role);
        member("b", "b-owner", "owner");
        for (const char *company : {"a", "b"}) {
            store("quotes", {{"id", rowId("quotes", company)}, {"company_id", rowId("companies", company)}, {"status", "draft"}});
            store("quote_items", position(company));
            store("quote_item_costs", costRow(company, 50));
        }
    }

    // The company's position as saved at kPlannedPast: 1000 wide, one piece, no add-ons.
    [[nodiscard]] Json position(const std::string &company) const {
        return {{"id", rowId("quote_items", company)}, {"quote_id", rowId("quotes", company)}, {"company_id", rowId("companies", company)},
                {"position", "P1"}, {"sort", 0}, {"qty", 1}, {"design", plannedDesign(1000)}, {"extras", Json::array()},
                {"unit_price", 400}, {"name", "Dritare"}, {"updated_at", kPlannedPast},
                {"edited_at", {{"design", kPlannedPast}, {"extras", kPlannedPast}, {"qty", kPlannedPast}, {"name", kPlannedPast}, {"unit_price", kPlannedPast}}}};
    }
    [[nodiscard]] Json costRow(const std::string &company, const Json &unitCost) const {
        return {{"item_id", rowId("quote_items", company)}, {"company_id", rowId("companies", company)}, {"unit_cost", unitCost},
                {"bom", kPlannedStoredBom}, {"updated_at", kPlannedPast}, {"edited_at", {{"unit_cost", kPlannedPast}, {"bom", kPlannedPast}}}};
    }

    // Both sides' position and cost row of a company as they were at the start, with this cost.
    void reset(const std::string &company, const Json &unitCost) {
        const Json item = position(company);
        const Json cost = costRow(company, unitCost);
        backend.tables().update(QStringLiteral("quote_items"), QStringLiteral("id"), item["id"], item);
        backend.tables().update(QStringLiteral("quote_item_costs"), QStringLiteral("item_id"), cost["item_id"], cost);
        ASSERT_TRUE(db().exec("set session_replication_role = replica").ok());
        const PgResult items = db().exec("update public.quote_items set (design, extras, qty, name, unit_price, updated_at, edited_at) ="
                                         " (select design, extras, qty, name, unit_price, updated_at, edited_at"
                                         "  from jsonb_populate_record(null::public.quote_items, $1)) where id = $2",
                                         {item.dump(), item["id"].get<std::string>()});
        const PgResult costs = db().exec("update public.quote_item_costs set (unit_cost, bom, updated_at, edited_at) ="
                                         " (select unit_cost, bom, updated_at, edited_at"
                                         "  from jsonb_populate_record(null::public.quote_item_costs, $1)) where item_id = $2",
                                         {cost.dump(), cost["item_id"].get<std::string>()});
        ASSERT_TRUE(db().exec("set session_replication_role = origin").ok());
        ASSERT_TRUE(items.ok() && costs.ok()) << items.message << costs.message;
    }

    // A procedure called by that person on both backends: "done" and its answer, or "refused"
    // and the code. Both must agree.
    std::string call(const std::string &who, const char *procedure, const Json &params) {
        HttpRequest http;
        http.method = "POST";
        http.target = QByteArray("/rest/v1/rpc/") + procedure;
        http.headers = {{"apikey", BackendServer::kKey},
                        {"Authorization", "Bearer " + tokenOf(who).toUtf8()},
                        {"Content-Type", "application/json"}};
        http.body = QByteArray::fromStdString(params.dump());
        const HttpResponse response = backend.tables().handle(http, Caller::user(userId(who)));
        std::string local;
        if (response.status >= 400) {
            const Json body = Json::parse(response.body.toStdString(), nullptr, false);
            local = "refused " + (body.is_object() ? body.value("code", std::string("?")) : std::string("?"));
        } else {
            const Json body = response.body.isEmpty() ? Json() : Json::parse(response.body.toStdString(), nullptr, false);
            local = "done " + plannedCanonical(body).dump();
        }
        bool returnsVoid = false;
        const std::string sql = procedureCall(procedure, &returnsVoid);
        const PgResult result = asCaller(Caller::user(userId(who)), sql, {params.dump()}, true);
        std::string remote;
        if (!result.ok()) {
            remote = "refused " + result.code;
        } else {
            const std::optional<std::string> value = result.rows.empty() ? std::nullopt : result.rows[0][0];
            remote = "done " + plannedCanonical(returnsVoid || !value ? Json() : Json::parse(*value)).dump();
        }
        EXPECT_EQ(remote, local) << who << " " << procedure << " " << params.dump();
        return local;
    }

    // A column of a company's row, as each backend holds it: {local, database}.
    std::pair<Json, Json> stored(const char *table, const std::string &company, const char *column) {
        const bool cost = std::string(table) == "quote_item_costs";
        const Json key(rowId("quote_items", company));
        const std::vector<Json> rows = backend.tables().rowsWhere(QString::fromLatin1(table), cost ? QStringLiteral("item_id") : QStringLiteral("id"), key);
        const Json local = rows.empty() ? Json() : rows[0].value(column, Json());
        const PgResult row = db().exec(std::string("select to_jsonb(t) -> '") + column + "' from public." + table + " t where " +
                                           (cost ? "item_id" : "id") + " = $1",
                                       {key.get<std::string>()});
        const Json remote = row.rows.empty() || !row.rows[0][0] ? Json() : Json::parse(*row.rows[0][0]);
        return {local, remote};
    }

    // The same column on both backends; its value.
    Json both(const char *table, const std::string &company, const char *column) {
        const auto [local, remote] = stored(table, company, column);
        EXPECT_EQ(plannedCanonical(remote).dump(), plannedCanonical(local).dump()) << table << "." << column;
        return local;
    }

    [[nodiscard]] Json saveParams(const std::string &company, Json changes, const Json &cost) const {
        Json item{{"id", rowId("quote_items", company)}, {"quote_id", rowId("quotes", company)}, {"company_id", rowId("companies", company)}};
        for (const auto &[key, value] : changes.items()) item[key] = value;
        Json params{{"p_quote", rowId("quotes", company)}, {"p_item", item}, {"p_cost", nullptr}};
        if (cost.is_object()) {
            Json row = cost;
            row["item_id"] = item["id"];
            row["company_id"] = item["company_id"];
            params["p_cost"] = row;
        }
        return params;
    }

    QuoteProcedures procedures{backend};

    // What a role that sees costs stores back for company A's position as stored at the start.
    [[nodiscard]] Json fillEntry(const Json &unitCost, Json design = plannedDesign(1000), int qty = 1) const {
        return {{"item_id", rowId("quote_items", "a")}, {"design", std::move(design)}, {"extras", Json::array()}, {"qty", qty},
                {"unit_cost", unitCost}, {"bom", kPlannedNewBom}};
    }
};

// Each role that saves positions saves company A's position in each way; the cost row it leaves
// is the same on both backends, and company B's, whose numbers coincide, is never touched.
TEST_F(PlannedCostsDb, ACostGoesOnlyWithTheDesignItWasPricedFor) {
    struct SaveCase {
        const char *what;
        Json changes;   // the position's columns the save brings, with its time
        Json cost;      // the cost row it brings: null for none
        Json unitCost;  // afterwards
        Json bom;
        double width;
    };
    const Json sill = Json::array({{{"kind", "sill"}, {"name", "Prag"}, {"qty", 1.1}, {"unit", "m"}, {"price", 22}, {"cost", 9.5}}});
    const std::vector<SaveCase> cases{
        {"the same design again, by a role that prices no cost",
         {{"design", plannedDesign(1000)}, {"extras", Json::array()}, {"qty", 1}, {"updated_at", kPlannedLater}}, {{"bom", kPlannedNewBom}}, 50, kPlannedNewBom, 1000},
        {"a new design without its cost", {{"design", plannedDesign(1400)}, {"extras", Json::array()}, {"qty", 1}, {"updated_at", kPlannedLater}},
         {{"bom", kPlannedNewBom}}, nullptr, kPlannedNewBom, 1400},
        {"a new design that says its cost is unknown",
         {{"design", plannedDesign(1400)}, {"extras", Json::array()}, {"qty", 1}, {"updated_at", kPlannedLater}},
         {{"unit_cost", nullptr}, {"bom", kPlannedNewBom}}, nullptr, kPlannedNewBom, 1400},
        {"a new design with its cost", {{"design", plannedDesign(1400)}, {"extras", Json::array()}, {"qty", 1}, {"updated_at", kPlannedLater}},
         {{"unit_cost", 70}, {"bom", kPlannedNewBom}}, 70, kPlannedNewBom, 1400},
        {"a new quantity without its cost", {{"design", plannedDesign(1000)}, {"extras", Json::array()}, {"qty", 3}, {"updated_at", kPlannedLater}},
         {{"bom", kPlannedNewBom}}, nullptr, kPlannedNewBom, 1000},
        {"a new add-on with its cost", {{"design", plannedDesign(1000)}, {"extras", sill}, {"qty", 1}, {"updated_at", kPlannedLater}},
         {{"unit_cost", 80}, {"bom", kPlannedNewBom}}, 80, kPlannedNewBom, 1000},
        {"a new design without a cost row", {{"design", plannedDesign(1400)}, {"updated_at", kPlannedLater}}, nullptr, nullptr, kPlannedStoredBom, 1400},
        {"an older save of another design, with its cost",
         {{"design", plannedDesign(1400)}, {"extras", Json::array()}, {"qty", 1}, {"updated_at", kPlannedBefore}},
         {{"unit_cost", 70}, {"bom", kPlannedNewBom}}, 50, kPlannedStoredBom, 1000},
        {"a new name with a cost for the design it has", {{"name", "Kuzhina"}, {"updated_at", kPlannedLater}}, {{"unit_cost", 60}}, 60, kPlannedStoredBom, 1000},
    };
    for (const char *role : kPlannedQuoteRoles) {
        for (const SaveCase &c : cases) {
            SCOPED_TRACE(std::string(role) + ": " + c.what);
            reset("a", 50);
            EXPECT_EQ(call(role, "save_quote_item", saveParams("a", c.changes, c.cost)), "done null");
            EXPECT_EQ(plannedCanonical(both("quote_item_costs", "a", "unit_cost")), plannedCanonical(c.unitCost));
            EXPECT_EQ(plannedCanonical(both("quote_item_costs", "a", "bom")), plannedCanonical(c.bom));
            EXPECT_DOUBLE_EQ(both("quote_items", "a", "design")["width"].get<double>(), c.width);
            // Add-on lines keep no cost, whatever the save sent.
            for (const Json &line : both("quote_items", "a", "extras")) EXPECT_FALSE(line.contains("cost")) << line.dump();
            EXPECT_EQ(plannedCanonical(both("quote_item_costs", "b", "unit_cost")), plannedCanonical(Json(50)));
        }
    }
    for (const char *role : kPlannedOtherRoles) {
        EXPECT_EQ(call(role, "save_quote_item", saveParams("a", {{"design", plannedDesign(1400)}, {"updated_at", kPlannedLater}}, nullptr)),
                  "refused 42501");
    }
    EXPECT_EQ(call("b-owner", "save_quote_item", saveParams("a", {{"design", plannedDesign(1400)}, {"updated_at", kPlannedLater}}, nullptr)),
              "refused 23503");
}

// A cost priced for a position without one is stored by the roles that see costs, once, only
// while the position is as it was read (its keys in any order), never over a known one, and only
// for a position of the company named; every other role is refused.
TEST_F(PlannedCostsDb, AFilledCostIsTakenOnceFromTheRolesThatSeeCostsForThePositionAsRead) {
    reset("a", nullptr);
    const std::string a = rowId("companies", "a");
    const std::string b = rowId("companies", "b");
    const auto fill = [&](const std::string &who, const std::string &company, const Json &entries) {
        return call(who, "fill_item_costs", {{"p_company", company}, {"p_costs", entries}});
    };
    for (const char *role : {"sales", "partner", "production", "field"}) {
        EXPECT_EQ(fill(role, a, Json::array({fillEntry(77)})), "refused 42501") << role;
    }
    EXPECT_EQ(fill("b-owner", a, Json::array({fillEntry(77)})), "refused 42501");
    // B's owner names A's position under B: nothing of A's is reached.
    EXPECT_EQ(fill("b-owner", b, Json::array({fillEntry(77)})), "done []");
    // Priced from another quantity, or another design, than the position holds: not taken.
    EXPECT_EQ(fill("owner", a, Json::array({fillEntry(77, plannedDesign(1000), 2)})), "done []");
    EXPECT_EQ(fill("owner", a, Json::array({fillEntry(77, plannedDesign(1200))})), "done []");
    EXPECT_TRUE(both("quote_item_costs", "a", "unit_cost").is_null());
    // Malformed calls are refused whole.
    EXPECT_EQ(fill("owner", a, Json::array({Json{{"item_id", rowId("quote_items", "a")}}})), "refused 22023");
    EXPECT_EQ(fill("owner", a, Json(std::vector<Json>(1001, fillEntry(1)))), "refused 22023");
    EXPECT_EQ(fill("owner", a, Json::array({fillEntry(-5)})), "refused 23514");
    // The design's keys in another order are the same design.
    const Json design = plannedDesign(1000);
    std::vector<std::string> keys;
    for (const auto &[key, value] : design.items()) keys.push_back(key);
    Json reordered = Json::object();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) reordered[*key] = design[*key];
    EXPECT_EQ(fill("admin", a, Json::array({fillEntry(77, reordered)})), "done [\"" + rowId("quote_items", "a") + "\"]");
    EXPECT_EQ(plannedCanonical(both("quote_item_costs", "a", "unit_cost")), plannedCanonical(Json(77)));
    // The bill the position held stays; once known, the cost is not taken again.
    EXPECT_EQ(plannedCanonical(both("quote_item_costs", "a", "bom")), plannedCanonical(kPlannedStoredBom));
    EXPECT_EQ(fill("accountant", a, Json::array({fillEntry(77)})), "done []");
    EXPECT_EQ(fill("owner", a, Json::array({fillEntry(5)})), "done []");
    EXPECT_EQ(plannedCanonical(both("quote_item_costs", "a", "unit_cost")), plannedCanonical(Json(77)));
    EXPECT_EQ(plannedCanonical(both("quote_item_costs", "b", "unit_cost")), plannedCanonical(Json(50)));
    // A later save of the same design by sales keeps it; one of a new design does not.
    EXPECT_EQ(call("sales", "save_quote_item",
                   saveParams("a", {{"design", plannedDesign(1000)}, {"extras", Json::array()}, {"qty", 1}, {"updated_at", kPlannedLater}},
                              {{"bom", kPlannedNewBom}})),
              "done null");
    EXPECT_EQ(plannedCanonical(both("quote_item_costs", "a", "unit_cost")), plannedCanonical(Json(77)));
    EXPECT_EQ(call("sales", "save_quote_item",
                   saveParams("a", {{"design", plannedDesign(1500)}, {"extras", Json::array()}, {"qty", 1}, {"updated_at", kPlannedLater}},
                              {{"bom", kPlannedNewBom}})),
              "done null");
    EXPECT_TRUE(both("quote_item_costs", "a", "unit_cost").is_null());
}

// A position without a cost row at all takes the filled cost and its bill.
TEST_F(PlannedCostsDb, APositionWithoutACostRowTakesTheFilledCostAndItsBill) {
    Json bare = position("a");
    bare["id"] = idFor("pc-bare-a");
    bare["position"] = "P2";
    bare["sort"] = 1;
    store("quote_items", bare);
    Json entry = fillEntry(64.5);
    entry["item_id"] = bare["id"];
    EXPECT_EQ(call("accountant", "fill_item_costs", {{"p_company", rowId("companies", "a")}, {"p_costs", Json::array({entry})}}),
              "done [\"" + bare["id"].get<std::string>() + "\"]");
    const std::vector<Json> local = backend.tables().rowsWhere(QStringLiteral("quote_item_costs"), QStringLiteral("item_id"), bare["id"]);
    ASSERT_EQ(local.size(), 1u);
    const PgResult remote = db().exec("select to_jsonb(c)::text from public.quote_item_costs c where item_id = $1", {bare["id"].get<std::string>()});
    ASSERT_EQ(remote.rows.size(), 1u);
    for (const Json &row : {local[0], Json::parse(remote.value())}) {
        EXPECT_EQ(plannedCanonical(row["unit_cost"]), plannedCanonical(Json(64.5)));
        EXPECT_EQ(plannedCanonical(row["bom"]), plannedCanonical(kPlannedNewBom));
    }
}

// Cost rows, alone or embedded in the positions, are read by the roles that see costs only.
TEST_F(PlannedCostsDb, OnlyTheRolesThatSeeCostsReadThem) {
    const std::string sql = "select coalesce(string_agg(coalesce((select c.unit_cost::text from public.quote_item_costs c"
                            " where c.item_id = i.id), 'none'), ',' order by i.id), 'no positions') from public.quote_items i";
    const std::map<std::string, std::string> seen{{"owner", "50"}, {"admin", "50"}, {"accountant", "50"}, {"sales", "none"},
                                                  {"partner", "none"}, {"production", "none"}, {"field", "no positions"},
                                                  {"b-owner", "50"}};
    for (const auto &[who, value] : seen) {
        const PgResult result = asCaller(Caller::user(userId(who)), sql);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.value(), value) << who;
        // The local backend: the positions with their cost rows embedded.
        HttpRequest http;
        http.method = "GET";
        http.target = QByteArray::fromStdString("/rest/v1/quote_items?select=id,quote_item_costs(unit_cost)&company_id=eq." +
                                                rowId("companies", who == "b-owner" ? "b" : "a"));
        http.headers = {{"apikey", BackendServer::kKey}, {"Authorization", "Bearer " + tokenOf(who).toUtf8()}};
        const HttpResponse response = backend.tables().handle(http, Caller::user(userId(who)));
        ASSERT_LT(response.status, 400) << who;
        const Json rows = Json::parse(response.body.toStdString());
        std::string local = rows.empty() ? "no positions" : "none";
        for (const Json &row : rows) {
            const Json cost = row.value("quote_item_costs", Json());
            if (cost.is_object() && cost.value("unit_cost", Json()).is_number()) local = plannedCanonical(cost["unit_cost"]).get<std::string>();
        }
        EXPECT_EQ(local == "none" || local == "no positions" ? local : std::to_string(int(std::stod(local))), value) << who;
    }
}

} // namespace
} // namespace tesmaro::test
