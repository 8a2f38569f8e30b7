// The real program reaches its first screen without loading the libraries of the parts it needs
// only later (Qt PDF, Qt Print Support, libzip, libqrencode, each behind a late module): the
// dynamic loader's own account (LD_DEBUG=files) of every library loaded up to the first frame.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

QString startupProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Tesmaro"); }

// What the program wrote on its error output from its start to its first frame, with the loader
// naming each library as it loads it.
QString loadsUntilFirstFrame(const QTemporaryDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TESMARO_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("TESMARO_STARTUP_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("TESMARO_STARTUP_QUIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(startupProgram(), {});
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished(3000);
    }
    const QString output = QString::fromLocal8Bit(program.readAll());
    const qsizetype frame = output.indexOf(QStringLiteral("startup first frame"));
    return frame < 0 ? QString() : output.left(frame);
}

TEST(StartupLibraries, TheFirstFrameComesWithoutTheLibrariesOfTheLateParts) {
    if (!QFileInfo(startupProgram()).isExecutable()) GTEST_SKIP() << "needs the program beside the tests";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString loads = loadsUntilFirstFrame(home);
    ASSERT_FALSE(loads.isEmpty()) << "the program never reported its first frame";
    // The loader says so for each library it loads; the program's own library is one.
    ASSERT_TRUE(loads.contains(QStringLiteral("file=libApp.so"))) << qPrintable(loads.right(2000));
    for (const char *late : {"libQt6Pdf.so", "libQt6PrintSupport.so", "libzip.so", "libqrencode.so", "libtesmaro_"}) {
        EXPECT_FALSE(loads.contains(QStringLiteral("file=") + QLatin1String(late)))
            << late << " was loaded before the first frame";
    }
}

} // namespace
} // namespace tesmaro::test
