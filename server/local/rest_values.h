#pragma once

#include "server/local/backend_schema.h"
#include "server/local/rest_filter.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_tables.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The values of the local backend's tables as the database reads, casts, compares and keys them,
// and the refusals it answers for them; shared by the reading, writing and row-security code.
namespace tesmaro::test::rest {

[[nodiscard]] std::string key(const QString &text);

// Whether a byte of UTF-8 text starts a character (is no continuation byte).
[[nodiscard]] constexpr bool startsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}
// A text's length as the database counts it (varchar(N), char_length): its characters, not the
// bytes of its UTF-8.
[[nodiscard]] std::size_t textLength(std::string_view utf8);
// The first `most` characters of a UTF-8 text (all of it when it has no more).
[[nodiscard]] std::string_view firstCharacters(std::string_view utf8, std::size_t most);
// A jsonb value as the database prints it: object keys shorter first, then by their bytes, and a
// blank after each comma and colon. Its size is what a check on a JSON value's length counts
// (numbers as this backend writes them: the database keeps the digits a client sent, which
// differ only in spelling, as 1e2 for 100).
[[nodiscard]] std::string jsonbText(const Json &value);
// Whether the text is a JSON number too large for a double (1e400): a request's body carries such
// a number as a text of its digits (HttpRequest::json), which the database reads as a number.
[[nodiscard]] bool overflowingNumber(std::string_view text);
// A stored value as text (a string as it is, null as empty, anything else as its JSON).
[[nodiscard]] QString textOf(const Json &value);
[[nodiscard]] Json valueOf(const Json &row, const QString &column);
// Where a column sits in the table's stored rows (every column, in the schema's order); none for a
// column the table does not have.
[[nodiscard]] std::optional<std::size_t> positionOf(const TableDef &table, const QString &column);
// The row's value of the column, looked for first at `position` (where a stored row holds it, so
// a read over many rows does not search each by name), then by name; null when the row has none.
[[nodiscard]] const Json *fieldOf(const Json &row, std::optional<std::size_t> position, const std::string &name);

[[nodiscard]] RestRefusal badRequest(const QString &code, const QString &message, Json details = nullptr);
[[nodiscard]] RestRefusal unknownColumn(const TableDef &table, const QString &column);
[[nodiscard]] RestRefusal outOfRange(ColumnType type, const QString &text);
[[nodiscard]] RestRefusal invalidInput(ColumnType type, const QString &text);
// 42501: what row security answers a write it refuses (401 for the anonymous role).
[[nodiscard]] RestRefusal rowSecurity(const TableDef &table);
// 23502: a row of `table` without a value of the not-null `column`.
[[nodiscard]] RestRefusal notNullViolation(const QString &table, const QString &column, Json details = nullptr);
// 23503: a row of `table` whose `column` names a parent that does not exist (or is another
// company's).
[[nodiscard]] RestRefusal missingParent(const QString &table, const QString &column, Json details = nullptr);
[[nodiscard]] bool fitsInteger(qlonglong number);
// 54001: JSON nested deeper than the backend reads (JsonDepth), as the database refuses a value
// that would exhaust its stack.
[[nodiscard]] RestRefusal stackDepthExceeded();
// Whether a text, or any text (key or value) within a JSON value, holds the character U+0000,
// which the database's texts cannot.
[[nodiscard]] bool holdsNul(const Json &value);
[[nodiscard]] bool holdsNul(const QString &text);
// 22P05: a JSON value holding U+0000 where the database converts it to text (a text or JSON
// column, a procedure's parameter).
[[nodiscard]] RestRefusal nulInJson();
// 22021: a text given as such (a filter's value) holding U+0000.
[[nodiscard]] RestRefusal nulInText();

[[nodiscard]] std::optional<QString> uuidText(const QString &text);
[[nodiscard]] std::optional<QString> timestampText(const QString &text);
[[nodiscard]] std::optional<QString> dateText(const QString &text);
[[nodiscard]] std::optional<bool> booleanOf(const QString &text);
[[nodiscard]] bool canonicalUuid(const std::string &text);

// A value in the stored form of its column; raises RestRefusal for one the type cannot take
// (22P02, 22007; 22001 for a text longer than its column's limit).
[[nodiscard]] Json castValue(const ColumnDef &column, Json value);
// Raises 23514 for the first check constraint of the table that the row breaks: a number out of
// its column's range (NaN and the infinities always), a JSON value too long, a broken rule.
void checkColumns(const TableDef &table, const Json &row);
// A filter's literal in the stored form of its column, for the operator it is compared with.
[[nodiscard]] QString castLiteral(const TableDef &table, const ColumnDef &column, const QString &op, const QString &literal);
[[nodiscard]] int compareValues(const Json &a, const Json &b);
[[nodiscard]] bool matchesAll(const std::vector<RestFilter> &filters, const Json &row);

[[nodiscard]] QStringList splitColumns(const QString &text);
[[nodiscard]] QStringList splitTopLevel(const QString &text);

// The primary key's values of a row, as one text.
[[nodiscard]] QString keyOf(const TableDef &table, const Json &row);
[[nodiscard]] QString refusalDetail(const QStringList &columns, const QStringList &values);
[[nodiscard]] QString randomToken();
// now() of a transaction that starts at `now`: the rows it writes share it; later transactions get
// later moments, to the microsecond, as on the hosted database (`last` keeps the latest given).
[[nodiscard]] QString transactionTime(const QDateTime &now, qint64 &last);
// An edit's time as the backend takes it (a row's "updated_at", a column's in "edited_at"): the
// value itself, or `now` (the transaction's time) when it is later; null stays null. A value the
// database reads as no time, an infinity included, is refused (22007), and so is a time before
// the program existed (BackendClock::earliest), which only a wrong clock gives.
[[nodiscard]] Json editTime(const Json &value, const QString &now);
// An edit time an earlier version stored, as the hosted database's repair leaves it: the value
// itself, `now` for one later than it or infinite, none for one the backend would drop (before
// the program existed, -infinity, not a time at all).
[[nodiscard]] std::optional<Json> repairedEditTime(const Json &value, const QString &now);
// The Content-Range of an answer: "first-last/total", "*" for a total not counted.
[[nodiscard]] QByteArray contentRange(std::size_t first, std::size_t count, std::optional<std::size_t> total);

[[nodiscard]] std::string indexText(const Json &value);
[[nodiscard]] std::optional<std::string> indexKey(const std::vector<std::string> &columns, const Json &row);

} // namespace tesmaro::test::rest
