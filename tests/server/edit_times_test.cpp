// Edit times are the backend's, on both backends: a quote's, a position's and a cost row's time
// (updated_at) and their columns' times (edited_at) are never later than the backend's clock: a
// later one, as a computer whose clock runs ahead sends, counts as the moment the edit arrives;
// an infinity, a text that is no time or a time before the program existed is refused alike
// (22007), through a table write and through save_quote_item. Every role, two companies whose
// numbers coincide; a colleague's real later edit wins over one stamped ahead; what earlier
// versions stored is repaired.
#include "data/backend/backend_client.h"
#include "data/repo.h"
#include "server/local/local_backend.h"
#include "server/local/quote_procedures.h"
#include "server/local/rest_values.h"
#include "server/local/table_store.h"
#include "tests/server/support/hosted_rest.h"
#include "tests/server/support/two_companies_test.h"
#include "tests/support/await_task.h"
#include "tests/support/named_ids.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

namespace tesmaro::test {
namespace {

const char *const kEditors[] = {"owner", "admin", "sales", "accountant", "partner"};
const char *const kOthers[] = {"production", "field"};
constexpr const char *kPast = "2026-01-01T08:00:00.000Z";
constexpr const char *kAhead = "2099-01-01T00:00:00.000Z";
// Before the program existed: a clock that was never set, or one that took a proxy's Date.
constexpr const char *kUnset = "1970-01-01T00:00:00.000Z";
constexpr const char *kBeforeFloor = "2023-12-31T23:59:59.999Z";
const std::string kBeforeTheFloor = "refused 22007 edit time out of range: before 2024-01-01";

struct TableWrite {
    const char *table;
    Json body;
};

struct ProcedureCall {
    Json params;
};

// A stored time to look at after the request: "<table>.updated_at" or "<table>.edited_at.<column>"
// of company A's row, and what it holds: "now" (the backend's time of the request), "as sent" (the
// past time the request carried) or "none".
struct StoredTime {
    std::string field;
    std::string holds;
};

struct EditCase {
    std::string sender;
    std::string what;
    std::variant<TableWrite, ProcedureCall> request;
    std::string outcome;  // "changed <n>", "done" or "refused <code> <message>"
    std::vector<StoredTime> times = {};
};

std::string badTime(const std::string &text) {
    return "refused 22007 invalid input syntax for type timestamp with time zone: \"" + text + "\"";
}

QDateTime timeOf(const std::string &text) {
    return QDateTime::fromString(QString::fromStdString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
}

class EditTimes : public TwoCompaniesTest {
public:
    EditTimes() : TwoCompaniesTest("et", "edits.example") {}

protected:
    void SetUp() override {
        DbTest::SetUp();
        clearTables();
        for (const char *person : kEditors) addPerson(person);
        for (const char *person : kOthers) addPerson(person);
        addPerson("b-owner");
        storeCompanies();
        for (const char *role : kEditors) member("a", role, role);
        for (const char *role : kOthers) member("a", role, role);
        member("b", "b-owner", "owner");
        storeEveryTable();
    }

    [[nodiscard]] Json position(Json columns) const {
        columns["id"] = rowId("quote_items", "a");
        columns["quote_id"] = rowId("quotes", "a");
        return columns;
    }
    [[nodiscard]] Json change(Json columns, const Json &cost = nullptr) const {
        return {{"p_quote", rowId("quotes", "a")}, {"p_item", position(std::move(columns))}, {"p_cost", cost}};
    }

    static std::string localRefusal(const HttpResponse &response) {
        const Json body = Json::parse(response.body.toStdString(), nullptr, false);
        if (!body.is_object()) return "refused ?";
        return "refused " + body.value("code", std::string("?")) + " " + body.value("message", std::string());
    }
    static std::string dbRefusal(const PgResult &result) { return "refused " + result.code + " " + result.primary(); }

    std::string local(const EditCase &line) { return local(line, backend.tables()); }
    std::string local(const EditCase &line, RestTables &tables) {
        HttpRequest http;
        http.headers = {{"apikey", BackendServer::kKey},
                        {"Authorization", "Bearer " + tokenOf(line.sender).toUtf8()},
                        {"Content-Type", "application/json"},
                        {"Prefer", "count=exact"}};
        if (const TableWrite *write = std::get_if<TableWrite>(&line.request)) {
            http.method = "PATCH";
            http.target = QByteArray::fromStdString("/rest/v1/" + std::string(write->table) + "?id=eq." + rowId(write->table, "a"));
            http.body = QByteArray::fromStdString(write->body.dump());
            const HttpResponse response = tables.handle(http, Caller::user(userId(line.sender)));
            if (response.status >= 400) return localRefusal(response);
            for (const auto &[header, value] : response.headers) {
                if (header.compare("Content-Range", Qt::CaseInsensitive) == 0) return "changed " + value.mid(value.indexOf('/') + 1).toStdString();
            }
            return "changed ?";
        }
        http.method = "POST";
        http.target = "/rest/v1/rpc/save_quote_item";
        http.body = QByteArray::fromStdString(std::get<ProcedureCall>(line.request).params.dump());
        const HttpResponse response = tables.handle(http, Caller::user(userId(line.sender)));
        return response.status < 400 ? "done" : localRefusal(response);
    }

    std::string remote(const EditCase &line) {
        const Caller caller = Caller::user(userId(line.sender));
        if (const TableWrite *write = std::get_if<TableWrite>(&line.request)) {
            const std::string name = "public." + std::string(write->table);
            std::string columns;
            for (const auto &[column, value] : write->body.items()) columns += (columns.empty() ? "" : ", ") + column;
            // As the REST service writes a body: its columns from json_populate_record.
            const PgResult result = asCaller(caller,
                                             "update " + name + " set (" + columns + ") = (select " + columns +
                                                 " from json_populate_record(null::" + name + ", $1)) where id = $2",
                                             {write->body.dump(), rowId(write->table, "a")}, true);
            return result.ok() ? "changed " + std::to_string(result.changed) : dbRefusal(result);
        }
        const Json &params = std::get<ProcedureCall>(line.request).params;
        const PgResult result = asCaller(caller,
                                         "select public.save_quote_item(p_quote => $1, p_item => $2, p_cost => $3)::text",
                                         {params["p_quote"].get<std::string>(), params["p_item"].dump(),
                                          params["p_cost"].is_null() ? std::nullopt : std::optional(params["p_cost"].dump())},
                                         true);
        return result.ok() ? "done" : dbRefusal(result);
    }

    // Company A's stored row of the table, as JSON.
    Json localRow(const std::string &table) { return localRow(table, backend.tables()); }
    Json localRow(const std::string &table, const RestTables &tables) {
        const bool cost = table == "quote_item_costs";
        return tables
            .rowsWhere(QString::fromStdString(table), cost ? QStringLiteral("item_id") : QStringLiteral("id"),
                       Json(rowId(cost ? "quote_items" : QString::fromStdString(table), "a")))
            .at(0);
    }
    Json remoteRow(const std::string &table) {
        const bool cost = table == "quote_item_costs";
        const PgResult row = db().exec("select to_jsonb(t)::text from public." + table + " t where " + (cost ? "item_id" : "id") + " = $1",
                                       {rowId(cost ? "quote_items" : QString::fromStdString(table), "a")});
        return Json::parse(row.value());
    }

    // What a stored time holds, against the moments before and after the request.
    static std::string holds(const Json &row, const std::string &field, const QDateTime &before, const QDateTime &after) {
        const std::string column = field.substr(field.find('.') + 1);
        Json value = column.rfind("edited_at.", 0) == 0 ? row.value("edited_at", Json::object()).value(column.substr(10), Json())
                                                         : row.value(column, Json());
        if (!value.is_string()) return value.is_null() ? "none" : value.dump();
        const QDateTime at = timeOf(value.get<std::string>());
        if (at == timeOf(kPast)) return "as sent";
        if (at >= before.addSecs(-1) && at <= after.addSecs(1)) return "now";
        return value.get<std::string>();
    }

    void expectAll(const std::vector<EditCase> &lines) {
        for (const EditCase &line : lines) {
            const auto check = [&](const char *side, const std::function<std::string()> &send, const std::function<Json(const std::string &)> &row) {
                const QDateTime before = QDateTime::currentDateTimeUtc();
                EXPECT_EQ(send(), line.outcome) << side << ", " << line.sender << ": " << line.what;
                const QDateTime after = QDateTime::currentDateTimeUtc();
                for (const StoredTime &time : line.times) {
                    const std::string table = time.field.substr(0, time.field.find('.'));
                    EXPECT_EQ(holds(row(table), time.field, before, after), time.holds)
                        << side << ", " << line.sender << ": " << line.what << ", " << time.field;
                }
            };
            check("local backend", [&] { return local(line); }, [&](const std::string &table) { return localRow(table); });
            check("database", [&] { return remote(line); }, [&](const std::string &table) { return remoteRow(table); });
        }
    }

    QuoteProcedures quotes{backend};
};

TEST_F(EditTimes, NoEditTimeIsLaterThanTheBackendsClockAndNoneIsInfinite) {
    const std::string theirs = "refused 23503 insert or update on table \"quote_items\" violates foreign key constraint "
                               "\"quote_items_quote_id_fkey\"";
    const Json cost{{"item_id", rowId("quote_items", "a")}, {"company_id", rowId("companies", "a")}, {"unit_cost", 40}};
    std::vector<EditCase> lines{
        // A time in the past is the edit's own.
        {"owner", "retitles at a past time", TableWrite{"quotes", {{"title", "Më herët"}, {"updated_at", kPast}}}, "changed 1",
         {{"quotes.updated_at", "as sent"}, {"quotes.edited_at.title", "as sent"}}},
        {"owner", "renames a position at a past time", ProcedureCall{change({{"name", "Më herët"}, {"updated_at", kPast}}, cost)}, "done",
         {{"quote_items.updated_at", "as sent"}, {"quote_items.edited_at.name", "as sent"}, {"quote_item_costs.edited_at.unit_cost", "as sent"}}},
        // The same edits a day ahead, and edit times given as they are, as a replay merges them.
        {"owner", "prices a position ahead with its cost", ProcedureCall{change({{"unit_price", 90}, {"updated_at", kAhead}}, cost)}, "done",
         {{"quote_items.updated_at", "now"}, {"quote_items.edited_at.unit_price", "now"}, {"quote_item_costs.updated_at", "now"},
          {"quote_item_costs.edited_at.unit_cost", "now"}}},
        {"owner", "gives a column's time ahead", TableWrite{"quotes", {{"notes", "Shënim"}, {"edited_at", {{"notes", kAhead}}}}}, "changed 1",
         {{"quotes.edited_at.notes", "now"}}},
        {"owner", "gives a column's time as infinity", TableWrite{"quotes", {{"edited_at", {{"notes", "infinity"}}}}}, badTime("infinity")},
        {"owner", "gives a column's time as NaN", TableWrite{"quotes", {{"edited_at", {{"notes", "NaN"}}}}}, badTime("NaN")},
        {"owner", "gives a column's time as a number", TableWrite{"quotes", {{"edited_at", {{"notes", 5}}}}}, badTime("5")},
        {"owner", "stamps a position -infinity", ProcedureCall{change({{"name", "X"}, {"updated_at", "-infinity"}})}, badTime("-infinity")},
        {"owner", "stamps a position Infinity", ProcedureCall{change({{"name", "X"}, {"updated_at", "Infinity"}})}, badTime("Infinity")},
        {"owner", "stamps a position \"soon\"", ProcedureCall{change({{"name", "X"}, {"updated_at", "soon"}})}, badTime("soon")},
        {"owner", "stamps a position 5", ProcedureCall{change({{"name", "X"}, {"updated_at", 5}})}, badTime("5")},
        // The roles without quotes reach nothing; B's owner does not reach A's rows.
        {"b-owner", "retitles A's Q-0001 ahead", TableWrite{"quotes", {{"title", "E huaj"}, {"updated_at", kAhead}}}, "changed 0"},
        {"b-owner", "stamps A's position infinity", ProcedureCall{change({{"name", "E huaj"}, {"updated_at", "infinity"}})}, theirs},
    };
    for (const char *role : kEditors) {
        const std::string who = role;
        lines.push_back({who, "retitles a day ahead", TableWrite{"quotes", {{"title", "Nga " + who}, {"updated_at", kAhead}}}, "changed 1",
                         {{"quotes.updated_at", "now"}, {"quotes.edited_at.title", "now"}}});
        lines.push_back({who, "stamps the quote infinity", TableWrite{"quotes", {{"updated_at", "infinity"}}}, badTime("infinity")});
        lines.push_back({who, "renames a position a day ahead", ProcedureCall{change({{"name", "Nga " + who}, {"updated_at", kAhead}})}, "done",
                         {{"quote_items.updated_at", "now"}, {"quote_items.edited_at.name", "now"}}});
        lines.push_back({who, "stamps a position infinity", ProcedureCall{change({{"name", "X"}, {"updated_at", "infinity"}})}, badTime("infinity")});
    }
    for (const char *role : kOthers) {
        const std::string who = role;
        lines.push_back({who, "retitles a day ahead", TableWrite{"quotes", {{"title", "Nga " + who}, {"updated_at", kAhead}}}, "changed 0"});
        lines.push_back({who, "renames a position a day ahead", ProcedureCall{change({{"name", "X"}, {"updated_at", kAhead}})},
                         "refused 42501 not allowed in this company"});
    }
    expectAll(lines);
}

// A time before the program existed (2024-01-01) can only be wrong: refused as an infinite one
// is, by every role that edits quotes, in a row's time and in a column's, through a table write and
// through save_quote_item; a time after it, as an edit made offline and sent days later carries,
// is the edit's own. The roles without quotes and the other company reach nothing.
TEST_F(EditTimes, NoEditTimeIsBeforeTheProgramExisted) {
    const std::string theirs = "refused 23503 insert or update on table \"quote_items\" violates foreign key constraint "
                               "\"quote_items_quote_id_fkey\"";
    const Json cost{{"item_id", rowId("quote_items", "a")}, {"company_id", rowId("companies", "a")}, {"unit_cost", 40}};
    std::vector<EditCase> lines{
        {"owner", "prices a position with its cost at 1970", ProcedureCall{change({{"unit_price", 90}, {"updated_at", kUnset}}, cost)},
         kBeforeTheFloor},
        {"owner", "gives a column's time at 1970", TableWrite{"quotes", {{"notes", "Shënim"}, {"edited_at", {{"notes", kUnset}}}}},
         kBeforeTheFloor},
        // Sent long after it was made, an edit keeps its own time.
        {"owner", "renames a position made offline long before", ProcedureCall{change({{"name", "Nga larg"}, {"updated_at", kPast}})}, "done",
         {{"quote_items.updated_at", "as sent"}, {"quote_items.edited_at.name", "as sent"}}},
        {"b-owner", "retitles A's Q-0001 at 1970", TableWrite{"quotes", {{"title", "E huaj"}, {"updated_at", kUnset}}}, "changed 0"},
        {"b-owner", "stamps A's position at 1970", ProcedureCall{change({{"name", "E huaj"}, {"updated_at", kUnset}})}, theirs},
    };
    for (const char *role : kEditors) {
        const std::string who = role;
        lines.push_back({who, "retitles at 1970", TableWrite{"quotes", {{"title", "Nga " + who}, {"updated_at", kUnset}}}, kBeforeTheFloor});
        lines.push_back({who, "gives a title's time a moment before the floor",
                         TableWrite{"quotes", {{"title", "Nga " + who}, {"edited_at", {{"title", kBeforeFloor}}}}}, kBeforeTheFloor});
        lines.push_back({who, "renames a position at 1970", ProcedureCall{change({{"name", "Nga " + who}, {"updated_at", kUnset}})},
                         kBeforeTheFloor});
        lines.push_back({who, "renames a position a moment before the floor",
                         ProcedureCall{change({{"name", "Nga " + who}, {"updated_at", kBeforeFloor}})}, kBeforeTheFloor});
        lines.push_back({who, "retitles at a past time", TableWrite{"quotes", {{"title", "Më herët " + who}, {"updated_at", kPast}}}, "changed 1",
                         {{"quotes.updated_at", "as sent"}}});
    }
    for (const char *role : kOthers) {
        const std::string who = role;
        lines.push_back({who, "retitles at 1970", TableWrite{"quotes", {{"title", "Nga " + who}, {"updated_at", kUnset}}}, "changed 0"});
        lines.push_back({who, "renames a position at 1970", ProcedureCall{change({{"name", "X"}, {"updated_at", kUnset}})},
                         "refused 42501 not allowed in this company"});
    }
    expectAll(lines);
}

// Times an earlier version stored before the floor (its clock taken from a wrong Date): the
// database's repair drops them, as it drops a time that is no time, and the position takes edits
// again.
TEST_F(EditTimes, TimesStoredBeforeTheFloorAreDropped) {
    const std::string item = rowId("quote_items", "a");
    ASSERT_TRUE(db().exec("set session_replication_role = replica").ok());
    const PgResult frozen = db().exec("update public.quote_items set updated_at = $2::timestamptz, edited_at = $3::jsonb where id = $1",
                                      {item, kUnset, Json{{"name", kUnset}, {"qty", kBeforeFloor}, {"kind", kPast}}.dump()});
    ASSERT_TRUE(db().exec("set session_replication_role = origin").ok());
    ASSERT_TRUE(frozen.ok()) << frozen.message;
    ASSERT_TRUE(db().exec("select private.repair_edit_times()").ok());
    const Json row = remoteRow("quote_items");
    EXPECT_TRUE(row["updated_at"].is_null()) << row["updated_at"];
    EXPECT_EQ(row["edited_at"], Json({{"kind", kPast}}));
    const EditCase rename{"owner", "renames", ProcedureCall{change({{"name", "Sot"}, {"updated_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}})},
                          "done"};
    EXPECT_EQ(remote(rename), "done");
    EXPECT_EQ(remoteRow("quote_items")["name"], "Sot");
}

// Times earlier versions stored before the backend kept its times and its floor, as a data file of
// the local backend (which a version of before wrote) and the database (before its migrations) hold
// them: the local backend mends them at its start as the database's repair does, field for field (a
// time before 2024, -infinity or no time is dropped, one ahead or infinite stands for the moment of
// the mending), says so in a line for each, and stores them so; the quote and its position, whose
// edits were refused until then, take edits again on both.
TEST_F(EditTimes, TimesStoredByEarlierVersionsAreMendedAtTheLocalBackendsStartAsByTheDatabase) {
    struct Frozen {
        std::string table;
        Json updatedAt;
        Json edited;
        // What each time holds once mended: "now", "none" (dropped) or "as sent" (kPast, kept).
        std::vector<std::pair<std::string, std::string>> mended;
    };
    const std::vector<Frozen> rows{
        {"quotes", kAhead, {{"title", "-infinity"}, {"notes", kBeforeFloor}, {"discount_pct", kPast}},
         {{"updated_at", "now"}, {"edited_at.title", "none"}, {"edited_at.notes", "none"}, {"edited_at.discount_pct", "as sent"}}},
        {"quote_items", kUnset,
         {{"name", kUnset}, {"qty", kBeforeFloor}, {"unit_price", "-infinity"}, {"notes", "infinity"}, {"width_mm", kAhead},
          {"design", "garbage"}, {"kind", kPast}},
         {{"updated_at", "none"}, {"edited_at.name", "none"}, {"edited_at.qty", "none"}, {"edited_at.unit_price", "none"},
          {"edited_at.notes", "now"}, {"edited_at.width_mm", "now"}, {"edited_at.design", "none"}, {"edited_at.kind", "as sent"}}},
        {"quote_item_costs", "-infinity", {{"unit_cost", kPast}, {"bom", 5}}, {{"updated_at", "none"}, {"edited_at.unit_cost", "as sent"}, {"edited_at.bom", "none"}}},
    };
    const auto keyColumn = [](const std::string &table) { return table == "quote_item_costs" ? "item_id" : "id"; };
    const auto keyOf = [this](const std::string &table) {
        return rowId(table == "quote_item_costs" ? QStringLiteral("quote_items") : QString::fromStdString(table), "a");
    };

    // The database as earlier versions left it, mended by its migrations' repair.
    ASSERT_TRUE(db().exec("set session_replication_role = replica").ok());
    for (const Frozen &row : rows) {
        const PgResult frozen = db().exec("update public." + row.table + " set updated_at = $2::timestamptz, edited_at = $3::jsonb where " +
                                              keyColumn(row.table) + " = $1",
                                          {keyOf(row.table), row.updatedAt.get<std::string>(), row.edited.dump()});
        ASSERT_TRUE(frozen.ok() && frozen.changed == 1) << row.table << ": " << frozen.message;
    }
    ASSERT_TRUE(db().exec("set session_replication_role = origin").ok());
    const QDateTime repairing = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(db().exec("select private.repair_edit_times()").ok());
    const QDateTime repaired = QDateTime::currentDateTimeUtc();

    // A data file of the local backend that holds the same rows, and the sign-in state.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("backend.sqlite"));
    {
        TableStore store(file);
        std::vector<RestTables::Change> changes;
        for (const TableDef &table : BackendSchema::hosted().tables()) {
            for (Json row : backend.tables().rows(table.name)) {
                for (const Frozen &each : rows) {
                    if (each.table != table.name.toStdString() || row[keyColumn(each.table)] != keyOf(each.table)) continue;
                    row["updated_at"] = each.updatedAt;
                    row["edited_at"] = each.edited;
                }
                changes.push_back({table.name, rest::keyOf(table, row), row});
            }
        }
        store.save(changes);
        // The users and their sessions too: procedures read the caller from the token.
        store.saveSignIn(backend.auth().rows());
    }
    QStringList printed;
    const auto start = [&] {
        return std::make_unique<LocalBackend>(LocalBackend::Options{.dataFile = file, .print = [&printed](const QString &line) { printed << line; }});
    };
    const QDateTime starting = QDateTime::currentDateTimeUtc();
    std::unique_ptr<LocalBackend> fromFile = start();
    const QDateTime started = QDateTime::currentDateTimeUtc();

    QStringList told;
    for (const Frozen &row : rows) {
        SCOPED_TRACE(row.table);
        for (const auto &[field, holds] : row.mended) {
            EXPECT_EQ(this->holds(remoteRow(row.table), row.table + "." + field, repairing, repaired), holds) << "database, " << field;
            EXPECT_EQ(this->holds(localRow(row.table, fromFile->backend().tables()), row.table + "." + field, starting, started), holds)
                << "local backend, " << field;
            if (holds == "as sent") continue;
            told << QStringLiteral("The stored edit time %1.%2 in the row %3 was %4")
                        .arg(QString::fromStdString(row.table), QString::fromStdString(field), QString::fromStdString(keyOf(row.table)),
                             holds == "now" ? QStringLiteral("later than the backend's clock or infinite: it is now")
                                            : QStringLiteral("before 2024-01-01 or no time: it is dropped"));
        }
        // No time is left that the backend does not take.
        EXPECT_EQ(localRow(row.table, fromFile->backend().tables())["edited_at"].size(), remoteRow(row.table)["edited_at"].size());
    }
    QStringList said = printed.filter(QStringLiteral("stored edit time"));
    said.sort();
    told.sort();
    EXPECT_EQ(said, told);

    const std::string later = QDateTime::currentDateTimeUtc().addSecs(1).toString(Qt::ISODateWithMs).toStdString();
    const Json cost{{"item_id", rowId("quote_items", "a")}, {"company_id", rowId("companies", "a")}, {"unit_cost", 40}};
    const EditCase rename{"owner", "renames the position", ProcedureCall{change({{"name", "Sot"}, {"updated_at", later}}, cost)}, "done"};
    const EditCase retitle{"owner", "retitles the quote", TableWrite{"quotes", {{"title", "Sot"}, {"updated_at", later}}}, "changed 1"};
    for (const EditCase &edit : {rename, retitle}) {
        EXPECT_EQ(local(edit, fromFile->backend().tables()), edit.outcome) << edit.what;
        EXPECT_EQ(remote(edit), edit.outcome) << edit.what;
    }
    EXPECT_EQ(localRow("quote_items", fromFile->backend().tables())["name"], "Sot");
    EXPECT_EQ(remoteRow("quote_items")["name"], "Sot");
    EXPECT_EQ(localRow("quotes", fromFile->backend().tables())["title"], "Sot");
    EXPECT_EQ(localRow("quote_item_costs", fromFile->backend().tables())["unit_cost"], 40);

    // Mended in the file: the next start finds nothing to mend, and the edits are there.
    fromFile.reset();
    printed.clear();
    fromFile = start();
    EXPECT_TRUE(printed.filter(QStringLiteral("stored edit time")).isEmpty()) << printed.join(u'\n').toStdString();
    EXPECT_EQ(localRow("quote_items", fromFile->backend().tables())["name"], "Sot");
}

// Through the program's own client against the database: one answer dated 1970 or 2099 by a proxy
// on the way. The client stamps the owner's edit in the backend's true time all the same; a
// colleague renames the position a second later, and the owner's edit, sent after that (as one
// made offline is), is taken and leaves the colleague's later name, instead of being refused as
// 1970 or winning as 2099.
TEST_F(EditTimes, AWrongDateThroughTheClientMovesNoEditTime) {
    ASSERT_TRUE(backend.start());
    HostedRest hosted{backend};
    ASSERT_TRUE(hosted.start());
    for (const QDateTime &wrong : {QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC)}) {
        SCOPED_TRACE(wrong.toString(Qt::ISODate).toStdString());
        hosted.connectClient();
        BackendClient &client = BackendClient::instance();
        client.setSession(userId("owner"), tokenOf("owner"));
        (void)awaitTask(client.rpc(QStringLiteral("is_platform_admin")));
        hosted.server().addFault("POST", "/rest/v1/rpc/is_platform_admin", Fault::redate(wrong, 1));
        (void)awaitTask(client.rpc(QStringLiteral("is_platform_admin")));
        const std::string made = Repo::utcNow().toStdString();
        EXPECT_LE(qAbs(QDateTime::fromString(QString::fromStdString(made), Qt::ISODateWithMs).msecsTo(QDateTime::currentDateTimeUtc())), 2000);
        // The client knows the backend's time to the second that its Date tells.
        QTest::qWait(1100);
        const std::string colleagues = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(remote({"sales", "renames later", ProcedureCall{change({{"name", "Nga kolegu"}, {"updated_at", colleagues}})}, "done"}), "done");
        EXPECT_NO_THROW((void)awaitTask(client.rpc(QStringLiteral("save_quote_item"), change({{"name", "Nga pronari"}, {"updated_at", made}}))));
        EXPECT_EQ(remoteRow("quote_items")["name"], "Nga kolegu");
        client.clearSession();
    }
}

// A computer whose clock runs five minutes ahead saves a position; a colleague renames it a
// moment later with a true time: the colleague's later name stands, on both backends.
TEST_F(EditTimes, AColleaguesRealLaterEditWinsOverOneStampedAhead) {
    const auto ahead = [] { return QDateTime::currentDateTimeUtc().addSecs(300).toString(Qt::ISODateWithMs).toStdString(); };
    const auto now = [] { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); };
    EditCase fast{"sales", "renames ahead", ProcedureCall{change({{"name", "Nga ora e shpejtë"}, {"updated_at", ahead()}})}, "done"};
    EXPECT_EQ(local(fast), "done");
    EditCase later{"owner", "renames later", ProcedureCall{change({{"name", "Më vonë"}, {"updated_at", now()}})}, "done"};
    EXPECT_EQ(local(later), "done");
    EXPECT_EQ(localRow("quote_items")["name"], "Më vonë");

    std::get<ProcedureCall>(fast.request).params = change({{"name", "Nga ora e shpejtë"}, {"updated_at", ahead()}});
    EXPECT_EQ(remote(fast), "done");
    std::get<ProcedureCall>(later.request).params = change({{"name", "Më vonë"}, {"updated_at", now()}});
    EXPECT_EQ(remote(later), "done");
    EXPECT_EQ(remoteRow("quote_items")["name"], "Më vonë");
}

// Rows stored before the backend kept its times: an infinity or a time ahead stands for the
// moment of the repair, a time that is no time is dropped, and the position takes edits again.
TEST_F(EditTimes, TimesStoredAheadOrInfiniteByEarlierVersionsAreRepaired) {
    const std::string item = rowId("quote_items", "a");
    ASSERT_TRUE(db().exec("set session_replication_role = replica").ok());
    const PgResult frozen = db().exec("update public.quote_items set updated_at = 'infinity', edited_at = $2::jsonb where id = $1",
                                      {item, Json{{"name", "infinity"}, {"qty", kAhead}, {"notes", "garbage"}, {"kind", kPast}}.dump()});
    ASSERT_TRUE(db().exec("set session_replication_role = origin").ok());
    ASSERT_TRUE(frozen.ok()) << frozen.message;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(db().exec("select private.repair_edit_times()").ok());
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const Json row = remoteRow("quote_items");
    EXPECT_EQ(holds(row, "quote_items.updated_at", before, after), "now");
    EXPECT_EQ(holds(row, "quote_items.edited_at.name", before, after), "now");
    EXPECT_EQ(holds(row, "quote_items.edited_at.qty", before, after), "now");
    EXPECT_EQ(holds(row, "quote_items.edited_at.kind", before, after), "as sent");
    EXPECT_FALSE(row["edited_at"].contains("notes"));
    const EditCase rename{"owner", "renames", ProcedureCall{change({{"name", "Sot"},
                                                                     {"updated_at", QDateTime::currentDateTimeUtc().addSecs(1).toString(Qt::ISODateWithMs).toStdString()}})},
                          "done"};
    EXPECT_EQ(remote(rename), "done");
    EXPECT_EQ(remoteRow("quote_items")["name"], "Sot");
}

} // namespace
} // namespace tesmaro::test
