// A member's reads at a hosted service's size. Beside company "a", small, companies "b" and "c"
// hold 100 000 rows in every table a member reads, b the first half and c the second, each
// company's rows lying together as those of a company alone on the database or one that imported
// them (and 100 000 companies, b's and c's members with their profiles, b's owner's
// notifications; where no key keeps the rows apart, one parent of b holds them all but a thousand
// of b's rows, which another parent of b holds). The database then samples two values of a company
// column, each half the table, and would guess that a member's companies hold most rows: the case
// in which it is most tempted to scan a table from its start to fill the REST layer's page. Every
// role of a, and a user of no company, reads every table as the REST layer sends the read (with
// the row limit, without a filter, with the filters the client sends, with the rows it embeds) and
// gets a's rows only, the same on both backends, having looked at a's rows only: on the database
// no sequential scan that runs, no more than a few rows thrown away, also by the helpers the
// policies call; on the local backend no more than a few rows looked at. And b's owner, whose
// company holds half of every table, reads the thousand rows of b's other parent as the client
// opens a quote (in the client's order, with the rows it embeds) having looked at those rows only:
// its company's many rows are never read to find a parent's few.
#include "server/local/backend_schema.h"
#include "tests/server/support/two_companies_test.h"
#include "tests/support/named_ids.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro::test {
namespace {

constexpr int kOthersRows = 100000;
// The local backend looks at rows one by one: a scan shows in what it counts at any size, and a
// tenth of the others' rows keeps its copy of each table quick to make.
constexpr int kOthersRowsLocally = 10000;
// The rows of b's other parent in each table: more than the database guesses a company holds, far
// fewer than b holds.
constexpr int kOtherParentRows = 1000;
// More than a's rows in any table (its own, its members', what the backend keeps of them), far
// fewer than the others'.
constexpr long kFew = 20;

// Every reader: a member of a of each role (named by it), and a user of no company.
const char *const kReaders[] = {"owner", "admin", "sales", "production", "field", "accountant", "partner", "nobody"};

// The tables whose rows row security serves to members (not the operators' own, nor our
// bookkeeping).
bool readByMembers(const TableDef &table) {
    return table.scope != RowScope::Internal && table.scope != RowScope::Operator;
}

// Whether the column is part of the table's primary key or of one of its unique keys.
bool inAKey(const TableDef &table, const QString &column) {
    if (table.primaryKey.contains(column)) return true;
    return std::any_of(table.unique.begin(), table.unique.end(), [&](const QStringList &key) { return key.contains(column); });
}

// How one column of the others' many rows is filled: the value of b's own row (the company b's
// in the first half of the rows, c's in the second), or, in a column a key keeps apart, a value
// of the row's number after a prefix (a uuid's last twelve hexadecimal digits, or a text's decimal
// number); a parent of b's own (not a profile, not a company) is b's other parent in the first
// kOtherParentRows rows.
struct BulkColumn {
    std::string name;
    Json fixed;
    std::string prefix; // none: `fixed`
    bool uuid = false;
    Json inSecondHalf = nullptr; // when not `fixed`
    Json inFirstRows = nullptr;  // when not `fixed`
    std::string suffix = {};     // after a text's number
};

// The id of b's other parent that the rows of `table` name in `column`.
std::string otherParentOf(const TableDef &table, const QString &column) {
    return idFor("mr-other-parent-" + table.name.toStdString() + "-" + column.toStdString());
}

// The columns that name a parent of b's own: where b's rows may lie under one parent or another.
bool namesOwnParent(const TableDef &table, const ColumnDef &column) {
    const ForeignKey *foreign = table.foreignKey(column.name);
    if (foreign == nullptr || column.name == QStringLiteral("company_id") || inAKey(table, column.name)) return false;
    const TableDef *parent = BackendSchema::hosted().table(foreign->target);
    return parent != nullptr && parent->scope == RowScope::Company;
}

std::vector<BulkColumn> bulkColumns(const TableDef &table, std::size_t tableIndex, const Json &rowOfB, const std::string &companyC) {
    std::vector<BulkColumn> columns;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const ColumnDef &column = table.columns[c];
        const std::string name = column.name.toStdString();
        // The numbers the backend gives each row ("Q-0001"), which its trigger, off here, writes.
        if (column.generated == Generated::Number) {
            columns.push_back({name, nullptr, column.prefix.toStdString() + "-b-", false});
            continue;
        }
        if (!rowOfB.contains(name)) continue;
        // What the others' rows hold beside their keys is read by nobody: a JSON value is left to
        // the column's default (or null), or is an empty one of its kind, instead of being copied,
        // and checked number by number, in every row.
        if (column.type == ColumnType::Json && (!column.notNull || !column.defaultValue.is_null())) continue;
        const Json value = column.type != ColumnType::Json ? rowOfB[name] : rowOfB[name].is_array() ? Json::array() : Json::object();
        BulkColumn bulk{name, value, {}, false, nullptr, nullptr};
        if (column.name == QStringLiteral("company_id")) {
            bulk.inSecondHalf = companyC;
        } else if (inAKey(table, column.name)) {
            if (column.type == ColumnType::Uuid) {
                char prefix[32];
                std::snprintf(prefix, sizeof prefix, "0b%02x%04x-0000-4000-8000-", unsigned(c), unsigned(tableIndex));
                bulk.prefix = prefix;
                bulk.uuid = true;
            } else if (table.name == QStringLiteral("company_assets") && column.name == QStringLiteral("kind")) {
                // A company's pictures are of their kinds: the others' are photos of their systems.
                bulk.prefix = "sys:";
                bulk.suffix = ":1";
            } else {
                bulk.prefix = rowOfB[name].get<std::string>() + "-";
            }
        } else if (namesOwnParent(table, column) && value.is_string()) {
            bulk.inFirstRows = otherParentOf(table, column.name);
        }
        columns.push_back(bulk);
    }
    return columns;
}

