#include "root/entry.h"
#include "core/app_fonts.h"
#include "host/platform/platform_handlers.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

int main(int argc, char *argv[]) {
    // The interface fonts go in before any widget resolves a font.
    tesmaro::AppFonts::load();
    QApplication application(argc, argv);
    tesmaro::AppFonts::applyApplicationFont();
    QApplication::setApplicationName(QStringLiteral("Tesmaro"));
    QApplication::setOrganizationName(QStringLiteral("Tesmaro"));
    QApplication::setQuitOnLastWindowClosed(true);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tesmaro"));
    window.resize(1280, 820);
    auto *view = new QWidget(&window);
    window.setCentralWidget(view);

    tesmaro::registerPlatformHandlers();
    tesmaro::tesmaroMain(view);
    window.show();
    return QApplication::exec();
}
