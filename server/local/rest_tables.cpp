#include "server/local/rest_tables.h"

#include "server/local/rest_refusal.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tesmaro::test {
namespace {

const QByteArray kObjectAccept = "application/vnd.pgrst.object+json";

std::string key(const QString &text) {
    return text.toStdString();
}

QString textOf(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

Json valueOf(const Json &row, const QString &column) {
    const auto found = row.find(key(column));
    return found == row.end() ? Json() : *found;
}

RestRefusal badRequest(const QString &code, const QString &message, Json details = nullptr) {
    return {400, code, message, std::move(details)};
}

RestRefusal unknownColumn(const TableDef &table, const QString &column) {
    return badRequest(QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table.name, column));
}

RestRefusal outOfRange(ColumnType type, const QString &text) {
    if (type == ColumnType::Integer) {
        return badRequest(QStringLiteral("22003"), QStringLiteral("value \"%1\" is out of range for type integer").arg(text));
    }
    return badRequest(QStringLiteral("22008"), QStringLiteral("date/time field value out of range: \"%1\"").arg(text));
}

// An integer column is the database's 4-byte integer.
bool fitsInteger(qlonglong number) {
    return number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
}

RestRefusal invalidInput(ColumnType type, const QString &text) {
    const bool temporal = type == ColumnType::Timestamp || type == ColumnType::Date;
    return badRequest(temporal ? QStringLiteral("22007") : QStringLiteral("22P02"),
                      QStringLiteral("invalid input syntax for type %1: \"%2\"").arg(BackendSchema::typeName(type), text));
}

// --- values as the database casts and prints them ---

const QRegularExpression &uuidPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\{?([0-9a-fA-F]{8})-?([0-9a-fA-F]{4})-?([0-9a-fA-F]{4})-?([0-9a-fA-F]{4})-?([0-9a-fA-F]{12})\\}?$"));
    return pattern;
}

std::optional<QString> uuidText(const QString &text) {
    const QRegularExpressionMatch match = uuidPattern().match(text);
    if (!match.hasMatch()) return std::nullopt;
    return QStringList{match.captured(1), match.captured(2), match.captured(3), match.captured(4), match.captured(5)}
        .join(u'-')
        .toLower();
}

const QRegularExpression &timestampPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6})\\d*)?)?)?\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    return pattern;
}

// A timestamp in the form the REST interface answers: UTC, microseconds without trailing zeros.
std::optional<QString> timestampText(const QString &text) {
    const QRegularExpressionMatch match = timestampPattern().match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // In the right form but no day or time of the calendar (2026-02-30).
    if (!date.isValid() || !time.isValid()) throw outOfRange(ColumnType::Timestamp, text);
    qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const QString zone = match.captured(8);
    if (!zone.isEmpty() && zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        const QString digits = QString(zone).remove(u':');
        const int hours = digits.mid(1, 2).toInt();
        const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
        seconds -= offset;
    }
    QString fraction = match.captured(7).leftJustified(6, u'0');
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString out = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!fraction.isEmpty()) out += u'.' + fraction;
    return out + QStringLiteral("+00:00");
}

std::optional<QString> dateText(const QString &text) {
    const QRegularExpressionMatch match = timestampPattern().match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid()) throw outOfRange(ColumnType::Date, text);
    return date.toString(Qt::ISODate);
}

std::optional<bool> booleanOf(const QString &text) {
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"on" || t == u"1") return true;
    if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"off" || t == u"0") return false;
    return std::nullopt;
}

// A JSON value cast to the column's type, as inserting it through the REST interface would.
// Whether the text is a uuid in the form the database prints it (lower-case, with dashes).
bool canonicalUuid(const std::string &text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

Json castValue(const ColumnDef &column, Json value) {
    if (value.is_null()) return nullptr;
    if (column.type == ColumnType::Json) return value;
    if (value.is_string() && (column.type == ColumnType::Text ||
                              (column.type == ColumnType::Uuid && canonicalUuid(value.get_ref<const std::string &>())))) {
        return value;
    }
    if (column.type == ColumnType::Number && value.is_number()) return value;
    if (column.type == ColumnType::Boolean && value.is_boolean()) return value;
    if (column.type == ColumnType::Integer && value.is_number_integer() && !value.is_number_unsigned() &&
        fitsInteger(value.get<qlonglong>())) {
        return value;
    }
    const QString text = textOf(value);
    switch (column.type) {
    case ColumnType::Json: return value;
    case ColumnType::Text: return text.toStdString();
    case ColumnType::Uuid: {
        const std::optional<QString> id = value.is_string() ? uuidText(text) : std::nullopt;
        if (!id) throw invalidInput(column.type, text);
        return id->toStdString();
    }
    case ColumnType::Integer: {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint32>::max())) {
            throw outOfRange(column.type, text);
        }
        if (value.is_number_integer()) {
            if (!fitsInteger(value.get<qlonglong>())) throw outOfRange(column.type, text);
            return value;
        }
        bool ok = false;
        const qlonglong number = value.is_string() ? text.trimmed().toLongLong(&ok) : 0;
        if (!ok) throw invalidInput(column.type, text);
        if (!fitsInteger(number)) throw outOfRange(column.type, text);
        return number;
    }
    case ColumnType::Number: {
        if (value.is_number()) return value;
        bool ok = false;
        const double number = value.is_string() ? text.trimmed().toDouble(&ok) : 0;
        if (!ok || !std::isfinite(number)) throw invalidInput(column.type, text);
        return number;
    }
    case ColumnType::Boolean: {
        if (value.is_boolean()) return value;
        const std::optional<bool> flag = value.is_string() || value.is_number_integer() ? booleanOf(text) : std::nullopt;
        if (!flag) throw invalidInput(column.type, text);
        return *flag;
    }
    case ColumnType::Timestamp: {
        const std::optional<QString> stamp = value.is_string() ? timestampText(text) : std::nullopt;
        if (!stamp) throw invalidInput(column.type, text);
        return stamp->toStdString();
    }
    case ColumnType::Date: {
        const std::optional<QString> date = value.is_string() ? dateText(text) : std::nullopt;
        if (!date) throw invalidInput(column.type, text);
        return date->toStdString();
    }
    }
    return value;
}

// A filter's value in the stored form of its column, so that it compares as the database would.
QString castLiteral(const TableDef &table, const ColumnDef &column, const QString &op, const QString &literal) {
    if (op == u"like" || op == u"ilike") {
        if (column.type == ColumnType::Text) return literal;
        throw RestRefusal(404, QStringLiteral("42883"),
                          QStringLiteral("operator does not exist: %1 ~~%2 unknown")
                              .arg(BackendSchema::typeName(column.type), op == u"ilike" ? QStringLiteral("*") : QString()),
                          nullptr, "No operator matches the given name and argument types.");
    }
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Json: return literal;
    case ColumnType::Uuid: {
        const std::optional<QString> id = uuidText(literal);
        if (!id) throw invalidInput(column.type, literal);
        return *id;
    }
    case ColumnType::Integer: {
        bool ok = false;
        const qlonglong number = literal.trimmed().toLongLong(&ok);
        if (!ok) throw invalidInput(column.type, literal);
        if (!fitsInteger(number)) throw outOfRange(column.type, literal);
        return QString::number(number);
    }
    case ColumnType::Number: {
        bool ok = false;
        (void)literal.trimmed().toDouble(&ok);
        if (!ok) throw invalidInput(column.type, literal);
        return literal.trimmed();
    }
    case ColumnType::Boolean: {
        const std::optional<bool> flag = booleanOf(literal);
        if (!flag) throw invalidInput(column.type, literal);
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    }
    case ColumnType::Timestamp: {
        const std::optional<QString> stamp = timestampText(literal);
        if (!stamp) throw invalidInput(column.type, literal);
        return *stamp;
    }
    case ColumnType::Date: {
        const std::optional<QString> date = dateText(literal);
        if (!date) throw invalidInput(column.type, literal);
        return *date;
    }
    }
    (void)table;
    return literal;
}

int compareValues(const Json &a, const Json &b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.is_boolean() && b.is_boolean()) return int(a.get<bool>()) - int(b.get<bool>());
    if (a.is_string() && b.is_string()) {
        // UTF-8 bytes sort as code points, as the database's C collation does.
        const int order = a.get_ref<const std::string &>().compare(b.get_ref<const std::string &>());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    const std::string x = a.dump();
    const std::string y = b.dump();
    return x < y ? -1 : (x > y ? 1 : 0);
}

QStringList splitColumns(const QString &text) {
    QStringList columns;
    for (const QString &column : text.split(u',', Qt::SkipEmptyParts)) columns << column.trimmed();
    return columns;
}

// Splits at commas that are outside parentheses and double quotes.
QStringList splitTopLevel(const QString &text) {
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') quoted = !quoted;
        if (!quoted && c == u'(') ++depth;
        if (!quoted && c == u')') --depth;
        if (!quoted && depth == 0 && c == u',') {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (depth != 0 || quoted) {
        throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text));
    }
    parts << current;
    return parts;
}

