#include "root/entry.h"
#include "core/app_fonts.h"
#include "core/stop_signal.h"
#include "root/startup_trace.h"
#include "host/platform/kv_store.h"
#include "host/platform/platform_handlers.h"
#include "host/platform/single_instance.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

int main(int argc, char *argv[]) {
    using tesmaro::StartupTrace;
    StartupTrace::mark("main");
    // The interface fonts go in before any widget resolves a font; fontconfig reads its
    // configuration while the application connects to the display.
    tesmaro::AppFonts::startLoading();
    QApplication application(argc, argv);
    StartupTrace::mark("application made");
    tesmaro::AppFonts::finishLoading();
    StartupTrace::mark("fonts registered");
    tesmaro::AppFonts::applyApplicationFont();
    StartupTrace::mark("application font set");
    QApplication::setApplicationName(QStringLiteral("Tesmaro"));
    QApplication::setOrganizationName(QStringLiteral("Tesmaro"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Asked to stop (by the session's end or by a test), it ends as when its window is closed.
    const tesmaro::StopSignal stop(&QCoreApplication::quit);

    // One copy per user account: a second launch hands its start link to the running copy and
    // ends before it opens the store, whose outbox the running copy owns.
    const QString link = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString store = tesmaro::KvStore::defaultPath();
    tesmaro::SingleInstance instance(store);
    switch (instance.claim(link)) {
    case tesmaro::SingleInstance::Claim::HandedOver:
        return 0;
    case tesmaro::SingleInstance::Claim::Unanswered:
        qCritical("Tesmaro is already running for this user but does not answer");
        return 1;
    case tesmaro::SingleInstance::Claim::First:
        break;
    }
    StartupTrace::mark("single instance claimed");

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tesmaro"));
    window.resize(1280, 820);
    auto *view = new QWidget(&window);
    window.setCentralWidget(view);
    // A later launch brings the running window to the front.
    QObject::connect(&instance, &tesmaro::SingleInstance::linkReceived, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });

    tesmaro::registerPlatformHandlers(store);
    StartupTrace::mark("platform handlers registered");
    tesmaro::tesmaroMain(view, link);
    StartupTrace::mark("entry started");
    window.show();
    StartupTrace::mark("window shown");
    return QApplication::exec();
}
