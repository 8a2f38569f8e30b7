#pragma once

#include "tests/support/await_task.h"
#include "tests/support/wait_until.h"

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tesmaro::test {

// awaitTask and awaitFailure under the names some tests use.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return awaitTask(std::move(task), limit);
}
template <typename E, typename T>
E runFailure(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return awaitFailure<E>(std::move(task), limit);
}

} // namespace tesmaro::test