QString keyOf(const TableDef &table, const Json &row) {
    QStringList values;
    for (const QString &column : table.primaryKey) values << textOf(valueOf(row, column));
    return values.join(u'|');
}

QString refusalDetail(const QStringList &columns, const QStringList &values) {
    return QStringLiteral("Key (%1)=(%2)").arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString randomToken() {
    QString token;
    for (int i = 0; i < 4; ++i) token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return token;
}

// now() of a transaction: the rows it writes share it; later transactions get later moments, to
// the microsecond, as on the hosted database.
QString transactionTime() {
    static qint64 last = 0;
    qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    if (micros <= last) micros = last + 1;
    last = micros;
    const QString seconds = QDateTime::fromSecsSinceEpoch(micros / 1000000, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return *timestampText(seconds + QStringLiteral(".%1Z").arg(micros % 1000000, 6, 10, QLatin1Char('0')));
}

} // namespace

// The changes of one request or procedure, made in place and undone when it is refused: each
// entry holds a slot's row from before the change (none for a row the transaction appended).
struct RestTables::Txn {
    Txn(RestTables &tables, Txn *enclosing) : owner(tables), parent(enclosing) {}

    struct Undo {
        QString table;
        std::size_t slot = 0;
        Json before;
        bool appended = false;
    };

    RestTables &owner;
    Txn *parent = nullptr;
    std::vector<Undo> undo;
    std::vector<std::pair<QString, std::size_t>> inserted; // slots of inserted rows, for the listeners
    QString now = parent != nullptr ? parent->now : transactionTime();
    // The last number given per table, column and company, once looked up.
    mutable std::map<QString, int> numbers;
    bool done = false; // committed or rolled back
};

// Who the request runs as, with what row security needs to know of that user.
struct RestTables::Context {
    Caller caller;
    std::map<QString, QString> roles; // active memberships: company id → role
    std::set<QString> suspended;      // active memberships of suspended companies
    std::set<QString> coMembers;      // users with a membership in one of those companies
    bool isOperator = false;
    std::map<std::string, QString, std::less<>> roleOf; // roles by the company id as rows hold it

    // The caller's role in the company the row's column names; none when not a member.
    [[nodiscard]] const QString *roleIn(const Json &row, const char *column) const {
        const auto found = row.find(column);
        if (found == row.end() || !found->is_string()) return nullptr;
        const auto role = roleOf.find(found->get_ref<const std::string &>());
        return role == roleOf.end() ? nullptr : &role->second;
    }
};

// Opens a transaction for the duration of a scope, nested in the one already open; what it
// changed is undone unless it was committed.
class TxnScope {
public:
    TxnScope(RestTables::Txn *&open, RestTables &owner) : _open(open), _owner(owner), _txn(owner, open) { _open = &_txn; }
    ~TxnScope() {
        if (!_txn.done) _owner.rollback(_txn);
        _open = _txn.parent;
    }
    TxnScope(const TxnScope &) = delete;
    TxnScope &operator=(const TxnScope &) = delete;
    RestTables::Txn &txn() { return _txn; }

private:
    RestTables::Txn *&_open;
    RestTables &_owner;
    RestTables::Txn _txn;
};

namespace {

// A value as an index keys it: a string as it is, anything else as its JSON.
std::string indexText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The key of a row in an index on these columns; none when one of them is null.
std::optional<std::string> indexKey(const std::vector<std::string> &columns, const Json &row) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto found = row.find(columns[i]);
        if (found == row.end() || found->is_null()) return std::nullopt;
        if (i > 0) out += '\x1f';
        out += indexText(*found);
    }
    return out;
}

} // namespace

RestTables::RestTables() : _schema(BackendSchema::hosted().tables()) {
    for (const char *procedure : {"portal_quote", "portal_accept", "portal_decline"}) {
        _anonymousProcedures.insert(QString::fromLatin1(procedure));
    }
    // A stored sketch reading waits for review until its positions are added or it is dropped.
    setDefault(QStringLiteral("sketch_reads"), QStringLiteral("status"), "open");
}

RestTables::~RestTables() = default;

const TableDef &RestTables::tableSpec(const QString &name) const {
    for (const TableDef &table : _schema) {
        if (table.name == name) return table;
    }
    throw RestRefusal(404, QStringLiteral("PGRST205"),
                      QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));
}

const TableDef &RestTables::exposedTable(const QString &name) const {
    const TableDef &table = tableSpec(name);
    if (table.scope == RowScope::Internal) {
        throw RestRefusal(404, QStringLiteral("PGRST205"),
                          QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));
    }
    return table;
}

void RestTables::setPrimaryKey(const QString &table, const QStringList &columns) {
    const_cast<TableDef &>(tableSpec(table)).primaryKey = columns;
    _tables[table].indexed = false;
}

void RestTables::addUnique(const QString &table, const QStringList &columns) {
    const_cast<TableDef &>(tableSpec(table)).unique.push_back(columns);
    _tables[table].indexed = false;
}

void RestTables::setDefault(const QString &table, const QString &column, const Json &value) {
    TableDef &def = const_cast<TableDef &>(tableSpec(table));
    for (ColumnDef &each : def.columns) {
        if (each.name == column) {
            each.defaultValue = value;
            each.generated = Generated::None;
            return;
        }
    }
    throw unknownColumn(def, column);
}

void RestTables::relate(const QString &table, const QString &column, const QString &target) {
    TableDef &def = const_cast<TableDef &>(tableSpec(table));
    if (def.column(column) == nullptr) throw unknownColumn(def, column);
    if (def.foreignKey(column) == nullptr) def.foreignKeys.push_back({column, target, ForeignKey::OnDelete::Restrict});
    _tables[table].indexed = false;
}

void RestTables::onRpc(const QString &name, RpcHandler handler, QStringList params) {
    _rpcs[name] = {std::move(handler), std::move(params)};
}

void RestTables::restore(const QString &table, std::vector<Json> rows) {
    (void)tableSpec(table);
    Table &store = _tables[table];
    store.slots = std::move(rows);
    store.indexed = false;
}

int RestTables::onInserted(InsertListener listener) {
    _listeners[++_nextListener] = std::move(listener);
    return _nextListener;
}

// --- rows and their indexes ---

RestTables::Table &RestTables::storeOf(const TableDef &def) const {
    Table &table = _tables[def.name];
    if (!table.indexed) buildIndexes(def, table);
    return table;
}

void RestTables::buildIndexes(const TableDef &def, Table &table) const {
    table.indexes.clear();
    const auto add = [&](const QStringList &columns, bool unique, QString name) {
        Index index;
        index.columns = columns;
        index.unique = unique;
        index.name = std::move(name);
        for (const QString &column : columns) index.keys.push_back(key(column));
        table.indexes.push_back(std::move(index));
    };
    add(def.primaryKey, true, def.name + QStringLiteral("_pkey"));
    for (const QStringList &columns : def.unique) {
        add(columns, true, def.name + u'_' + columns.join(u'_') + QStringLiteral("_key"));
    }
    // Rows are looked up by id, by company, by user and along every foreign key.
    QStringList looked{QStringLiteral("id"), QStringLiteral("company_id"), QStringLiteral("user_id")};
    for (const ForeignKey &foreign : def.foreignKeys) looked << foreign.column;
    for (const QString &column : looked) {
        if (def.column(column) == nullptr) continue;
        const bool covered = std::any_of(table.indexes.begin(), table.indexes.end(),
                                         [&](const Index &index) { return index.columns == QStringList{column}; });
        if (!covered) add({column}, false, {});
    }
    table.live = 0;
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        if (table.slots[slot].is_null()) continue;
        indexRow(table, table.slots[slot], slot);
        ++table.live;
    }
    table.indexed = true;
}

void RestTables::indexRow(Table &table, const Json &row, std::size_t slot) {
    for (Index &index : table.indexes) {
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) continue;
        if (index.unique) {
            index.one.emplace(*rowKey, slot);
        } else {
            index.many[*rowKey].insert(slot);
        }
    }
}

void RestTables::unindexRow(Table &table, const Json &row, std::size_t slot) {
    for (Index &index : table.indexes) {
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) continue;
        if (index.unique) {
            const auto found = index.one.find(*rowKey);
            if (found != index.one.end() && found->second == slot) index.one.erase(found);
        } else {
            const auto found = index.many.find(*rowKey);
            if (found == index.many.end()) continue;
            found->second.erase(slot);
            if (found->second.empty()) index.many.erase(found);
        }
    }
}

void RestTables::claimKeys(const TableDef &def, const Table &table, const Json &row, std::optional<std::size_t> self,
                           bool reveal) const {
    (void)def;
    for (const Index &index : table.indexes) {
        if (!index.unique) continue;
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) continue;
        const auto found = index.one.find(*rowKey);
        if (found == index.one.end() || (self && found->second == *self)) continue;
        QStringList values;
        for (const QString &column : index.columns) values << textOf(valueOf(row, column));
        // Under row security the database names no key values: they may be another company's.
        throw RestRefusal(409, QStringLiteral("23505"),
                          QStringLiteral("duplicate key value violates unique constraint \"%1\"").arg(index.name),
                          reveal ? Json((refusalDetail(index.columns, values) + QStringLiteral(" already exists.")).toStdString())
                                 : Json());
    }
}

