/*
 * Brings the program up inside a host widget and takes start links handed over later. tesmaroMain
 * launches run, which awaits tesmaroStart and turns a std::exception into exit status 1.
 * tesmaroOpenLink passes a link to the mounted root view or, before there is one, leaves it in a
 * property of the host, which tesmaroStart collects just before mounting.
 */
#include "root/entry.h"

#include "app/build_settings.h"
#include "root/startup_trace.h"
#include "data/backend/auth_client.h"
#include "data/backend/backend_client.h"
#include "data/log_text.h"
#include "data/offline.h"
#include "root/start_link.h"
#include "root/tesmaro_app.h"
#include "shared/show_v_toast.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace tesmaro {
namespace {

// Takes its arguments by value because the coroutine outlives the call that started it.
QCoro::Task<> run(QPointer<QWidget> hostView, QString link) {
    try {
        co_await tesmaroStart(hostView.data(), std::move(link));
    } catch (const std::exception &error) {
        qCritical("Tesmaro could not start: %s", qPrintable(LogText::kindOf(error)));
        // Posted, so that a failure before the event loop runs still ends it.
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    }
}

QString linkRefused(const S &s) {
    return s.t(QStringLiteral("Ky link nuk është i vlefshëm. Tesmaro u hap pa të."),
               QStringLiteral("This link is not valid. Tesmaro opened without it."),
               QStringLiteral("Ovaj link nije ispravan. Tesmaro je otvoren bez njega."),
               QStringLiteral("Dieser Link ist ungültig. Tesmaro wurde ohne ihn geöffnet."));
}

// The host view's property that holds a link handed over before the root view was mounted.
constexpr const char *kPendingLink = "tesmaroPendingLink";

} // namespace

QCoro::Task<> tesmaroStart(QWidget *hostView, QString link) {
    // The host may be destroyed during the awaits below, so it is tested again before anything is
    // mounted in it.
    QPointer<QWidget> host(hostView);
    StartLink start = StartLink::parse(link, BuildSettings::webAppUrl());
    if (start.refused) qWarning("Tesmaro: the start link is not valid; starting without it");
    BackendClient::setup(QUrl(BuildSettings::backendUrl()), BuildSettings::backendKey())
        .setUserAgent(BuildSettings::userAgent().toUtf8());
    StartupTrace::mark("backend client set up");
    co_await AuthClient::instance().initialize();
    StartupTrace::mark("stored sign-in restored");
    // Read, changed and written back, so that only the statement limit differs from the present
    // timings.
    Offline::Timings timings = Offline::instance().timings();
    timings.statementLimit = BuildSettings::statementLimit();
    Offline::instance().setTimings(timings);
    co_await Offline::instance().init();
    StartupTrace::mark("offline layer ready");
    if (!host) {
        co_return;
    }
    // A later launch handed over its link while this one was starting: the latest link wins.
    if (const QVariant pending = host->property(kPendingLink); pending.isValid()) {
        // Setting an invalid QVariant removes a dynamic property, so the link is used once.
        host->setProperty(kPendingLink, QVariant());
        const StartLink handed = StartLink::parse(pending.toString(), BuildSettings::webAppUrl());
        // A valid link also replaces the argument's refusal, so no message is shown below; a
        // refused one leaves the argument in force.
        if (!handed.refused) start = handed;
    }
    auto *layout = host->layout();
    // A widget can have only one layout, so one that the host already has is reused.
    if (layout == nullptr) {
        layout = new QVBoxLayout(host.data());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Must be a direct child of the host: tesmaroOpenLink looks for it only there.
    auto *root = new TesmaroApp(start.params, AuthClient::instance(), TesmaroApp::Services::real(), host.data());
    layout->addWidget(root);
    root->show();
    StartupTrace::mark("root view mounted");
    if (start.refused) showVToast(root, linkRefused(root->stringsScope()->s()), true);
}

void tesmaroOpenLink(QWidget *hostView, const QString &link) {
    if (hostView == nullptr || link.isEmpty()) return;
    auto *root = hostView->findChild<TesmaroApp *>(QString(), Qt::FindDirectChildrenOnly);
    if (root == nullptr) {
        // Each further link overwrites the one before it, so only the latest is left to collect.
        hostView->setProperty(kPendingLink, link);
        return;
    }
    const StartLink start = StartLink::parse(link, BuildSettings::webAppUrl());
    if (start.refused) {
        qWarning("Tesmaro: a handed-over link is not valid; it is left out");
        showVToast(root, linkRefused(root->stringsScope()->s()), true);
        return;
    }
    QWidget *shown = root->openLink(start.params);
    if (shown != nullptr) {
        // LinkedPortal gives itself this object name in its constructor; the two strings must stay
        // the same.
        const bool portal = shown->objectName() == QLatin1String("linkedPortal");
        const char *what = portal                                         ? "handed-over link shown: portal"
                           : root->screen() == TesmaroApp::Screen::signIn ? "handed-over link shown: sign-in"
                                                                          : "handed-over link shown";
        StartupTrace::watchPaint(shown, what);
    }
}

void tesmaroMain(QWidget *hostView, QString link) {
    // The returned task is dropped. A QCoro task starts at once and runs on without its holder,
    // but nobody would see its exception, which is why run catches failures itself.
    run(QPointer<QWidget>(hostView), std::move(link));
}

} // namespace tesmaro
