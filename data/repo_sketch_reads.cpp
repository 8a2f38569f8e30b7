/*
 * Stores sketch readings as rows of one table, lists a quote's open ones newest first, and closes
 * them by changing their status, which takes them out of that list.
 */
#include "data/repo.h"

#include "data/backend/backend_client.h"

namespace tesmaro {
namespace {

// Awaits the insert it is handed and takes the id from the returned row. A row without an id, or
// with one that is not a string, such as the number 7, raises ResultTypeError.
QCoro::Task<QString> idOf(QCoro::Task<Json> inserting) {
    const Json row = co_await inserting;
    const auto id = row.find("id");
    if (id == row.end() || !id->is_string()) throw ResultTypeError("The stored sketch reading came back without an id");
    co_return QString::fromStdString(id->get<std::string>());
}

} // namespace

QCoro::Task<std::vector<Json>> Repo::openSketchReads(QString quoteId) const {
    return BackendClient::instance()
        .from(QStringLiteral("sketch_reads"))
        .select(QStringLiteral("id, result, photo, created_at"))
        .eq(QStringLiteral("quote_id"), quoteId.toStdString())
        .eq(QStringLiteral("status"), "open")
        .order(QStringLiteral("created_at"), Desc)
        .list();
}

QCoro::Task<QString> Repo::saveSketchRead(QString photo, QString quoteId, Json result) const {
    const Json values{{"company_id", companyId().toStdString()},
                      {"quote_id", quoteId.toStdString()},
                      {"result", std::move(result)},
                      {"photo", photo.toStdString()}};
    return idOf(insertSelecting(QStringLiteral("sketch_reads"), QStringLiteral("id"), values));
}

QCoro::Task<> Repo::closeSketchRead(QString id, bool used) const {
    // Either outcome differs from "open", the status that openSketchReads filters on.
    return update(QStringLiteral("sketch_reads"), std::move(id), Json{{"status", used ? "done" : "dropped"}});
}

} // namespace tesmaro