std::size_t RestTables::appendRow(Txn &txn, const TableDef &def, Json row, bool reveal) {
    Table &table = storeOf(def);
    claimKeys(def, table, row, std::nullopt, reveal);
    const std::size_t slot = table.slots.size();
    table.slots.push_back(std::move(row));
    indexRow(table, table.slots[slot], slot);
    ++table.live;
    txn.undo.push_back({def.name, slot, nullptr, true});
    return slot;
}

void RestTables::replaceRow(Txn &txn, const TableDef &def, std::size_t slot, Json row, bool reveal) {
    Table &table = storeOf(def);
    claimKeys(def, table, row, slot, reveal);
    unindexRow(table, table.slots[slot], slot);
    txn.undo.push_back({def.name, slot, std::move(table.slots[slot]), false});
    table.slots[slot] = std::move(row);
    indexRow(table, table.slots[slot], slot);
}

void RestTables::eraseRow(Txn &txn, const TableDef &def, std::size_t slot) {
    Table &table = storeOf(def);
    if (table.slots[slot].is_null()) return;
    unindexRow(table, table.slots[slot], slot);
    txn.undo.push_back({def.name, slot, std::move(table.slots[slot]), false});
    table.slots[slot] = nullptr;
    --table.live;
}

void RestTables::rollback(Txn &txn) {
    for (auto it = txn.undo.rbegin(); it != txn.undo.rend(); ++it) {
        Table &table = _tables[it->table];
        Json &current = table.slots[it->slot];
        if (!current.is_null()) {
            unindexRow(table, current, it->slot);
            --table.live;
        }
        if (it->appended) {
            // Undone in reverse order, the row this entry appended is the last one again.
            table.slots.pop_back();
            continue;
        }
        current = std::move(it->before);
        indexRow(table, current, it->slot);
        ++table.live;
    }
    txn.undo.clear();
    txn.inserted.clear();
    txn.done = true;
}

std::optional<std::size_t> RestTables::findUnique(const TableDef &def, const QStringList &columns, const Json &row) const {
    const Table &table = storeOf(def);
    const QSet<QString> wanted(columns.begin(), columns.end());
    for (const Index &index : table.indexes) {
        if (!index.unique || QSet<QString>(index.columns.begin(), index.columns.end()) != wanted) continue;
        const std::optional<std::string> rowKey = indexKey(index.keys, row);
        if (!rowKey) return std::nullopt;
        const auto found = index.one.find(*rowKey);
        if (found == index.one.end()) return std::nullopt;
        return found->second;
    }
    return std::nullopt;
}

std::vector<std::size_t> RestTables::slotsWhere(const TableDef &def, const QString &column, const Json &value) const {
    const Table &table = storeOf(def);
    std::vector<std::size_t> out;
    if (value.is_null()) return out;
    const std::string wanted = indexText(value);
    for (const Index &index : table.indexes) {
        if (index.columns.size() != 1 || index.columns.front() != column) continue;
        if (index.unique) {
            const auto found = index.one.find(wanted);
            if (found != index.one.end()) out.push_back(found->second);
        } else {
            const auto found = index.many.find(wanted);
            if (found != index.many.end()) out.assign(found->second.begin(), found->second.end());
        }
        return out;
    }
    const std::string name = key(column);
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        const Json &row = table.slots[slot];
        if (row.is_null()) continue;
        const auto found = row.find(name);
        if (found != row.end() && !found->is_null() && indexText(*found) == wanted) out.push_back(slot);
    }
    return out;
}

const Json *RestTables::rowById(const QString &table, const Json &id) const {
    const TableDef &def = tableSpec(table);
    const std::vector<std::size_t> slots = slotsWhere(def, QStringLiteral("id"), id);
    return slots.empty() ? nullptr : &storeOf(def).slots[slots.front()];
}

std::vector<std::size_t> RestTables::reach(const Context &context, const TableDef &def,
                                           const std::vector<RestFilter> &filters) const {
    const Table &table = storeOf(def);
    const auto indexOn = [&](const QString &column) -> const Index * {
        for (const Index &index : table.indexes) {
            if (index.columns.size() == 1 && index.columns.front() == column) return &index;
        }
        return nullptr;
    };
    const auto gather = [](const Index &index, const QStringList &values) {
        std::vector<std::size_t> slots;
        for (const QString &value : values) {
            const std::string wanted = value.toStdString();
            if (index.unique) {
                const auto found = index.one.find(wanted);
                if (found != index.one.end()) slots.push_back(found->second);
            } else {
                const auto found = index.many.find(wanted);
                if (found != index.many.end()) slots.insert(slots.end(), found->second.begin(), found->second.end());
            }
        }
        if (values.size() > 1) {
            std::sort(slots.begin(), slots.end());
            slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        }
        return slots;
    };
    std::optional<std::vector<std::size_t>> best;
    for (const RestFilter &filter : filters) {
        const auto equal = filter.equalities();
        if (!equal) continue;
        const ColumnDef *column = def.column(equal->first);
        // Only types whose stored text is the filter's canonical text.
        if (column == nullptr || !(column->type == ColumnType::Uuid || column->type == ColumnType::Text ||
                                   column->type == ColumnType::Integer)) {
            continue;
        }
        const Index *index = indexOn(equal->first);
        if (index == nullptr) continue;
        std::vector<std::size_t> slots = gather(*index, equal->second);
        if (!best || slots.size() < best->size()) best = std::move(slots);
    }
    if (context.caller.kind == Caller::Kind::Anonymous) return {};
    if (!best && context.caller.kind == Caller::Kind::User) {
        // Row security limits a user to the rows of their companies, or their own.
        QStringList values;
        const Index *index = nullptr;
        if (def.scope == RowScope::Company) {
            index = indexOn(QStringLiteral("company_id"));
            for (const auto &[company, role] : context.roles) values << company;
        } else if (def.scope == RowScope::OwnUser) {
            index = indexOn(QStringLiteral("user_id"));
            values << context.caller.userId;
        }
        if (index != nullptr) best = gather(*index, values);
        if (index != nullptr && values.size() > 1) std::sort(best->begin(), best->end());
    }
    if (best) return *best;
    std::vector<std::size_t> all;
    all.reserve(table.live);
    for (std::size_t slot = 0; slot < table.slots.size(); ++slot) {
        if (!table.slots[slot].is_null()) all.push_back(slot);
    }
    return all;
}

std::vector<Json> RestTables::rows(const QString &table) const {
    if (std::none_of(_schema.begin(), _schema.end(), [&](const TableDef &def) { return def.name == table; })) return {};
    const Table &store = storeOf(table);
    std::vector<Json> out;
    out.reserve(store.live);
    for (const Json &row : store.slots) {
        if (!row.is_null()) out.push_back(row);
    }
    return out;
}

std::vector<Json> RestTables::rowsWhere(const QString &table, const QString &column, const Json &value) const {
    const TableDef &def = tableSpec(table);
    const Table &store = storeOf(def);
    std::vector<Json> out;
    for (const std::size_t slot : slotsWhere(def, column, value)) out.push_back(store.slots[slot]);
    return out;
}

Json RestTables::cast(ColumnType type, const Json &value) {
    ColumnDef column;
    column.type = type;
    return castValue(column, value);
}

std::map<QString, QString> RestTables::rolesOf(const QString &userId) const {
    std::map<QString, QString> roles;
    for (const Json &row : rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(userId.toStdString()))) {
        if (valueOf(row, QStringLiteral("is_active")) != Json(true)) continue;
        const QString company = textOf(valueOf(row, QStringLiteral("company_id")));
        if (isSuspended(company)) continue;
        roles[company] = textOf(valueOf(row, QStringLiteral("role")));
    }
    return roles;
}

std::set<QString> RestTables::suspendedOf(const QString &userId) const {
    std::set<QString> companies;
    for (const Json &row : rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(userId.toStdString()))) {
        if (valueOf(row, QStringLiteral("is_active")) != Json(true)) continue;
        const QString company = textOf(valueOf(row, QStringLiteral("company_id")));
        if (isSuspended(company)) companies.insert(company);
    }
    return companies;
}

bool RestTables::isSuspended(const QString &companyId) const {
    for (const Json &company : rowsWhere(QStringLiteral("companies"), QStringLiteral("id"), Json(companyId.toStdString()))) {
        if (valueOf(company, QStringLiteral("status")) == Json("suspended")) return true;
    }
    return false;
}

bool RestTables::isOperator(const QString &userId) const {
    return !rowsWhere(QStringLiteral("platform_admins"), QStringLiteral("user_id"), Json(userId.toStdString())).empty() ||
           (_operatorCheck && _operatorCheck(userId));
}

bool RestTables::canRead(const Caller &caller, const QString &table, const Json &row) const {
    const TableDef &def = tableSpec(table);
    return def.scope != RowScope::Internal && mayRead(contextOf(caller), def, row);
}

