/*
 * Registers four procedures on the local backend, as lambdas that take the caller from the request
 * through the sign-in service and then read or change the REST tables. The lambdas keep references
 * to the tables and the sign-in service, so both must outlive the last call, while the records and
 * the refusal message sit in a state shared with the registering object. Deleting an account has a
 * fixed order: the checks, the list of deletes, the deletes themselves, and the sign-in user last.
 */
#include "server/local/root_procedures.h"

#include "server/local/rest_refusal.h"
#include "server/local/sign_in_service.h"

#include <QDateTime>

#include <algorithm>

namespace tesmaro::test {
namespace {

// The company's tables in an order in which each is deleted before the tables it refers to with
// a restricting key (a quote before its customer): the database checks those at the end of the
// statement that deletes the company, the local backend row by row.
QStringList companyTablesInDeleteOrder() {
    std::vector<const TableDef *> left;
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        // Internal tables are no REST table: they go with the company.
        if (table.name != QLatin1String("companies") && table.scope != RowScope::Internal &&
            table.column(QStringLiteral("company_id")) != nullptr) {
            left.push_back(&table);
        }
    }
    QStringList order;
    while (!left.empty()) {
        // With two tables left, B referring to A with a restricting key, A is blocked while B is
        // there, so B is taken first and A in the next round. A table that refers to itself does
        // not block itself, or it could never be taken.
        const auto next = std::find_if(left.begin(), left.end(), [&](const TableDef *table) {
            // Every table that refers to this one with a restricting key is gone already.
            return std::none_of(left.begin(), left.end(), [&](const TableDef *other) {
                return other != table && std::any_of(other->foreignKeys.begin(), other->foreignKeys.end(), [&](const ForeignKey &key) {
                           return key.target == table->name && key.onDelete == ForeignKey::OnDelete::Restrict;
                       });
            });
        });
        // One table leaves the list in each round, so the loop ends even when the keys form a
        // cycle.
        const TableDef *table = next != left.end() ? *next : left.front();  // a cycle: the cascade decides
        order << table->name;
        left.erase(std::find(left.begin(), left.end(), table));
    }
    return order;
}

// The caller's User-Agent as the hosted backend records it: at most 512 characters, none when
// the request has none.
Json userAgentOf(const HttpRequest &request) {
    // Cut after decoding, so the limit counts UTF-16 units and cannot fall inside a UTF-8
    // sequence.
    const QString agent = QString::fromUtf8(request.header("User-Agent")).left(512);
    return agent.isEmpty() ? Json() : Json(agent.toStdString());
}

} // namespace

RootProcedures::RootProcedures(BackendServer &backend, SignInService &auth) {
    RestTables &tables = backend.tables();
    BackendServer *const server = &backend;
    backend.onRpc(
        QStringLiteral("track_open"),
        [server, &auth, &tables, state = _state](const Json &params, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            // Recorded with the parameters as sent, before the membership check, and for a caller
            // who is not signed in too.
            if (server->keepsRecords()) state->opens.push_back({user, params});
            if (user) {
                const Json company = RestTables::cast(ColumnType::Uuid, params.value("p_company", Json()));
                // rolesOf holds active memberships in companies that are not suspended. A company
                // outside it is not refused: the open is stored with a null company_id.
                const bool member = company.is_string() && tables.rolesOf(*user).count(QString::fromStdString(company.get<std::string>())) != 0;
                tables.insert(QStringLiteral("app_opens"), Json{{"user_id", user->toStdString()},
                                                               {"company_id", member ? company : Json()},
                                                               {"platform", params.value("p_platform", Json())},
                                                               {"build", params.value("p_version", Json())},
                                                               {"user_agent", userAgentOf(request)}});
            }
            return RestTables::voidResult();
        },
        QStringList{"p_company", "p_platform", "p_version"});
    backend.onRpc(
        QStringLiteral("is_platform_admin"),
        [&auth, &tables](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            // A caller who is not signed in gets false, not a refusal.
            return Json(user.has_value() && tables.isOperator(*user));
        },
        QStringList{});
    backend.onRpc(
        QStringLiteral("mark_notifications_read"),
        [&auth, &tables](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
            // Taken once, so the rows stamped by one call share the same time.
            const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
            for (const Json &row : tables.rowsWhere(QStringLiteral("notifications"), QStringLiteral("user_id"), Json(user->toStdString()))) {
                // A row read earlier keeps its first time, so calling again changes nothing.
                if (!row.value("read_at", Json()).is_null()) continue;
                tables.update(QStringLiteral("notifications"), QStringLiteral("id"), row["id"], Json{{"read_at", now}});
            }
            return RestTables::voidResult();
        },
        QStringList{});
    backend.onRpc(
        QStringLiteral("delete_my_account"),
        [server, &auth, &tables, state = _state](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            if (!user) {
                throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
            }
            if (!state->refusal.isEmpty()) {
                throw RestRefusal(QStringLiteral("P0001"), state->refusal);
            }
            // A copy from before anything is deleted: both loops below judge by it.
            const std::vector<Json> memberships = tables.rows(QStringLiteral("memberships"));
            const auto activeOf = [&](const Json &company, auto &&counts) {
                return std::any_of(memberships.begin(), memberships.end(), [&](const Json &row) {
                    return row.value("company_id", Json()) == company && row.value("is_active", false) &&
                           row.value("user_id", "") != user->toStdString() && counts(row);
                });
            };
            for (const auto &[company, role] : tables.rolesOf(*user)) {
                if (role != QLatin1String("owner")) continue;
                const Json id(company.toStdString());
                const bool otherOwner = activeOf(id, [](const Json &row) { return row.value("role", "") == "owner"; });
                const bool team = activeOf(id, [](const Json &) { return true; });
                // An owner with one active helper has a team and no other owner: refused. With a
                // second active owner, or alone, the deletion goes on.
                if (team && !otherOwner) throw RestRefusal(QStringLiteral("P0001"), QStringLiteral("transfer_ownership_first"));
            }
            // A company the user is the last active member of goes with the user, and every
            // row of it with the company.
            QByteArrayList targets;
            // The targets are collected before the first delete, because rolesOf reads the
            // memberships that the deletes remove.
            for (const auto &[company, role] : tables.rolesOf(*user)) {
                // The role does not matter here: a last active member who is no owner takes the
                // company along too.
                if (activeOf(Json(company.toStdString()), [](const Json &) { return true; })) continue;
                for (const QString &table : companyTablesInDeleteOrder()) {
                    targets << "/rest/v1/" + table.toUtf8() + "?company_id=eq." + company.toUtf8();
                }
                targets << "/rest/v1/companies?id=eq." + company.toUtf8();
            }
            targets << "/rest/v1/memberships?user_id=eq." + user->toUtf8() << "/rest/v1/profiles?id=eq." + user->toUtf8();
            for (const QByteArray &target : targets) {
                HttpRequest remove;
                remove.method = "DELETE";
                remove.target = target;
                const HttpResponse removed = tables.handle(remove);
                // A refused delete ends the call here, before the user is taken from the sign-in
                // service.
                if (removed.status >= 400) throw RestRefusal(QStringLiteral("XX000"), QString::fromUtf8(removed.body));
            }
            // Last, since it also drops the access token the request came with.
            auth.removeUser(*user);
            if (server->keepsRecords()) state->deleted.push_back(*user);
            return RestTables::voidResult();
        },
        QStringList{});
}

} // namespace tesmaro::test
