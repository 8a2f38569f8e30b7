/*
 * Builds the text of REST query values in separate layers. valueText gives the raw text, quoted
 * and listItem protect it inside the filter syntax, and likeLiteral protects it inside a pattern.
 * Percent-encoding is a step of its own in component, which none of the others calls.
 */
#include "data/backend/rest_encoding.h"

namespace tesmaro {
namespace {

bool isPlain(const QString &text) {
    // Empty text is not plain, so listItem writes it as a pair of quotes.
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain) return false;
    }
    return true;
}

} // namespace

QByteArray RestEncoding::component(const QString &text) {
    return text.toUtf8().toPercentEncoding("*", {}, '%');
}

QString RestEncoding::valueText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString RestEncoding::quoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

QString RestEncoding::listItem(const Json &value) {
    const QString text = valueText(value);
    // The number 12 and the text "12" both go bare, while a,b is quoted.
    return value.is_string() && !isPlain(text) ? quoted(text) : text;
}

QString RestEncoding::likeLiteral(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'*') {
            out += u'_';
            continue;
        }
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

QString RestEncoding::containsPattern(const QString &text) {
    // Escaping for LIKE comes first, then quoted doubles those backslashes: 5% becomes 5\% and
    // ends as "%5\\%%".
    return quoted(u'%' + likeLiteral(text) + u'%');
}

} // namespace tesmaro
