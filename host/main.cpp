#include "root/entry.h"
#include "core/app_fonts.h"
#include "core/stop_signal.h"
#include "root/startup_trace.h"
#include "host/main_window.h"
#include "host/platform/kv_store.h"
#include "host/platform/platform_handlers.h"
#include "host/platform/single_instance.h"
#include "app/build_settings.h"
#include "l10n/strings_scope.h"
#include "root/another_copy_notice.h"
#include "root/start_link.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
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
    QString link = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString store = tesmaro::KvStore::defaultPath();
    tesmaro::SingleInstance instance(store);
    const tesmaro::SingleInstance::Claim claim = instance.claim(link);
    if (claim == tesmaro::SingleInstance::Claim::HandedOver) return 0;
    StartupTrace::mark("single instance claimed");

    tesmaro::MainWindow window;
    auto *view = new QWidget;
    window.installContent(view);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bool started = false;
    // Opened only by the copy that runs: the store's outbox belongs to one copy.
    std::shared_ptr<tesmaro::KvStore> kv;
    const auto start = [&] {
        started = true;
        kv = std::make_shared<tesmaro::KvStore>(store);
        if (!window.isVisible()) window.restoreFrom(*kv);
        tesmaro::registerPlatformHandlers(kv);
        StartupTrace::mark("platform handlers registered");
        tesmaro::tesmaroMain(view, link);
        StartupTrace::mark("entry started");
    };
    // A later launch brings the running window to the front and its link is acted on as this
    // copy's own would have been; while the user decides on the notice, it replaces the argument.
    QObject::connect(&instance, &tesmaro::SingleInstance::linkReceived, &window, [&](const QString &received) {
        StartupTrace::mark("link handed over");
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
        if (!started) {
            if (!received.isEmpty()) link = received;
            return;
        }
        tesmaro::tesmaroOpenLink(view, received);
    });

    // The notice shown instead of the application while the user decides; lives until then.
    QPointer<tesmaro::StringsScope> scope;
    if (claim == tesmaro::SingleInstance::Claim::First) {
        start();
    } else {
        // The lock cannot be checked and nobody answers on it: never block for good, let the
        // user decide. The notice speaks the start link's language.
        qWarning("Tesmaro: another copy seems to hold the lock but does not answer");
        const tesmaro::StartLink parsed = tesmaro::StartLink::parse(link, tesmaro::BuildSettings::webAppUrl());
        const tesmaro::Lang lang = tesmaro::Lang::fromCode(parsed.params.value(QStringLiteral("lang")));
        auto *notice = new tesmaro::AnotherCopyNotice(
            [&] {
                if (!instance.takeOver()) qWarning("Tesmaro: starting without the lock, as asked");
                if (scope) {
                    scope->hide();
                    scope->deleteLater();
                }
                start();
            },
            [&window] { window.close(); });
        scope = new tesmaro::StringsScope(tesmaro::S(lang), notice);
        layout->addWidget(scope);
        StartupTrace::watchFirstPaint(notice, "another copy");
    }
    window.show();
    StartupTrace::mark("window shown");
    const int status = QApplication::exec();
    if (kv) window.saveTo(*kv);
    return status;
}
