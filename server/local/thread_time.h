#pragma once

#include <QtGlobal>

#include <ctime>

namespace tesmaro::test {

// The calling thread's own time (ns): what it spent working, whatever else the computer does.
inline qint64 threadTimeNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The checking build runs everything several times slower: the times the backend gives work
// stretch as its tests' waits do.
#ifdef TESMARO_WAIT_FACTOR
inline constexpr int kSlowerBuild = TESMARO_WAIT_FACTOR;
#else
inline constexpr int kSlowerBuild = 1;
#endif

} // namespace tesmaro::test