RestTables::Context RestTables::contextOf(const Caller &caller) const {
    Context context{caller, {}, {}, {}, false, {}};
    if (caller.kind != Caller::Kind::User) return context;
    context.roles = rolesOf(caller.userId);
    context.suspended = suspendedOf(caller.userId);
    for (const auto &[company, role] : context.roles) context.roleOf.emplace(company.toStdString(), role);
    for (const auto &[company, role] : context.roles) {
        for (const Json &row : rowsWhere(QStringLiteral("memberships"), QStringLiteral("company_id"), Json(company.toStdString()))) {
            context.coMembers.insert(textOf(valueOf(row, QStringLiteral("user_id"))));
        }
    }
    context.isOperator = isOperator(caller.userId);
    return context;
}

bool RestTables::ownsIfMust(const TableDef &table, const QString &role, const QString &user, const Json &row) {
    if (table.ownRowsOnly.nobody() || !table.ownRowsOnly.allows(role)) return true;
    if (textOf(valueOf(row, table.ownerColumn)) == user) return true;
    const Json assignees = valueOf(row, table.assigneesColumn);
    if (!assignees.is_array()) return false;
    return std::any_of(assignees.begin(), assignees.end(),
                       [&](const Json &id) { return id.is_string() && QString::fromStdString(id.get<std::string>()) == user; });
}

bool RestTables::mayRead(const Context &context, const TableDef &table, const Json &row) const {
    if (context.caller.kind == Caller::Kind::Service) return true;
    if (context.caller.kind == Caller::Kind::Anonymous) return false;
    const QString &user = context.caller.userId;
    const auto roleIn = [&](const QString &company) -> std::optional<QString> {
        const auto found = context.roles.find(company);
        if (found == context.roles.end()) return std::nullopt;
        return found->second;
    };
    switch (table.scope) {
    case RowScope::Company: {
        const QString *role = context.roleIn(row, "company_id");
        return role != nullptr && table.read.allows(*role) && ownsIfMust(table, *role, user, row);
    }
    case RowScope::CompanyRow: {
        const QString company = textOf(valueOf(row, QStringLiteral("id")));
        // A suspended company's members still read its row: its status is what they are shown.
        if (context.suspended.count(company) != 0) return true;
        const auto role = roleIn(company);
        return role && table.read.allows(*role);
    }
    case RowScope::Membership: {
        if (textOf(valueOf(row, QStringLiteral("user_id"))) == user) return true;
        const auto role = roleIn(textOf(valueOf(row, QStringLiteral("company_id"))));
        return role && table.read.allows(*role);
    }
    case RowScope::Profile: {
        const QString id = textOf(valueOf(row, QStringLiteral("id")));
        return id == user || context.coMembers.count(id) != 0;
    }
    case RowScope::OwnUser: return !table.read.nobody() && textOf(valueOf(row, QStringLiteral("user_id"))) == user;
    case RowScope::Operator: return !table.read.nobody() && context.isOperator;
    case RowScope::Internal: return false;
    }
    return false;
}

bool RestTables::mayWrite(const Context &context, const TableDef &table, const Json &row, const RoleRule &rule) const {
    if (context.caller.kind == Caller::Kind::Service) return true;
    if (context.caller.kind == Caller::Kind::Anonymous || rule.nobody()) return false;
    const QString &user = context.caller.userId;
    const auto allowedIn = [&](const QString &company) {
        const auto found = context.roles.find(company);
        return found != context.roles.end() && rule.allows(found->second);
    };
    switch (table.scope) {
    case RowScope::Company: {
        const QString *role = context.roleIn(row, "company_id");
        return role != nullptr && rule.allows(*role) && ownsIfMust(table, *role, user, row);
    }
    case RowScope::Membership: {
        // Nobody changes or removes an owner's membership or their own, nor makes anyone owner:
        // checked on the row before and after a change.
        const QString *role = context.roleIn(row, "company_id");
        return role != nullptr && rule.allows(*role) && textOf(valueOf(row, QStringLiteral("role"))) != QLatin1String("owner") &&
               textOf(valueOf(row, QStringLiteral("user_id"))) != user;
    }
    case RowScope::CompanyRow: return allowedIn(textOf(valueOf(row, QStringLiteral("id"))));
    case RowScope::Profile: return textOf(valueOf(row, QStringLiteral("id"))) == user;
    case RowScope::OwnUser: return textOf(valueOf(row, QStringLiteral("user_id"))) == user;
    case RowScope::Operator: return context.isOperator;
    case RowScope::Internal: return false;
    }
    return false;
}

namespace {

// The trigger of the tables that keep the time of each column's last edit ("edited_at"): an
// update that carries its edit's time ("updated_at") and not the times themselves stamps every
// column it sets with that time.
void stampEdits(const TableDef &table, const Json &values, Json &row) {
    const ColumnDef *times = table.column(QStringLiteral("edited_at"));
    if (times == nullptr || times->type != ColumnType::Json || values.contains("edited_at")) return;
    const auto at = values.find("updated_at");
    if (at == values.end() || at->is_null()) return;
    Json edited = row.value("edited_at", Json());
    if (!edited.is_object()) edited = Json::object();
    for (const auto &[name, value] : values.items()) {
        if (name != "updated_at") edited[name] = *at;
    }
    row["edited_at"] = edited;
}

RestRefusal rowSecurity(const Caller &caller, const TableDef &table) {
    return {caller.kind == Caller::Kind::Anonymous ? 401 : 403, QStringLiteral("42501"),
            QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table.name)};
}

} // namespace

Json RestTables::castValues(const TableDef &table, Json values) const {
    Json cast = Json::object();
    for (auto &&[name, value] : values.items()) {
        const ColumnDef *column = table.column(QString::fromStdString(name));
        if (column == nullptr) {
            throw badRequest(QStringLiteral("PGRST204"),
                             QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                                 .arg(QString::fromStdString(name), table.name));
        }
        cast[name] = castValue(*column, std::move(value));
    }
    return cast;
}

Json RestTables::newRow(const Txn &txn, const TableDef &table, Json values) const {
    const Json company = values.value("company_id", Json());
    Json row = Json::object();
    for (const ColumnDef &column : table.columns) {
        const std::string name = key(column.name);
        const auto given = values.find(name);
        if (given != values.end()) {
            row[name] = std::move(*given);
            continue;
        }
        switch (column.generated) {
        case Generated::None: row[name] = castValue(column, column.defaultValue); break;
        case Generated::Uuid: row[name] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); break;
        case Generated::Now: row[name] = txn.now.toStdString(); break;
        case Generated::Today: row[name] = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString(); break;
        case Generated::Token: row[name] = randomToken().toStdString(); break;
        case Generated::Number: {
            const QString counter = table.name + u'|' + column.name + u'|' + textOf(company);
            auto last = txn.numbers.find(counter);
            if (last == txn.numbers.end()) {
                int highest = 0;
                const Table &store = storeOf(table);
                for (const std::size_t slot : slotsWhere(table, QStringLiteral("company_id"), company)) {
                    const QString number = textOf(valueOf(store.slots[slot], column.name));
                    highest = std::max(highest, number.mid(number.lastIndexOf(u'-') + 1).toInt());
                }
                last = txn.numbers.emplace(counter, highest).first;
            }
            row[name] = QStringLiteral("%1-%2").arg(column.prefix).arg(++last->second, 4, 10, QLatin1Char('0')).toStdString();
            break;
        }
        }
    }
    return row;
}

void RestTables::checkNotNull(const TableDef &table, const Json &row) const {
    for (const ColumnDef &column : table.columns) {
        if (!column.notNull || !valueOf(row, column.name).is_null()) continue;
        throw badRequest(QStringLiteral("23502"),
                         QStringLiteral("null value in column \"%1\" of relation \"%2\" violates not-null constraint")
                             .arg(column.name, table.name));
    }
}

void RestTables::checkParents(const TableDef &table, const Json &row, bool reveal) const {
    for (const ForeignKey &foreign : table.foreignKeys) {
        const Json value = valueOf(row, foreign.column);
        if (value.is_null() || rowById(foreign.target, value) != nullptr) continue;
        // Under row security the database names no key values.
        throw RestRefusal(409, QStringLiteral("23503"),
                          QStringLiteral("insert or update on table \"%1\" violates foreign key constraint \"%1_%2_fkey\"")
                              .arg(table.name, foreign.column),
                          reveal ? Json((refusalDetail({foreign.column}, {textOf(value)})
                                         + QStringLiteral(" is not present in table \"%1\".").arg(foreign.target))
                                            .toStdString())
                                 : Json());
    }
}

void RestTables::checkParentCompanies(const Context &context, const TableDef &table, const Json &row) const {
    if (context.caller.kind != Caller::Kind::User) return;
    // Foreign keys ignore row security: without this a member could hang rows under another
    // company's parent. A parent that is missing is the foreign key's refusal (23503).
    const bool ownCompany = table.column(QStringLiteral("company_id")) != nullptr;
    for (const ForeignKey &foreign : table.foreignKeys) {
        const Json value = valueOf(row, foreign.column);
        if (value.is_null()) continue;
        const TableDef &parentDef = tableSpec(foreign.target);
        if (parentDef.scope != RowScope::Company && parentDef.scope != RowScope::CompanyRow) continue;
        const Json *parent = rowById(foreign.target, value);
        if (parent == nullptr) continue;
        const bool sameCompany = parentDef.scope != RowScope::Company || !ownCompany ||
                                 valueOf(*parent, QStringLiteral("company_id")) == valueOf(row, QStringLiteral("company_id"));
        if (!sameCompany || !mayRead(context, parentDef, *parent)) throw rowSecurity(context.caller, table);
    }
}

