#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <vector>

namespace tesmaro {

// Waits for several reads that run together. Each task has started when it was made; awaiting
// them in turn therefore lets them all run at once and ends when the last has ended.
class WhenAll {
public:
    // The outcome of one read: its value or its failure.
    template <typename T>
    struct Settled {
        std::optional<T> value;
        std::exception_ptr error;
    };

    // Every outcome, in the order of the tasks; never fails.
    template <typename T>
    static QCoro::Task<std::vector<Settled<T>>> settle(std::vector<QCoro::Task<T>> tasks) {
        std::vector<Settled<T>> outcomes(tasks.size());
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            try {
                outcomes[i].value.emplace(co_await std::move(tasks[i]));
            } catch (...) {
                outcomes[i].error = std::current_exception();
            }
        }
        co_return outcomes;
    }

    // Every value, in the order of the tasks; once all have ended, the first failure is raised.
    template <typename T>
    static QCoro::Task<std::vector<T>> values(std::vector<QCoro::Task<T>> tasks) {
        std::vector<Settled<T>> outcomes = co_await settle(std::move(tasks));
        std::vector<T> result;
        for (Settled<T> &outcome : outcomes) {
            if (outcome.error) std::rethrow_exception(outcome.error);
            result.push_back(std::move(*outcome.value));
        }
        co_return result;
    }
};

} // namespace tesmaro
