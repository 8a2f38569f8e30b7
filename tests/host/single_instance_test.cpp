// One program per user account, with the real program: a later launch hands its start link to the
// running copy and ends before it touches the store; the running copy hears later launches; a
// lock left by a killed copy is taken over; a lock that cannot be checked (left empty, written on
// another computer, or held by a copy that does not answer) shows a notice instead of ending, and
// starting anyway takes that lock over.
#include "host/platform/single_instance.h"

#include "l10n/strings_scope.h"
#include "root/another_copy_notice.h"
#include "shared/v_button.h"

#include "tests/support/event_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

QString tesmaroProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Tesmaro");
}

// The test process plays one copy itself through SingleInstance, and the real program plays the
// other. They meet because storePath() names the same file that the program works out from the
// environment launch() gives it.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(tesmaroProgram()).isExecutable()) GTEST_SKIP() << "needs the program beside the tests";
        ASSERT_TRUE(home.isValid());
    }

    void TearDown() override {
        // Some tests leave the program running on purpose, and a failed one may do so; it is ended
        // here before the home folder is removed.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    }

    // The store path of the program for this user folder, as QStandardPaths names it.
    [[nodiscard]] QString storePath() const {
        // This must agree with XDG_DATA_HOME in launch(), followed by the program's organisation
        // and application names. With a different path the two copies would use different locks
        // and never meet.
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
        // The program's messages go straight to the tests' output, so this fixture judges by exit
        // code, lock file and received links and not by a trace.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(tesmaroProgram(), arguments);
        ASSERT_TRUE(program.waitForStarted(5000));
    }

    // Gives false when the limit passes. It polls through waitUntil() and not
    // QProcess::waitForFinished(), because a SingleInstance in this process must be able to answer
    // the program during the wait.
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
    // Connected before the launch, so that no link can arrive unnoticed. A list is kept, and not
    // just the last link, so a link delivered twice would fail the comparison below.
    QObject::connect(&running, &SingleInstance::linkReceived, [&](const QString &link) { received << link; });

    const QString link = QStringLiteral("tesmaro://open?oferta=a1b2&lang=de");
    launch({link});
    ASSERT_TRUE(programEnded()) << "the later copy kept running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(received, QStringList({link}));
    // The SingleInstance in this process makes no store, so a file at this path would have to come
    // from the launched copy.
    EXPECT_FALSE(QFileInfo::exists(storePath())) << "the later copy opened the store";
}

TEST_F(SingleInstanceTest, TheRunningProgramHearsALaterLaunchAndKeepsRunning) {
    launch({});
    SingleInstance later(storePath());
    // Constructing SingleInstance claims nothing; it is used here for the path of the lock. The
    // claim must wait for the file, because without a lock it would come out as First itself.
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
    // getLockInfo() reads the file without taking the lock, and gives false while the file is
    // missing or not yet complete.
    ASSERT_TRUE(waitUntil([&] {
        qint64 pid = 0;
        return written.getLockInfo(&pid, nullptr, nullptr) && pid == program.processId();
    }, 20s));
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    // Until QProcess has collected the killed child, its process id still exists and the lock
    // would look held, so the end is waited for before the claim.
    ASSERT_TRUE(programEnded());
    // Its lock file and socket stay behind; neither holds the next copy up.
    EXPECT_TRUE(QFileInfo::exists(next.lockPath()));
    EXPECT_EQ(next.claim(QString(), 2s), SingleInstance::Claim::First);

    // Claiming the lock is half of it: the new owner must also hear others although the dead
    // copy's socket was left in place. A real launch with a link shows that it does.
    QStringList received;
    QObject::connect(&next, &SingleInstance::linkReceived, [&](const QString &link) { received << link; });
    launch({QStringLiteral("tesmaro://open?lang=en")});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(received, QStringList({QStringLiteral("tesmaro://open?lang=en")}));
}

