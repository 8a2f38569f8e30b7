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
    if (!date.isValid() || !time.isValid()) return std::nullopt;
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
    if (!date.isValid()) return std::nullopt;
    return date.toString(Qt::ISODate);
}

std::optional<bool> booleanOf(const QString &text) {
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"on" || t == u"1") return true;
    if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"off" || t == u"0") return false;
    return std::nullopt;
}

// A JSON value cast to the column's type, as inserting it through the REST interface would.
Json castValue(const ColumnDef &column, const Json &value) {
    if (value.is_null()) return nullptr;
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
        if (value.is_number_integer()) return value;
        bool ok = false;
        const qlonglong number = value.is_string() ? text.trimmed().toLongLong(&ok) : 0;
        if (!ok) throw invalidInput(column.type, text);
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
        const int order = QString::compare(QString::fromStdString(a.get<std::string>()),
                                           QString::fromStdString(b.get<std::string>()));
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

// The tables as one request or procedure sees and changes them: tables it changed are copied
// the first time; committing hands them to the enclosing transaction or stores them.
struct RestTables::Txn {
    Txn(RestTables &tables, Txn *enclosing) : owner(tables), parent(enclosing) {}

    RestTables &owner;
    Txn *parent = nullptr;
    std::map<QString, std::vector<Json>> working;
    std::vector<std::pair<QString, Json>> inserted;
    QString now = parent != nullptr ? parent->now : transactionTime();
    // The last number given per table, column and company, once looked up.
    mutable std::map<QString, int> numbers;

    [[nodiscard]] const std::vector<Json> &rows(const QString &table) const {
        const auto found = working.find(table);
        if (found != working.end()) return found->second;
        if (parent != nullptr) return parent->rows(table);
        static const std::vector<Json> none;
        const auto stored = owner._tables.find(table);
        return stored == owner._tables.end() ? none : stored->second;
    }

    std::vector<Json> &edit(const QString &table) {
        auto found = working.find(table);
        if (found == working.end()) found = working.emplace(table, rows(table)).first;
        return found->second;
    }
};

// Who the request runs as, with what row security needs to know of that user.
struct RestTables::Context {
    Caller caller;
    std::map<QString, QString> roles; // active memberships: company id → role
    std::set<QString> coMembers;      // users with a membership in one of those companies
    bool isOperator = false;
};

// Opens a transaction for the duration of a scope, nested in the one already open.
class TxnScope {
public:
    TxnScope(RestTables::Txn *&open, RestTables &owner) : _open(open), _txn(owner, open) { _open = &_txn; }
    ~TxnScope() { _open = _txn.parent; }
    TxnScope(const TxnScope &) = delete;
    TxnScope &operator=(const TxnScope &) = delete;
    RestTables::Txn &txn() { return _txn; }

private:
    RestTables::Txn *&_open;
    RestTables::Txn _txn;
};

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
}

void RestTables::addUnique(const QString &table, const QStringList &columns) {
    const_cast<TableDef &>(tableSpec(table)).unique.push_back(columns);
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
}

void RestTables::onRpc(const QString &name, RpcHandler handler, std::optional<QStringList> params) {
    _rpcs[name] = {std::move(handler), std::move(params)};
}

void RestTables::restore(const QString &table, std::vector<Json> rows) {
    (void)tableSpec(table);
    _tables[table] = std::move(rows);
}

int RestTables::onInserted(InsertListener listener) {
    _listeners[++_nextListener] = std::move(listener);
    return _nextListener;
}

std::vector<Json> RestTables::rows(const QString &table) const {
    if (_open != nullptr) return _open->rows(table);
    const auto found = _tables.find(table);
    return found == _tables.end() ? std::vector<Json>{} : found->second;
}

Json RestTables::cast(ColumnType type, const Json &value) {
    ColumnDef column;
    column.type = type;
    return castValue(column, value);
}

std::map<QString, QString> RestTables::rolesOf(const QString &userId) const {
    std::map<QString, QString> roles;
    for (const Json &row : rows(QStringLiteral("memberships"))) {
        if (textOf(valueOf(row, QStringLiteral("user_id"))) != userId) continue;
        if (valueOf(row, QStringLiteral("is_active")) != Json(true)) continue;
        roles[textOf(valueOf(row, QStringLiteral("company_id")))] = textOf(valueOf(row, QStringLiteral("role")));
    }
    return roles;
}