void RestTables::deleteRows(Txn &txn, const TableDef &table, std::vector<std::size_t> slots, bool reveal) {
    if (slots.empty()) return;
    Table &store = storeOf(table);
    std::vector<Json> ids;
    for (const std::size_t slot : slots) {
        if (store.slots[slot].is_null()) continue;
        const Json id = valueOf(store.slots[slot], QStringLiteral("id"));
        if (!id.is_null()) ids.push_back(id);
        eraseRow(txn, table, slot);
    }
    if (ids.empty()) return;
    for (const TableDef &child : _schema) {
        for (const ForeignKey &foreign : child.foreignKeys) {
            if (foreign.target != table.name) continue;
            std::vector<std::size_t> referring;
            for (const Json &id : ids) {
                const std::vector<std::size_t> found = slotsWhere(child, foreign.column, id);
                referring.insert(referring.end(), found.begin(), found.end());
            }
            if (referring.empty()) continue;
            std::sort(referring.begin(), referring.end());
            referring.erase(std::unique(referring.begin(), referring.end()), referring.end());
            Table &children = storeOf(child);
            switch (foreign.onDelete) {
            case ForeignKey::OnDelete::Restrict:
                throw RestRefusal(
                    409, QStringLiteral("23503"),
                    QStringLiteral("update or delete on table \"%1\" violates foreign key constraint \"%2_%3_fkey\" on table \"%2\"")
                        .arg(table.name, child.name, foreign.column),
                    reveal ? Json((refusalDetail({QStringLiteral("id")}, {textOf(valueOf(children.slots[referring[0]], foreign.column))})
                                   + QStringLiteral(" is still referenced from table \"%1\".").arg(child.name))
                                      .toStdString())
                           : Json());
            case ForeignKey::OnDelete::Cascade: deleteRows(txn, child, referring, reveal); break;
            case ForeignKey::OnDelete::SetNull: {
                for (const std::size_t slot : referring) {
                    Json changed = children.slots[slot];
                    changed[key(foreign.column)] = nullptr;
                    checkNotNull(child, changed);
                    replaceRow(txn, child, slot, std::move(changed), reveal);
                }
                break;
            }
            }
        }
    }
}

template <typename KeyOf>
auto RestTables::touchedBy(const Txn &txn, const QString &table, KeyOf keyOf) const {
    const Table &rows = storeOf(table);
    std::set<std::invoke_result_t<KeyOf, const Json &>> touched;
    for (const Txn::Undo &entry : txn.undo) {
        if (entry.table != table) continue;
        if (!entry.before.is_null()) touched.insert(keyOf(entry.before));
        const Json &now = rows.slots[entry.slot];
        if (!now.is_null()) touched.insert(keyOf(now));
    }
    return touched;
}

void RestTables::keepInvoicePaid(Txn &txn) {
    // An invoice's paid sum follows its payments (added or deleted), refunds counting against it.
    const QString paymentsName = QStringLiteral("payments");
    const auto invoiceOf = [](const Json &row) { return textOf(valueOf(row, QStringLiteral("invoice_id"))).toStdString(); };
    const Table &payments = storeOf(paymentsName);
    const std::set<std::string> touched = touchedBy(txn, paymentsName, invoiceOf);
    if (touched.empty()) return;
    const TableDef &paymentsDef = tableSpec(paymentsName);
    const TableDef &invoices = tableSpec(QStringLiteral("invoices"));
    for (const std::string &invoice : touched) {
        double sum = 0;
        for (const std::size_t slot : slotsWhere(paymentsDef, QStringLiteral("invoice_id"), Json(invoice))) {
            const Json &row = payments.slots[slot];
            if (row.is_null()) continue;
            const Json amount = valueOf(row, QStringLiteral("amount"));
            if (!amount.is_number()) continue;
            sum += valueOf(row, QStringLiteral("kind")) == Json("refund") ? -amount.get<double>() : amount.get<double>();
        }
        for (const std::size_t slot : slotsWhere(invoices, QStringLiteral("id"), Json(invoice))) {
            Json row = storeOf(invoices).slots[slot];
            if (row.is_null()) continue;
            row["paid"] = std::round(sum * 100.0) / 100.0;
            replaceRow(txn, invoices, slot, std::move(row), true);
        }
    }
}

void RestTables::keepStockLevels(Txn &txn) {
    const QString movesName = QStringLiteral("stock_moves");
    using Pair = std::pair<std::string, std::string>; // company, article
    const auto pairOf = [](const Json &row) {
        return Pair{textOf(valueOf(row, QStringLiteral("company_id"))).toStdString(),
                    textOf(valueOf(row, QStringLiteral("article_id"))).toStdString()};
    };
    const Table &moves = storeOf(movesName);
    const std::set<Pair> touched = touchedBy(txn, movesName, pairOf);
    if (touched.empty()) return;
    const TableDef &movesDef = tableSpec(movesName);
    const TableDef &levels = tableSpec(QStringLiteral("stock_levels"));
    // A numeric column adds exactly; six decimals are more than any unit here needs.
    const auto exact = [](double value) { return std::round(value * 1e6) / 1e6; };
    for (const Pair &pair : touched) {
        const Json article(pair.second);
        double sum = 0;
        for (const std::size_t slot : slotsWhere(movesDef, QStringLiteral("article_id"), article)) {
            const Json &row = moves.slots[slot];
            if (row.is_null() || pairOf(row) != pair) continue;
            const Json qty = valueOf(row, QStringLiteral("qty"));
            if (qty.is_number()) sum += qty.get<double>();
        }
        std::optional<std::size_t> levelSlot;
        const Table &levelRows = storeOf(levels);
        for (const std::size_t slot : slotsWhere(levels, QStringLiteral("article_id"), article)) {
            const Json &row = levelRows.slots[slot];
            if (row.is_null() || pairOf(row) != pair || !valueOf(row, QStringLiteral("warehouse_id")).is_null()) continue;
            levelSlot = slot;
            break;
        }
        if (levelSlot) {
            Json row = levelRows.slots[*levelSlot];
            row["on_hand"] = exact(sum);
            row["updated_at"] = txn.now.toStdString();
            replaceRow(txn, levels, *levelSlot, std::move(row), true);
        } else if (rowById(QStringLiteral("articles"), article) != nullptr) {
            // Moves that went with their article (a cascade) leave no level behind.
            appendRow(txn, levels,
                      newRow(txn, levels,
                             Json{{"company_id", pair.first}, {"article_id", pair.second}, {"on_hand", exact(sum)},
                                  {"updated_at", txn.now.toStdString()}}),
                      true);
        }
    }
}

void RestTables::commit(Txn &txn) {
    if (txn.parent != nullptr) {
        for (auto &entry : txn.undo) txn.parent->undo.push_back(std::move(entry));
        for (auto &inserted : txn.inserted) txn.parent->inserted.push_back(std::move(inserted));
        txn.undo.clear();
        txn.inserted.clear();
        txn.done = true;
        return;
    }
    keepStockLevels(txn);
    keepInvoicePaid(txn);
    std::set<QString> touched;
    for (const Txn::Undo &entry : txn.undo) {
        if (touched.empty() || *touched.rbegin() != entry.table) touched.insert(entry.table);
    }
    if (_persist && !txn.undo.empty()) {
        // Each slot the transaction touched, once, with its row from before the transaction.
        std::map<std::pair<QString, std::size_t>, const Json *> before;
        std::vector<std::pair<QString, std::size_t>> order;
        for (const Txn::Undo &entry : txn.undo) {
            if (before.emplace(std::pair{entry.table, entry.slot}, &entry.before).second) order.emplace_back(entry.table, entry.slot);
        }
        // Deleted and re-keyed rows go first, so that a key written again is free.
        std::vector<Change> changes;
        std::vector<Change> writes;
        for (const auto &[table, slot] : order) {
            const TableDef &def = tableSpec(table);
            const Json &was = *before[{table, slot}];
            const Json &now = _tables[table].slots[slot];
            const QString oldKey = was.is_null() ? QString() : keyOf(def, was);
            if (now.is_null()) {
                if (!was.is_null()) changes.push_back({table, oldKey, nullptr});
                continue;
            }
            const QString newKey = keyOf(def, now);
            if (!was.is_null() && oldKey != newKey) changes.push_back({table, oldKey, nullptr});
            if (was != now) writes.push_back({table, newKey, now});
        }
        changes.insert(changes.end(), std::make_move_iterator(writes.begin()), std::make_move_iterator(writes.end()));
        if (!changes.empty()) {
            try {
                _persist(changes);
            } catch (const std::exception &error) {
                // The scope undoes the changes: memory stays what the file holds.
                throw RestRefusal(503, QStringLiteral("53100"),
                                  QStringLiteral("could not write the tables: %1").arg(QString::fromUtf8(error.what())));
            }
        }
    }
    txn.undo.clear();
    txn.done = true;
    std::vector<std::pair<QString, Json>> inserted;
    if (!_listeners.empty()) {
        for (const auto &[table, slot] : txn.inserted) {
            const Json &row = _tables[table].slots[slot];
            if (!row.is_null()) inserted.emplace_back(table, row);
        }
    }
    txn.inserted.clear();
    // Deleted rows' slots are reclaimed once they outnumber the rows.
    for (const QString &name : touched) {
        Table &table = _tables[name];
        const std::size_t dead = table.slots.size() - table.live;
        if (dead < 1024 || dead < table.live) continue;
        std::vector<Json> kept;
        kept.reserve(table.live);
        for (Json &row : table.slots) {
            if (!row.is_null()) kept.push_back(std::move(row));
        }
        table.slots = std::move(kept);
        table.indexed = false;
    }
    const auto listeners = _listeners;
    for (const auto &[table, row] : inserted) {
        for (const auto &[id, listener] : listeners) listener(table, row);
    }
}

