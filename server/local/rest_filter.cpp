/*
 * Parses filter expressions from a query and tests JSON rows against them with SQL's three-valued
 * logic. A parser walks the text once with a cursor and fills RestFilter trees whose leaves are
 * column conditions. While reading, and again after canonicalize rewrites the values, remember and
 * rememberList derive the forms that rows are compared with, so they must follow each change of
 * the values. For a row, matches runs evaluate down the tree and condition at the leaves, and
 * takes an unknown result as no match.
 */
#include "server/local/rest_filter.h"

#include "server/local/rest_refusal.h"

#include <algorithm>

namespace tesmaro::test {
namespace {

// readOperation refuses any operator not listed here. One added here needs its own branch in
// condition as well, whose last line treats whatever is left as lte.
const QStringList kOperators = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "is", "in"};

QString filterText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Orders a stored value against the literal as -1, 0 or 1. A stored number needs a numeric
// literal, otherwise `comparable` turns false and the 0 means nothing. Anything else compares as
// text, so a stored "10" comes before "9".
int compareTo(const Json &value, const QString &literal, bool &comparable) {
    comparable = true;
    if (value.is_number()) {
        bool ok = false;
        const double number = literal.toDouble(&ok);
        if (!ok) {
            comparable = false;
            return 0;
        }
        const double stored = value.get<double>();
        return stored < number ? -1 : (stored > number ? 1 : 0);
    }
    const int order = QString::compare(filterText(value), literal);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

class FilterParser {
public:
    explicit FilterParser(QString text) : _text(std::move(text)) {}

    RestFilter columnFilter(const QString &column) {
        RestFilter filter;
        filter._column = column;
        filter._key = column.toStdString();
        readOperation(filter, false);
        // Any value but an in list takes the rest of the text, so this catches what follows a
        // list, as in "in.(1,2)x".
        expectEnd();
        return filter;
    }

    RestFilter logicFilter(RestFilter::Kind kind, bool negated) {
        RestFilter filter;
        filter._kind = kind;
        filter._negated = negated;
        expect(u'(');
        filter._children = items();
        expect(u')');
        expectEnd();
        return filter;
    }

private:
    [[noreturn]] void fail() const {
        // The cursor counts from 0 and the message from 1.
        throw RestRefusal(QStringLiteral("PGRST100"),
                          QStringLiteral("\"failed to parse filter (%1)\" (line 1, column %2)").arg(_text).arg(_at + 1));
    }

    bool consume(QChar c) {
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }

    bool consumeWord(const QString &word) {
        // Near the end mid gives a shorter text, which cannot equal the word, so no bounds check
        // is needed.
        if (_text.mid(_at, word.size()) != word) return false;
        _at += word.size();
        return true;
    }

    void expect(QChar c) {
        if (!consume(c)) fail();
    }

    void expectEnd() const {
        if (_at != _text.size()) fail();
    }

    // Leaves the stop character unread for the caller to expect; without one it takes all that
    // remains.
    QString readUntilAny(const QString &stops) {
        const qsizetype start = _at;
        while (_at < _text.size() && !stops.contains(_text[_at])) ++_at;
        return _text.mid(start, _at - start);
    }

    QString readQuoted() {
        expect(u'"');
        QString out;
        while (_at < _text.size() && _text[_at] != u'"') {
            // A backslash is dropped and the character after it taken as it is, so a quote can
            // stand inside the value; at the very end there is nothing to take.
            if (_text[_at] == u'\\') {
                ++_at;
                if (_at >= _text.size()) fail();
            }
            out += _text[_at++];
        }
        expect(u'"');
        return out;
    }

    QString readValue() {
        if (_at < _text.size() && _text[_at] == u'"') return readQuoted();
        return readUntilAny(QStringLiteral(",)"));
    }

    void readOperation(RestFilter &filter, bool nested) {
        // Flips rather than sets: item may have read a "not." before the column already, and
        // "not.a.not.eq.1" is the same as "a.eq.1".
        if (consumeWord(QStringLiteral("not."))) filter._negated = !filter._negated;
        filter._op = readUntilAny(QStringLiteral("."));
        if (!kOperators.contains(filter._op)) fail();
        expect(u'.');
        if (filter._op == QStringLiteral("in")) {
            expect(u'(');
            // "in.()" is an empty list, which no value is in.
            if (!consume(u')')) {
                do {
                    filter._list << readValue();
                } while (consume(u','));
                expect(u')');
            }
            filter.rememberList();
        } else if (nested) {
            filter._value = readValue();
        } else {
            // Outside a group nothing can follow the value, so commas, parentheses and quotes
            // belong to it: eq."a" compares with the quotes included.
            filter._value = _text.mid(_at);
            _at = _text.size();
        }
        if (filter._op != QStringLiteral("in")) filter.remember();
    }

    // The conditions of a group that stands `depth` groups deep.
    std::vector<RestFilter> items(int depth = 1) {
        std::vector<RestFilter> list;
        do {
            list.push_back(item(depth));
        } while (consume(u','));
        return list;
    }

    RestFilter item(int depth) {
        const bool negated = consumeWord(QStringLiteral("not."));
        // The words include the parenthesis, so a column named "or" still reads as a condition in
        // "or.eq.1".
        for (const auto &[word, kind] : {std::pair{QStringLiteral("or("), RestFilter::Kind::Or},
                                         std::pair{QStringLiteral("and("), RestFilter::Kind::And}}) {
            if (!consumeWord(word)) continue;
            // The outermost group's items have depth 1, so a group found at depth 999 is the last
            // allowed, as the 1000th. Checking before the recursion bounds the stack.
            if (depth >= RestFilter::kMaxDepth) {
                throw RestRefusal(QStringLiteral("42601"), QStringLiteral("memory exhausted at or near \"(\""));
            }
            RestFilter group;
            group._kind = kind;
            group._negated = negated;
            group._children = items(depth + 1);
            expect(u')');
            return group;
        }
        RestFilter filter;
        filter._negated = negated;
        filter._column = readUntilAny(QStringLiteral("."));
        if (filter._column.isEmpty()) fail();
        filter._key = filter._column.toStdString();
        expect(u'.');
        readOperation(filter, true);
        return filter;
    }

    QString _text;
    qsizetype _at = 0;
};

RestFilter RestFilter::column(const QString &column, const QString &expression) {
    return FilterParser(expression).columnFilter(column);
}

RestFilter RestFilter::logic(const QString &key, const QString &expression) {
    const bool negated = key.startsWith(QStringLiteral("not."));
    const QString name = negated ? key.mid(4) : key;
    return FilterParser(expression).logicFilter(name == QStringLiteral("or") ? Kind::Or : Kind::And, negated);
}

// A column named in several conditions appears once for each of them.
QStringList RestFilter::columns() const {
    if (_kind == Kind::Condition) return {_column};
    QStringList all;
    for (const RestFilter &child : _children) all << child.columns();
    return all;
}

void RestFilter::canonicalize(
    const std::function<QString(const QString &column, const QString &op, const QString &value)> &canonical) {
    if (_kind != Kind::Condition) {
        for (RestFilter &child : _children) child.canonicalize(canonical);
        return;
    }
    // The operand of "is" is a keyword that condition compares literally, not a value of the
    // column's type.
    if (_op == QStringLiteral("is")) return;
    if (_op == QStringLiteral("in")) {
        for (QString &item : _list) item = canonical(_column, _op, item);
        rememberList();
        return;
    }
    _value = canonical(_column, _op, _value);
    remember();
}

void RestFilter::remember() {
    if (_op == QStringLiteral("like") || _op == QStringLiteral("ilike")) {
        // The backend reads '*' as the many-character wildcard, quoted or not.
        QString pattern = _value;
        pattern.replace(u'*', u'%');
        // Counts code points, so a character that takes two UTF-16 units counts once.
        const qsizetype characters = pattern.toUcs4().size();
        if (characters > LikePattern::kMaxCharacters) {
            throw RestRefusal(QStringLiteral("54000"), QStringLiteral("LIKE pattern is too long"),
                              QStringLiteral("The pattern has %1 characters; at most %2 are allowed.")
                                  .arg(characters)
                                  .arg(LikePattern::kMaxCharacters)
                                  .toStdString());
        }
        // Folding the pattern here only works because condition folds the row's text for ilike
        // too.
        _like = std::make_shared<const LikePattern>(_op == QStringLiteral("ilike") ? pattern.toCaseFolded() : pattern);
    }
    _valueUtf8 = _value.toStdString();
    bool ok = false;
    const double number = _value.toDouble(&ok);
    _number = ok ? std::optional<double>(number) : std::nullopt;
}

void RestFilter::rememberList() {
    _listTexts.clear();
    // The numbers belong to the old list; dropping them makes condition read them again when next
    // needed.
    _listNumbers.reset();
    for (const QString &item : _list) _listTexts.insert(item.toStdString());
}

bool RestFilter::matches(const Json &row) const {
    return evaluate(row).value_or(false);
}

std::optional<std::pair<QString, QStringList>> RestFilter::equalities() const {
    // A negated condition or a group does not come down to a set of accepted values for one
    // column, so it offers an index nothing.
    if (_kind != Kind::Condition || _negated) return std::nullopt;
    if (_op == QStringLiteral("eq")) return std::pair{_column, QStringList{_value}};
    if (_op == QStringLiteral("in")) return std::pair{_column, _list};
    return std::nullopt;
}

std::optional<bool> RestFilter::evaluate(const Json &row) const {
    std::optional<bool> result;
    if (_kind == Kind::Condition) {
        // A row without the key is treated as holding null.
        static const Json none;
        const auto found = row.find(_key);
        result = condition(found == row.end() ? none : *found);
    } else {
        const bool isOr = _kind == Kind::Or;
        bool unknown = false;
        // Starts from the neutral answer: false for or, true for and.
        result = !isOr;
        for (const RestFilter &child : _children) {
            const std::optional<bool> value = child.evaluate(row);
            if (!value) {
                unknown = true;
            } else if (*value == isOr) {
                // One true decides an or, and one false an and, whatever was unknown before. With
                // a null, or=(a.eq.1,b.eq.2) is true when b is 2 but unknown when b is 3.
                result = isOr;
                unknown = false;
                break;
            }
        }
        if (unknown) result.reset();
    }
    // Unknown stays unknown under "not", so not.eq.5 does not match a null.
    if (result && _negated) result = !*result;
    return result;
}

std::optional<bool> RestFilter::condition(const Json &value) const {
    // Handled before the null check because "is" gives a definite answer for null: is.true is
    // false there, so not.is.true matches it.
    if (_op == QStringLiteral("is")) {
        if (_value == QStringLiteral("null") || _value == QStringLiteral("unknown")) return value.is_null();
        if (_value == QStringLiteral("true")) return value.is_boolean() && value.get<bool>();
        if (_value == QStringLiteral("false")) return value.is_boolean() && !value.get<bool>();
        throw RestRefusal(QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (is.%1)\"").arg(_value));
    }
    if (value.is_null()) return std::nullopt;
    if (_op == QStringLiteral("in")) {
        if (value.is_string()) return _listTexts.count(value.get_ref<const std::string &>()) != 0;
        if (value.is_number()) {
            // Filled from a const method without a lock, so one filter must not be matched on
            // several threads at once. Items that are not numbers are left out, as no stored
            // number can equal them.
            if (!_listNumbers) {
                _listNumbers.emplace();
                for (const QString &item : _list) {
                    bool ok = false;
                    const double number = item.toDouble(&ok);
                    if (ok) _listNumbers->insert(number);
                }
            }
            return _listNumbers->count(value.get<double>()) != 0;
        }
        // Other values compare by their JSON text: a stored true is in the list "true,false".
        return _listTexts.count(value.dump()) != 0;
    }
    if (_like) return _like->matches(_op == QStringLiteral("ilike") ? filterText(value).toCaseFolded() : filterText(value));
    if (value.is_string() && (_op == QStringLiteral("eq") || _op == QStringLiteral("neq"))) {
        // The outer comparison turns the result round for neq: "a" against "b" gives false ==
        // false, which is true.
        return (value.get_ref<const std::string &>() == _valueUtf8) == (_op == QStringLiteral("eq"));
    }
    bool comparable = true;
    int order = 0;
    // Uses the number read once by remember. A stored number with a literal that is none goes on
    // to compareTo, which reports it as not comparable.
    if (value.is_number() && _number) {
        const double stored = value.get<double>();
        order = stored < *_number ? -1 : (stored > *_number ? 1 : 0);
    } else {
        order = compareTo(value, _value, comparable);
    }
    if (!comparable) {
        throw RestRefusal(QStringLiteral("22P02"), QStringLiteral("invalid input syntax: \"%1\"").arg(_value));
    }
    if (_op == QStringLiteral("eq")) return order == 0;
    if (_op == QStringLiteral("neq")) return order != 0;
    if (_op == QStringLiteral("gt")) return order > 0;
    if (_op == QStringLiteral("gte")) return order >= 0;
    if (_op == QStringLiteral("lt")) return order < 0;
    return order <= 0;
}

} // namespace tesmaro::test
