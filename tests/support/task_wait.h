#pragma once

#include "tests/support/await_task.h"

namespace tesmaro::test {

// The same wait under the name the older tests use.
template <typename T>
T waitForTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return awaitTask(std::move(task), limit);
}

} // namespace tesmaro::test