Json RestTables::insert(const QString &table, const Json &rows) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    Json stored = Json::array();
    for (const Json &values : rows.is_array() ? rows : Json::array({rows})) {
        if (!values.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
        Json row = newRow(txn, def, castValues(def, values));
        checkNotNull(def, row);
        checkParents(def, row, true);
        stored.push_back(row);
        txn.inserted.emplace_back(table, appendRow(txn, def, std::move(row), true));
    }
    commit(txn);
    return rows.is_array() ? stored : stored[0];
}

void RestTables::update(const QString &table, const QString &column, const Json &value, const Json &values) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    const Json cast = castValues(def, values);
    Table &store = storeOf(def);
    for (const std::size_t slot : slotsWhere(def, column, value)) {
        Json row = store.slots[slot];
        for (const auto &[name, each] : cast.items()) row[name] = each;
        checkNotNull(def, row);
        checkParents(def, row, true);
        replaceRow(txn, def, slot, std::move(row), true);
    }
    commit(txn);
}

void RestTables::clear(const QString &table) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    const Table &store = storeOf(def);
    std::vector<std::size_t> all;
    for (std::size_t slot = 0; slot < store.slots.size(); ++slot) {
        if (!store.slots[slot].is_null()) all.push_back(slot);
    }
    deleteRows(txn, def, all, true);
    commit(txn);
}

HttpResponse RestTables::handle(const HttpRequest &request) {
    return handle(request, Caller::service());
}

HttpResponse RestTables::handle(const HttpRequest &request, const Caller &caller) {
    try {
        return run(request, caller);
    } catch (const RestRefusal &refusal) {
        return refusal.response();
    }
}

HttpResponse RestTables::run(const HttpRequest &request, const Caller &caller) {
    const QString below = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path().mid(9)));
    if (below.startsWith(QStringLiteral("rpc/"))) return callRpc(below.mid(4), request, caller);
    if (below.isEmpty() || below.contains(u'/')) {
        throw RestRefusal(404, QStringLiteral("PGRST125"), QStringLiteral("Invalid path specified in request URL"));
    }
    const TableDef &table = exposedTable(below);
    const Query query = parse(request, table);
    TxnScope scope(_open, *this);
    const Context context = contextOf(caller);
    Txn &txn = scope.txn();
    if (request.method == "GET" || request.method == "HEAD") return read(txn, context, query, request.method == "HEAD");
    HttpResponse response;
    if (request.method == "POST") {
        response = write(txn, context, query, request);
    } else if (request.method == "PATCH") {
        response = change(txn, context, query, request);
    } else if (request.method == "DELETE") {
        response = erase(txn, context, query);
    } else {
        throw RestRefusal(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
    }
    commit(txn);
    return response;
}

RestTables::Query RestTables::parse(const HttpRequest &request, const TableDef &table) const {
    // select: items at the top level; "alias:name", "name::cast", "name!hint(...)", "name(...)".
    std::function<std::vector<SelectItem>(const QString &)> parseSelect = [&](const QString &text) {
        std::vector<SelectItem> items;
        for (QString part : splitTopLevel(text)) {
            part = part.trimmed();
            if (part.isEmpty()) continue;
            SelectItem item;
            if (part == QStringLiteral("*")) {
                item.all = true;
                items.push_back(item);
                continue;
            }
            const qsizetype open = part.indexOf(u'(');
            QString head = open < 0 ? part : part.left(open);
            if (open >= 0) {
                if (!part.endsWith(u')')) {
                    throw badRequest(QStringLiteral("PGRST100"),
                                     QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text));
                }
                item.embed = true;
                item.children = parseSelect(part.mid(open + 1, part.size() - open - 2));
            }
            const qsizetype cast = head.indexOf(QStringLiteral("::"));
            if (cast >= 0) head = head.left(cast);
            const qsizetype colon = head.indexOf(u':');
            if (colon >= 0) {
                item.alias = head.left(colon);
                head = head.mid(colon + 1);
            }
            const qsizetype bang = head.indexOf(u'!');
            item.name = (bang < 0 ? head : head.left(bang)).trimmed();
            items.push_back(item);
        }
        return items;
    };

    Query query;
    query.table = table.name;
    query.objectWanted = request.header("Accept").contains(kObjectAccept);
    for (const auto &[name, value] : request.headers) {
        if (name.compare("Prefer", Qt::CaseInsensitive) != 0) continue;
        for (const QString &token : QString::fromUtf8(value).split(u',', Qt::SkipEmptyParts)) query.prefer << token.trimmed();
    }
    query.countWanted = query.prefer.contains(QStringLiteral("count=exact")) || query.prefer.contains(QStringLiteral("count=planned"))
                        || query.prefer.contains(QStringLiteral("count=estimated"));
    // The service reads a Range header only on GET and only in the form "first-last" or "first-".
    static const QRegularExpression rangeForm(QStringLiteral("^[0-9]+-[0-9]*$"));
    const QByteArray range = request.header("Range").trimmed();
    if (request.method == "GET" && rangeForm.match(QString::fromLatin1(range)).hasMatch()) {
        const QList<QByteArray> bounds = range.split('-');
        bool firstOk = false;
        const int first = bounds.value(0).trimmed().toInt(&firstOk);
        if (!firstOk || first < 0) {
            throw RestRefusal(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"));
        }
        query.offset = first;
        bool lastOk = false;
        const int last = bounds.value(1).trimmed().toInt(&lastOk);
        if (lastOk) {
            if (last < first) throw RestRefusal(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"));
            query.limit = last - first + 1;
        }
    }
    const auto column = [&](const QString &name) -> const ColumnDef & {
        const ColumnDef *def = table.column(name);
        if (def == nullptr) throw unknownColumn(table, name);
        return *def;
    };
    const auto canonical = [&](const QString &name, const QString &op, const QString &value) {
        return castLiteral(table, column(name), op, value);
    };
    for (const auto &[name, value] : request.queryItems()) {
        if (name == QStringLiteral("select")) {
            query.select = parseSelect(value);
        } else if (name == QStringLiteral("order")) {
            for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
                const QStringList pieces = part.split(u'.');
                OrderItem item{pieces.value(0).trimmed(), false, false};
                (void)column(item.column);
                item.descending = pieces.contains(QStringLiteral("desc"));
                // The backend's default: nulls come last ascending and first descending.
                item.nullsFirst = pieces.contains(QStringLiteral("nullsfirst")) ||
                                  (item.descending && !pieces.contains(QStringLiteral("nullslast")));
                query.order.push_back(item);
            }
        } else if (name == QStringLiteral("limit")) {
            bool ok = false;
            const int limit = value.toInt(&ok);
            if (!ok || limit < 0) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse limit (%1)\"").arg(value));
            query.limit = query.limit ? std::min(*query.limit, limit) : limit;
        } else if (name == QStringLiteral("offset")) {
            bool ok = false;
            const int offset = value.toInt(&ok);
            if (!ok || offset < 0) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse offset (%1)\"").arg(value));
            query.offset = offset;
        } else if (name == QStringLiteral("on_conflict")) {
            query.onConflict = splitColumns(value);
            for (const QString &each : query.onConflict) (void)column(each);
        } else if (name == QStringLiteral("columns")) {
            query.columns = splitColumns(value);
            for (const QString &each : *query.columns) {
                if (table.column(each) == nullptr) {
                    throw badRequest(QStringLiteral("PGRST204"),
                                     QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(each, table.name));
                }
            }
        } else if (name == QStringLiteral("or") || name == QStringLiteral("and") || name == QStringLiteral("not.or") ||
                   name == QStringLiteral("not.and")) {
            RestFilter filter = RestFilter::logic(name, value);
            for (const QString &each : filter.columns()) (void)column(each);
            filter.canonicalize(canonical);
            query.filters.push_back(std::move(filter));
        } else {
            (void)column(name);
            RestFilter filter = RestFilter::column(name, value);
            filter.canonicalize(canonical);
            query.filters.push_back(std::move(filter));
        }
    }
    if (query.select.empty()) query.select = parseSelect(QStringLiteral("*"));
    validateSelect(table, query.select);
    return query;
}