// Row `n` of `total`.
Json bulkRow(const std::vector<BulkColumn> &columns, int n, int total) {
    Json row = Json::object();
    for (const BulkColumn &column : columns) {
        if (column.prefix.empty()) {
            if (n > total / 2 && !column.inSecondHalf.is_null()) {
                row[column.name] = column.inSecondHalf;
            } else if (n <= kOtherParentRows && !column.inFirstRows.is_null()) {
                row[column.name] = column.inFirstRows;
            } else {
                row[column.name] = column.fixed;
            }
        } else if (column.uuid) {
            char number[16];
            std::snprintf(number, sizeof number, "%012x", unsigned(n));
            row[column.name] = column.prefix + number;
        } else {
            row[column.name] = column.prefix + std::to_string(n) + column.suffix;
        }
    }
    return row;
}

// The same rows made by the database, numbered 1 to kOthersRows by `n`.
std::string bulkInsert(const TableDef &table, const std::vector<BulkColumn> &columns) {
    std::string names;
    std::string values;
    for (const BulkColumn &column : columns) {
        names += (names.empty() ? "" : ", ") + column.name;
        std::string value;
        if (!column.prefix.empty()) {
            value = column.uuid ? "(" + DbTest::db().literal(column.prefix) + " || lpad(to_hex(n), 12, '0'))::uuid"
                                : DbTest::db().literal(column.prefix) + " || n || " + DbTest::db().literal(column.suffix);
        } else if (!column.inSecondHalf.is_null()) {
            value = "case when n <= " + std::to_string(kOthersRows / 2) + " then " + DbTest::db().literal(column.fixed.get<std::string>()) +
                    " else " + DbTest::db().literal(column.inSecondHalf.get<std::string>()) + " end::uuid";
        } else if (!column.inFirstRows.is_null()) {
            value = "case when n <= " + std::to_string(kOtherParentRows) + " then " +
                    DbTest::db().literal(column.inFirstRows.get<std::string>()) + " else " +
                    DbTest::db().literal(column.fixed.get<std::string>()) + " end::uuid";
        } else if (column.fixed.is_string()) {
            value = DbTest::db().literal(column.fixed.get<std::string>());
        } else if (column.fixed.is_structured()) {
            value = DbTest::db().literal(column.fixed.dump()) + "::jsonb";
        } else {
            value = column.fixed.dump();
        }
        values += (values.empty() ? "" : ", ") + value;
    }
    return "insert into " + qualifiedName(table).toStdString() + " (" + names + ") select " + values +
           " from generate_series(1, " + std::to_string(kOthersRows) + ") n";
}

