/*
 * Checks that a StopSignal turns SIGTERM into a callback run from the event loop, and that the
 * default action is back after the first signal or once the object is gone.
 */
#include "core/stop_signal.h"

#include "tests/support/event_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;

using Handler = void (*)(int);

// With a null new action, sigaction only reports the handler and leaves it in place.
Handler termHandler() {
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    return current.sa_handler;
}

TEST(StopSignal, SigtermReachesTheEventLoopOnceAndASecondOneWouldEndTheProcess) {
    int stops = 0;
    {
        const StopSignal stop([&] { ++stops; });
        ASSERT_NE(termHandler(), SIG_DFL);
        ASSERT_EQ(::raise(SIGTERM), 0);
        // raise() returns after the handler has run, so a callback made from inside it would
        // already be counted here.
        EXPECT_EQ(stops, 0) << "called inside the signal handler";
        EXPECT_TRUE(test::waitUntil([&] { return stops > 0; }, 5s));
        // With the default action back, raising SIGTERM again would end the test process, so only
        // the handler is checked.
        EXPECT_EQ(termHandler(), SIG_DFL);
        EXPECT_FALSE(test::waitUntil([&] { return stops > 1; }, 50ms));
    }
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(termHandler(), SIG_DFL);
}

TEST(StopSignal, WithoutOneSigtermIsLeftAsItWas) {
    {
        const StopSignal stop([] {});
        EXPECT_NE(termHandler(), SIG_DFL);
    }
    EXPECT_EQ(termHandler(), SIG_DFL);
}

} // namespace
} // namespace tesmaro
