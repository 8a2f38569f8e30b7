#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace tesmaro {

// A one-time event that coroutines can wait for: `co_await completion;` resumes once
// `complete()` has been called (at once when it already was). Copies share the event.
// Waiters resume from the event loop, never inside `complete()`, so that whoever completes it
// (a timer, a finishing task) is done before they run.
class Completion {
public:
    Completion();

    [[nodiscard]] bool done() const { return _state->done; }
    // Later calls do nothing.
    void complete() const;

private:
    struct State {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
        [[nodiscard]] bool await_ready() const noexcept { return _state->done; }
        void await_suspend(std::coroutine_handle<> waiter) const { _state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<State> _state;
    };

    [[nodiscard]] Awaiter operator co_await() const { return Awaiter(_state); }

private:
    std::shared_ptr<State> _state;
};

} // namespace tesmaro
