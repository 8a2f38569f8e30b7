/*
 * Runs SQL for the tests over one shared connection, which logs in as the superuser and takes on a
 * caller's role for one transaction at a time. A request goes out as a single script of role,
 * settings, statement and ending; the answer is then picked from the script's results by position.
 * All state is static, so a request that was sent must be collected before the connection is used
 * for anything else.
 */
#include "tests/server/support/db_test.h"

#include "engine/json.h"

namespace tesmaro::test {
namespace {

// The cluster stops after the last test of the process.
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PostgresCluster::shutdown(); }
};

// Registered while the process initialises its globals, before the tests run. GoogleTest owns the
// object and deletes it.
[[maybe_unused]] ::testing::Environment *const kClusterEnvironment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

} // namespace

std::unique_ptr<PgConnection> DbTest::_db;
std::string DbTest::_failure;
std::size_t DbTest::_statementIndex = 0;
// Kept across tests and suites until it is set again.
std::string DbTest::_headers = "{}";

void DbTest::SetUpTestSuite() {
    _failure.clear();
    try {
        // The first suite to get here starts the cluster. An exception is kept as text, so that
        // SetUp can report it for each test of the suite.
        _db = std::make_unique<PgConnection>(PostgresCluster::instance().conninfo());
        if (!_db->connected()) _failure = "cannot connect to the test cluster: " + _db->error();
    } catch (const std::exception &error) {
        _failure = error.what();
    }
}

void DbTest::TearDownTestSuite() {
    _db.reset();
}

void DbTest::SetUp() {
    // A fatal failure here makes GoogleTest skip the test's body, which would otherwise use a
    // connection that is not there.
    ASSERT_TRUE(_failure.empty()) << _failure;
}

void DbTest::clearTables() {
    // With foreign key checks off, the tables can be emptied in any order. `set local` ends with
    // the commit, so later statements have their triggers again.
    db().exec("begin; set local session_replication_role = replica");
    for (const TableDef &table : BackendSchema::hosted().tables()) db().exec("delete from " + qualifiedName(table).toStdString());
    db().exec("delete from auth.users; delete from private.mail_outbox; delete from private.push_outbox;"
              " delete from private.console_messages; commit");
}

PgResult DbTest::asCaller(const Caller &caller, const std::string &sql, const std::vector<std::optional<std::string>> &params,
                          bool keep) {
    sendAsCaller(caller, sql, params, keep);
    return collectAnswer();
}

void DbTest::sendAsCaller(const Caller &caller, const std::string &sql, const std::vector<std::optional<std::string>> &params,
                          bool keep) {
    PgConnection &connection = db();
    std::string script;
    switch (caller.kind) {
    case Caller::Kind::Service: script = "begin; set local role service_role; "; break;
    case Caller::Kind::Anonymous: script = "begin; set local role anon; "; break;
    case Caller::Kind::User: {
        const Json claims{{"sub", caller.userId.toStdString()}, {"role", "authenticated"}};
        script = "begin; set local role authenticated; select set_config('request.jwt.claims', " + connection.literal(claims.dump()) +
                 ", true), set_config('request.headers', " + connection.literal(_headers) + ", true); ";
        break;
    }
    }
    // Results count from 0: `begin`, `set local role` and, for a user, the `select` of the
    // settings come first, which puts the statement at 3 or at 2. A statement added to a prefix
    // must move this number too.
    _statementIndex = caller.kind == Caller::Kind::User ? 3 : 2;
    // The parameters as literals, the last first so that $1 does not take the start of $10.
    std::string statement = sql;
    for (std::size_t index = params.size(); index > 0; --index) {
        const std::string name = "$" + std::to_string(index);
        // The search goes on behind the inserted value: a value that holds its own placeholder
        // would otherwise be replaced without end.
        for (std::size_t at = statement.find(name); at != std::string::npos; at = statement.find(name, at)) {
            const std::string value = connection.literal(params[index - 1]);
            statement.replace(at, name.size(), value);
            at += value.size();
        }
    }
    // One round trip for the whole request; a second to end a transaction a refusal left open.
    script += statement + "; " + (keep ? "commit" : "rollback");
    if (!connection.send(script)) _statementIndex = 0;
}

std::string DbTest::procedureCall(const char *name, bool *returnsVoid) {
    const PgResult signature = db().exec(
        "select array_to_string(proargnames, ','), array_to_string(proargtypes::regtype[], ','), prorettype::regtype::text"
        " from pg_proc where proname = $1 and pronamespace = 'public'::regnamespace",
        {std::string(name)});
    // An overloaded name gives several rows and is answered like an unknown one.
    if (signature.rows.size() != 1) return {};
    const QStringList names = QString::fromStdString(signature.rows[0][0].value_or("")).split(u',', Qt::SkipEmptyParts);
    const QStringList types = QString::fromStdString(signature.rows[0][1].value_or("")).split(u',', Qt::SkipEmptyParts);
    std::string arguments;
    for (qsizetype index = 0; index < names.size(); ++index) {
        const std::string param = names[index].toStdString();
        const std::string type = types[index].toStdString();
        // For an argument `a` of type uuid this writes `a => ($1::jsonb ->> 'a')::uuid`. A jsonb
        // argument keeps its JSON form, with a JSON null turned into an SQL null. A key absent
        // from the object passes null, not the argument's default.
        arguments += (index == 0 ? "" : ", ") + param + " => " +
                     (type == "jsonb" ? "nullif($1::jsonb -> '" + param + "', 'null'::jsonb)" : "($1::jsonb ->> '" + param + "')::" + type);
    }
    const bool voidResult = signature.rows[0][2] == std::optional<std::string>("void");
    if (returnsVoid != nullptr) *returnsVoid = voidResult;
    const std::string call = std::string("public.") + name + "(" + arguments + ")";
    return voidResult ? "select " + call + "::text" : "select to_jsonb(" + call + ")::text";
}

std::map<std::string, long> DbTest::rowsScanned() {
    std::map<std::string, long> rows;
    // These counters cover the current transaction alone, so the call belongs before its end.
    const PgResult counts = db().exec("select relname, seq_tup_read from pg_stat_xact_user_tables");
    for (const auto &row : counts.rows) rows[row[0].value_or("")] = std::stol(row[1].value_or("0"));
    return rows;
}

PgResult DbTest::collectAnswer() {
    PgConnection &connection = db();
    std::vector<PgResult> results = connection.collect();
    // A script stops at its first error. Too few results mean that the prefix failed, and its
    // error is the last result; no results at all are reported as a connection failure, 08000.
    if (results.size() <= _statementIndex) {
        connection.exec("rollback");
        if (results.empty()) return PgResult{"08000", connection.error(), {}, 0};
        return results.back();
    }
    // The error kept the script from reaching its own ending, so the transaction is still open and
    // would swallow the next request.
    if (!results.back().ok()) connection.exec("rollback");
    return results[_statementIndex];
}

} // namespace tesmaro::test