namespace {

struct Relation {
    const TableDef *other = nullptr;
    const ForeignKey *key = nullptr;
    bool toOne = false;
};

} // namespace

void RestTables::validateSelect(const TableDef &table, const std::vector<SelectItem> &items) const {
    for (const SelectItem &item : items) {
        if (item.all) continue;
        if (!item.embed) {
            if (table.column(item.name) == nullptr) throw unknownColumn(table, item.name);
            continue;
        }
        const TableDef *other = nullptr;
        for (const TableDef &def : _schema) {
            if (def.name == item.name && def.scope != RowScope::Internal) other = &def;
        }
        int relations = 0;
        if (other != nullptr) {
            for (const ForeignKey &foreign : table.foreignKeys) relations += foreign.target == other->name ? 1 : 0;
            for (const ForeignKey &foreign : other->foreignKeys) relations += foreign.target == table.name ? 1 : 0;
        }
        if (relations == 0) {
            throw badRequest(QStringLiteral("PGRST200"),
                             QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                                 .arg(table.name, item.name));
        }
        if (relations > 1) {
            throw RestRefusal(300, QStringLiteral("PGRST201"),
                              QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                                  .arg(table.name, item.name));
        }
        validateSelect(*other, item.children);
    }
}

Json RestTables::embedded(const Txn &txn, const Context &context, const TableDef &table, const Json &row,
                          const SelectItem &item) const {
    const TableDef &other = tableSpec(item.name);
    for (const ForeignKey &foreign : table.foreignKeys) {
        if (foreign.target != other.name) continue;
        const Json id = valueOf(row, foreign.column);
        if (id.is_null()) return nullptr;
        const Json *candidate = rowById(other.name, id);
        if (candidate != nullptr && mayRead(context, other, *candidate)) return project(txn, context, other, *candidate, item.children);
        return nullptr;
    }
    Json list = Json::array();
    for (const ForeignKey &foreign : other.foreignKeys) {
        if (foreign.target != table.name) continue;
        const Json id = valueOf(row, QStringLiteral("id"));
        const Table &store = storeOf(other);
        for (const std::size_t slot : slotsWhere(other, foreign.column, id)) {
            const Json &candidate = store.slots[slot];
            if (mayRead(context, other, candidate)) list.push_back(project(txn, context, other, candidate, item.children));
        }
    }
    return list;
}

Json RestTables::project(const Txn &txn, const Context &context, const TableDef &table, const Json &row,
                         const std::vector<SelectItem> &items) const {
    Json out = Json::object();
    for (const SelectItem &item : items) {
        const std::string name = key(item.alias.isEmpty() ? item.name : item.alias);
        if (item.all) {
            for (const ColumnDef &column : table.columns) out[key(column.name)] = valueOf(row, column.name);
        } else if (item.embed) {
            out[name] = embedded(txn, context, table, row, item);
        } else {
            out[name] = valueOf(row, item.name);
        }
    }
    return out;
}

HttpResponse RestTables::represent(const Txn &txn, const Context &context, const Query &query, const std::vector<Json> &rows,
                                   int status) const {
    std::vector<const Json *> pointers;
    pointers.reserve(rows.size());
    for (const Json &row : rows) pointers.push_back(&row);
    return represent(txn, context, query, pointers, status);
}

HttpResponse RestTables::represent(const Txn &txn, const Context &context, const Query &query,
                                   const std::vector<const Json *> &rows, int status) const {
    const TableDef &table = tableSpec(query.table);
    if (query.objectWanted && rows.size() != 1) {
        throw RestRefusal(406, QStringLiteral("PGRST116"),
                          QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                          QStringLiteral("The result contains %1 rows").arg(rows.size()).toStdString());
    }
    // select=* answers the stored rows as they are (every column, in order): written out
    // directly, without copying them first.
    const bool whole = query.select.size() == 1 && query.select.front().all;
    std::vector<std::string> names;
    if (whole) {
        for (const ColumnDef &column : table.columns) names.push_back(key(column.name));
    }
    const auto stored = [&](const Json &row) {
        if (!whole || row.size() != names.size()) return false;
        std::size_t i = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++i) {
            if (it.key() != names[i]) return false;
        }
        return true;
    };
    std::string body = query.objectWanted ? std::string() : std::string("[");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) body += ',';
        body += stored(*rows[i]) ? rows[i]->dump() : project(txn, context, table, *rows[i], query.select).dump();
    }
    if (!query.objectWanted) body += ']';
    const QByteArray type = query.objectWanted ? "application/vnd.pgrst.object+json; charset=utf-8" : "application/json; charset=utf-8";
    return {status, {{"Content-Type", type}}, QByteArray::fromStdString(body)};
}

namespace {

QByteArray contentRange(std::size_t first, std::size_t count, std::optional<std::size_t> total) {
    const QByteArray all = total ? QByteArray::number(qulonglong(*total)) : QByteArray("*");
    if (count == 0) return "*/" + all;
    return QByteArray::number(qulonglong(first)) + '-' + QByteArray::number(qulonglong(first + count - 1)) + '/' + all;
}

// The columns that columns= names, taken from a body object; one it lacks is null when asked.
Json chosenColumns(const Json &object, const QStringList &columns, bool missingAsNull) {
    Json chosen = Json::object();
    for (const QString &column : columns) {
        const std::string name = key(column);
        if (object.contains(name)) {
            chosen[name] = object[name];
        } else if (missingAsNull) {
            chosen[name] = nullptr;
        }
    }
    return chosen;
}

bool matchesAll(const std::vector<RestFilter> &filters, const Json &row) {
    return std::all_of(filters.begin(), filters.end(), [&](const RestFilter &filter) { return filter.matches(row); });
}

} // namespace

HttpResponse RestTables::read(Txn &txn, const Context &context, const Query &query, bool head) const {
    const TableDef &table = tableSpec(query.table);
    // Pointers into the table: rows are copied only into the answer.
    std::vector<const Json *> found;
    const Table &store = storeOf(table);
    for (const std::size_t slot : reach(context, table, query.filters)) {
        const Json &row = store.slots[slot];
        if (mayRead(context, table, row) && matchesAll(query.filters, row)) found.push_back(&row);
    }
    if (!query.order.empty()) {
        // Each row's order values looked up once, then compared.
        static const Json none;
        const std::size_t width = query.order.size();
        std::vector<std::string> columns;
        for (const OrderItem &item : query.order) columns.push_back(key(item.column));
        std::vector<const Json *> values(found.size() * width);
        for (std::size_t i = 0; i < found.size(); ++i) {
            for (std::size_t j = 0; j < width; ++j) {
                const auto value = found[i]->find(columns[j]);
                values[i * width + j] = value == found[i]->end() ? &none : &*value;
            }
        }
        std::vector<std::size_t> ranks(found.size());
        for (std::size_t i = 0; i < ranks.size(); ++i) ranks[i] = i;
        std::stable_sort(ranks.begin(), ranks.end(), [&](std::size_t a, std::size_t b) {
            for (std::size_t j = 0; j < width; ++j) {
                const Json &x = *values[a * width + j];
                const Json &y = *values[b * width + j];
                const OrderItem &item = query.order[j];
                if (x.is_null() != y.is_null()) return x.is_null() == item.nullsFirst;
                if (x.is_null()) continue;
                const int compared = compareValues(x, y);
                if (compared != 0) return item.descending ? compared > 0 : compared < 0;
            }
            return false;
        });
        std::vector<const Json *> sorted(found.size());
        for (std::size_t i = 0; i < ranks.size(); ++i) sorted[i] = found[ranks[i]];
        found = std::move(sorted);
    }
    const std::size_t total = found.size();
    const auto offset = static_cast<std::size_t>(query.offset);
    // An offset at the end reads nothing (206 with the total); only one past it is refused.
    if (query.countWanted && offset > total) {
        throw RestRefusal(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                          QStringLiteral("An offset of %1 was requested, but there are only %2 rows.").arg(offset).arg(total).toStdString());
    }
    const std::size_t skip = std::min(offset, total);
    // The service's row cap holds whatever the request asks.
    std::size_t take = static_cast<std::size_t>(std::max(0, _rowCap));
    if (query.limit) take = std::min(take, static_cast<std::size_t>(*query.limit));
    take = std::min(take, total - skip);
    const std::vector<const Json *> answered(found.begin() + std::ptrdiff_t(skip), found.begin() + std::ptrdiff_t(skip + take));
    const std::optional<std::size_t> counted = query.countWanted ? std::optional<std::size_t>(total) : std::nullopt;
    const bool partial = query.countWanted && !query.objectWanted && (skip > 0 || skip + answered.size() < total);
    HttpResponse response = represent(txn, context, query, answered, partial ? 206 : 200);
    response.headers.append({"Content-Range", contentRange(skip, answered.size(), counted)});
    if (head) response.body.clear();
    return response;
}

