/*
 * Converts values between the forms a REST request carries and the forms the database stores and
 * prints, and builds the refusals, each with its error code, for input that cannot be converted.
 * Text parsers such as uuidText and timestampText return nothing for text of the wrong form, and
 * castValue, for a row's JSON, or castLiteral, for a filter's text, turns that into a thrown
 * refusal. Both casts share those parsers, so a stored value and a filter's literal end up spelled
 * alike. checkColumns comes after casting, because its checks look at the JSON type of the stored
 * value. No state is kept between calls except constants built on first use; transactionTime's
 * last time belongs to the caller.
 */
#include "server/local/rest_values.h"

#include "data/backend/backend_clock.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tesmaro::test::rest {

namespace {

// The five groups capture only hex digits, leaving braces and dashes outside, so uuidText can
// rebuild one spelling from them whichever way the text was written.
const QRegularExpression &uuidPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\{?([0-9a-fA-F]{8})-?([0-9a-fA-F]{4})-?([0-9a-fA-F]{4})-?([0-9a-fA-F]{4})-?([0-9a-fA-F]{12})\\}?$"));
    return pattern;
}

// Groups 1 to 3 are the date, 4 to 6 the time, 7 up to six digits of fraction and 8 the zone.
// Everything after the date is optional, so a bare date matches as well; timestampText and
// dateText rely on these group numbers.
const QRegularExpression &timestampPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6})\\d*)?)?)?\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    return pattern;
}

} // namespace

std::string key(const QString &text) {
    return text.toStdString();
}

// Length in characters, not bytes: a byte counts only when startsCharacter accepts it, so the
// further bytes of a multi-byte character add nothing.
std::size_t textLength(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), startsCharacter));
}

// Cuts just before the character that would be one too many, so a multi-byte character is never
// split. With most = 2, "aéb" (4 bytes) meets its third start at byte 3 and gives the 3 bytes of
// "aé". The result is a view of the caller's bytes and must not outlive them.
std::string_view firstCharacters(std::string_view utf8, std::size_t most) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (startsCharacter(utf8[i]) && ++characters > most) return utf8.substr(0, i);
    }
    return utf8;
}

// Writes JSON the way PostgreSQL prints jsonb: shorter keys first, equal lengths by bytes, and a
// space after each comma and colon. {"bb":1,"a":2} becomes {"a": 2, "bb": 1}. passesCheck measures
// this text against a column's byte limit, so a change to the spacing changes which values are
// accepted.
std::string jsonbText(const Json &value) {
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (const auto &[name, each] : value.items()) keys.push_back(name);
        std::sort(keys.begin(), keys.end(), [](const std::string &a, const std::string &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        std::string out = "{";
        for (const std::string &name : keys) {
            // More than the opening brace is in the text only once a member has been written, so
            // the first one gets no comma.
            if (out.size() > 1) out += ", ";
            out += Json(name).dump() + ": " + jsonbText(value[name]);
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (const Json &each : value) {
            if (out.size() > 1) out += ", ";
            out += jsonbText(each);
        }
        return out + "]";
    }
    return value.dump();
}

// True only for a well-formed JSON number too large for a double: "1e400" is, "1e308" is not. The
// grammar is tested first because strtod also reads words such as "inf" as infinity.
bool overflowingNumber(std::string_view text) {
    static const QRegularExpression number(QStringLiteral("^-?(?:0|[1-9]\\d*)(?:\\.\\d+)?(?:[eE][+-]?\\d+)?$"));
    if (!number.match(QString::fromUtf8(text.data(), qsizetype(text.size()))).hasMatch()) return false;
    // The copy supplies the terminating null that strtod needs and a string_view does not promise.
    return std::isinf(std::strtod(std::string(text).c_str(), nullptr));
}

// A string comes out without its quotes and anything else as its JSON text, so true gives "true".
// Null gives an empty text, which a caller cannot tell from an empty string.
QString textOf(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

// Returns a copy, and null both for a missing column and for one that holds null; checkColumns and
// keyOf treat the two alike.
Json valueOf(const Json &row, const QString &column) {
    const auto found = row.find(key(column));
    return found == row.end() ? Json() : *found;
}

std::optional<std::size_t> positionOf(const TableDef &table, const QString &column) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].name == column) return i;
    }
    return std::nullopt;
}

