#include "root/entry.h"

#include "app/build_settings.h"
#include "root/startup_trace.h"
#include "data/backend/auth_client.h"
#include "data/backend/backend_client.h"
#include "data/log_text.h"
#include "data/offline.h"
#include "root/tesmaro_app.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace tesmaro {
namespace {

QCoro::Task<> run(QPointer<QWidget> hostView) {
    try {
        co_await tesmaroStart(hostView.data());
    } catch (const std::exception &error) {
        qCritical("Tesmaro could not start: %s", qPrintable(LogText::kindOf(error)));
        // Posted, so that a failure before the event loop runs still ends it.
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    }
}

} // namespace

QCoro::Task<> tesmaroStart(QWidget *hostView) {
    QPointer<QWidget> host(hostView);
    BackendClient::setup(QUrl(BuildSettings::backendUrl()), BuildSettings::backendKey());
    StartupTrace::mark("backend client set up");
    co_await AuthClient::instance().initialize();
    StartupTrace::mark("stored sign-in restored");
    Offline::Timings timings = Offline::instance().timings();
    timings.statementLimit = BuildSettings::statementLimit();
    Offline::instance().setTimings(timings);
    co_await Offline::instance().init();
    StartupTrace::mark("offline layer ready");
    if (!host) {
        co_return;
    }
    auto *layout = host->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(host.data());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    auto *root = new TesmaroApp({}, AuthClient::instance(), TesmaroApp::Services::real(), host.data());
    layout->addWidget(root);
    root->show();
    StartupTrace::mark("root view mounted");
}

void tesmaroMain(QWidget *hostView) {
    run(QPointer<QWidget>(hostView));
}

} // namespace tesmaro
