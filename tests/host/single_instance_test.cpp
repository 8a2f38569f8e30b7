// One program per user account, with the real program: a later launch hands its start link to the
// running copy and ends before it touches the store; the running copy hears later launches; a
// lock left by a killed copy is taken over; a copy that holds the lock but does not answer keeps
// later launches from starting.
#include "host/platform/single_instance.h"

#include "tests/support/event_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

QString tesmaroProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Tesmaro");
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(tesmaroProgram()).isExecutable()) GTEST_SKIP() << "needs the program beside the tests";
        ASSERT_TRUE(home.isValid());
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    }

    // The store path of the program for this user folder, as QStandardPaths names it.
    [[nodiscard]] QString storePath() const {
        return home.filePath(QStringLiteral("data/Tesmaro/Tesmaro/preferences.sqlite"));
    }

    void launch(const QStringList &arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing listens there: the program reaches no backend.
        env.insert(QStringLiteral("TESMARO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(tesmaroProgram(), arguments);
        ASSERT_TRUE(program.waitForStarted(5000));
    }

    [[nodiscard]] bool programEnded(std::chrono::milliseconds limit = 20s) {
        return waitUntil([&] { return program.state() == QProcess::NotRunning; }, limit);
    }

    QTemporaryDir home;
    QProcess program;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsLinkToTheRunningCopyAndEndsBeforeOpeningTheStore) {
    SingleInstance running(storePath());
    ASSERT_EQ(running.claim(QString()), SingleInstance::Claim::First);
    QStringList received;
    QObject::connect(&running, &SingleInstance::linkReceived, [&](const QString &link) { received << link; });

    const QString link = QStringLiteral("tesmaro://open?oferta=a1b2&lang=de");
    launch({link});
    ASSERT_TRUE(programEnded()) << "the later copy kept running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(received, QStringList({link}));
    EXPECT_FALSE(QFileInfo::exists(storePath())) << "the later copy opened the store";
}

TEST_F(SingleInstanceTest, TheRunningProgramHearsALaterLaunchAndKeepsRunning) {
    launch({});
    SingleInstance later(storePath());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(later.lockPath()); }, 20s)) << "the program took no lock";
    EXPECT_EQ(later.claim(QStringLiteral("https://app.tesmaro.app/?signup=1"), 10s), SingleInstance::Claim::HandedOver);
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, TheLockOfAKilledCopyIsTakenOver) {
    launch({});
    SingleInstance next(storePath());
    // Killed between creating its lock file and writing its process id into it, the copy would
    // leave a lock that only its age makes stale: wait until the lock names the copy.
    QLockFile written(next.lockPath());
    ASSERT_TRUE(waitUntil([&] {
        qint64 pid = 0;
        return written.getLockInfo(&pid, nullptr, nullptr) && pid == program.processId();
    }, 20s));
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(programEnded());
    // Its lock file and socket stay behind; neither holds the next copy up.
    EXPECT_TRUE(QFileInfo::exists(next.lockPath()));
    EXPECT_EQ(next.claim(QString(), 2s), SingleInstance::Claim::First);

    QStringList received;
    QObject::connect(&next, &SingleInstance::linkReceived, [&](const QString &link) { received << link; });
    launch({QStringLiteral("tesmaro://open?lang=en")});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(received, QStringList({QStringLiteral("tesmaro://open?lang=en")}));
}

TEST_F(SingleInstanceTest, ACopyThatHoldsTheLockButDoesNotAnswerKeepsTheNextOneFromStarting) {
    SingleInstance probe(storePath());
    QDir().mkpath(QFileInfo(probe.lockPath()).absolutePath());
    QLockFile held(probe.lockPath());
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(probe.claim(QString(), 400ms), SingleInstance::Claim::Unanswered);
}

} // namespace
} // namespace tesmaro::test
