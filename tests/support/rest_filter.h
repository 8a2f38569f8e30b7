#pragma once

#include "engine/format_error.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tesmaro::test {

// One filter of the REST dialect, parsed from the query: a column condition ("eq.x",
// "not.is.null", "in.(a,\"b,c\")", "ilike.*x*") or a logic tree ("or=(a.eq.1,b.ilike.\"%x%\")").
// Matching follows SQL: a condition on a null value is unknown, and unknown rows do not match.
class RestFilter {
public:
    // Raises RestRefusal (400) when the expression cannot be read.
    [[nodiscard]] static RestFilter column(const QString &column, const QString &expression);
    [[nodiscard]] static RestFilter logic(const QString &key, const QString &expression);

    [[nodiscard]] bool matches(const Json &row) const;

private:
    enum class Kind { Condition, Or, And };
    Kind _kind = Kind::Condition;
    bool _negated = false;
    QString _column;
    QString _op;
    QString _value;
    QStringList _list;
    std::vector<RestFilter> _children;

    [[nodiscard]] std::optional<bool> evaluate(const Json &row) const;
    [[nodiscard]] std::optional<bool> condition(const Json &value) const;
    friend class FilterParser;
};

} // namespace tesmaro::test
