/*
 * Registers four remote procedures on the test backend, worked out over its in-memory tables. The
 * handlers find the caller through TestAuth, then read or change the tables; two of them also note
 * what was asked in the shared _state. They hold auth and tables by reference, so both must
 * outlive the calls.
 */
#include "tests/support/root_procedures.h"

#include "tests/support/rest_refusal.h"
#include "tests/support/test_auth.h"

#include <QDateTime>

namespace tesmaro::test {

RootProcedures::RootProcedures(TestBackend &backend, const TestAuth &auth) {
    RestTables &tables = backend.tables();
    backend.onRpc(
        QStringLiteral("track_open"),
        [&auth, &tables, state = _state](const Json &params, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            // Recorded before the check for a user, so an open by nobody signed in is kept here
            // but adds no app_opens row.
            state->opens.push_back({user, params});
            if (user) {
                const Json company = RestTables::cast(ColumnType::Uuid, params.value("p_company", Json()));
                // is_string must come first, since get<std::string>() throws on a null value. A
                // company the user does not belong to is stored as null, not refused.
                const bool member = company.is_string() && tables.rolesOf(*user).count(QString::fromStdString(company.get<std::string>())) != 0;
                tables.insert(QStringLiteral("app_opens"), Json{{"user_id", user->toStdString()},
                                                               {"company_id", member ? company : Json()},
                                                               {"platform", params.value("p_platform", Json())},
                                                               {"build", params.value("p_version", Json())}});
            }
            return Json();
        },
        QStringList{"p_company", "p_platform", "p_version"});
    backend.onRpc(
        QStringLiteral("is_platform_admin"),
        [&auth, &tables](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            // Nobody signed in gives false here, where the two procedures below refuse the call.
            return Json(user.has_value() && tables.isOperator(*user));
        },
        QStringList{});
    backend.onRpc(
        QStringLiteral("mark_notifications_read"),
        [&auth, &tables](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            if (!user) throw RestRefusal(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
            const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
            for (const Json &row : tables.rows(QStringLiteral("notifications"))) {
                // Leaves other users' rows alone and keeps the earlier time of those already read;
                // a missing read_at counts as unread.
                if (row.value("user_id", Json()) != Json(user->toStdString()) || !row.value("read_at", Json()).is_null()) continue;
                tables.update(QStringLiteral("notifications"), QStringLiteral("id"), row["id"], Json{{"read_at", now}});
            }
            return Json();
        },
        QStringList{});
    backend.onRpc(
        QStringLiteral("delete_my_account"),
        [&auth, &tables, state = _state](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            if (!user) {
                throw RestRefusal(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
            }
            // A refusal text that has been set stops the call before the memberships are touched.
            if (!state->refusal.isEmpty()) {
                throw RestRefusal(400, QStringLiteral("P0001"), state->refusal);
            }
            // Goes straight to the table handler, past the server's routes and their key check.
            HttpRequest remove;
            remove.method = "DELETE";
            remove.target = "/rest/v1/memberships?user_id=eq." + user->toUtf8();
            (void)tables.handle(remove);
            state->deleted.push_back(*user);
            return Json();
        },
        QStringList{});
}

} // namespace tesmaro::test