bool RestTables::isOperator(const QString &userId) const {
    const std::vector<Json> admins = rows(QStringLiteral("platform_admins"));
    return std::any_of(admins.begin(), admins.end(),
                       [&](const Json &row) { return textOf(valueOf(row, QStringLiteral("user_id"))) == userId; });
}

bool RestTables::canRead(const Caller &caller, const QString &table, const Json &row) const {
    const TableDef &def = tableSpec(table);
    return def.scope != RowScope::Internal && mayRead(contextOf(caller), def, row);
}

RestTables::Context RestTables::contextOf(const Caller &caller) const {
    Context context{caller, {}, {}, false};
    if (caller.kind != Caller::Kind::User) return context;
    context.roles = rolesOf(caller.userId);
    for (const Json &row : rows(QStringLiteral("memberships"))) {
        if (context.roles.count(textOf(valueOf(row, QStringLiteral("company_id")))) != 0) {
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
        const auto role = roleIn(textOf(valueOf(row, QStringLiteral("company_id"))));
        return role && table.read.allows(*role) && ownsIfMust(table, *role, user, row);
    }
    case RowScope::CompanyRow: {
        const auto role = roleIn(textOf(valueOf(row, QStringLiteral("id"))));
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
        const auto found = context.roles.find(textOf(valueOf(row, QStringLiteral("company_id"))));
        return found != context.roles.end() && rule.allows(found->second) &&
               ownsIfMust(table, found->second, user, row);
    }
    case RowScope::Membership: return allowedIn(textOf(valueOf(row, QStringLiteral("company_id"))));
    case RowScope::CompanyRow: return allowedIn(textOf(valueOf(row, QStringLiteral("id"))));
    case RowScope::Profile: return textOf(valueOf(row, QStringLiteral("id"))) == user;
    case RowScope::OwnUser: return textOf(valueOf(row, QStringLiteral("user_id"))) == user;
    case RowScope::Operator: return context.isOperator;
    case RowScope::Internal: return false;
    }
    return false;
}

namespace {

RestRefusal rowSecurity(const Caller &caller, const TableDef &table) {
    return {caller.kind == Caller::Kind::Anonymous ? 401 : 403, QStringLiteral("42501"),
            QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table.name)};
}

} // namespace

Json RestTables::castValues(const TableDef &table, const Json &values) const {
    Json cast = Json::object();
    for (const auto &[name, value] : values.items()) {
        const ColumnDef *column = table.column(QString::fromStdString(name));
        if (column == nullptr) {
            throw badRequest(QStringLiteral("PGRST204"),
                             QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                                 .arg(QString::fromStdString(name), table.name));
        }
        cast[name] = castValue(*column, value);
    }
    return cast;
}

