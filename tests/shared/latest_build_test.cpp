/*
 * Awaits latestBuild() three times, expecting no value from each task, then checks that
 * reloadApp() does not throw.
 */
#include "shared/latest_build.h"

#include "tests/support/task_wait.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

TEST(LatestBuild, TheDesktopNeverFindsANewerBuild) {
    for (int check = 0; check < 3; ++check) {
        EXPECT_EQ(test::waitForTask(latestBuild()), std::nullopt);
    }
    EXPECT_NO_THROW(reloadApp());
}

} // namespace
} // namespace tesmaro
