/*
 * Writes single rows and judges success by the rows the backend returns, not by the absence of an
 * error. insertUnlessNewer tries a plain insert first and falls back to updateUnlessNewer when the
 * row exists. That one uses the plain update for values without a time stamp; otherwise it tries a
 * conditional write and merges column by column if that changes nothing.
 */
#include "data/row_write.h"

#include "data/backend/backend_error.h"
#include "data/no_row_error.h"

#include <QDateTime>

#include <stdexcept>

namespace tesmaro {

QCoro::Task<> RowWrite::update(QueryBuilder table, Json id, Json values) {
    const std::vector<Json> changed =
        co_await table.eq(QStringLiteral("id"), id).select(QStringLiteral("id")).updateReturning(values);
    if (changed.empty()) throw NoRowError(QString::fromUtf8(table.target().mid(9)), QStringLiteral("update"));
}

QCoro::Task<> RowWrite::upsert(QueryBuilder table, QString keyColumn, Json values) {
    const std::vector<Json> changed = co_await table.onConflict(keyColumn).select(keyColumn).upsertReturning(values);
    if (changed.empty()) throw NoRowError(QString::fromUtf8(table.target().mid(9)), QStringLiteral("upsert"));
}

bool RowWrite::editedLater(const Json &at, const Json &stamp) {
    if (!at.is_string() || !stamp.is_string()) return false;
    const QDateTime stored = QDateTime::fromString(QString::fromStdString(at.get<std::string>()), Qt::ISODateWithMs);
    const QDateTime edit = QDateTime::fromString(QString::fromStdString(stamp.get<std::string>()), Qt::ISODateWithMs);
    // Equal times do not count as later, so sending the same edit twice does not block its own
    // columns.
    return stored.isValid() && edit.isValid() && stored > edit;
}

QCoro::Task<> RowWrite::updateUnlessNewer(QueryBuilder table, Json id, Json values) {
    const QString name = QString::fromUtf8(table.target().mid(9));
    const Json stamp = values.value("updated_at", Json());
    // Without a stamp there is nothing to compare, so the values overwrite the row whatever its
    // age.
    if (!stamp.is_string()) {
        co_await update(table, id, values);
        co_return;
    }
    const QString stampColumn = QStringLiteral("updated_at");
    // Nobody has written the row after the edit: it applies as it is.
    const std::vector<Json> changed = co_await table.eq(QStringLiteral("id"), id)
                                          .notAbove(stampColumn, stamp)
                                          .select(QStringLiteral("id"))
                                          .updateReturning(values);
    if (!changed.empty()) co_return;
    // No row changed either because the row is missing or because it is newer; this read tells the
    // two apart and fetches the times for the merge.
    const std::vector<Json> rows = co_await table.select(QStringLiteral("*")).eq(QStringLiteral("id"), id).list();
    if (rows.empty()) throw NoRowError(name, QStringLiteral("update"));
    const Json &row = rows[0];
    // A later edit wrote the row: of the edit's columns only those no later edit has set apply.
    Json edited = row.value("edited_at", Json());
    // Without recorded column times no column counts as edited later, so all the edit's columns
    // apply.
    if (!edited.is_object()) edited = Json::object();
    Json rest = Json::object();
    for (const auto &[key, value] : values.items()) {
        // Example: an edit of 10:00 sets name and note, and the row has name edited at 10:05. Only
        // note is written, its time becomes 10:00, and name keeps 10:05.
        if (key == "updated_at" || editedLater(edited.value(key, Json()), stamp)) continue;
        rest[key] = value;
        edited[key] = stamp;
    }
    if (rest.empty()) co_return;
    // The row keeps its later time; the columns set here take the edit's.
    rest["edited_at"] = edited;
    const Json rowStamp = row.value("updated_at", Json());
    QueryBuilder same = table.eq(QStringLiteral("id"), id);
    // Writes only if the row still has the time just read, so a write in between is not
    // overwritten. A null time needs its own test because SQL equality does not match null.
    same = rowStamp.is_null() ? same.is(stampColumn, Json()) : same.eq(stampColumn, rowStamp);
    const std::vector<Json> merged = co_await same.select(QStringLiteral("id")).updateReturning(rest);
    // Written again meanwhile: the next replay looks once more.
    if (merged.empty()) throw std::runtime_error(name.toStdString() + ": the row changed while the edit was merged");
}

QCoro::Task<> RowWrite::insertUnlessNewer(QueryBuilder table, Json row) {
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block.
    std::exception_ptr failure;
    try {
        co_await table.select(QStringLiteral("id")).insertRow(row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        if (!e.isRefusal() || e.code() != QLatin1String("23505")) throw;
    }
    co_await updateUnlessNewer(table, row.value("id", Json()), row);
}

QCoro::Task<bool> RowWrite::remove(QueryBuilder table, Json id) {
    const std::vector<Json> deleted = co_await table.eq(QStringLiteral("id"), id).select(QStringLiteral("id")).removeReturning();
    co_return !deleted.empty();
}

} // namespace tesmaro
