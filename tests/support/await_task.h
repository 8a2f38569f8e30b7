#pragma once

#include "tests/support/wait_factor.h"
#include "tests/support/wait_until.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tesmaro::test {

template <typename T>
struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;
};

// Awaits the task and keeps what it ended with. QCoro::waitFor cannot serve here: it never
// returns from a task that fails.
template <typename T>
QCoro::Task<> captureOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Waits with `waitUntil` (a function of a predicate and a limit that answers whether the
// predicate came to hold) until the task has finished; then answers its result or raises its
// failure. A task that does not finish in time is left to run out by itself (QCoro frees a
// dropped task's frame when it completes), and the wait raises instead of blocking.
template <typename T, typename Waiter>
T finishTask(QCoro::Task<T> task, std::chrono::milliseconds limit, Waiter &&waitUntil) {
    auto outcome = std::make_shared<TaskOutcome<T>>();
    QCoro::Task<> capturing = captureOutcome(std::move(task), outcome);
    if (!outcome->done && !waitUntil([&] { return outcome->done; }, limit)) {
        throw std::runtime_error("The task did not finish in time");
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

// Runs the event loop (blocking for events, see waitUntil) until the task has finished, at most
// `limit` (stretched by the build's wait factor).
template <typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return finishTask(std::move(task), limit, [](const auto &predicate, std::chrono::milliseconds l) {
        return waitUntil(predicate, l);
    });
}

// The failure of type E that the task ends with; raises when it succeeds or fails otherwise.
template <typename E, typename T>
E awaitFailure(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    try {
        awaitTask(std::move(task), limit);
    } catch (const E &error) {
        return error;
    }
    throw std::runtime_error("The task succeeded where it should have failed");
}

} // namespace tesmaro::test
