// Work handed off the interface thread: it runs on another thread, its result and its failure
// come back at the await, and the event loop turns meanwhile.
#include "shared/off_thread.h"

#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace tesmaro::test {
namespace {

TEST(OffThread, RunsTheWorkOnAnotherThreadAndAnswersItsResult) {
    QThread *worker = nullptr;
    std::function<int()> work = [&worker] {
        worker = QThread::currentThread();
        return 42;
    };
    QCoro::Task<int> task = OffThread::run(std::move(work));
    EXPECT_EQ(awaitTask(std::move(task)), 42);
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker, QCoreApplication::instance()->thread());
}

TEST(OffThread, TheWorksFailureIsRaisedAtTheAwait) {
    std::function<int()> work = []() -> int { throw std::runtime_error("the font is missing"); };
    const auto error = awaitFailure<std::runtime_error>(OffThread::run(std::move(work)));
    EXPECT_STREQ(error.what(), "the font is missing");
}

TEST(OffThread, TheEventLoopTurnsWhileTheWorkRuns) {
    std::atomic<bool> release = false;
    std::function<int()> work = [&release] {
        while (!release.load()) QThread::msleep(1);
        return 7;
    };
    QCoro::Task<int> task = OffThread::run(std::move(work));
    // Only the interface thread can let the work go: it must be free to do so.
    QTimer::singleShot(0, [&release] { release = true; });
    EXPECT_EQ(awaitTask(std::move(task), std::chrono::seconds(5)), 7);
}

} // namespace
} // namespace tesmaro::test
