#pragma once

#include "server/local/rest_tables.h"
#include "tests/server/support/postgres_cluster.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace tesmaro::test {

// Tests against the hosted backend's migrations on the run's private PostgreSQL cluster: one
// connection per test suite; each request runs in a transaction of its own that is rolled back,
// so the suite's fixture rows stay as they were.
// The schema a table of the local backend's description lives in on the database: our own
// bookkeeping in `private` (not exposed over REST), the rest in `public`.
[[nodiscard]] inline QString schemaOf(const TableDef &table) {
    return table.scope == RowScope::Internal ? QStringLiteral("private") : QStringLiteral("public");
}
[[nodiscard]] inline QString qualifiedName(const TableDef &table) {
    return schemaOf(table) + u'.' + table.name;
}

class DbTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    [[nodiscard]] static PgConnection &db() { return *_db; }
    // Whether the suite has its connection.
    [[nodiscard]] static bool available() { return _failure.empty() && _db && _db->connected(); }
    // Runs the statement as the REST layer runs a request of this caller: in a transaction, as the
    // caller's role (`anon`, `authenticated` with the user's claims in `request.jwt.claims`, or
    // `service_role`), rolled back afterwards unless `keep`.
    static PgResult asCaller(const Caller &caller, const std::string &sql,
                             const std::vector<std::optional<std::string>> &params = {}, bool keep = false);
    // The same in two halves: the request is sent, and the test may work until it collects the
    // answer (one request at a time).
    static void sendAsCaller(const Caller &caller, const std::string &sql,
                             const std::vector<std::optional<std::string>> &params = {}, bool keep = false);
    static PgResult collectAnswer();
    // The statement that calls a public procedure with the JSON object of its parameters as $1, as
    // the REST layer calls it (a procedure that returns nothing answers its text, null, and sets
    // `returnsVoid`); empty for a procedure the database does not have.
    [[nodiscard]] static std::string procedureCall(const char *name, bool *returnsVoid = nullptr);
    // The rows each of our tables has given to sequential scans in the open transaction (the
    // database's own counters, which also see the reads of the functions a policy calls, which a
    // plan does not show).
    [[nodiscard]] static std::map<std::string, long> rowsScanned();
    // Deletes every row of every table the schema describes, the sign-in service's users and the
    // deployment's outboxes, with triggers and foreign key checks off.
    static void clearTables();
    // The headers (a JSON object, lower-case names) that the REST layer hands over with a user's
    // following requests, as it sets them for a request's transaction.
    static void setRequestHeaders(std::string headers) { _headers = std::move(headers); }

private:
    static std::unique_ptr<PgConnection> _db;
    static std::string _failure;
    static std::size_t _statementIndex;
    static std::string _headers;
};

} // namespace tesmaro::test