HttpResponse RestTables::write(Txn &txn, const Context &context, const Query &query, const HttpRequest &request) {
    const TableDef &table = tableSpec(query.table);
    Json body = request.json();
    if (body.is_discarded() || !(body.is_object() || body.is_array())) {
        throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }
    std::vector<Json> incoming;
    if (body.is_array()) {
        incoming.reserve(body.size());
        for (Json &row : body) incoming.push_back(std::move(row));
    } else {
        incoming.push_back(std::move(body));
    }
    if (query.columns) {
        // columns= names what is inserted: other keys are ignored, a missing one is null (or its
        // default with Prefer: missing=default).
        const bool defaults = query.prefer.contains(QStringLiteral("missing=default"));
        for (Json &row : incoming) {
            if (!row.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
            row = chosenColumns(row, *query.columns, !defaults);
        }
    } else {
        // A bulk insert takes its columns from the objects; they must all name the same ones.
        std::optional<std::set<std::string>> keys;
        for (const Json &row : incoming) {
            if (!row.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
            std::set<std::string> names;
            for (const auto &[name, value] : row.items()) names.insert(name);
            if (keys && *keys != names) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
            keys = names;
        }
    }
    const bool merge = query.prefer.contains(QStringLiteral("resolution=merge-duplicates"));
    const bool ignore = query.prefer.contains(QStringLiteral("resolution=ignore-duplicates"));
    const QStringList conflict = query.onConflict.isEmpty() ? table.primaryKey : query.onConflict;
    if (merge || ignore) {
        const auto sameSet = [&](const QStringList &columns) {
            return QSet<QString>(columns.begin(), columns.end()) == QSet<QString>(conflict.begin(), conflict.end());
        };
        if (!sameSet(table.primaryKey) && std::none_of(table.unique.begin(), table.unique.end(), sameSet)) {
            throw badRequest(QStringLiteral("42P10"),
                             QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"));
        }
    }
    const bool upsert = merge || ignore;
    const bool reveal = context.caller.kind == Caller::Kind::Service;
    Table &store = storeOf(table);
    std::set<std::size_t> statement; // the rows this request inserted or merged into
    std::vector<std::size_t> touched;
    bool insertedAny = false;
    for (Json &raw : incoming) {
        Json values = castValues(table, std::move(raw));
        Json proposed = upsert ? newRow(txn, table, values) : newRow(txn, table, std::move(values));
        if (!mayWrite(context, table, proposed, table.insert)) throw rowSecurity(context.caller, table);
        // An upsert reads the row it may conflict with: its writer must be allowed to see it,
        // whether the row exists or not.
        if (upsert && !mayRead(context, table, proposed)) throw rowSecurity(context.caller, table);
        checkNotNull(table, proposed);
        const std::optional<std::size_t> existing = upsert ? findUnique(table, conflict, proposed) : std::nullopt;
        if (existing) {
            if (ignore) continue;
            if (statement.count(*existing) != 0) {
                throw RestRefusal(500, QStringLiteral("21000"),
                                  QStringLiteral("ON CONFLICT DO UPDATE command cannot affect row a second time"), nullptr,
                                  "Ensure that no rows proposed for insertion within the same command have duplicate constrained values.");
            }
            // The row that is there must be one the user may change, and stay one.
            const Json &current = store.slots[*existing];
            if (!mayRead(context, table, current) || !mayWrite(context, table, current, table.update)) {
                throw rowSecurity(context.caller, table);
            }
            Json merged = current;
            for (const auto &[name, value] : values.items()) merged[name] = value;
            stampEdits(table, values, merged);
            if (!mayWrite(context, table, merged, table.update) || !mayRead(context, table, merged)) {
                throw rowSecurity(context.caller, table);
            }
            checkParentCompanies(context, table, merged);
            checkNotNull(table, merged);
            checkParents(table, merged, reveal);
            replaceRow(txn, table, *existing, std::move(merged), reveal);
            statement.insert(*existing);
            touched.push_back(*existing);
        } else {
            checkParentCompanies(context, table, proposed);
            checkParents(table, proposed, reveal);
            const std::size_t slot = appendRow(txn, table, std::move(proposed), reveal);
            txn.inserted.emplace_back(table.name, slot);
            statement.insert(slot);
            touched.push_back(slot);
            insertedAny = true;
        }
    }
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    std::vector<const Json *> affected;
    if (representation) {
        // Answering the rows reads them: each must be one the writer may see.
        for (const std::size_t slot : touched) {
            if (!mayRead(context, table, store.slots[slot])) throw rowSecurity(context.caller, table);
            affected.push_back(&store.slots[slot]);
        }
    }
    // An upsert that inserted nothing created nothing.
    const int status = upsert && !insertedAny ? 200 : 201;
    HttpResponse response = representation ? represent(txn, context, query, affected, status) : HttpResponse::empty(status);
    response.headers.append({"Content-Range", contentRange(0, 0, query.countWanted ? std::optional(touched.size()) : std::nullopt)});
    return response;
}

HttpResponse RestTables::change(Txn &txn, const Context &context, const Query &query, const HttpRequest &request) {
    const TableDef &table = tableSpec(query.table);
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("UPDATE requires a WHERE clause"));
    const Json body = request.json();
    if (body.is_discarded() || !body.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    const Json values = castValues(table, query.columns ? chosenColumns(body, *query.columns, false) : body);
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    const bool reveal = context.caller.kind == Caller::Kind::Service;
    Table &store = storeOf(table);
    std::vector<Json> affected;
    for (const std::size_t slot : reach(context, table, query.filters)) {
        const Json &row = store.slots[slot];
        // Rows the user may not see or change are not reached; that is no error.
        if (!matchesAll(query.filters, row) || !mayRead(context, table, row) || !mayWrite(context, table, row, table.update)) {
            continue;
        }
        Json changed = row;
        for (const auto &[name, value] : values.items()) changed[name] = value;
        stampEdits(table, values, changed);
        if (!mayWrite(context, table, changed, table.update)) throw rowSecurity(context.caller, table);
        if (representation && !mayRead(context, table, changed)) throw rowSecurity(context.caller, table);
        checkParentCompanies(context, table, changed);
        checkNotNull(table, changed);
        checkParents(table, changed, reveal);
        replaceRow(txn, table, slot, std::move(changed), reveal);
        affected.push_back(store.slots[slot]);
    }
    HttpResponse response = representation ? represent(txn, context, query, affected, 200) : HttpResponse::empty(204);
    response.headers.append({"Content-Range", contentRange(0, affected.size(), query.countWanted ? std::optional(affected.size()) : std::nullopt)});
    return response;
}

HttpResponse RestTables::erase(Txn &txn, const Context &context, const Query &query) {
    const TableDef &table = tableSpec(query.table);
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("DELETE requires a WHERE clause"));
    std::vector<std::size_t> slots;
    std::vector<Json> affected;
    const Table &store = storeOf(table);
    for (const std::size_t slot : reach(context, table, query.filters)) {
        const Json &row = store.slots[slot];
        if (!matchesAll(query.filters, row) || !mayRead(context, table, row) || !mayWrite(context, table, row, table.remove)) {
            continue;
        }
        slots.push_back(slot);
        affected.push_back(row);
    }
    // Represented before the rows go, as the database answers with the deleted rows.
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(txn, context, query, affected, 200) : HttpResponse::empty(204);
    deleteRows(txn, table, slots, context.caller.kind == Caller::Kind::Service);
    response.headers.append({"Content-Range", contentRange(0, 0, query.countWanted ? std::optional(affected.size()) : std::nullopt)});
    return response;
}

HttpResponse RestTables::callRpc(const QString &name, const HttpRequest &request, const Caller &caller) {
    if (request.method != "POST") throw RestRefusal(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
    const Json params = request.body.trimmed().isEmpty() ? Json::object() : request.json();
    if (params.is_discarded() || !params.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    QStringList given;
    for (const auto &[param, value] : params.items()) given << QString::fromStdString(param);
    std::sort(given.begin(), given.end());
    const auto found = _rpcs.find(name);
    const auto notFound = [&] {
        const QString signature = given.isEmpty() ? QStringLiteral(" without parameters") : u'(' + given.join(QStringLiteral(", ")) + u')';
        return RestRefusal(404, QStringLiteral("PGRST202"),
                           QStringLiteral("Could not find the function public.%1%2 in the schema cache").arg(name, signature));
    };
    if (found == _rpcs.end()) throw notFound();
    QStringList declared = found->second.second;
    std::sort(declared.begin(), declared.end());
    if (declared != given) throw notFound();
    if (caller.kind == Caller::Kind::Anonymous && _anonymousProcedures.count(name) == 0) {
        throw RestRefusal(401, QStringLiteral("42501"), QStringLiteral("permission denied for function %1").arg(name));
    }
    const RpcHandler handler = found->second.first;
    TxnScope scope(_open, *this);
    const Json answer = handler(params, request);
    commit(scope.txn());
    if (answer.is_discarded()) return HttpResponse::empty(204);
    return HttpResponse::json(200, answer);
}

} // namespace tesmaro::test