// The position is only a hint: it is used when the field there really has this name, and otherwise
// the name is searched for. The result is nullptr when the row is no object or lacks the field,
// while a field holding null gives a pointer to that null. The pointer leads into the row and is
// good only while the row stays alive and unchanged.
const Json *fieldOf(const Json &row, std::optional<std::size_t> position, const std::string &name) {
    if (!row.is_object()) return nullptr;
    const Json::object_t &fields = row.get_ref<const Json::object_t &>();
    if (position && *position < fields.size()) {
        // Adding to the iterator needs an object type with random-access iterators; a node-based
        // map would not compile here.
        const auto at = fields.begin() + std::ptrdiff_t(*position);
        if (at->first == name) return &at->second;
    }
    const auto found = fields.find(name);
    return found == fields.end() ? nullptr : &found->second;
}

RestRefusal badRequest(const QString &code, const QString &message, Json details) {
    return {code, message, std::move(details)};
}

RestRefusal unknownColumn(const TableDef &table, const QString &column) {
    // Both names go into one arg call, which fills the places in a single pass, so a "%1" inside a
    // table or column name is not replaced in turn.
    return badRequest(QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table.name, column));
}

// Only Integer has its own wording; every other type gets the date/time code and text, so pass
// this nothing but Integer, Timestamp or Date.
RestRefusal outOfRange(ColumnType type, const QString &text) {
    if (type == ColumnType::Integer) {
        return badRequest(QStringLiteral("22003"), QStringLiteral("value \"%1\" is out of range for type integer").arg(text));
    }
    return badRequest(QStringLiteral("22008"), QStringLiteral("date/time field value out of range: \"%1\"").arg(text));
}

// An integer column is the database's 4-byte integer.
bool fitsInteger(qlonglong number) {
    // The comparison is made in 64 bits, before any narrowing: 2147483647 fits and 2147483648 does
    // not.
    return number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
}

// For text whose form is wrong for the type; text in the right form whose value lies outside the
// type goes to outOfRange instead.
RestRefusal invalidInput(ColumnType type, const QString &text) {
    const bool temporal = type == ColumnType::Timestamp || type == ColumnType::Date;
    return badRequest(temporal ? QStringLiteral("22007") : QStringLiteral("22P02"),
                      QStringLiteral("invalid input syntax for type %1: \"%2\"").arg(BackendSchema::typeName(type), text));
}

// --- values as the database casts and prints them ---

