#include "root/entry.h"
#include "core/app_fonts.h"
#include "root/startup_trace.h"
#include "host/platform/platform_handlers.h"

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

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tesmaro"));
    window.resize(1280, 820);
    auto *view = new QWidget(&window);
    window.setCentralWidget(view);

    tesmaro::registerPlatformHandlers();
    StartupTrace::mark("platform handlers registered");
    tesmaro::tesmaroMain(view);
    StartupTrace::mark("entry started");
    window.show();
    StartupTrace::mark("window shown");
    return QApplication::exec();
}