TEST_F(SingleInstanceTest, ACopyThatHoldsTheLockButDoesNotAnswerLeavesTheClaimUnanswered) {
    SingleInstance probe(storePath());
    // QLockFile does not create missing folders, and in a fresh home the data folder is not there
    // yet.
    QDir().mkpath(QFileInfo(probe.lockPath()).absolutePath());
    QLockFile held(probe.lockPath());
    // A stale time of 0 means the lock never expires by age. Its owner is this live process, so it
    // cannot pass for abandoned, and since nothing listens for a link the claim runs through its
    // 400 ms.
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(probe.claim(QString(), 400ms), SingleInstance::Claim::Unanswered);
}

// One copy of the program for a user folder, with the start-up trace on: with `quitAfterFirstFrame`
// it ends once its first screen is painted, and its trace says which one that was.
class Copy {
public:
    explicit Copy(QString home) : _home(std::move(home)) {}
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;
    // Ends the process in whatever state the test left it, stopped ones included, so that it does
    // not outlive the folder it works in.
    ~Copy() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(3000);
        }
    }

    [[nodiscard]] QString storePath() const {
        return QDir(_home).filePath(QStringLiteral("data/Tesmaro/Tesmaro/preferences.sqlite"));
    }
    // The temporary SingleInstance is made for its path alone; without claim() it takes no lock.
    [[nodiscard]] QString lockPath() const { return SingleInstance(storePath()).lockPath(); }

    // The error output is not forwarded here, so it stays in `process` for the test to read as the
    // trace. The start link is the same for every copy, which lets a test know what a running copy
    // should receive.
    void launch(bool quitAfterFirstFrame) {
        const QDir home(_home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TESMARO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
        env.insert(QStringLiteral("TESMARO_STARTUP_TRACE"), QStringLiteral("1"));
        // Set just on request, because a copy that is to hold the lock must go on running after
        // its first screen.
        if (quitAfterFirstFrame) env.insert(QStringLiteral("TESMARO_STARTUP_QUIT"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(tesmaroProgram(), {QStringLiteral("tesmaro://open?lang=en")});
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // Until the lock names this copy: killed or stopped before, it would leave a lock that only
    // its age makes stale.
    [[nodiscard]] bool holdsTheLock() {
        QLockFile written(lockPath());
        return waitUntil([&] {
            qint64 pid = 0;
            return written.getLockInfo(&pid, nullptr, nullptr) && pid == process.processId();
        }, 20s);
    }

    // SIGSTOP freezes the process without ending it: its id still exists, so the lock is not
    // stale, but it can run no code to answer a later copy. The destructor wakes it again.
    void stop() { ::kill(static_cast<pid_t>(process.processId()), SIGSTOP); }

    QProcess process;

private:
    QString _home;
};

// A way to leave a lock whose owner cannot be confirmed. The name goes into the failure messages.
struct UncheckableLock {
    const char *name;
    // Leaves the lock for the later copy; `first` may be started to hold it.
    std::function<void(Copy &first)> leave;
};

// GoogleTest finds this by the argument's type when it prints a case. Nothing here calls it by
// name, hence the attribute.
[[maybe_unused]] void PrintTo(const UncheckableLock &c, std::ostream *out) {
    *out << c.name;
}

// Writes the file directly, because QLockFile would put this process's own id and host name into
// it. The file is closed on return, so the content is complete before another copy reads it.
void writeLock(const Copy &copy, const QByteArray &content) {
    QDir().mkpath(QFileInfo(copy.lockPath()).absolutePath());
    QFile file(copy.lockPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(UncheckableLock, ALaterLaunchShowsTheNoticeInsteadOfEnding) {
    if (!QFileInfo(tesmaroProgram()).isExecutable()) GTEST_SKIP() << "needs the program beside the tests";
    // An empty lock names no owner. One from another computer names process 4242 there, which says
    // nothing about a process 4242 here. In the last case the owner is known and alive, but
    // silent.
    const std::vector<UncheckableLock> cases = {
        {"an empty lock, as a power loss right after a start leaves it", [](Copy &first) { writeLock(first, {}); }},
        {"a lock written on another computer that shares the folder",
         [](Copy &first) { writeLock(first, "4242\nTesmaro\nanother-computer\n0123456789abcdef0123456789abcdef\n"); }},
        {"a copy that holds the lock but does not answer",
         [](Copy &first) {
             first.launch(false);
             ASSERT_TRUE(first.holdsTheLock());
             first.stop();
         }},
    };
    // The folder comes first so that it is destroyed last, after both copies have been ended by
    // their destructors.
    struct Run {
        QTemporaryDir home;
        std::unique_ptr<Copy> first;
        std::unique_ptr<Copy> later;
    };
    // Copy can be neither copied nor moved, so the runs are held by pointer while the vector
    // grows.
    std::vector<std::unique_ptr<Run>> runs;
    for (const UncheckableLock &c : cases) {
        SCOPED_TRACE(c.name);
        auto run = std::make_unique<Run>();
        ASSERT_TRUE(run->home.isValid());
        run->first = std::make_unique<Copy>(run->home.path());
        run->later = std::make_unique<Copy>(run->home.path());
        // The lock has to be in place before the later copy starts, or that copy would simply take
        // it. In the first two cases `first` is never started and just lends its paths.
        c.leave(*run->first);
        runs.push_back(std::move(run));
    }
    // Each later launch waits out its patience for an answer: all of them at once.
    for (const auto &run : runs) run->later->launch(true);
    // The runs were added in the order of the cases, so one index fits both lists.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        QProcess &later = runs[i]->later->process;
        // The later copy was told to quit after its first frame, so its ending shows that
        // something was painted. The trace then tells which screen it was.
        ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 40s)) << "no notice was painted";
        const std::string trace = QString::fromUtf8(later.readAllStandardError()).toStdString();
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit) << trace;
        EXPECT_EQ(later.exitCode(), 0) << trace;
        EXPECT_NE(trace.find("startup first frame: another copy"), std::string::npos) << trace;
        // The trace line about the handlers marks the start-up going past the notice, so it must
        // be missing as long as nobody has chosen to start anyway.
        EXPECT_EQ(trace.find("platform handlers registered"), std::string::npos) << "it opened the store before the user chose";
    }
}

TEST(UncheckableLock, StartingAnywayTakesTheLockOverAndHearsLaterLaunches) {
    if (!QFileInfo(tesmaroProgram()).isExecutable()) GTEST_SKIP() << "needs the program beside the tests";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Copy stopped(home.path());
    stopped.launch(false);
    ASSERT_TRUE(stopped.holdsTheLock());
    stopped.stop();

    SingleInstance next(stopped.storePath());
    // The stopped copy is alive and holds the lock, so the claim gives up after 400 ms. Taking
    // over comes after this answer, as it does when the user decides at the notice.
    ASSERT_EQ(next.claim(QString(), 400ms), SingleInstance::Claim::Unanswered);
    ASSERT_TRUE(next.takeOver());

    QLockFile written(next.lockPath());
    qint64 pid = 0;
    ASSERT_TRUE(written.getLockInfo(&pid, nullptr, nullptr));
    // The lock must now name this process, although the stopped copy still exists and never gave
    // it up.
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    QStringList received;
    QObject::connect(&next, &SingleInstance::linkReceived, [&](const QString &link) { received << link; });
    Copy later(home.path());
    // Started without the quit setting, this copy would keep running if it found no one to answer.
    // Its ending with code 0, together with the received link, shows that the new owner is heard.
    later.launch(false);
    ASSERT_TRUE(waitUntil([&] { return later.process.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(later.process.exitCode(), 0);
    EXPECT_EQ(received, QStringList({QStringLiteral("tesmaro://open?lang=en")}));
}

// On a display of its own, the way a user meets it: the notice of a later launch, "Start anyway"
// clicked, and the program runs with the lock taken over.
TEST(UncheckableLock, StartAnywayOnTheNoticeStartsTheProgramWithTheLockTakenOver) {
    if (!QFileInfo(tesmaroProgram()).isExecutable()) GTEST_SKIP() << "needs the program beside the tests";
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    // The display and the notice laid out below use the same size, because the click position is
    // measured in one and used in the other.
    constexpr int kScreenWidth = 1280;
    constexpr int kScreenHeight = 820;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Copy stopped(home.path());
    stopped.launch(false);
    ASSERT_TRUE(stopped.holdsTheLock());
    stopped.stop();

    QString display;
    // The search starts at a number taken from the process id, so that test runs at the same time
    // tend to begin apart: id 12345 starts at 400 + 145 = 545. A number counts as taken if its
    // socket or its lock file exists.
    for (int n = 400 + int(QCoreApplication::applicationPid() % 200); n < 999; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            display = QStringLiteral(":%1").arg(n);
            break;
        }
    }
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(5000));
    // The guard also runs when an ASSERT leaves the test early. It is made before stopLater and so
    // runs after it: the program ends before its display does.
    const auto stopDisplay = qScopeGuard([&] {
        xvfb.terminate();
        if (!xvfb.waitForFinished(3000)) xvfb.kill();
    });
    // The server makes its socket some time after its process starts, and a program started before
    // that finds no display. mid(1) drops the colon, so ":545" gives the file X545.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1)); }, 10s));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir folder(home.path());
    // Copy::launch() always asks for the offscreen platform, so the environment is built here for
    // a real display. The folders stay those of the stopped copy, whose lock this launch must run
    // into.
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("TESMARO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("TESMARO_STARTUP_TRACE"), QStringLiteral("1"));
    QProcess later;
    QString trace;
    // The trace is gathered while the program runs, because the test waits for its lines one after
    // another and does not read them at the end.
    QObject::connect(&later, &QProcess::readyReadStandardError, [&] { trace += QString::fromUtf8(later.readAllStandardError()); });
    later.setProcessEnvironment(env);
    later.start(tesmaroProgram(), {QStringLiteral("tesmaro://open?lang=en")});
    ASSERT_TRUE(later.waitForStarted(5000));
    const auto stopLater = qScopeGuard([&] {
        later.kill();
        later.waitForFinished(3000);
    });
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("startup first frame: another copy")); }, 30s)) << trace.toStdString();

    // Where "Start anyway" is in the program's window, from the same notice laid out here.
    auto *notice = new AnotherCopyNotice([] {}, [] {});
    // The notice here has empty callbacks and lends nothing but its layout. The language is
    // English, as in the start link, since other texts could move the button.
    StringsScope scope(S(Lang::en), notice);
    scope.resize(kScreenWidth, kScreenHeight);
    scope.show();
    // Pending layout work has to run before the button is measured, or its position could still be
    // the one from before the resize.
    QCoreApplication::processEvents();
    auto *start = notice->findChild<VButton *>(QStringLiteral("startAnyway"));
    ASSERT_NE(start, nullptr);
    // The centre of the button in the coordinates of the whole scope, which stands for the
    // program's window.
    const QPoint at = start->mapTo(&scope, start->rect().center());
    // Runs one xdotool command to its end and gives its trimmed output. It needs the same
    // environment as the program, because DISPLAY decides which screen it acts on.
    const auto xdotool = [&](const QStringList &arguments) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        EXPECT_TRUE(tool.waitForFinished(10000));
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    QString window;
    // The search prints one window id per line and nothing while no window matches, so it is
    // repeated until there is a first line to take.
    ASSERT_TRUE(waitUntil([&] {
        window = xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Tesmaro$")}).section(u'\n', 0, 0);
        return !window.isEmpty();
    }, 20s));
    // With --window the position counts from the window's corner and not the screen's. Move and
    // click go in one command, so the click follows at the place moved to.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});

    // This line stays away while the notice is up, so its arrival shows that the click was taken
    // and the start went on.
    ASSERT_TRUE(waitUntil([&] { return trace.contains(QStringLiteral("platform handlers registered")); }, 20s)) << trace.toStdString();
    QLockFile written(stopped.lockPath());
    qint64 pid = 0;
    // The stopped copy is still alive, so the lock can name the later copy only if it was taken
    // over. An unchanged lock would still hold the old process id.
    ASSERT_TRUE(waitUntil([&] { return written.getLockInfo(&pid, nullptr, nullptr) && pid == later.processId(); }, 10s));
    EXPECT_EQ(later.state(), QProcess::Running);
}

} // namespace
} // namespace tesmaro::test