namespace {

// A text cast to varchar(N): one longer than N characters is refused, unless what is past the
// N-th character is only spaces, which are cut off.
std::string limitedText(std::string text, int most) {
    // The cut is a byte offset just past the last permitted character. With most = 3, "abc" is
    // returned as it is, "abc  " is cut to "abc", and "abc d" is refused because something other
    // than a space follows the cut.
    const std::size_t cut = firstCharacters(text, std::size_t(most)).size();
    if (cut == text.size()) return text;
    if (text.find_first_not_of(' ', cut) != std::string::npos) {
        throw badRequest(QStringLiteral("22001"), QStringLiteral("value too long for type character varying(%1)").arg(most));
    }
    text.resize(cut);
    return text;
}

// A text read as the database's numeric reads it: NaN, [+-]Infinity (or inf) in any case, or a
// decimal number whose exponent is at most 1000 either way (1e400 is a numeric, beyond a double:
// it becomes an infinity here, which no column's check lets through).
std::optional<double> numericOf(const QString &given) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE]([+-]?\\d+))?$"));
    const QString text = given.trimmed();
    // The words are handled before the decimal pattern, which knows only digits. "nan" is compared
    // with its sign still on, so "-nan" falls through to the pattern and is refused, while the
    // infinities may carry either sign.
    if (text.compare(QStringLiteral("nan"), Qt::CaseInsensitive) == 0) return std::numeric_limits<double>::quiet_NaN();
    const QString unsigned_ = text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text;
    if (unsigned_.compare(QStringLiteral("infinity"), Qt::CaseInsensitive) == 0 ||
        unsigned_.compare(QStringLiteral("inf"), Qt::CaseInsensitive) == 0) {
        return text.startsWith(u'-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    const QRegularExpressionMatch match = decimal.match(text);
    if (!match.hasMatch()) return std::nullopt;
    if (match.hasCaptured(1)) {
        bool ok = false;
        const qlonglong exponent = match.captured(1).toLongLong(&ok);
        // An exponent too long for 64 bits fails the conversion and is refused like any other
        // beyond 1000.
        if (!ok || exponent > 1000 || exponent < -1000) return std::nullopt;
    }
    return std::strtod(text.toStdString().c_str(), nullptr);
}

// Whether a stored value passes its column's check.
bool passesCheck(const ColumnDef &column, const Json &value) {
    // Each limit applies only if the column sets it, and the first one failed decides. A range
    // also demands a JSON number and a list of permitted values a JSON string, so a value of
    // another type fails rather than being skipped.
    if (column.range && !(value.is_number() && column.range->holds(value.get<double>()))) return false;
    if (!column.oneOf.isEmpty() && !(value.is_string() && column.oneOf.contains(QString::fromStdString(value.get<std::string>())))) {
        return false;
    }
    if (column.maxJsonBytes > 0 && jsonbText(value).size() > std::size_t(column.maxJsonBytes)) return false;
    return !column.rule || column.rule(value);
}

} // namespace

// Throws at the first constraint that fails, so the order decides which one the client hears of.
// The row should already hold values as castValue returns them: a number still written as a string
// would fail its range.
void checkColumns(const TableDef &table, const Json &row) {
    // In the order of the constraints' names, as the database checks them.
    std::vector<const ColumnDef *> checked;
    for (const ColumnDef &column : table.columns) {
        if (column.checked()) checked.push_back(&column);
    }
    // The suffix is part of the comparison because it can change the order: "a" sorts before
    // "a_b", but "a_check" sorts after "a_b_check".
    std::sort(checked.begin(), checked.end(), [](const ColumnDef *a, const ColumnDef *b) {
        return (a->name + QStringLiteral("_check")) < (b->name + QStringLiteral("_check"));
    });
    for (const ColumnDef *column : checked) {
        const Json value = valueOf(row, column->name);
        // Null passes a check, as in SQL, where a check is violated only by false. A column
        // missing from the row reads as null and passes too.
        if (value.is_null() || passesCheck(*column, value)) continue;
        // Under row security the database shows no failing row: the caller may not read it all.
        throw badRequest(QStringLiteral("23514"),
                         QStringLiteral("new row for relation \"%1\" violates check constraint \"%1_%2_check\"").arg(table.name, column->name));
    }
}


// Returns the one spelling used for storing and comparing: five groups joined by dashes, in lower
// case. Text that is no uuid gives nothing, and the caller chooses the refusal.
std::optional<QString> uuidText(const QString &text) {
    const QRegularExpressionMatch match = uuidPattern().match(text);
    if (!match.hasMatch()) return std::nullopt;
    return QStringList{match.captured(1), match.captured(2), match.captured(3), match.captured(4), match.captured(5)}
        .join(u'-')
        .toLower();
}


