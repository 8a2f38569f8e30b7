/*
 * Seeds the social account row while the object is constructed and registers a "social" handler
 * that refuses every call with one fixed answer.
 */
#include "server/local/social_function.h"

namespace tesmaro::test {

QString SocialFunction::notAvailableText() {
    return QStringLiteral("Publishing to social networks needs the hosted backend's services; the local backend cannot do it.");
}

SocialFunction::SocialFunction(BackendServer &backend) {
    RestTables &tables = backend.tables();
    // Inserts only into an empty table, so building this over tables that already hold the row
    // adds no second one.
    if (tables.rows(QStringLiteral("social_account")).empty()) tables.insert(QStringLiteral("social_account"), Json{{"id", true}});
    // It does nothing here, for anyone: the answer gives nothing away.
    backend.onFunction(QStringLiteral("social"), [](const Json &, const HttpRequest &) {
        return HttpResponse::json(501, {{"code", "not_available_locally"}, {"message", notAvailableText().toStdString()}});
    });
}

} // namespace tesmaro::test
