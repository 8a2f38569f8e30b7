// A screen tells "the service cannot be reached" by the failure's kind and code: a gateway's
// status without a code of the service counts, a refusal on purpose never does.
#include "shared/unreachable_text.h"

#include "data/backend/backend_error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <stdexcept>

using namespace std::chrono_literals;

namespace tesmaro {
namespace {

// `name` also becomes the last part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
struct UnreachableCase {
    const char *name;
    BackendError error;
    bool unreachable;
};

// Prints the case by its name, so a failure reads as "gateway" and not as a dump of the error
// object.
void PrintTo(const UnreachableCase &c, std::ostream *out) { *out << c.name; }

class Unreachable : public ::testing::TestWithParam<UnreachableCase> {};

// One question for every row: the error alone goes in, with no connection or screen involved, so a
// new kind of failure needs only a new row below.
TEST_P(Unreachable, IsToldByTheCode) {
    const UnreachableCase &c = GetParam();
    EXPECT_EQ(isUnreachable(c.error), c.unreachable);
}

// The rows come in pairs that rule out shortcuts. Status 503 stands on both sides, unreachable
// with 08006 and reachable with P0001, so the status alone cannot decide. 53300 and 53400 also
// differ, so the leading 53 is not enough. Transport failures and timeouts carry no status and
// count by their kind. The message text is there only to make the rows realistic: when adding a
// code, put in a row for a neighbour that must stay on the other side.
INSTANTIATE_TEST_SUITE_P(
    Failures, Unreachable,
    ::testing::Values(UnreachableCase{"refused_connection", BackendError::transport("Connection refused"), true},
                      UnreachableCase{"timeout", BackendError::timeout(12000ms), true},
                      UnreachableCase{"database_connection", BackendError::refusal(503, "08006", "connection failure"), true},
                      UnreachableCase{"too_many_connections", BackendError::refusal(503, "53300", "too many connections"), true},
                      UnreachableCase{"no_database", BackendError::refusal(503, "PGRST001", "Could not connect"), true},
                      UnreachableCase{"pool_timeout", BackendError::refusal(504, "PGRST003", "Timed out acquiring connection"), true},
                      UnreachableCase{"gateway", BackendError::refusal(502, "", "<html>Bad Gateway</html>"), true},
                      UnreachableCase{"gateway_timeout", BackendError::refusal(504, "", "Gateway Timeout"), true},
                      // Answers of the service itself, whatever their status.
                      UnreachableCase{"not_found_500", BackendError::refusal(500, "P0002", "quote not found"), false},
                      UnreachableCase{"rule", BackendError::refusal(400, "P0001", "already_converted"), false},
                      UnreachableCase{"deadlock", BackendError::refusal(500, "40P01", "deadlock detected"), false},
                      UnreachableCase{"config_limit", BackendError::refusal(500, "53400", "configuration limit exceeded"), false},
                      UnreachableCase{"refusal_named_503", BackendError::refusal(503, "P0001", "closed"), false}),
    [](const ::testing::TestParamInfo<UnreachableCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro
