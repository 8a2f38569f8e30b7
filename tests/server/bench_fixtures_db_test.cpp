// The benchmarks' fixtures pass the database's rules too: each is stored at a small size in the
// tables the migrations make (as their superuser, as the local backend's own insert stores them:
// every check, key and trigger, no row security), in a transaction rolled back afterwards.
#include "bench/fixtures/bench_fixtures.h"
#include "tests/server/support/database_store.h"
#include "tests/server/support/db_test.h"

namespace tesmaro::test {
namespace {

const std::string kDbFixtureOwner = "00000000-0000-4000-8000-0000000000ee";

class BenchFixturesOnDb : public DbTest, public ::testing::WithParamInterface<bench::NamedFixture> {
public:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        if (available()) clearTables();
    }
};

TEST_P(BenchFixturesOnDb, StoredAtASmallSizeByTheDatabase) {
    ASSERT_TRUE(db().exec("begin").ok());
    std::string failure;
    try {
        // The owner, an account of the sign-in service (whose trigger makes the profile).
        (void)databaseStore(db()).insert(QStringLiteral("profiles"), Json{{"id", kDbFixtureOwner}});
        GetParam().seed(databaseStore(db()), kDbFixtureOwner);
    } catch (const std::exception &error) {
        failure = error.what();
    }
    db().exec("rollback");
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Every, BenchFixturesOnDb, ::testing::ValuesIn(bench::everyFixture()),
                         [](const auto &info) { return info.param.identifier(); });

} // namespace
} // namespace tesmaro::test