// A table embedded in each row read, along the one foreign key between the two: a parent (one
// row or null), or children (a list, or one row or null where their key is unique).
struct Embedded {
    const TableDef *table = nullptr;
    std::string column; // the key: the read table's (a parent) or the other's (children)
    bool parent = false;
    bool one = false;
};

// One read as the client sends it: equality filters, the newest rows first or in the order of some
// columns, the rows related to each.
struct ReadShape {
    std::string what;
    std::vector<std::pair<std::string, std::string>> filters;
    bool newestFirst = false;
    std::vector<Embedded> embedded;
    std::vector<std::string> ascending = {};
};

// The tables related to this one along exactly one foreign key (which a read may embed without
// naming the key), that members read.
std::vector<Embedded> relatedTables(const TableDef &table) {
    std::vector<Embedded> related;
    for (const TableDef &other : BackendSchema::hosted().tables()) {
        if (!readByMembers(other)) continue;
        std::vector<Embedded> found;
        for (const ForeignKey &foreign : table.foreignKeys) {
            if (foreign.target == other.name) found.push_back({&other, foreign.column.toStdString(), true, true});
        }
        for (const ForeignKey &foreign : other.foreignKeys) {
            if (foreign.target != table.name) continue;
            // Children whose key is a key of their own alone: one row or none.
            const QStringList key{foreign.column};
            const bool one = other.primaryKey == key || std::find(other.unique.begin(), other.unique.end(), key) != other.unique.end();
            found.push_back({&other, foreign.column.toStdString(), false, one});
        }
        if (found.size() == 1) related.push_back(found.front());
    }
    return related;
}

// The statement the REST layer runs for the read: the page in a common table expression, with
// the service's row limit, each embedded table joined laterally, aggregated to the JSON it answers.
std::string restStatement(const TableDef &table, const ReadShape &shape) {
    const std::string name = "\"public\".\"" + table.name.toStdString() + "\"";
    std::string columns = name + ".*";
    std::string joins;
    for (const Embedded &embedded : shape.embedded) {
        const std::string other = embedded.table->name.toStdString();
        const std::string alias = "\"" + table.name.toStdString() + "_" + other + "_1\"";
        const std::string rows = "SELECT \"" + other + "_1\".* FROM \"public\".\"" + other + "\" AS \"" + other + "_1\" WHERE " +
                                 (embedded.parent ? "\"" + other + "_1\".\"id\" = " + name + ".\"" + embedded.column + "\""
                                                  : "\"" + other + "_1\".\"" + embedded.column + "\" = " + name + ".\"id\"");
        if (embedded.one) {
            columns += ", row_to_json(" + alias + ".*)::jsonb AS \"" + other + "\"";
            joins += " LEFT JOIN LATERAL (" + rows + ") AS " + alias + " ON TRUE";
        } else {
            columns += ", COALESCE(" + alias + "." + alias + ", '[]') AS \"" + other + "\"";
            joins += " LEFT JOIN LATERAL (SELECT json_agg(" + alias + ") AS " + alias + " FROM (" + rows + ") AS " + alias + ") AS " +
                     alias + " ON TRUE";
        }
    }
    std::string source = "SELECT " + columns + " FROM " + name + joins;
    for (std::size_t i = 0; i < shape.filters.size(); ++i) {
        source += (i == 0 ? " WHERE " : " AND ") + name + ".\"" + shape.filters[i].first + "\" = " +
                  DbTest::db().literal(shape.filters[i].second);
    }
    if (shape.newestFirst) source += " ORDER BY " + name + ".\"created_at\" DESC";
    for (std::size_t i = 0; i < shape.ascending.size(); ++i) {
        source += (i == 0 ? " ORDER BY " : ", ") + name + ".\"" + shape.ascending[i] + "\" ASC";
    }
    return "WITH pgrst_source AS (" + source + " LIMIT 1000 OFFSET 0) SELECT null::bigint AS total_result_set,"
           " pg_catalog.count(_postgrest_t) AS page_total, coalesce(json_agg(_postgrest_t), '[]') AS body,"
           " nullif(current_setting('response.headers', true), '') AS response_headers,"
           " nullif(current_setting('response.status', true), '') AS response_status, '' AS response_inserted"
           " FROM (SELECT * FROM pgrst_source) _postgrest_t";
}

