#pragma once

#include "data/backend/backend_error.h"
#include "data/completion.h"

#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tesmaro {

// Waiting for a task at most for a while. When the time runs out first, the wait ends with a
// time-out (BackendError::timeout) and the task is left to finish by itself, unseen; whoever
// must also stop the work does so in `onExpiry`.
class TimeLimit {
public:
    template <typename T>
    [[nodiscard]] static QCoro::Task<T> within(QCoro::Task<T> work, std::chrono::milliseconds limit,
                                               std::function<void()> onExpiry = {});

private:
    template <typename T>
    struct Race {
        Completion settled;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    };

    template <typename T>
    static QCoro::Task<> finish(QCoro::Task<T> work, std::shared_ptr<Race<T>> race);
};

template <typename T>
QCoro::Task<> TimeLimit::finish(QCoro::Task<T> work, std::shared_ptr<Race<T>> race) {
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await work;
            if (!race->settled.done()) race->value = true;
        } else {
            auto value = co_await work;
            if (!race->settled.done()) race->value.emplace(std::move(value));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (race->settled.done()) co_return;  // too late: the wait already ended
    race->error = error;
    race->settled.complete();
}

template <typename T>
QCoro::Task<T> TimeLimit::within(QCoro::Task<T> work, std::chrono::milliseconds limit,
                                 std::function<void()> onExpiry) {
    auto race = std::make_shared<Race<T>>();
    finish<T>(std::move(work), race);
    if (!race->settled.done()) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [race, limit, expired = std::move(onExpiry)] {
            if (race->settled.done()) return;
            race->error = std::make_exception_ptr(BackendError::timeout(limit));
            race->settled.complete();
            if (expired) expired();
        });
        timer.start(limit);
        co_await race->settled;
    }
    if (race->error) std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*race->value);
}

} // namespace tesmaro
