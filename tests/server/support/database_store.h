#pragma once

#include "bench/fixtures/bench_fixtures.h"
#include "tests/server/support/postgres_cluster.h"

namespace tesmaro::test {

// The benchmarks' fixtures stored in the tables the migrations make, as the connection's role
// (the cluster's superuser: every check, key and trigger, no row security): runs of rows that name
// the same columns, one statement each. A `profiles` row is an account of the sign-in service,
// whose trigger makes the profile. Raises std::runtime_error with the table, the code and the
// message at the first refusal.
[[nodiscard]] bench::Store databaseStore(PgConnection &db);

} // namespace tesmaro::test
