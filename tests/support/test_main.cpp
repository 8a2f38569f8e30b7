// The one main of every test binary: the offscreen platform is set before anything can create a
// QApplication, also when the binary is run by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#ifdef TESMARO_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

#ifdef TESMARO_TEST_WITH_QT
#include "core/app_fonts.h"
#include "core/frame_driver.h"
#include "core/theme_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <string>
#include <vector>

namespace {

// Many tests share one process. A widget a test leaves alive with a running animation keeps
// asking for frames, and a later test that steps its own animations to the end never sees them
// finish; name the test that left it instead.
class LeftRunningCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo &test) override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A short move begun at the very end (a theme switch, a fade) runs out on the real clock
        // first, so that the next test starts with none; only one that does not end is named.
        QElapsedTimer waited;
        waited.start();
        while (!tesmaro::FrameDriver::instance().idle() && !tesmaro::FrameDriver::instance().manual() &&
               waited.elapsed() < kRunOutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const auto waiting = tesmaro::FrameDriver::instance().waiting();
        if (waiting.empty()) return;
        std::string owners;
        for (const QObject *owner : waiting) {
            owners += std::string(" ") + owner->metaObject()->className() + "(" +
                      owner->objectName().toStdString() + ")";
        }
        _offenders.push_back(std::string(test.test_suite_name()) + "." + test.name() + ":" + owners);
        std::fprintf(stderr, "[ LEFT RUNNING ] %s\n", _offenders.back().c_str());
    }
    [[nodiscard]] const std::vector<std::string> &offenders() const { return _offenders; }

private:
    static constexpr qint64 kRunOutMs = 3000;
    std::vector<std::string> _offenders;
};

} // namespace
#endif

int main(int argc, char **argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TESMARO_TEST_WITH_QT
    // As in the program: fonts before the first font use, the application font after.
    tesmaro::AppFonts::load();
    QApplication application(argc, argv);
    tesmaro::AppFonts::applyApplicationFont();
    tesmaro::ThemeController::instance().setPalette(tesmaro::VColors::lightPalette(), false);
#endif
#ifdef TESMARO_TEST_WITH_QT
    auto *leftRunning = new LeftRunningCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(leftRunning);
#endif
    int result = RUN_ALL_TESTS();
#ifdef TESMARO_TEST_WITH_QT
    if (!leftRunning->offenders().empty()) {
        std::fprintf(stderr, "%zu tests left animations running (listed above as LEFT RUNNING)\n",
                     leftRunning->offenders().size());
        result = 1;
    }
    // The results are reported. Tearing down the application now would wind down whatever the
    // last test left in flight (replies, sockets, suspended tasks) against half-destroyed
    // singletons, which under load made an occasional passed run end in a crash.
    std::fflush(nullptr);
#ifdef TESMARO_SANITIZE
    // The global pool's idle workers would otherwise still be alive for the check, and the leak
    // checker misreads the dynamic thread-local storage a worker used for a task and crashes.
    QThreadPool::globalInstance()->waitForDone(10000);
    // _Exit skips the leak check at the end of the process; it runs here instead, with the
    // application and its singletons still held, so that only what the tests lost is reported.
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
#endif
    return result;
}
