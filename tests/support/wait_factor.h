#pragma once

#include <chrono>

namespace tesmaro::test {

// How much longer a test may wait for the program than its limit says: the sanitizer build runs
// the code several times slower and sets the factor; every other build waits exactly the limit.
#ifdef TESMARO_WAIT_FACTOR
inline constexpr int waitFactor = TESMARO_WAIT_FACTOR;
#else
inline constexpr int waitFactor = 1;
#endif

// A limit on a wait, stretched by the build's factor.
template <typename Rep, typename Period>
[[nodiscard]] constexpr std::chrono::milliseconds scaledWait(std::chrono::duration<Rep, Period> limit) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(limit) * waitFactor;
}

// The same for a limit in milliseconds, as QTest takes it.
[[nodiscard]] constexpr int scaledWait(int milliseconds) { return milliseconds * waitFactor; }

} // namespace tesmaro::test
