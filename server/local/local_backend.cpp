#include "server/local/local_backend.h"

#include "server/local/test_auth.h"

namespace tesmaro::test {
namespace {

constexpr auto kAuthState = "auth";

QString mailText(const TestAuth::Mail &mail) {
    const QString what = mail.type == QLatin1String("recovery") ? QStringLiteral("Password reset code")
                                                                 : QStringLiteral("Sign-up code");
    QString text = QStringLiteral("%1 for %2: %3").arg(what, mail.email, mail.code);
    if (!mail.redirectTo.isEmpty()) text += QStringLiteral("  (the e-mail would link to %1)").arg(mail.redirectTo);
    return text;
}

} // namespace

LocalBackend::LocalBackend(Options options)
    : _options(std::move(options)), _store(std::make_unique<TableStore>(_options.dataFile)) {
    RestTables &tables = _backend.tables();
    for (auto &[table, rows] : _store->rows()) {
        if (BackendSchema::hosted().table(table) == nullptr) {
            if (_options.print) _options.print(QStringLiteral("Skipping the rows of the former table %1").arg(table));
            continue;
        }
        tables.restore(table, std::move(rows));
    }
    TestAuth &auth = _backend.auth();
    auth.restore(_store->state(QString::fromLatin1(kAuthState)));
    // Every change is on disk before its request is answered.
    TableStore *store = _store.get();
    tables.setPersistence([store](const std::vector<RestTables::Change> &changes) { store->save(changes); });
    auth.setOnChange([store, &auth] { store->saveState(QString::fromLatin1(kAuthState), auth.state()); });
    auth.setMailListener([print = _options.print](const TestAuth::Mail &mail) {
        if (print) print(mailText(mail));
    });
    // In the function's own answer, whose "not_configured" the program shows as reading from
    // photos not being switched on.
    _backend.onFunction(QStringLiteral("read-sketch"), [](const Json &, const HttpRequest &) {
        return HttpResponse::json(200, {{"ok", false},
                                        {"error", "not_configured"},
                                        {"message", notAvailableText(QStringLiteral("Reading a sketch")).toStdString()}});
    });
    _backend.onFunction(QStringLiteral("social"), [](const Json &, const HttpRequest &) {
        return notAvailable(QStringLiteral("Publishing to social networks"));
    });
    // A program that runs for long keeps no log of answered requests.
    _backend.server().setKeepLog(false);
    if (_options.verbose && _options.print) {
        _backend.server().setObserver([print = _options.print](const LoggedRequest &logged) {
            // The request line carries no secret: tokens and passwords travel in headers and bodies.
            print(QStringLiteral("%1 %2").arg(QString::fromUtf8(logged.request.line())).arg(logged.status));
        });
    }
}

LocalBackend::~LocalBackend() = default;

bool LocalBackend::start() {
    return _backend.start(_options.port);
}

QString LocalBackend::notAvailableText(const QString &what) {
    return what + QStringLiteral(" needs the hosted backend's services; the local backend cannot do it.");
}

HttpResponse LocalBackend::notAvailable(const QString &what) {
    return HttpResponse::json(501, {{"code", "not_available_locally"}, {"message", notAvailableText(what).toStdString()}});
}

} // namespace tesmaro::test
