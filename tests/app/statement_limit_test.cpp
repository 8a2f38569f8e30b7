// The backend's statement time limit as the build and the environment set it.
#include "app/build_settings.h"

#include "build_config.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace tesmaro {
namespace {

struct LimitCase {
    const char *name;
    const char *environment;  // nullptr: not set
    long long ms;             // -1: the build's own
};

void PrintTo(const LimitCase &c, std::ostream *out) { *out << c.name; }

class StatementLimit : public ::testing::TestWithParam<LimitCase> {
protected:
    // The variable belongs to the whole process, so a value left behind would reach later tests.
    void TearDown() override { qunsetenv("TESMARO_STATEMENT_LIMIT_MS"); }
};

TEST_P(StatementLimit, ComesFromTheEnvironmentWhenItHoldsAPositiveNumber) {
    const LimitCase &c = GetParam();
    // A null pointer means no variable at all, which is a different case from an empty one.
    if (c.environment != nullptr) {
        qputenv("TESMARO_STATEMENT_LIMIT_MS", QByteArray(c.environment));
    } else {
        qunsetenv("TESMARO_STATEMENT_LIMIT_MS");
    }
    // Taken from the build's configuration, so the test holds for whatever limit was built in.
    const long long expected = c.ms < 0 ? build::kStatementLimitMs : c.ms;
    EXPECT_EQ(BuildSettings::statementLimit(), std::chrono::milliseconds(expected));
}

// A value counts only when the whole text is a number above zero: 10s falls back to the build's
// limit rather than being read as 10. The cases also need statementLimit() to read the environment
// at each call.
INSTANTIATE_TEST_SUITE_P(BuildSettings, StatementLimit,
                         ::testing::Values(LimitCase{"unset", nullptr, -1}, LimitCase{"set", "2500", 2500},
                                           LimitCase{"empty", "", -1}, LimitCase{"not_a_number", "10s", -1},
                                           LimitCase{"zero", "0", -1}, LimitCase{"negative", "-5", -1}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro
