#include "root/company_status_watch.h"

#include "data/backend/backend_client.h"

#include <QGuiApplication>
#include <QPointer>

namespace tesmaro {

CompanyStatusWatch::CompanyStatusWatch(QObject *parent) : QObject(parent) {
    _timer.setInterval(kEveryMs);
    connect(&_timer, &QTimer::timeout, this, [this] { check(); });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) check();
        });
    }
}

void CompanyStatusWatch::watch(std::optional<QString> companyId, bool suspended, bool ended) {
    _companyId = std::move(companyId);
    _suspended = suspended;
    _ended = ended;
    if (_companyId) {
        if (!_timer.isActive()) _timer.start();
    } else {
        _timer.stop();
    }
}

QCoro::Task<> CompanyStatusWatch::check() {
    if (!_companyId || _reading) co_return;
    QPointer<CompanyStatusWatch> self(this);
    const QString id = *_companyId;
    _reading = true;
    std::optional<bool> suspended;
    bool gone = false;
    try {
        const std::vector<Json> rows = co_await BackendClient::instance()
                                           .from(QStringLiteral("companies"))
                                           .select(QStringLiteral("status"))
                                           .eq(QStringLiteral("id"), Json(id.toStdString()))
                                           .list();
        // A company whose row the user reads no more is one they left (here or elsewhere) or
        // were taken out of.
        if (rows.empty()) gone = true;
        else suspended = rows.front().value("status", Json()) == Json("suspended");
    } catch (...) {
    }
    if (!self) co_return;
    _reading = false;
    // Another company meanwhile: the next read decides.
    if (_companyId != id) co_return;
    if (_ended) {
        // Readable again: the user's access is back.
        if (suspended.has_value()) Q_EMIT changed();
        co_return;
    }
    if (gone) {
        Q_EMIT changed();
        co_return;
    }
    // Nothing read: the next read decides.
    if (!suspended || *suspended == _suspended) co_return;
    _suspended = *suspended;
    Q_EMIT changed();
}

} // namespace tesmaro
