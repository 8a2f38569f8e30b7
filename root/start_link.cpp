/*
 * Checks where a link points, then collects the known query keys, and tests the quote token last.
 * A failed check answers `refused` without any parameters, while an empty link gives an empty
 * result that is not refused.
 */
#include "root/start_link.h"

#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace tesmaro {

// An empty token passes, as the loop finds nothing to reject; 128 characters pass and 129 do not.
bool StartLink::validToken(const QString &token) {
    if (token.size() > kMaxToken) return false;
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' ||
                             u == u'_';
        if (!allowed) return false;
    }
    return true;
}

StartLink StartLink::parse(const QString &link, const QString &webApp) {
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty()) return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    const QUrl app(webApp);
    const bool ours = url.scheme() == QLatin1String("tesmaro") && url.host() == QLatin1String("open");
    // Without the check for an empty host, a web app address that has none could match links that
    // have none either.
    const bool web = !app.host().isEmpty() && url.scheme() == app.scheme() && url.host().compare(app.host(), Qt::CaseInsensitive) == 0;
    if (!url.isValid() || (!ours && !web)) return {.refused = true};
    const QUrlQuery query(url);
    Params params;
    static constexpr std::array<const char *, 5> kKnown{"oferta", "signup", "lang", "theme", "email"};
    for (const char *key : kKnown) {
        const QString name = QString::fromLatin1(key);
        if (query.hasQueryItem(name)) params.insert(name, query.queryItemValue(name, QUrl::FullyDecoded));
    }
    // A link without "oferta" gets through, because value() then gives an empty text.
    if (!validToken(params.value(QStringLiteral("oferta")))) return {.refused = true};
    return {.params = params};
}

} // namespace tesmaro
