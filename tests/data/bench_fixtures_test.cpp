// The benchmarks' fixtures pass the local backend's rules: each is stored at a small size by the
// backend's own insert, which checks every rule of the schema and raises at a row it refuses, so
// that a fixture a new rule refuses fails here rather than in a benchmark run nobody watches.
// (tests/server/ stores the same fixtures on PostgreSQL.)
#include "bench/fixtures/bench_fixtures.h"
#include "server/local/backend_server.h"

#include <gtest/gtest.h>

#include <map>

namespace tesmaro::test {
namespace {

class BenchFixtureRules : public ::testing::TestWithParam<bench::NamedFixture> {};

TEST_P(BenchFixtureRules, StoredAtASmallSizeByTheLocalBackend) {
    BackendServer backend;
    const QString owner = backend.auth().addUser(QStringLiteral("owner@example.com"), QStringLiteral("dritare-2026"));
    std::map<QString, std::size_t> stored;
    const bench::Store counting{[&](const QString &table, const Json &rows) {
        const Json answer = backend.tables().insert(table, rows);
        stored[table] += answer.is_array() ? answer.size() : 1;
        return answer;
    }};
    try {
        GetParam().seed(counting, owner.toStdString());
    } catch (const RestRefusal &refusal) {
        FAIL() << "refused " << refusal.code().toStdString() << ": " << refusal.what();
    }
    // Every row the fixture gave is in its table (beside the owner's profile).
    EXPECT_FALSE(stored.empty());
    for (const auto &[table, count] : stored) EXPECT_GE(backend.tables().rows(table).size(), count) << table.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Every, BenchFixtureRules, ::testing::ValuesIn(bench::everyFixture()),
                         [](const auto &info) { return info.param.identifier(); });

} // namespace
} // namespace tesmaro::test
