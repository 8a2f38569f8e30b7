// Start-up of the program against a bare Qt Widgets window, both launched afresh under a virtual
// display of their own (Xvfb), alternately, ten times each after one unmeasured launch of each.
// A launch is timed from the start of the process to its first painted frame: the program reports
// that frame of its first real screen through its start-up trace and then quits; the bare window
// is this very program started with --bare-window, which reports its own first paint. Prints each
// launch, both medians, their ratio, and the trace of the program's median launch.
//
//   startup_bench [--runs N] [--program PATH]
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 820;
const char kProgramMark[] = "startup first frame";
const char kBareMark[] = "bare first frame";

// The reference: the least a Qt Widgets program does to put a painted window on screen.
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), QColor(0xF4, 0xF2, 0xED));
        if (!_painted) {
            _painted = true;
            // Reported once the frame has been handed to the display, as the program does.
            QTimer::singleShot(0, qApp, [] {
                std::fprintf(stderr, "%s\n", kBareMark);
                std::fflush(stderr);
                QCoreApplication::quit();
            });
        }
    }

private:
    bool _painted = false;
};

int runBareWindow(int argc, char **argv) {
    QApplication application(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(kWidth, kHeight);
    window.show();
    return QApplication::exec();
}

struct Launch {
    double ms = 0;
    QString trace; // what the program wrote on its error output
};

// Starts `program` and waits for `mark` on its error output; none when it never comes.
std::optional<Launch> launch(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                             const char *mark) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return std::nullopt;
    }
    QByteArray output;
    std::optional<double> seen;
    while (!seen && timer.elapsed() < 30000) {
        const bool more = process.waitForReadyRead(100);
        output += process.readAllStandardError();
        if (output.contains(mark)) {
            seen = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        } else if (!more && process.state() == QProcess::NotRunning) {
            break;
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    output += process.readAllStandardError();
    if (!seen) {
        std::fprintf(stderr, "%s never reported its first frame:\n%s\n", qPrintable(program), output.constData());
        return std::nullopt;
    }
    return Launch{*seen, QString::fromUtf8(output)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A display number of our own: the first whose socket and lock do not exist.
QString freeDisplay() {
    for (int n = 300 + static_cast<int>(QCoreApplication::applicationPid() % 300); n < 999; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            return QStringLiteral(":%1").arg(n);
        }
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.contains(QStringLiteral("--bare-window"))) {
        return runBareWindow(argc, argv);
    }

    QCoreApplication application(argc, argv);
    int runs = 10;
    // The program is built into the same folder.
    QString program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("Tesmaro"));
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--runs")) runs = std::max(1, args[i + 1].toInt());
        if (args[i] == QStringLiteral("--program")) program = args[i + 1];
    }
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no program at %s (give --program)\n", qPrintable(program));
        return 2;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::fprintf(stderr, "needs Xvfb\n");
        return 2;
    }

    const QString display = freeDisplay();
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 2;
    }
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
    for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i) QThread::msleep(50);

    // One user folder for every launch of the program, as on a machine where it ran before; a
    // backend address where nothing listens (a signed-out start makes no call).
    QTemporaryDir home;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcessEnvironment programEnv = env;
    programEnv.insert(QStringLiteral("TESMARO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
    programEnv.insert(QStringLiteral("TESMARO_STARTUP_TRACE"), QStringLiteral("1"));
    programEnv.insert(QStringLiteral("TESMARO_STARTUP_QUIT"), QStringLiteral("1"));
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList bareArgs{QStringLiteral("--bare-window")};

    // Unmeasured: fills the caches that every later launch finds (fonts, shaders, page cache).
    if (!launch(program, {}, programEnv, kProgramMark) || !launch(self, bareArgs, env, kBareMark)) {
        xvfb.kill();
        xvfb.waitForFinished(3000);
        return 1;
    }

    std::vector<double> programMs;
    std::vector<double> bareMs;
    std::vector<QString> traces;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Launch> real = launch(program, {}, programEnv, kProgramMark);
        const std::optional<Launch> bare = launch(self, bareArgs, env, kBareMark);
        if (!real || !bare) {
            xvfb.kill();
            xvfb.waitForFinished(3000);
            return 1;
        }
        programMs.push_back(real->ms);
        bareMs.push_back(bare->ms);
        traces.push_back(real->trace);
        std::printf("run %2d   program %7.1f ms   bare window %7.1f ms\n", i + 1, real->ms, bare->ms);
        std::fflush(stdout);
    }
    xvfb.terminate();
    xvfb.waitForFinished(3000);

    const double programMedian = median(programMs);
    const double bareMedian = median(bareMs);
    std::printf("\nmedian   program %7.1f ms   bare window %7.1f ms   ratio %.2f\n", programMedian, bareMedian,
                programMedian / bareMedian);
    // The trace of the launch nearest the median.
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < programMs.size(); ++i) {
        if (std::abs(programMs[i] - programMedian) < std::abs(programMs[nearest] - programMedian)) nearest = i;
    }
    std::printf("\ntrace of run %zu (ms since the process began):\n%s", nearest + 1, qPrintable(traces[nearest]));
    return 0;
}
