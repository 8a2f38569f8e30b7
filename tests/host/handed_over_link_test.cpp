// A start link given to a later launch while the program runs, with two real programs: the running
// copy acts on it as a first launch with that link would (the root view chooses its screen again),
// and the later launch ends.
#include "tests/support/event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

QString programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Tesmaro");
}

// Two real processes share one temporary home, which is how the later copy finds the running one.
// The trace gathers the error output of the running copy alone, and the tests read from it what
// that copy did.
class HandedOverLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(programPath()).isExecutable()) GTEST_SKIP() << "needs the program beside the tests";
        ASSERT_TRUE(home.isValid());
        // Output can arrive in parts of any length, so it is appended and the tests search the
        // gathered text instead of single reads.
        QObject::connect(&running, &QProcess::readyReadStandardError,
                         [this] { trace += QString::fromUtf8(running.readAllStandardError()); });
    }

    void TearDown() override {
        // A test that fails early can leave either process running, so both are looked at here and
        // killed if need be.
        for (QProcess *process : {&running, &later}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }

    // The method returns void because GoogleTest's ASSERT macros need that. The process is passed
    // in so that both copies get the same environment.
    void start(QProcess &process, const QString &link) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // The data, config, cache and runtime folders all lie in the temporary home. Both copies
        // must get the same ones to meet, and the account's real settings stay out of the test.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TESMARO_STARTUP_TRACE"), QStringLiteral("1"));
        // Nothing listens there: the program reaches no backend.
        env.insert(QStringLiteral("TESMARO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
        process.setProcessEnvironment(env);
        // The later copy writes to the tests' own error output, so a line found in the trace
        // cannot have come from it.
        if (&process == &later) process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(programPath(), {link});
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // Hands `link` over from a later launch and waits for the running copy to show `what`.
    void handOver(const QString &link, const QString &what) {
        // Clearing comes before the launch, so that a line from an earlier step cannot satisfy the
        // wait below.
        trace.clear();
        QElapsedTimer clock;
        clock.start();
        start(later, link);
        ASSERT_TRUE(waitUntil([&] { return trace.contains(what); }, 20s)) << qPrintable(trace);
        std::printf("hand-over to \"%s\" in %lld ms (from the later launch's start)\n", qPrintable(what),
                    static_cast<long long>(clock.elapsed()));
        // The two processes run independently: the running copy may show the link before the later
        // one has ended, so the end is waited for separately.
        ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 20s));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0);
        EXPECT_TRUE(trace.contains(QStringLiteral("link handed over")));
        EXPECT_EQ(running.state(), QProcess::Running);
    }

    // Declared before the processes, the folder is destroyed after them and is still there while
    // they end.
    QTemporaryDir home;
    QProcess running;
    QProcess later;
    QString trace;
};

TEST_F(HandedOverLink, ALaterLaunchsQuoteLinkOpensThatPortalInTheRunningCopy) {
    start(running, QStringLiteral("tesmaro://open?oferta=first-quote&lang=en"));
    // The portal has to be on screen before the hand-over, or the link would reach a copy that is
    // still starting and the test would not show a change of screen.
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("first frame: portal")); }, 30s)) << qPrintable(trace);
    handOver(QStringLiteral("tesmaro://open?oferta=second-quote&lang=de"), QStringLiteral("handed-over link shown: portal"));
}

TEST_F(HandedOverLink, ASignUpLinkLeavesThePortalForTheSignInPage) {
    start(running, QStringLiteral("tesmaro://open?oferta=first-quote"));
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("first frame: portal")); }, 30s)) << qPrintable(trace);
    handOver(QStringLiteral("tesmaro://open?signup=1&lang=en"), QStringLiteral("handed-over link shown: sign-in"));
}

TEST_F(HandedOverLink, AnInvalidLinkKeepsThePortalAndTheProgramRunning) {
    start(running, QStringLiteral("tesmaro://open?oferta=first-quote"));
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("first frame: portal")); }, 30s)) << qPrintable(trace);
    // handOver() does not fit here, since it waits for a "link shown" line and this test expects
    // none. The steps are therefore written out.
    trace.clear();
    start(later, QStringLiteral("tesmaro://open?oferta=not%20a%20token"));
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(later.exitCode(), 0);
    // The running copy reports the hand-over even for this link, whose token decodes to text with
    // spaces. The later copy has already ended with code 0, as it does for a valid link.
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("link handed over")); }, 10s)) << qPrintable(trace);
    // That something does not happen can be checked only after some time. The condition is never
    // true, so this lets 300 ms pass, and its result is of no interest.
    waitUntil([] { return false; }, 300ms);
    EXPECT_FALSE(trace.contains(QStringLiteral("handed-over link shown")));
    EXPECT_EQ(running.state(), QProcess::Running);
}

// A copy killed outright leaves its lock file and socket behind; the next launch runs itself with
// its link instead of handing it to nobody or asking the user.
TEST_F(HandedOverLink, AfterTheRunningCopyIsKilledTheNextLaunchRunsWithItsLink) {
    start(running, QStringLiteral("tesmaro://open?oferta=first-quote"));
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("first frame: portal")); }, 30s)) << qPrintable(trace);
    ::kill(static_cast<pid_t>(running.processId()), SIGKILL);
    // The same QProcess is started again below, and QProcess refuses to start while it still
    // counts as running.
    ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 10s));
    // The first start also wrote "first frame: portal", so the old text must go before the second
    // start is judged.
    trace.clear();
    start(running, QStringLiteral("tesmaro://open?oferta=second-quote"));
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("first frame: portal")); }, 30s)) << qPrintable(trace);
    EXPECT_TRUE(trace.contains(QStringLiteral("single instance claimed")));
    EXPECT_FALSE(trace.contains(QStringLiteral("another copy")));
    EXPECT_EQ(running.state(), QProcess::Running);
}

} // namespace
} // namespace tesmaro::test
