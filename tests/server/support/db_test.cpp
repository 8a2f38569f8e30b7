#include "tests/server/support/db_test.h"

#include "engine/json.h"

namespace tesmaro::test {
namespace {

// The cluster stops after the last test of the process.
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PostgresCluster::shutdown(); }
};

[[maybe_unused]] ::testing::Environment *const kClusterEnvironment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

} // namespace

std::unique_ptr<PgConnection> DbTest::_db;
std::string DbTest::_failure;

void DbTest::SetUpTestSuite() {
    _failure.clear();
    try {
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
    ASSERT_TRUE(_failure.empty()) << _failure;
}

PgResult DbTest::asCaller(const Caller &caller, const std::string &sql, const std::vector<std::optional<std::string>> &params,
                          bool keep) {
    PgConnection &connection = db();
    connection.exec("begin");
    switch (caller.kind) {
    case Caller::Kind::Service: connection.exec("set local role service_role"); break;
    case Caller::Kind::Anonymous: connection.exec("set local role anon"); break;
    case Caller::Kind::User: {
        connection.exec("set local role authenticated");
        const Json claims{{"sub", caller.userId.toStdString()}, {"role", "authenticated"}};
        connection.exec("select set_config('request.jwt.claims', $1, true)", {claims.dump()});
        break;
    }
    }
    PgResult result = connection.exec(sql, params);
    connection.exec(keep && result.ok() ? "commit" : "rollback");
    return result;
}

} // namespace tesmaro::test
