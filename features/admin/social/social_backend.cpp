/*
 * Reads and writes the `social_account` and `social_posts` tables through the application's shared
 * backend client, and passes requests to the `social` server function. Nothing is kept between
 * calls, so callers hold the rows and decide when to load them again. Both writes ask for the ids
 * of the rows they changed, because a filter that matches no row comes back as an empty list,
 * which is then raised as NoRowError.
 */
#include "features/admin/social/social_backend.h"

#include "data/backend/backend_client.h"
#include "data/no_row_error.h"

#include <stdexcept>

namespace tesmaro {

QCoro::Task<Json> SupabaseSocial::account() {
    const std::vector<Json> rows = co_await BackendClient::instance().from(QStringLiteral("social_account")).select(QStringLiteral("*")).limit(1).list();
    co_return rows.empty() ? Json::object() : rows.front();
}

QCoro::Task<std::vector<Json>> SupabaseSocial::posts() {
    // The chips count every post: read past the backend's row cap.
    co_return co_await BackendClient::instance()
        .from(QStringLiteral("social_posts"))
        .select(QStringLiteral("*"))
        .order(QStringLiteral("due_at"), Asc)
        .listAll();
}

QCoro::Task<Json> SupabaseSocial::call(Json body) {
    Json answer = co_await BackendClient::instance().invoke(QStringLiteral("social"), std::move(body));
    if (!answer.is_object()) throw std::runtime_error("the social function's answer is no object");
    co_return answer;
}

QCoro::Task<> SupabaseSocial::updatePost(QString id, Json columns, Json expected) {
    QueryBuilder query = BackendClient::instance().from(QStringLiteral("social_posts")).eq(QStringLiteral("id"), Json(id.toStdString()));
    for (const auto &[column, value] : expected.items()) {
        const QString name = QString::fromStdString(column);
        // Null needs `is`, since an SQL comparison with = never matches null. An expected
        // {"fb_error": null} thus becomes an IS filter, while a text status goes through `eq`.
        // With `expected` empty, the id is the only condition left.
        query = value.is_null() || value.is_boolean() ? query.is(name, value) : query.eq(name, value);
    }
    const std::vector<Json> changed = co_await query.select(QStringLiteral("id")).updateReturning(columns);
    if (changed.empty()) throw NoRowError(QStringLiteral("social_posts"), QStringLiteral("update"));
}

QCoro::Task<> SupabaseSocial::setAuto(bool on) {
    const Json columns{{"auto_publish", on}};
    // The account row is found by its id, which is the boolean true, hence `is` here as well.
    const std::vector<Json> changed = co_await BackendClient::instance()
                                          .from(QStringLiteral("social_account"))
                                          .is(QStringLiteral("id"), Json(true))
                                          .select(QStringLiteral("id"))
                                          .updateReturning(columns);
    if (changed.empty()) throw NoRowError(QStringLiteral("social_account"), QStringLiteral("update"));
}

} // namespace tesmaro
