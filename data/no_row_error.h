#pragma once

#include <QString>

#include <stdexcept>

namespace tesmaro {

// A write that the backend answered without changing any row: the row is missing, or row
// security hides it from the user. Such a write did not happen, whatever the status said.
class NoRowError : public std::runtime_error {
public:
    NoRowError(QString table, QString method)
        : std::runtime_error(QStringLiteral("%1 of %2 changed no row").arg(method, table).toStdString()),
          _table(std::move(table)), _method(std::move(method)) {}

    [[nodiscard]] const QString &table() const { return _table; }
    // "update", "delete" or "upsert".
    [[nodiscard]] const QString &method() const { return _method; }

private:
    QString _table;
    QString _method;
};

} // namespace tesmaro
