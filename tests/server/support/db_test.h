#pragma once

#include "server/local/rest_tables.h"
#include "tests/server/support/postgres_cluster.h"

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro::test {

// Tests against the hosted backend's migrations on the run's private PostgreSQL cluster: one
// connection per test suite; each request runs in a transaction of its own that is rolled back,
// so the suite's fixture rows stay as they were.
class DbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    [[nodiscard]] static PgConnection &db() { return *_db; }
    // Runs the statement as the REST layer runs a request of this caller: in a transaction, as the
    // caller's role (`anon`, `authenticated` with the user's claims in `request.jwt.claims`, or
    // `service_role`), rolled back afterwards unless `keep`.
    static PgResult asCaller(const Caller &caller, const std::string &sql,
                             const std::vector<std::optional<std::string>> &params = {}, bool keep = false);

private:
    static std::unique_ptr<PgConnection> _db;
    static std::string _failure;
};

} // namespace tesmaro::test