QByteArray restTarget(const TableDef &table, const ReadShape &shape) {
    QByteArray target = "/rest/v1/" + table.name.toUtf8() + "?select=*";
    for (const Embedded &embedded : shape.embedded) target += "," + embedded.table->name.toUtf8() + "(*)";
    for (const auto &[column, value] : shape.filters) target += "&" + QByteArray::fromStdString(column) + "=eq." + QByteArray::fromStdString(value);
    if (shape.newestFirst) target += "&order=created_at.desc";
    for (std::size_t i = 0; i < shape.ascending.size(); ++i) {
        target += (i == 0 ? "&order=" : ",") + QByteArray::fromStdString(shape.ascending[i]) + ".asc";
    }
    return target;
}

// What a plan did, over all its nodes: the sequential scans that ran (one that a condition known
// once the statement starts rules out never runs), the rows its filters threw away, and a line per
// node for a failure's message.
struct PlanWork {
    std::vector<std::string> seqScans;
    long removed = 0;
    std::string text;
};

void walkPlan(const Json &node, PlanWork &work, int depth = 0) {
    if (!node.is_object()) return;
    const std::string type = node.value("Node Type", std::string());
    const std::string relation = node.value("Relation Name", std::string());
    const bool ran = node.value("Actual Loops", 0L) > 0;
    if (type == "Seq Scan" && ran) work.seqScans.push_back(relation);
    long removed = 0;
    for (const char *key : {"Rows Removed by Filter", "Rows Removed by Index Recheck", "Rows Removed by Join Filter"}) {
        if (node.contains(key)) removed += node[key].get<long>();
    }
    work.removed += removed;
    work.text += std::string(std::size_t(depth) * 2, ' ') + type + (relation.empty() ? "" : " on " + relation) +
                 (node.contains("Index Name") ? " using " + node["Index Name"].get<std::string>() : std::string()) +
                 (removed > 0 ? " removed " + std::to_string(removed) : std::string()) + (ran ? "" : " (never run)") + "\n";
    if (node.contains("Plans")) {
        for (const Json &child : node["Plans"]) walkPlan(child, work, depth + 1);
    }
}

