// tesmaro-local-backend: the local backend as a program, for trying Tesmaro on one computer.
// ./run.sh starts it and points the program at it; it prints the sign-up codes and e-mails that
// the hosted backend would send.
#include "server/local/local_backend.h"

#include "core/stop_signal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>

namespace {

void printLine(const QString &line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

bool writeUrl(const QString &path, const QUrl &url) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(url.toString().toUtf8() + '\n');
    return file.commit();
}

// Its connections are capped well below the open files it may have; the soft limit is raised to
// the hard one so that the cap, not the files, decides.
void raiseFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
    files.rlim_cur = files.rlim_max;
    static_cast<void>(::setrlimit(RLIMIT_NOFILE, &files));
}

// Large blocks (bodies, answers, a parsed body's lists) are mapped for themselves and unmapped when
// freed, and free memory at the top of the heaps goes back past a megabyte. By default the
// allocator raises both bounds after the first large block is freed (up to 32 MiB, and twice that
// for the trim): the blocks of every later body then stayed in the heaps, and the heap of the
// thread that parses bodies was never trimmed again.
void keepFreedMemoryReturnable() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace

int main(int argc, char *argv[]) {
    raiseFileLimit();
    keepFreedMemoryReturnable();
    QCoreApplication application(argc, argv);
    // It runs until it is stopped: stopped, it closes its data file and ends normally.
    const tesmaro::StopSignal stop(&QCoreApplication::quit);
    QCoreApplication::setOrganizationName(QStringLiteral("Tesmaro"));
    QCoreApplication::setApplicationName(QStringLiteral("tesmaro-local-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tesmaro's backend on this computer, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The file that keeps the data."), QStringLiteral("file"));
    const QCommandLineOption urlFile(QStringLiteral("url-file"),
                                     QStringLiteral("Write the backend's address to this file once it listens."),
                                     QStringLiteral("file"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Print every request."));
    const QCommandLineOption operatorEmail(QStringLiteral("operator"),
                                           QStringLiteral("The e-mail address of an operator of the service, who sees the operator "
                                                          "console once the address is confirmed (repeatable)."),
                                           QStringLiteral("email"));
    parser.addOptions({port, data, urlFile, verbose, operatorEmail});
    parser.process(application);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "tesmaro-local-backend: not a port: %s\n", parser.value(port).toLocal8Bit().constData());
        return 2;
    }
    QString file = parser.value(data);
    if (file.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (folder.isEmpty()) {
            std::fprintf(stderr, "tesmaro-local-backend: no data folder; give one with --data\n");
            return 2;
        }
        file = QDir(folder).filePath(QStringLiteral("backend.sqlite"));
    }

    std::unique_ptr<tesmaro::test::LocalBackend> backend;
    try {
        backend = std::make_unique<tesmaro::test::LocalBackend>(tesmaro::test::LocalBackend::Options{
            .dataFile = file, .port = quint16(portNumber), .print = printLine, .verbose = parser.isSet(verbose),
            .operatorEmails = parser.values(operatorEmail)});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tesmaro-local-backend: cannot use %s: %s\n", file.toLocal8Bit().constData(), error.what());
        return 1;
    }
    if (!backend->start()) {
        std::fprintf(stderr, "tesmaro-local-backend: cannot listen on 127.0.0.1:%u\n", portNumber);
        return 1;
    }
    printLine(QStringLiteral("Tesmaro's local backend listens on %1 and keeps its data in %2")
                  .arg(backend->url().toString(), QDir::toNativeSeparators(file)));
    if (parser.isSet(urlFile) && !writeUrl(parser.value(urlFile), backend->url())) {
        std::fprintf(stderr, "tesmaro-local-backend: cannot write %s\n", parser.value(urlFile).toLocal8Bit().constData());
        return 1;
    }
    return QCoreApplication::exec();
}
