#include "data/row_write.h"

#include "data/no_row_error.h"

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

QCoro::Task<bool> RowWrite::remove(QueryBuilder table, Json id) {
    const std::vector<Json> deleted = co_await table.eq(QStringLiteral("id"), id).select(QStringLiteral("id")).removeReturning();
    co_return !deleted.empty();
}

} // namespace tesmaro
