// A start link handed over from a later launch to the running program: from the later launch's
// start until the running program has painted the quote's portal for that link. Both are the real
// program (built beside this benchmark) on the offscreen platform, reaching no backend; the
// running program reports the painted frame through its start-up trace.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>

namespace {

QString linkProgram() {
    // Every program of the build lies at the top of the build folder, app_bench too.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Tesmaro");
}

QProcessEnvironment linkEnvironment(const QTemporaryDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TESMARO_STARTUP_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("TESMARO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
    return env;
}

bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

void BM_LinkHandOverToPortalShown(benchmark::State &state) {
    if (!QFileInfo(linkProgram()).isExecutable()) {
        state.SkipWithError("needs the program in the build folder");
        return;
    }
    QTemporaryDir home;
    QProcess running;
    QString trace;
    QObject::connect(&running, &QProcess::readyReadStandardError,
                     [&] { trace += QString::fromUtf8(running.readAllStandardError()); });
    running.setProcessEnvironment(linkEnvironment(home));
    running.start(linkProgram(), {QStringLiteral("tesmaro://open?oferta=first-quote")});
    if (!waitFor([&] { return trace.contains(QStringLiteral("first frame: portal")); }, std::chrono::seconds(30))) {
        state.SkipWithError("the program showed no portal");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        trace.clear();
        QProcess later;
        later.setProcessEnvironment(linkEnvironment(home));
        later.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QElapsedTimer clock;
        clock.start();
        later.start(linkProgram(), {QStringLiteral("tesmaro://open?oferta=quote-%1").arg(++round)});
        const bool shown = waitFor([&] { return trace.contains(QStringLiteral("handed-over link shown: portal")); },
                                   std::chrono::seconds(20));
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        later.waitForFinished(10000);
        if (!shown) {
            state.SkipWithError("the portal of the handed-over link was not shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
    running.kill();
    running.waitForFinished(5000);
}
BENCHMARK(BM_LinkHandOverToPortalShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
