#pragma once

#include "engine/format_error.h"

#include <QByteArray>
#include <QString>

namespace tesmaro {

// Every piece of user text that reaches a URL passes through here, so that no value can change
// the shape of a query.
struct RestEncoding {
    // Percent-encodes everything but letters, digits and - . _ ~ * ('+' travels as %2B).
    [[nodiscard]] static QByteArray component(const QString &text);
    // The text form of a filter value: texts as they are, numbers and booleans as JSON writes them.
    [[nodiscard]] static QString valueText(const Json &value);
    // A value in double quotes with every backslash and double quote escaped by a backslash.
    [[nodiscard]] static QString quoted(const QString &text);
    // A value of an in.(…) list: quoted unless it holds only letters, digits, - and _.
    [[nodiscard]] static QString listItem(const Json &value);
    // The text as a LIKE pattern that matches itself: % _ and \ escaped. The backend reads '*' as
    // a wildcard and offers no escape for it, so '*' becomes the one-character wildcard.
    [[nodiscard]] static QString likeLiteral(const QString &text);
    // The quoted "contains" pattern of an ilike condition: "%text%".
    [[nodiscard]] static QString containsPattern(const QString &text);
};

} // namespace tesmaro