// A timestamp in the form the REST interface answers: UTC, microseconds without trailing zeros.
std::optional<QString> timestampText(const QString &text) {
    // Two failures are kept apart: text in the wrong form returns nothing, while a right form with
    // an impossible day or time throws, so callers must be ready for both.
    const QRegularExpressionMatch match = timestampPattern().match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Groups that took no part in the match are empty and convert to 0, so a bare date means
    // midnight.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // In the right form but no day or time of the calendar (2026-02-30).
    if (!date.isValid() || !time.isValid()) throw outOfRange(ColumnType::Timestamp, text);
    qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const QString zone = match.captured(8);
    if (!zone.isEmpty() && zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        // Without its colon the zone has fixed places: "+05:30" becomes "+0530", giving 5 hours
        // and 30 minutes, or 19800 seconds. The offset is subtracted to reach UTC, so 12:00+05:30
        // becomes 06:30. A zone of hours alone has three characters and zero minutes, and no zone
        // at all is read as UTC.
        const QString digits = QString(zone).remove(u':');
        const int hours = digits.mid(1, 2).toInt();
        const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
        seconds -= offset;
    }
    // A missing or all-zero fraction is trimmed to nothing, and then no point is written either;
    // ".120" becomes ".12". The zone shifts whole minutes, so the fraction needs no adjustment.
    QString fraction = match.captured(7).leftJustified(6, u'0');
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString out = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!fraction.isEmpty()) out += u'.' + fraction;
    return out + QStringLiteral("+00:00");
}

// Accepts a full timestamp but uses only its written day: "2026-03-04T23:00-05:00" gives
// 2026-03-04, with no shift to UTC. As in timestampText, an impossible day throws and a wrong form
// returns nothing.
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
    // 32 hex digits and 4 dashes. Capitals fail here on purpose: castValue stores a text that
    // passes without rewriting it, and sends the others through uuidText.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Null stays null for every type; refusing it where a column forbids it is not done here. Next
