/*
 * Remembers in the handled_requests table what a call answered, under the id the client gave it. A
 * procedure asks earlier() first, does its work only when that returns nothing, and passes its
 * result through keep(), which fills in the row that earlier() inserted.
 */
#include "server/local/handled_requests.h"

#include "server/local/rest_refusal.h"
#include "server/local/rest_values.h"

namespace tesmaro::test {
namespace {

const QString kTable = QStringLiteral("handled_requests");

// Both methods read the id through this cast, so keep() finds the row that earlier() claimed.
Json requestId(const Json &params) {
    const Json id = RestTables::cast(ColumnType::Uuid, params.value("p_request", Json()));
    if (!id.is_string()) {
        throw rest::notNullViolation(QStringLiteral("handled_requests"), QStringLiteral("id"));
    }
    return id;
}

} // namespace

std::optional<Json> HandledRequests::earlier(RestTables &tables, const Json &params, const QString &user, const QString &procedure) {
    const Json id = requestId(params);
    const std::vector<Json> done = tables.rowsWhere(kTable, QStringLiteral("id"), id);
    if (done.empty()) {
        tables.insert(kTable, Json{{"id", id}, {"user_id", user.toStdString()}, {"procedure", procedure.toStdString()}});
        return std::nullopt;
    }
    if (done[0].value("user_id", Json()) != Json(user.toStdString()) || done[0].value("procedure", Json()) != Json(procedure.toStdString())) {
        throw RestRefusal(QStringLiteral("23505"),
                          QStringLiteral("duplicate key value violates unique constraint \"handled_requests_pkey\""));
    }
    // A row with no stored answer gives a JSON null, not nullopt, so the caller still takes the
    // call as done.
    return done[0].value("answer", Json());
}

Json HandledRequests::keep(RestTables &tables, const Json &params, Json answer) {
    tables.update(kTable, QStringLiteral("id"), requestId(params), Json{{"answer", answer}});
    return answer;
}

} // namespace tesmaro::test