// The answered rows by what tells them apart on both backends, sorted: their ids, parents, names
// and other texts, but not what each backend makes up itself (the id of a row it makes, a token);
// and so the rows embedded in each.
std::vector<std::string> answeredKeys(const TableDef &table, const Json &rows, const std::vector<Embedded> &embedded = {}) {
    std::vector<std::string> keys;
    for (const Json &row : rows) {
        std::string key;
        for (const ColumnDef &column : table.columns) {
            const bool told = (column.type == ColumnType::Uuid || column.type == ColumnType::Text) &&
                              column.generated != Generated::Uuid && column.generated != Generated::Token;
            if (told) key += row.value(column.name.toStdString(), Json()).dump() + "|";
        }
        for (const Embedded &each : embedded) {
            const Json value = row.value(each.table->name.toStdString(), Json());
            key += each.table->name.toStdString() + "[";
            for (const std::string &inner : answeredKeys(*each.table, value.is_array() ? value : value.is_null() ? Json::array() : Json::array({value}))) {
                key += inner + ";";
            }
            key += "]";
        }
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The keys of the answered rows, sorted: the others' rows carry what each backend fills in itself
// (a column's default) apart.
std::vector<std::string> answeredIds(const TableDef &table, const Json &rows) {
    std::vector<std::string> ids;
    for (const Json &row : rows) ids.push_back(row.value(table.primaryKey.front().toStdString(), Json()).dump());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class MemberReads : public TwoCompaniesTest {
public:
    MemberReads() : TwoCompaniesTest("mr", "reads.example") {}

protected:
    void SetUp() override {
        DbTest::SetUp();
        clearTables();
        for (const char *reader : kReaders) addPerson(reader);
        addPerson("b-owner");
        storeCompanies();
        store("companies", {{"id", rowId("companies", "c")}, {"name", "Company c"}});
        for (const char *reader : kReaders) {
            if (std::string(reader) != "nobody") member("a", reader, reader);
        }
        member("b", "b-owner", "owner");
        storeEveryTable();
        const TableDef &notifications = *BackendSchema::hosted().table(QStringLiteral("notifications"));
        for (const char *company : {"a", "b"}) store("notifications", rowOf(notifications, company));
        // A site measurement of a's field worker, which that worker reads among a's visits.
        store("visits", {{"id", idFor("mr-field-visit")}, {"company_id", rowId("companies", "a")}, {"kind", "measurement"},
                         {"created_by", person("field")}, {"assignees", Json::array({person("field")})}});
    }
    void TearDown() override { clearTables(); }

    // The others' many rows of every table members read, on the database, and the statistics it
    // plans by: made over a few connections at once, each filling its share of the tables.
    void addOthersRowsToTheDatabase() {
        constexpr std::size_t kConnections = 4;
        std::vector<std::string> scripts(kConnections);
        std::vector<std::string> analyzed(kConnections);
        const std::vector<TableDef> &tables = BackendSchema::hosted().tables();
        std::size_t next = 0;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            if (!readByMembers(tables[t])) continue;
            const std::size_t share = next++ % kConnections;
            scripts[share] += bulkInsert(tables[t], bulkColumns(tables[t], t, rowOf(tables[t], "b"), rowId("companies", "c"))) + ";";
            analyzed[share] += (analyzed[share].empty() ? "" : ", ") + qualifiedName(tables[t]).toStdString();
        }
        std::vector<std::unique_ptr<PgConnection>> connections;
        for (std::size_t share = 0; share < kConnections; ++share) {
            connections.push_back(std::make_unique<PgConnection>(PostgresCluster::instance().conninfo()));
            ASSERT_TRUE(connections.back()->send("begin; set local session_replication_role = replica; " + scripts[share] +
                                                 " commit; analyze " + analyzed[share]))
                << connections.back()->error();
        }
        for (const std::unique_ptr<PgConnection> &connection : connections) {
            for (const PgResult &result : connection->collect()) ASSERT_TRUE(result.ok()) << result.message;
        }
    }

    // A table's reads: without a filter, the newest first, with its parents and children embedded,
    // by the company (a's, newest first, as the repository lists a company's rows; b's), by each
    // parent (a's, and b's, which holds the others' many rows).
    [[nodiscard]] std::vector<ReadShape> shapesOf(const TableDef &table) const {
        std::vector<ReadShape> shapes{{"without a filter", {}, false, {}}};
        const bool dated = table.column(QStringLiteral("created_at")) != nullptr;
        if (dated) shapes.push_back({"the newest first", {}, true, {}});
        const std::vector<Embedded> related = relatedTables(table);
        if (!related.empty()) shapes.push_back({"with its parents and children", {}, false, related});
        if (table.column(QStringLiteral("company_id")) != nullptr) {
            shapes.push_back({"a's, the newest first", {{"company_id", rowId("companies", "a")}}, dated, {}});
            shapes.push_back({"b's", {{"company_id", rowId("companies", "b")}}, false, {}});
        }
        for (const ForeignKey &foreign : table.foreignKeys) {
            if (foreign.column == QStringLiteral("company_id")) continue;
            const std::string column = foreign.column.toStdString();
            for (const char *company : {"a", "b"}) {
                const Json value = rowOf(table, company)[column];
                if (value.is_string()) shapes.push_back({"by " + column + " of " + company, {{column, value.get<std::string>()}}, false, {}});
            }
        }
        return shapes;
    }

    // The reads of b's other parent in each column that names one: in the client's order (the
    // positions' order, then the key, as it pages), with the one row of each relation that has one
    // (a position's quote and its cost row). (A list of children is embedded by its parent's id,
    // which in these rows names one of a few parents: its estimate counts the others' rows.)
    [[nodiscard]] std::vector<ReadShape> otherParentShapesOf(const TableDef &table) const {
        std::vector<std::string> order;
        if (table.column(QStringLiteral("sort")) != nullptr) order.push_back("sort");
        order.push_back(table.primaryKey.front().toStdString());
        std::vector<Embedded> ones;
        for (const Embedded &related : relatedTables(table)) {
            if (related.one) ones.push_back(related);
        }
        std::vector<ReadShape> shapes;
        for (const ColumnDef &column : table.columns) {
            const std::string name = column.name.toStdString();
            if (!namesOwnParent(table, column) || !rowOf(table, "b")[name].is_string()) continue;
            shapes.push_back({"by " + name + " of b's other parent, in order, with its one-row relations",
                              {{name, otherParentOf(table, column.name)}}, false, ones, order});
        }
        return shapes;
    }

    // One read on both backends by a reader: on the database, what it answered and what its plan
    // did (and the rows the helpers its policies call read beside it); on the local backend, what
    // it answered and how many rows it looked at.
    struct Read {
        PlanWork work;
        long scanned = 0;
        std::string scans;
        Json fromDb;
        Json fromLocal;
        std::uint64_t lookedAtLocally = 0;
    };

    Read readAs(const char *reader, const TableDef &table, const ReadShape &shape) {
        const std::string context = std::string(reader) + " reading " + table.name.toStdString() + ", " + shape.what;
        const std::string statement = restStatement(table, shape);
        const Json claims{{"sub", person(reader)}, {"role", "authenticated"}};
        Read read;
        // The estimate of a read that embeds a table counts the others' rows, and past a threshold
        // the database compiles the read before it runs it: about 140 ms a read here, with the
        // same plan and the same rows.
        EXPECT_TRUE(db().exec("begin; set local role authenticated; set local jit = off; select set_config('request.jwt.claims', " +
                              db().literal(claims.dump()) + ", true)").ok());
        const std::map<std::string, long> before = rowsScanned();
        const PgResult answer = db().exec(statement);
        const std::map<std::string, long> after = rowsScanned();
        const PgResult plan = db().exec("explain (analyze, format json) " + statement);
        db().exec("rollback");
        EXPECT_TRUE(answer.ok()) << context << ": " << answer.message;
        EXPECT_TRUE(plan.ok()) << context << ": " << plan.message;
        if (plan.ok()) walkPlan(Json::parse(plan.value())[0]["Plan"], read.work);
        for (const auto &[relation, rows] : after) {
            const auto was = before.find(relation);
            const long count = rows - (was == before.end() ? 0 : was->second);
            read.scanned += count;
            if (count > 0) read.scans += relation + " (" + std::to_string(count) + " rows) ";
        }
        read.fromDb = answer.ok() ? Json::parse(answer.rows[0][2].value_or("[]")) : Json::array();

        HttpRequest request;
        request.method = "GET";
        request.target = restTarget(table, shape);
        RestTables &local = backend.tables();
        const std::uint64_t looked = local.rowsLookedAt();
        const HttpResponse response = local.handle(request, Caller::user(userId(reader)));
        read.lookedAtLocally = local.rowsLookedAt() - looked;
        EXPECT_EQ(response.status, 200) << context << ": " << response.body.constData();
        read.fromLocal = response.status == 200 ? Json::parse(response.body.toStdString()) : Json::array();
        return read;
    }

    // What a member of a with this role (none: the user of no company) reads of the table without
    // a filter, where that is plain: a company table's rows of a when the role reads them all.
    [[nodiscard]] std::optional<std::size_t> plainCount(const TableDef &table, const char *reader) {
        if (std::string(reader) == "nobody") return table.scope == RowScope::Profile ? 1 : 0;
        if (table.scope != RowScope::Company) return std::nullopt;
        const QString role = QString::fromLatin1(reader);
        if (!table.ownRowsOnly.nobody() && table.ownRowsOnly.allows(role)) return std::nullopt;
        if (!table.read.allows(role)) return 0;
        return backend.tables().rowsWhere(table.name, QStringLiteral("company_id"), Json(rowId("companies", "a"))).size();
    }
};

TEST_F(MemberReads, EachReadFindsTheReadersRowsThroughAnIndexBesideOthersHundredThousand) {
    addOthersRowsToTheDatabase();
    RestTables &local = backend.tables();
    const std::vector<TableDef> &tables = BackendSchema::hosted().tables();
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const TableDef &table = tables[t];
        if (!readByMembers(table)) continue;
        // The local backend holds the others' rows of one table at a time.
        const std::vector<Json> own = local.rows(table.name);
        std::vector<Json> withOthers = own;
        const std::vector<BulkColumn> columns = bulkColumns(table, t, rowOf(table, "b"), rowId("companies", "c"));
        for (int n = 1; n <= kOthersRowsLocally; ++n) withOthers.push_back(bulkRow(columns, n, kOthersRowsLocally));
        local.restore(table.name, std::move(withOthers));
        for (const ReadShape &shape : shapesOf(table)) {
            for (const char *reader : kReaders) {
                const std::string context = std::string(reader) + " reading " + table.name.toStdString() + ", " + shape.what;
                const Read read = readAs(reader, table, shape);
                EXPECT_TRUE(read.work.seqScans.empty()) << context << "\n" << read.work.text;
                EXPECT_LE(read.work.removed, kFew) << context << "\n" << read.work.text;
                EXPECT_LE(read.scanned, kFew) << context << ": the helpers scanned " << read.scans;
                EXPECT_LE(read.lookedAtLocally, std::uint64_t(kFew)) << context << " on the local backend";

                // The same rows on both, none of the others'.
                EXPECT_EQ(answeredKeys(table, read.fromDb, shape.embedded), answeredKeys(table, read.fromLocal, shape.embedded)) << context;
                const char *companyColumn = table.scope == RowScope::CompanyRow ? "id" : "company_id";
                for (const Json &row : read.fromDb) {
                    for (const char *other : {"b", "c"}) {
                        EXPECT_NE(row.value(companyColumn, Json()), Json(rowId("companies", other))) << context << ": " << row.dump();
                    }
                }
                if (shape.filters.empty()) {
                    if (const std::optional<std::size_t> count = plainCount(table, reader)) EXPECT_EQ(read.fromDb.size(), *count) << context;
                }
            }
        }
        // b's owner opens what b's other parent holds: its rows alone are looked at, though the
        // database guesses that b holds a few hundred rows and b holds fifty thousand.
        for (const ReadShape &shape : otherParentShapesOf(table)) {
            const std::string context = "b-owner reading " + table.name.toStdString() + ", " + shape.what;
            const Read read = readAs("b-owner", table, shape);
            EXPECT_TRUE(read.work.seqScans.empty()) << context << "\n" << read.work.text;
            EXPECT_LE(read.work.removed, kFew) << context << "\n" << read.work.text;
            EXPECT_LE(read.scanned, kFew) << context << ": the helpers scanned " << read.scans;
            EXPECT_EQ(read.fromDb.size(), std::size_t(kOtherParentRows)) << context;
            EXPECT_LE(read.lookedAtLocally, std::uint64_t(kOtherParentRows + kFew)) << context << " on the local backend";
            EXPECT_EQ(answeredIds(table, read.fromDb), answeredIds(table, read.fromLocal)) << context;
        }
        local.restore(table.name, own);
    }
}

} // namespace
} // namespace tesmaro::test
