/*
 * Reads a company's row and its images with a cached copy to fall back on, and writes both. Each
 * read gives Offline two sources: a remote one, which also refreshes the cache, and a local one
 * built on Replica. The raw JSON then passes through a small coroutine that turns it into
 * CompanyInfo or decoded images, so rows from either source are checked and converted alike.
 * Images travel and are cached as base64 text and become bytes only at the end.
 */
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/offline.h"
#include "data/records/record_error.h"
#include "data/replica.h"

namespace tesmaro {
namespace {

QString companyKey(const QString &companyId) {
    return QStringLiteral("company.") + companyId;
}

QString assetsKey(const QString &companyId) {
    return QStringLiteral("assets.") + companyId;
}

// Passes its attempt on to the cache write, which ties the stored row to the read that fetched it.
// The row is stored before it is returned, so a caller that has the answer also has the copy.
QCoro::Task<Json> remoteCompany(Attempt attempt, QString companyId) {
    Json row = co_await attempt.from(QStringLiteral("companies")).select(QStringLiteral("*")).eq(QStringLiteral("id"), companyId.toStdString()).single();
    co_await Offline::instance().put(companyKey(companyId), row, attempt);
    co_return row;
}

QCoro::Task<Json> readCompanyRow(const QString &companyId) {
    // Both closures copy the id: the returned task may run after the caller's reference is gone.
    return Offline::instance().read<Json>(
        [companyId](Attempt attempt) { return remoteCompany(std::move(attempt), companyId); },
        [companyId] { return Replica(companyId).object(companyKey(companyId)); });
}

// Takes the task by value, so the pending read lives in this coroutine's frame. Callers can
// therefore pass it on without being coroutines themselves.
QCoro::Task<CompanyInfo> companyInfo(QCoro::Task<Json> reading) {
    co_return CompanyInfo::fromJson(co_await reading);
}

QCoro::Task<std::vector<Json>> remoteAssets(Attempt attempt, QString companyId) {
    std::vector<Json> rows = co_await attempt.from(QStringLiteral("company_assets")).select(QStringLiteral("*")).eq(QStringLiteral("company_id"), companyId.toStdString()).list();
    co_await Offline::instance().put(assetsKey(companyId), Json(rows), attempt);
    co_return rows;
}

// Wraps the list in the optional that the offline read expects of a local source; the optional
// returned here is always filled, even when the list is empty.
QCoro::Task<std::optional<std::vector<Json>>> localAssets(QString companyId) {
    co_return co_await Replica(companyId).list(assetsKey(companyId));
}

// The index goes into the error so that it points at the faulty row among those read.
std::string textAt(const Json &row, const char *key, std::size_t index) {
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string()) throw RecordError(key, "expected a text", index);
    return found->get<std::string>();
}

// A later row of the same kind replaces an earlier one.
std::map<QString, QByteArray> imagesOf(const std::vector<Json> &rows) {
    std::map<QString, QByteArray> images;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString kind = QString::fromStdString(textAt(rows[i], "kind", i));
        // Strict decoding: by default Qt skips invalid characters and would return a damaged
        // image. Here one bad row fails the whole read instead, and no partial map is returned.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(textAt(rows[i], "data", i)),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) throw RecordError("data", "not valid base64", i);
        images[kind] = *decoded;
    }
    return images;
}

QCoro::Task<std::vector<Json>> assetRows(const QString &companyId) {
    return Offline::instance().read<std::vector<Json>>(
        [companyId](Attempt attempt) { return remoteAssets(std::move(attempt), companyId); },
        [companyId] { return localAssets(companyId); });
}

QCoro::Task<std::map<QString, QByteArray>> asImages(QCoro::Task<std::vector<Json>> reading) {
    co_return imagesOf(co_await reading);
}

} // namespace

QCoro::Task<Json> Repo::companyRow() const {
    return readCompanyRow(companyId());
}

QCoro::Task<CompanyInfo> Repo::company() const {
    return companyInfo(companyRow());
}

QCoro::Task<> Repo::saveCompany(Json values) const {
    return update(QStringLiteral("companies"), companyId(), std::move(values));
}

QCoro::Task<std::map<QString, QByteArray>> Repo::assets() const {
    return asImages(assetRows(companyId()));
}

QCoro::Task<> Repo::saveAsset(QString kind, QByteArray bytes, QString mime) const {
    // Company and kind together are the conflict key, so saving a kind again addresses the row it
    // already has. The bytes are encoded the way imagesOf decodes them; base64 makes four
    // characters of every three bytes.
    Json row{{"company_id", companyId().toStdString()},
             {"kind", kind.toStdString()},
             {"mime", mime.toStdString()},
             {"data", bytes.toBase64().toStdString()},
             {"updated_at", utcNow().toStdString()}};
    return upsert(QStringLiteral("company_assets"), std::move(row), QStringLiteral("company_id,kind"));
}

QCoro::Task<> Repo::deleteAsset(QString kind) const {
    // Both filters are needed: without the kind, the request would cover all of the company's
    // images.
    return BackendClient::instance()
        .from(QStringLiteral("company_assets"))
        .eq(QStringLiteral("company_id"), companyId().toStdString())
        .eq(QStringLiteral("kind"), kind.toStdString())
        .remove();
}

} // namespace tesmaro
