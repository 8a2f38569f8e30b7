#pragma once

#include "tests/support/await_task.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tesmaro::test {

// Runs the event loop until the predicate holds, at most for the limit (stretched by the build's
// wait factor), and answers the predicate. The loop blocks for events as they come instead of sleeping between rounds (as
// QTest::qWaitFor does, 10 ms each), so a loopback request costs about what it costs the program.
bool waitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds limit = std::chrono::seconds(5));

// awaitTask and awaitFailure on that loop.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return finishTask(std::move(task), limit, [](const auto &predicate, std::chrono::milliseconds l) {
        return waitUntil(predicate, l);
    });
}
template <typename E, typename T>
E runFailure(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    try {
        runTask(std::move(task), limit);
    } catch (const E &error) {
        return error;
    }
    throw std::runtime_error("The task succeeded where it should have failed");
}

} // namespace tesmaro::test
