#pragma once

#include "engine/format_error.h"
#include "server/local/like_pattern.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tesmaro::test {

// One filter of the REST dialect, parsed from the query: a column condition ("eq.x",
// "not.is.null", "in.(a,\"b,c\")", "ilike.*x*") or a logic tree ("or=(a.eq.1,b.ilike.\"%x%\")").
// Matching follows SQL: a condition on a null value is unknown, and unknown rows do not match.
// A logic tree nests at most kMaxDepth groups: a deeper one is refused as the database refuses an
// expression its parser cannot hold (400, 42601 "memory exhausted"), before it is built.
class RestFilter {
public:
    // The database's parser holds about 3 300 nested groups of two conditions; the program nests
    // two. Parsing, matching and freeing a tree recurse once per group.
    static constexpr int kMaxDepth = 1000;

    // Raises RestRefusal (400) when the expression cannot be read.
    [[nodiscard]] static RestFilter column(const QString &column, const QString &expression);
    [[nodiscard]] static RestFilter logic(const QString &key, const QString &expression);

    [[nodiscard]] bool matches(const Json &row) const;

    // For a plain eq or in condition: its column and the values it accepts (in stored form once
    // canonicalized), which an index can look up.
    [[nodiscard]] std::optional<std::pair<QString, QStringList>> equalities() const;

    // Every column it names, also inside or=(…) and and=(…).
    [[nodiscard]] QStringList columns() const;
    // Rewrites each compared value into the form the column stores (a uuid in lower case, a
    // timestamp in UTC, …) through `canonical`(column, operator, value), which raises RestRefusal
    // for a value the column's type cannot take.
    void canonicalize(const std::function<QString(const QString &column, const QString &op, const QString &value)> &canonical);

private:
    enum class Kind { Condition, Or, And };
    Kind _kind = Kind::Condition;
    bool _negated = false;
    QString _column;
    std::string _key; // the column as a row's key
    QString _op;
    QString _value;
    std::string _valueUtf8; // _value, for comparing stored text without converting it
    std::optional<double> _number; // _value as a number, for comparing stored numbers
    QStringList _list;
    // The values of an in.(…) list, looked up once per row: as stored text (a row's text, or
    // the JSON text of a value that is neither text nor a number) and as numbers.
    std::unordered_set<std::string> _listTexts;
    // Read when a row first holds a number: most lists are ids.
    mutable std::optional<std::unordered_set<double>> _listNumbers;
    std::vector<RestFilter> _children;
    // A like or ilike condition's pattern, read once for all rows (folded for ilike).
    std::shared_ptr<const LikePattern> _like;

    // Keeps the compared value in the forms rows are compared with; raises RestRefusal (54000) for
    // a like pattern longer than LikePattern::kMaxCharacters.
    void remember();
    void rememberList();
    [[nodiscard]] std::optional<bool> evaluate(const Json &row) const;

    [[nodiscard]] std::optional<bool> condition(const Json &value) const;
    friend class FilterParser;
};

} // namespace tesmaro::test