Json RestTables::newRow(const Txn &txn, const TableDef &table, const Json &values) const {
    Json row = Json::object();
    for (const ColumnDef &column : table.columns) {
        const std::string name = key(column.name);
        if (values.contains(name)) {
            row[name] = values[name];
            continue;
        }
        switch (column.generated) {
        case Generated::None: row[name] = castValue(column, column.defaultValue); break;
        case Generated::Uuid: row[name] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); break;
        case Generated::Now: row[name] = txn.now.toStdString(); break;
        case Generated::Today: row[name] = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString(); break;
        case Generated::Token: row[name] = randomToken().toStdString(); break;
        case Generated::Number: {
            const Json company = values.value("company_id", Json());
            const QString counter = table.name + u'|' + column.name + u'|' + textOf(company);
            auto last = txn.numbers.find(counter);
            if (last == txn.numbers.end()) {
                int highest = 0;
                for (const Json &other : txn.rows(table.name)) {
                    if (valueOf(other, QStringLiteral("company_id")) != company) continue;
                    const QString number = textOf(valueOf(other, column.name));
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

void RestTables::checkKeys(const TableDef &table, const std::vector<Json> &rows) const {
    std::vector<std::pair<QString, QStringList>> keys{{table.name + QStringLiteral("_pkey"), table.primaryKey}};
    for (const QStringList &columns : table.unique) {
        keys.emplace_back(table.name + u'_' + columns.join(u'_') + QStringLiteral("_key"), columns);
    }
    for (const auto &[name, columns] : keys) {
        QSet<QString> seen;
        for (const Json &row : rows) {
            QStringList values;
            bool complete = true;
            for (const QString &column : columns) {
                const Json value = valueOf(row, column);
                complete = complete && !value.is_null();
                values << textOf(value);
            }
            if (!complete) continue;
            const QString joined = values.join(QStringLiteral(", "));
            if (seen.contains(joined)) {
                throw RestRefusal(409, QStringLiteral("23505"),
                                  QStringLiteral("duplicate key value violates unique constraint \"%1\"").arg(name),
                                  (refusalDetail(columns, values) + QStringLiteral(" already exists.")).toStdString());
            }
            seen.insert(joined);
        }
    }
}

void RestTables::checkParents(const Txn &txn, const TableDef &table, const Json &row) const {
    for (const ForeignKey &foreign : table.foreignKeys) {
        const Json value = valueOf(row, foreign.column);
        if (value.is_null()) continue;
        const std::vector<Json> &parents = txn.rows(foreign.target);
        const bool present = std::any_of(parents.begin(), parents.end(),
                                         [&](const Json &parent) { return valueOf(parent, QStringLiteral("id")) == value; });
        if (present) continue;
        throw RestRefusal(409, QStringLiteral("23503"),
                          QStringLiteral("insert or update on table \"%1\" violates foreign key constraint \"%1_%2_fkey\"")
                              .arg(table.name, foreign.column),
                          (refusalDetail({foreign.column}, {textOf(value)})
                           + QStringLiteral(" is not present in table \"%1\".").arg(foreign.target))
                              .toStdString());
    }
}

void RestTables::deleteRows(Txn &txn, const TableDef &table, std::vector<std::size_t> indices) {
    if (indices.empty()) return;
    std::sort(indices.begin(), indices.end());
    std::vector<Json> &rows = txn.edit(table.name);
    std::set<std::string> ids;
    for (const std::size_t index : indices) {
        const Json id = valueOf(rows[index], QStringLiteral("id"));
        if (!id.is_null()) ids.insert(id.dump());
    }
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*it));
    if (ids.empty()) return;
    for (const TableDef &child : _schema) {
        for (const ForeignKey &foreign : child.foreignKeys) {
            if (foreign.target != table.name) continue;
            std::vector<std::size_t> referring;
            const std::vector<Json> &childRows = txn.rows(child.name);
            for (std::size_t i = 0; i < childRows.size(); ++i) {
                if (ids.count(valueOf(childRows[i], foreign.column).dump()) != 0) referring.push_back(i);
            }
            if (referring.empty()) continue;
            switch (foreign.onDelete) {
            case ForeignKey::OnDelete::Restrict:
                throw RestRefusal(
                    409, QStringLiteral("23503"),
                    QStringLiteral("update or delete on table \"%1\" violates foreign key constraint \"%2_%3_fkey\" on table \"%2\"")
                        .arg(table.name, child.name, foreign.column),
                    (refusalDetail({QStringLiteral("id")}, {textOf(valueOf(childRows[referring[0]], foreign.column))})
                     + QStringLiteral(" is still referenced from table \"%1\".").arg(child.name))
                        .toStdString());
            case ForeignKey::OnDelete::Cascade: deleteRows(txn, child, referring); break;
            case ForeignKey::OnDelete::SetNull: {
                std::vector<Json> &edited = txn.edit(child.name);
                for (const std::size_t i : referring) {
                    edited[i][key(foreign.column)] = nullptr;
                    checkNotNull(child, edited[i]);
                }
                break;
            }
            }
        }
    }
}

void RestTables::keepInvoicePaid(Txn &txn) {
    // An invoice's paid sum follows its payments (added or deleted), refunds counting against it.
    const auto payments = txn.working.find(QStringLiteral("payments"));
    if (payments == txn.working.end()) return;
    const auto idOf = [](const Json &row) { return textOf(valueOf(row, QStringLiteral("id"))).toStdString(); };
    const auto invoiceOf = [](const Json &row) { return textOf(valueOf(row, QStringLiteral("invoice_id"))).toStdString(); };
    std::map<std::string, std::string> before;
    const auto stored = _tables.find(QStringLiteral("payments"));
    if (stored != _tables.end()) {
        for (const Json &row : stored->second) before.emplace(idOf(row), invoiceOf(row));
    }
    std::map<std::string, double> touched;
    for (const Json &row : payments->second) {
        if (before.erase(idOf(row)) == 0) touched[invoiceOf(row)] = 0;
    }
    for (const auto &[id, invoice] : before) touched[invoice] = 0;
    if (touched.empty()) return;
    for (const Json &row : payments->second) {
        const auto sum = touched.find(invoiceOf(row));
        const Json amount = valueOf(row, QStringLiteral("amount"));
        if (sum == touched.end() || !amount.is_number()) continue;
        sum->second += valueOf(row, QStringLiteral("kind")) == Json("refund") ? -amount.get<double>() : amount.get<double>();
    }
    for (Json &row : txn.edit(QStringLiteral("invoices"))) {
        const auto sum = touched.find(idOf(row));
        if (sum != touched.end()) row["paid"] = std::round(sum->second * 100.0) / 100.0;
    }
}

void RestTables::keepStockLevels(Txn &txn) {
    const QString movesTable = QStringLiteral("stock_moves");
    const auto moves = txn.working.find(movesTable);
    if (moves == txn.working.end()) return;
    using Pair = std::pair<std::string, std::string>; // company, article
    const auto pairOf = [](const Json &row) {
        return Pair{textOf(valueOf(row, QStringLiteral("company_id"))).toStdString(),
                    textOf(valueOf(row, QStringLiteral("article_id"))).toStdString()};
    };
    // Moves are only ever added or deleted: the articles of ids on one side only changed.
    std::map<std::string, Pair> before;
    const auto stored = _tables.find(movesTable);
    if (stored != _tables.end()) {
        for (const Json &row : stored->second) before.emplace(textOf(valueOf(row, QStringLiteral("id"))).toStdString(), pairOf(row));
    }
    std::set<Pair> touched;
    for (const Json &row : moves->second) {
        if (before.erase(textOf(valueOf(row, QStringLiteral("id"))).toStdString()) == 0) touched.insert(pairOf(row));
    }
    for (const auto &[id, pair] : before) touched.insert(pair);
    if (touched.empty()) return;
    std::map<Pair, double> sums;
    for (const Pair &pair : touched) sums[pair] = 0;
    for (const Json &row : moves->second) {
        const auto sum = sums.find(pairOf(row));
        const Json qty = valueOf(row, QStringLiteral("qty"));
        if (sum != sums.end() && qty.is_number()) sum->second += qty.get<double>();
    }
    const TableDef &levels = tableSpec(QStringLiteral("stock_levels"));
    std::vector<Json> &rows = txn.edit(levels.name);
    // A numeric column adds exactly; six decimals are more than any unit here needs.
    const auto exact = [](double value) { return std::round(value * 1e6) / 1e6; };
    for (Json &row : rows) {
        if (!valueOf(row, QStringLiteral("warehouse_id")).is_null()) continue;
        const auto sum = sums.find(pairOf(row));
        if (sum == sums.end()) continue;
        row["on_hand"] = exact(sum->second);
        row["updated_at"] = txn.now.toStdString();
        sums.erase(sum);
    }
    // Moves that went with their article (a cascade) leave no level behind.
    std::set<std::string> articles;
    if (!sums.empty()) {
        for (const Json &row : txn.rows(QStringLiteral("articles"))) articles.insert(textOf(valueOf(row, QStringLiteral("id"))).toStdString());
    }
    for (const auto &[pair, sum] : sums) {
        if (articles.count(pair.second) == 0) continue;
        rows.push_back(newRow(txn, levels, Json{{"company_id", pair.first}, {"article_id", pair.second},
                                                {"on_hand", exact(sum)}, {"updated_at", txn.now.toStdString()}}));
    }
}

void RestTables::commit(Txn &txn) {
    if (txn.parent != nullptr) {
        for (auto &[table, rows] : txn.working) txn.parent->working[table] = std::move(rows);
        for (auto &inserted : txn.inserted) txn.parent->inserted.push_back(std::move(inserted));
        return;
    }
    keepStockLevels(txn);
    keepInvoicePaid(txn);
    if (_persist) {
        std::vector<Change> changes;
        for (const auto &[table, rows] : txn.working) {
            const TableDef &def = tableSpec(table);
            std::map<QString, const Json *> before;
            const auto stored = _tables.find(table);
            if (stored != _tables.end()) {
                for (const Json &row : stored->second) before[keyOf(def, row)] = &row;
            }
            for (const Json &row : rows) {
                const QString rowKey = keyOf(def, row);
                const auto found = before.find(rowKey);
                if (found == before.end() || *found->second != row) changes.push_back({table, rowKey, row});
                if (found != before.end()) before.erase(found);
            }
            for (const auto &[rowKey, row] : before) changes.push_back({table, rowKey, nullptr});
        }
        if (!changes.empty()) {
            try {
                _persist(changes);
            } catch (const std::exception &error) {
                throw RestRefusal(503, QStringLiteral("53100"),
                                  QStringLiteral("could not write the tables: %1").arg(QString::fromUtf8(error.what())));
            }
        }
    }
    for (auto &[table, rows] : txn.working) _tables[table] = std::move(rows);
    txn.working.clear();
    const auto inserted = std::move(txn.inserted);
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
        checkParents(txn, def, row);
        txn.edit(table).push_back(row);
        txn.inserted.emplace_back(table, row);
        stored.push_back(row);
    }
    checkKeys(def, txn.rows(table));
    commit(txn);
    return rows.is_array() ? stored : stored[0];
}

void RestTables::update(const QString &table, const QString &column, const Json &value, const Json &values) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    const Json cast = castValues(def, values);
    std::vector<Json> &rows = txn.edit(table);
    for (Json &row : rows) {
        if (textOf(valueOf(row, column)) != textOf(value)) continue;
        for (const auto &[name, each] : cast.items()) row[name] = each;
        checkNotNull(def, row);
        checkParents(txn, def, row);
    }
    checkKeys(def, rows);
    commit(txn);
}

void RestTables::clear(const QString &table) {
    const TableDef &def = tableSpec(table);
    TxnScope scope(_open, *this);
    Txn &txn = scope.txn();
    std::vector<std::size_t> all(txn.rows(table).size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    deleteRows(txn, def, all);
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
    const QByteArray range = request.header("Range").trimmed();
    if (!range.isEmpty()) {
        const QList<QByteArray> bounds = range.mid(range.indexOf('=') + 1).split('-');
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
            for (const QString &each : splitColumns(value)) (void)column(each);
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
        for (const Json &candidate : txn.rows(other.name)) {
            if (valueOf(candidate, QStringLiteral("id")) == id && mayRead(context, other, candidate)) {
                return project(txn, context, other, candidate, item.children);
            }
        }
        return nullptr;
    }
    Json list = Json::array();
    for (const ForeignKey &foreign : other.foreignKeys) {
        if (foreign.target != table.name) continue;
        const Json id = valueOf(row, QStringLiteral("id"));
        for (const Json &candidate : txn.rows(other.name)) {
            if (!id.is_null() && valueOf(candidate, foreign.column) == id && mayRead(context, other, candidate)) {
                list.push_back(project(txn, context, other, candidate, item.children));
            }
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
    const TableDef &table = tableSpec(query.table);
    Json list = Json::array();
    for (const Json &row : rows) list.push_back(project(txn, context, table, row, query.select));
    if (!query.objectWanted) return HttpResponse::json(status, list);
    if (list.size() != 1) {
        throw RestRefusal(406, QStringLiteral("PGRST116"),
                          QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                          QStringLiteral("The result contains %1 rows").arg(list.size()).toStdString());
    }
    HttpResponse response = HttpResponse::json(status, list[0]);
    response.headers = {{"Content-Type", "application/vnd.pgrst.object+json; charset=utf-8"}};
    return response;
}

namespace {

QByteArray contentRange(std::size_t first, std::size_t count, std::optional<std::size_t> total) {
    const QByteArray all = total ? QByteArray::number(qulonglong(*total)) : QByteArray("*");
    if (count == 0) return "*/" + all;
    return QByteArray::number(qulonglong(first)) + '-' + QByteArray::number(qulonglong(first + count - 1)) + '/' + all;
}

bool matchesAll(const std::vector<RestFilter> &filters, const Json &row) {
    return std::all_of(filters.begin(), filters.end(), [&](const RestFilter &filter) { return filter.matches(row); });
}

} // namespace

HttpResponse RestTables::read(Txn &txn, const Context &context, const Query &query, bool head) const {
    const TableDef &table = tableSpec(query.table);
    // Pointers into the table: rows are copied only into the answer.
    std::vector<const Json *> found;
    for (const Json &row : txn.rows(query.table)) {
        if (mayRead(context, table, row) && matchesAll(query.filters, row)) found.push_back(&row);
    }
    static const Json none;
    const auto at = [](const Json &row, const std::string &column) -> const Json & {
        const auto value = row.find(column);
        return value == row.end() ? none : *value;
    };
    std::vector<std::pair<std::string, const OrderItem *>> order;
    for (const OrderItem &item : query.order) order.emplace_back(key(item.column), &item);
    std::stable_sort(found.begin(), found.end(), [&](const Json *a, const Json *b) {
        for (const auto &[column, item] : order) {
            const Json &x = at(*a, column);
            const Json &y = at(*b, column);
            if (x.is_null() != y.is_null()) return x.is_null() == item->nullsFirst;
            if (x.is_null()) continue;
            const int compared = compareValues(x, y);
            if (compared != 0) return item->descending ? compared > 0 : compared < 0;
        }
        return false;
    });
    const std::size_t total = found.size();
    const auto offset = static_cast<std::size_t>(query.offset);
    if (query.countWanted && offset > 0 && offset >= total) {
        throw RestRefusal(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                          QStringLiteral("An offset of %1 was requested, but there are only %2 rows.").arg(offset).arg(total).toStdString());
    }
    const std::size_t skip = std::min(offset, total);
    // The service's row cap holds whatever the request asks.
    std::size_t take = static_cast<std::size_t>(std::max(0, _rowCap));
    if (query.limit) take = std::min(take, static_cast<std::size_t>(*query.limit));
    take = std::min(take, total - skip);
    std::vector<Json> answered;
    answered.reserve(take);
    for (std::size_t i = skip; i < skip + take; ++i) answered.push_back(*found[i]);
    const std::optional<std::size_t> counted = query.countWanted ? std::optional<std::size_t>(total) : std::nullopt;
    const bool partial = query.countWanted && !query.objectWanted && (skip > 0 || skip + answered.size() < total);
    HttpResponse response = represent(txn, context, query, answered, partial ? 206 : 200);
    response.headers.append({"Content-Range", contentRange(skip, answered.size(), counted)});
    if (head) response.body.clear();
    return response;
}

HttpResponse RestTables::write(Txn &txn, const Context &context, const Query &query, const HttpRequest &request) {
    const TableDef &table = tableSpec(query.table);
    const Json body = request.json();
    if (body.is_discarded() || !(body.is_object() || body.is_array())) {
        throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }
    const std::vector<Json> incoming = body.is_array() ? std::vector<Json>(body.begin(), body.end()) : std::vector<Json>{body};
    // A bulk insert takes its columns from the objects; they must all name the same ones.
    std::optional<std::set<std::string>> keys;
    for (const Json &row : incoming) {
        if (!row.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
        std::set<std::string> names;
        for (const auto &[name, value] : row.items()) names.insert(name);
        if (keys && *keys != names) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
        keys = names;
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
    std::vector<std::size_t> touched;
    for (const Json &raw : incoming) {
        const Json values = castValues(table, raw);
        const Json proposed = newRow(txn, table, values);
        if (!mayWrite(context, table, proposed, table.insert)) throw rowSecurity(context.caller, table);
        checkNotNull(table, proposed);
        std::vector<Json> &rows = txn.edit(table.name);
        std::optional<std::size_t> existing;
        if (merge || ignore) {
            for (std::size_t i = 0; i < rows.size() && !existing; ++i) {
                const bool same = std::all_of(conflict.begin(), conflict.end(), [&](const QString &column) {
                    const Json value = valueOf(proposed, column);
                    return !value.is_null() && valueOf(rows[i], column) == value;
                });
                if (same) existing = i;
            }
        }
        if (existing) {
            if (ignore) continue;
            // The row that is there must be one the user may change, and stay one.
            if (!mayRead(context, table, rows[*existing]) || !mayWrite(context, table, rows[*existing], table.update)) {
                throw rowSecurity(context.caller, table);
            }
            Json merged = rows[*existing];
            for (const auto &[name, value] : values.items()) merged[name] = value;
            if (!mayWrite(context, table, merged, table.update)) throw rowSecurity(context.caller, table);
            checkNotNull(table, merged);
            checkParents(txn, table, merged);
            rows[*existing] = merged;
            touched.push_back(*existing);
        } else {
            checkParents(txn, table, proposed);
            rows.push_back(proposed);
            txn.inserted.emplace_back(table.name, proposed);
            touched.push_back(rows.size() - 1);
        }
    }
    const std::vector<Json> &rows = txn.rows(table.name);
    checkKeys(table, rows);
    std::vector<Json> affected;
    for (const std::size_t index : touched) affected.push_back(rows[index]);
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(txn, context, query, affected, 201) : HttpResponse::empty(201);
    response.headers.append({"Content-Range", contentRange(0, affected.size(), query.countWanted ? std::optional(affected.size()) : std::nullopt)});
    return response;
}

HttpResponse RestTables::change(Txn &txn, const Context &context, const Query &query, const HttpRequest &request) {
    const TableDef &table = tableSpec(query.table);
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("UPDATE requires a WHERE clause"));
    const Json body = request.json();
    if (body.is_discarded() || !body.is_object()) throw badRequest(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    const Json values = castValues(table, body);
    std::vector<Json> &rows = txn.edit(table.name);
    std::vector<Json> affected;
    for (Json &row : rows) {
        // Rows the user may not see or change are not reached; that is no error.
        if (!matchesAll(query.filters, row) || !mayRead(context, table, row) || !mayWrite(context, table, row, table.update)) {
            continue;
        }
        Json changed = row;
        for (const auto &[name, value] : values.items()) changed[name] = value;
        if (!mayWrite(context, table, changed, table.update)) throw rowSecurity(context.caller, table);
        checkNotNull(table, changed);
        checkParents(txn, table, changed);
        row = changed;
        affected.push_back(row);
    }
    checkKeys(table, rows);
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(txn, context, query, affected, 200) : HttpResponse::empty(204);
    response.headers.append({"Content-Range", contentRange(0, affected.size(), query.countWanted ? std::optional(affected.size()) : std::nullopt)});
    return response;
}

HttpResponse RestTables::erase(Txn &txn, const Context &context, const Query &query) {
    const TableDef &table = tableSpec(query.table);
    if (query.filters.empty()) throw badRequest(QStringLiteral("21000"), QStringLiteral("DELETE requires a WHERE clause"));
    std::vector<std::size_t> indices;
    std::vector<Json> affected;
    const std::vector<Json> &rows = txn.rows(table.name);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!matchesAll(query.filters, rows[i]) || !mayRead(context, table, rows[i]) ||
            !mayWrite(context, table, rows[i], table.remove)) {
            continue;
        }
        indices.push_back(i);
        affected.push_back(rows[i]);
    }
    // Represented before the rows go, as the database answers with the deleted rows.
    const bool representation = query.prefer.contains(QStringLiteral("return=representation"));
    HttpResponse response = representation ? represent(txn, context, query, affected, 200) : HttpResponse::empty(204);
    deleteRows(txn, table, indices);
    response.headers.append({"Content-Range", contentRange(0, affected.size(), query.countWanted ? std::optional(affected.size()) : std::nullopt)});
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
    if (found->second.second) {
        QStringList declared = *found->second.second;
        std::sort(declared.begin(), declared.end());
        if (declared != given) throw notFound();
    }
    if (caller.kind == Caller::Kind::Anonymous && _anonymousProcedures.count(name) == 0) {
        throw RestRefusal(401, QStringLiteral("42501"), QStringLiteral("permission denied for function %1").arg(name));
    }
    const RpcHandler handler = found->second.first;
    TxnScope scope(_open, *this);
    const Json answer = handler(params, request);
    commit(scope.txn());
    return HttpResponse::json(200, answer);
}

} // namespace tesmaro::test