// come early returns for values already in stored form, then the conversions by type. The value
// returned is the one to store; a value that cannot be converted throws a RestRefusal.
Json castValue(const ColumnDef &column, Json value) {
    if (value.is_null()) return nullptr;
    // Whatever the column's type, its value is read from JSON text first.
    if (holdsNul(value)) throw nulInJson();
    if (column.type == ColumnType::Json) return value;
    if (value.is_string() && column.type == ColumnType::Text) {
        return column.maxLength > 0 ? Json(limitedText(value.get<std::string>(), column.maxLength)) : value;
    }
    if (value.is_string() && column.type == ColumnType::Uuid && canonicalUuid(value.get_ref<const std::string &>())) return value;
    if (column.type == ColumnType::Number && value.is_number()) return value;
    if (column.type == ColumnType::Boolean && value.is_boolean()) return value;
    // Unsigned numbers are left to the switch, which checks their size before they are read as
    // signed.
    if (column.type == ColumnType::Integer && value.is_number_integer() && !value.is_number_unsigned() &&
        fitsInteger(value.get<qlonglong>())) {
        return value;
    }
    // Serves both the conversions and the refusals' messages. A value that is not a string enters
    // a Text column as its JSON text, so true is stored as "true".
    const QString text = textOf(value);
    switch (column.type) {
    case ColumnType::Json: return value;
    case ColumnType::Text: return column.maxLength > 0 ? limitedText(text.toStdString(), column.maxLength) : text.toStdString();
    case ColumnType::Uuid: {
        const std::optional<QString> id = value.is_string() ? uuidText(text) : std::nullopt;
        if (!id) throw invalidInput(column.type, text);
        return id->toStdString();
    }
    case ColumnType::Integer: {
        // Must come before the signed read below: 18446744073709551615 read as a signed 64-bit
        // number would be -1 and would pass as an integer.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint32>::max())) {
            throw outOfRange(column.type, text);
        }
        if (value.is_number_integer()) {
            if (!fitsInteger(value.get<qlonglong>())) throw outOfRange(column.type, text);
            return value;
        }
        bool ok = false;
        // Only strings are parsed. A fraction such as 1.5, a boolean or an object leaves ok false
        // and is refused as invalid input, not rounded or converted.
        const qlonglong number = value.is_string() ? text.trimmed().toLongLong(&ok) : 0;
        if (!ok) throw invalidInput(column.type, text);
        if (!fitsInteger(number)) throw outOfRange(column.type, text);
        return number;
    }
    case ColumnType::Number: {
        if (value.is_number()) return value;
        // NaN and the infinities are numerics too; the columns' checks keep them out.
        const std::optional<double> number = value.is_string() ? numericOf(text) : std::nullopt;
        if (!number) throw invalidInput(column.type, text);
        return *number;
    }
    case ColumnType::Boolean: {
        if (value.is_boolean()) return value;
        // Integers go through the same words as strings: 1 is true, 0 is false, and 2 is refused.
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
    if (holdsNul(literal)) throw nulInText();
    // A pattern is not a value of the column's type, so it is never cast: it goes through
    // untouched for a Text column, and any other type has no such operator.
    if (op == u"like" || op == u"ilike") {
        if (column.type == ColumnType::Text) return literal;
        throw RestRefusal(QStringLiteral("42883"),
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
        // Printing the parsed number drops spaces, a plus sign and leading zeros: " +007 " becomes
        // "7".
        return QString::number(number);
    }
    case ColumnType::Number: {
        bool ok = false;
        (void)literal.trimmed().toDouble(&ok);
        if (!ok) throw invalidInput(column.type, literal);
        // The conversion to a double above only tests the form; the literal keeps its own digits,
        // so none are lost to rounding.
        return literal.trimmed();
    }
    case ColumnType::Boolean: {
        const std::optional<bool> flag = booleanOf(literal);
        if (!flag) throw invalidInput(column.type, literal);
        // Whatever word the client used, the result is the one textOf gives for a JSON boolean.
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

// Returns -1, 0 or 1. Numbers compare by value, so 1 equals 1.0, and false comes before true.
// Values of different kinds, and arrays, objects and nulls, fall through to a comparison of their
// JSON text.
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

// A name may be double-quoted (the official clients quote every name of columns=): a comma
// inside the quotes is part of it.
QStringList splitColumns(const QString &text) {
    // The first flag means the scan is inside quotes, the second that the current name had quotes
    // at all. The text "a, b" ,c with quotes around its first name gives the two names a, b and c:
    // the comma inside does not split, and the space after the closing quote is ignored.
    QStringList columns;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    const auto take = [&] {
        // A quoted name keeps its outer spaces, since they belong to it; an unquoted one is
        // trimmed. Empty names are dropped, so a doubled or trailing comma adds no column.
        const QString name = wasQuoted ? current : current.trimmed();
        if (!name.isEmpty()) columns << name;
        current.clear();
        wasQuoted = false;
    };
    for (const QChar c : text) {
        if (c == u'"') {
            // Drops whatever stood before the opening quote, such as the space after a comma.
            if (!quoted) current.clear();
            quoted = !quoted;
            wasQuoted = true;
        } else if (c == u',' && !quoted) {
            take();
        } else if (quoted || !wasQuoted) {
            current += c;
        }
    }
    if (quoted) throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse columns parameter (%1)\"").arg(text));
    take();
    return columns;
}

// Splits at commas that are outside parentheses and double quotes.
QStringList splitTopLevel(const QString &text) {
    // Parts keep their quotes, parentheses and spaces for a later step to read: a,b(c,d) gives a
    // and b(c,d). Empty parts are kept, so an empty text gives one empty part.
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
    // Tested after the whole text has been read, since only then is it known whether a parenthesis
    // or quote was left open.
    if (depth != 0 || quoted) {
        throw badRequest(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse select parameter (%1)\"").arg(text));
    }
    parts << current;
    return parts;
}

// Joins the primary key's values in the order the table declares them, so rows of one table give
// comparable keys whatever the order of their fields.
QString keyOf(const TableDef &table, const Json &row) {
    QStringList values;
    for (const QString &column : table.primaryKey) values << textOf(valueOf(row, column));
    return values.join(u'|');
}

// The two lists run in parallel: columns a, b with values 1, 2 give "Key (a, b)=(1, 2)".
QString refusalDetail(const QStringList &columns, const QStringList &values) {
    return QStringLiteral("Key (%1)=(%2)").arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// Four 32-bit numbers from the system's generator, each padded to eight hex digits, so the token
// always has 32 characters.
QString randomToken() {
    QString token;
    for (int i = 0; i < 4; ++i) token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return token;
}

// Gives each transaction a later time than the one before, even when the clock stands still or
// steps back. The clock counts milliseconds, so two calls within one read the same value, and the
// second takes last + 1 microsecond. The caller must keep last between calls and not let two calls
// change it at once.
QString transactionTime(const QDateTime &now, qint64 &last) {
    qint64 micros = now.toMSecsSinceEpoch() * 1000;
    if (micros <= last) micros = last + 1;
    last = micros;
    const QString seconds = QDateTime::fromSecsSinceEpoch(micros / 1000000, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The remainder is padded to six digits, since 5 microseconds must read .000005 and not .5.
    // timestampText then trims the trailing zeros, giving the stored form.
    return *timestampText(seconds + QStringLiteral(".%1Z").arg(micros % 1000000, 6, 10, QLatin1Char('0')));
}

namespace {

// Microseconds since the epoch of a time in the stored form ("2026-03-04T05:06:07.123+00:00").
qint64 microsOf(const QString &stored) {
    // The first 19 characters are the date and time to the second; the added Z makes Qt read them
    // as UTC and not as local time.
    qint64 micros = QDateTime::fromString(stored.left(19) + u'Z', Qt::ISODate).toSecsSinceEpoch() * 1000000;
    if (stored.size() > 19 && stored[19] == u'.') {
        const qsizetype end = stored.indexOf(u'+', 20);
        // The padding gives the digits their place value: .5 becomes 500000 microseconds, not 5.
        micros += stored.mid(20, end - 20).leftJustified(6, u'0').toLongLong();
    }
    return micros;
}

} // namespace

// Null is passed on, a value that is no timestamp or lies too early is refused, and a time in the
// future is replaced by now. A time that is accepted comes back as the client wrote it, not in
// stored form. now must be in the stored form, since microsOf reads it by position.
Json editTime(const Json &value, const QString &now) {
    if (value.is_null()) return value;
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    const std::optional<QString> stamp = value.is_string() ? timestampText(text) : std::nullopt;
    if (!stamp) throw invalidInput(ColumnType::Timestamp, text);
    // A time before the program existed is no edit's, as an infinite one is none.
    static const qint64 earliest = BackendClock::earliest().toMSecsSinceEpoch() * 1000;
    if (microsOf(*stamp) < earliest) throw RestRefusal(QStringLiteral("22007"), QStringLiteral("edit time out of range: before 2024-01-01"));
    return microsOf(*stamp) > microsOf(now) ? Json(now.toStdString()) : value;
}

// The counterpart of editTime that does not refuse: where that one throws, this returns nothing
// and leaves the decision to the caller. "infinity" counts as a time in the future and becomes
// now. Null gives nothing here, though editTime passes it on.
std::optional<Json> repairedEditTime(const Json &value, const QString &now) {
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    if (text.trimmed().compare(QStringLiteral("infinity"), Qt::CaseInsensitive) == 0) return Json(now.toStdString());
    std::optional<QString> stamp;
    try {
        stamp = timestampText(text);
    } catch (const RestRefusal &) {
        // In a time's form but no day of the calendar: no time.
    }
    static const qint64 earliest = BackendClock::earliest().toMSecsSinceEpoch() * 1000;
    // The missing stamp is tested first, because microsOf needs one to read.
    if (!stamp || microsOf(*stamp) < earliest) return std::nullopt;
    return microsOf(*stamp) > microsOf(now) ? Json(now.toStdString()) : value;
}

// A value as an index keys it: a string as it is, anything else as its JSON.
std::string indexText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The key of a row in an index on these columns; none when one of them is null.
std::optional<std::string> indexKey(const std::vector<std::string> &columns, const Json &row) {
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto found = row.find(columns[i]);
        // A missing field counts as null. One null leaves the whole row without a key, in keeping
        // with SQL's unique constraints, where nulls do not equal each other by default.
        if (found == row.end() || found->is_null()) return std::nullopt;
        // The control character keeps neighbouring values apart: without it "ab" with "c" and "a"
        // with "bc" would give the same key.
        if (i > 0) out += '\x1f';
        out += indexText(*found);
    }
    return out;
}

RestRefusal rowSecurity(const TableDef &table) {
    return {QStringLiteral("42501"),
            QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table.name)};
}

// The table comes first among the parameters, but the message names the column first, hence the
// swapped order in arg.
RestRefusal notNullViolation(const QString &table, const QString &column, Json details) {
    return {QStringLiteral("23502"),
            QStringLiteral("null value in column \"%1\" of relation \"%2\" violates not-null constraint").arg(column, table),
            std::move(details)};
}

// The constraint's name is put together as PostgreSQL names a foreign key by default,
// table_column_fkey, and is not looked up.
RestRefusal missingParent(const QString &table, const QString &column, Json details) {
    return {QStringLiteral("23503"),
            QStringLiteral("insert or update on table \"%1\" violates foreign key constraint \"%1_%2_fkey\"").arg(table, column),
            std::move(details)};
}

RestRefusal stackDepthExceeded() {
    return {QStringLiteral("54001"), QStringLiteral("stack depth limit exceeded"), nullptr,
            "Increase the configuration parameter \"max_stack_depth\" (currently 2048kB), after ensuring the platform's "
            "stack depth limit is adequate."};
}

bool holdsNul(const QString &text) {
    return text.contains(QChar(u'\0'));
}

// Looks through member names as well as strings, at every depth, and stops at the first hit.
// Numbers, booleans and null cannot hold such a character.
bool holdsNul(const Json &value) {
    // One call per level: a value the backend took in nests at most JsonDepth::kMax deep.
    if (value.is_string()) return value.get_ref<const std::string &>().find('\0') != std::string::npos;
    if (value.is_array()) return std::any_of(value.begin(), value.end(), [](const Json &each) { return holdsNul(each); });
    if (!value.is_object()) return false;
    for (const auto &[name, each] : value.items()) {
        if (name.find('\0') != std::string::npos || holdsNul(each)) return true;
    }
    return false;
}

// For a NUL that arrived inside JSON, as castValue finds it; nulInText is for one in plain text,
// as in a filter's literal.
RestRefusal nulInJson() {
    return {QStringLiteral("22P05"), QStringLiteral("unsupported Unicode escape sequence"), "\\u0000 cannot be converted to text."};
}

RestRefusal nulInText() {
    return {QStringLiteral("22021"), QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00")};
}

// Builds an HTTP Content-Range value, whose last position is inclusive: first 0, count 25 and
// total 100 give 0-24/100. An unknown total is written as a star.
QByteArray contentRange(std::size_t first, std::size_t count, std::optional<std::size_t> total) {
    const QByteArray all = total ? QByteArray::number(qulonglong(*total)) : QByteArray("*");
    // An empty page has no last position, and with first 0 the subtraction below would wrap
    // around.
    if (count == 0) return "*/" + all;
    return QByteArray::number(qulonglong(first)) + '-' + QByteArray::number(qulonglong(first + count - 1)) + '/' + all;
}

// With no filters every row matches; otherwise the first filter that fails ends the test.
bool matchesAll(const std::vector<RestFilter> &filters, const Json &row) {
    return std::all_of(filters.begin(), filters.end(), [&](const RestFilter &filter) { return filter.matches(row); });
}

} // namespace tesmaro::test::rest
