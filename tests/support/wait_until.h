#pragma once

#include <chrono>
#include <functional>

namespace tesmaro::test {

// Runs the event loop until the predicate holds, at most for the limit (stretched by the build's
// wait factor), and answers the predicate. Like QTest::qWaitFor it checks the predicate after
// every pass and deletes what was deleted later, but between passes it blocks until the next
// event instead of sleeping 10 ms: a request to the in-process backend takes several passes, and
// the sleeps made each one cost about 50 ms that the program never spends. A predicate on
// something no event announces (a file another process writes) is still looked at every 10 ms.
bool waitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds limit = std::chrono::seconds(5));
// The same with the limit in milliseconds, as QTest::qWaitFor takes it.
inline bool waitUntil(const std::function<bool()> &predicate, int milliseconds) {
    return waitUntil(predicate, std::chrono::milliseconds(milliseconds));
}

} // namespace tesmaro::test
