/*
 * Puts one described table request to both backends and boils each answer down to the same short
 * text, so that a test can compare the two with a plain equality. localOutcome() does its half in
 * one call: it builds the REST request, hands it to the tables and reads the status, body and
 * Content-Range. The database half is split: sendToDb() starts the matching statement through
 * DbTest, and dbOutcome() collects its answer. So sendToDb() has to come first, and dbOutcome()
 * needs the same request again, since its kind decides how the answer is read.
 */
#include "tests/server/support/table_requests.h"

#include "tests/server/support/db_test.h"

#include <algorithm>
#include <vector>

namespace tesmaro::test {
namespace {

// An empty code means success: refusedOr("42501", {}) gives "refused 42501", while refusedOr("",
// "x") gives "x".
std::string refusedOr(const std::string &code, const std::string &value) {
    return code.empty() ? value : "refused " + code;
}

// A string loses its JSON quotes so that it equals the database's ::text; a null dumps as "null",
// the word dbOutcome() puts for a null column.
std::string valueText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Sorted here by bytes, so that neither backend's row order or collation matters: {"b", "a"} gives
// "seen a b", and no rows give "seen".
std::string seen(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    std::string out = "seen";
    for (const std::string &one : values) out += " " + one;
    return out;
}

// Takes the first column of the primary key, which must not be empty; a row is addressed by that
// column alone.
std::string keyOf(const TableDef &table) {
    return table.primaryKey.front().toStdString();
}

std::string readColumn(const TableDef &table, const TableRequest &request) {
    return request.column.empty() ? keyOf(table) : request.column;
}

} // namespace

std::string localOutcome(RestTables &tables, const Caller &caller, const TableDef &table, const TableRequest &request) {
    const std::string name = table.name.toStdString();
    const std::string key = keyOf(table);
    HttpRequest http;
    // The exact count is asked for because the "changed" outcome is read from the total in
    // Content-Range.
    http.headers = {{"Content-Type", "application/json"}, {"Prefer", "count=exact"}};
    switch (request.kind) {
    case TableRequest::Kind::Read:
        http.method = "GET";
        http.target = QByteArray::fromStdString("/rest/v1/" + name + "?select=" + readColumn(table, request) +
                                                (request.keyValue.empty() ? "" : "&" + key + "=eq." + request.keyValue));
        break;
    case TableRequest::Kind::Insert:
        http.method = "POST";
        http.target = QByteArray::fromStdString("/rest/v1/" + name);
        break;
    case TableRequest::Kind::Upsert:
        http.method = "POST";
        http.target = QByteArray::fromStdString("/rest/v1/" + name + "?on_conflict=" + key);
        // This replaces the whole header list set above, so the content type and the count are
        // named again.
        http.headers = {{"Content-Type", "application/json"}, {"Prefer", "resolution=merge-duplicates,count=exact"}};
        break;
    case TableRequest::Kind::Update:
        http.method = "PATCH";
        http.target = QByteArray::fromStdString("/rest/v1/" + name + "?" + key + "=eq." + request.keyValue);
        break;
    case TableRequest::Kind::Delete:
        http.method = "DELETE";
        http.target = QByteArray::fromStdString("/rest/v1/" + name + "?" + key + "=eq." + request.keyValue);
        break;
    }
    // A request without a body sends nothing rather than the text "null".
    if (!request.body.is_null()) http.body = QByteArray::fromStdString(request.body.dump());
    const HttpResponse response = tables.handle(http, caller);
    // Parsed without exceptions: a body that is no JSON becomes a discarded value, which is no
    // object, so a refusal then reads "refused ?".
    const Json body = response.body.isEmpty() ? Json() : Json::parse(response.body.toStdString(), nullptr, false);
    if (response.status >= 400) return refusedOr(body.is_object() ? body.value("code", std::string("?")) : "?", {});
    if (request.kind == TableRequest::Kind::Read) {
        std::vector<std::string> values;
        for (const Json &row : body) values.push_back(valueText(row[readColumn(table, request)]));
        return seen(values);
    }
    QByteArray range;
    for (const auto &[header, value] : response.headers) {
        if (header.compare("Content-Range", Qt::CaseInsensitive) == 0) range = value;
    }
    // The total follows the slash: "0-2/3" gives "changed 3". Without the header indexOf() is -1,
    // mid(0) is empty, and the outcome has no number.
    return "changed " + range.mid(range.indexOf('/') + 1).toStdString();
}

void sendToDb(const Caller &caller, const TableDef &table, const TableRequest &request, bool keep) {
    const std::string name = qualifiedName(table).toStdString();
    const std::string key = keyOf(table);
    std::vector<std::string> columns;
    if (request.body.is_object()) {
        // Naming just the columns sent leaves the others to their defaults on insert and to their
        // old values on update.
        for (const auto &[column, value] : request.body.items()) columns.push_back(column);
    }
    std::string list;
    for (const std::string &column : columns) list += (list.empty() ? "" : ", ") + column;
    // The database itself converts each JSON value to its column's type. Columns missing from the
    // body come out null, which is why the statements select from the record by name.
    const std::string record = "json_populate_record(null::" + name + ", $1)";
    std::string sql;
    std::vector<std::optional<std::string>> params;
    switch (request.kind) {
    case TableRequest::Kind::Read:
        sql = "select " + readColumn(table, request) + "::text from " + name + (request.keyValue.empty() ? "" : " where " + key + " = $1") +
              " order by 1";
        if (!request.keyValue.empty()) params.emplace_back(request.keyValue);
        break;
    case TableRequest::Kind::Insert:
    case TableRequest::Kind::Upsert:
        sql = "insert into " + name + " (" + list + ") select " + list + " from " + record;
        if (request.kind == TableRequest::Kind::Upsert) {
            std::string set;
            // "excluded" is the row the insert proposed, so id and name give "id = excluded.id,
            // name = excluded.name".
            for (const std::string &column : columns) set += (set.empty() ? "" : ", ") + column + " = excluded." + column;
            sql += " on conflict (" + key + ") do update set " + set;
        }
        params.emplace_back(request.body.dump());
        break;
    case TableRequest::Kind::Update:
        sql = "update " + name + " set (" + list + ") = (select " + list + " from " + record + ") where " + key + " = $2";
        // The order matters: the body is $1, as in the record, and the key $2.
        params = {request.body.dump(), request.keyValue};
        break;
    case TableRequest::Kind::Delete:
        sql = "delete from " + name + " where " + key + " = $1";
        params = {request.keyValue};
        break;
    }
    DbTest::sendAsCaller(caller, sql, params, keep);
}

std::string dbOutcome(const TableRequest &request) {
    const PgResult result = DbTest::collectAnswer();
    if (!result.ok()) return refusedOr(result.code, {});
    if (request.kind != TableRequest::Kind::Read) return "changed " + std::to_string(result.changed);
    std::vector<std::string> values;
    // Both kinds of read select a single column, so the first one holds the value.
    for (const auto &row : result.rows) values.push_back(row[0].value_or("null"));
    return seen(values);
}

} // namespace tesmaro::test
