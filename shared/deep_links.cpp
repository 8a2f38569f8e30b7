/*
 * Asks the platform channel for the start address, checks it, and turns its query into a map of
 * decoded names and values. No address gives an empty map, while a malformed one throws a
 * ChannelError that also passes through startParameters.
 */
#include "shared/deep_links.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

#include <QUrlQuery>

namespace tesmaro {

QCoro::Task<std::optional<QUrl>> DeepLinks::initialLink() {
    const QJsonValue reply = co_await ChannelRegistry::instance().call(channel, methodInitialLink);
    const std::optional<QString> text = ChannelValues::optionalTextReply(channel, methodInitialLink, reply);
    if (!text || text->isEmpty()) {
        co_return std::nullopt;
    }
    const QUrl address(*text, QUrl::StrictMode);
    if (!address.isValid()) {
        throw ChannelError(channel, ChannelError::Kind::BadReply,
                           QStringLiteral("method \"%1\" answered no valid address").arg(methodInitialLink));
    }
    co_return address;
}

QCoro::Task<QMap<QString, QString>> DeepLinks::startParameters() {
    const std::optional<QUrl> address = co_await initialLink();
    co_return address ? parametersOf(*address) : QMap<QString, QString>();
}

QMap<QString, QString> DeepLinks::parametersOf(const QUrl &address) {
    QMap<QString, QString> parameters;
    // "+" stands for a blank in a web address's query, as browsers send forms.
    QString query = address.query(QUrl::FullyEncoded);
    // Done while the query is still encoded, where a real plus sign is %2B and so is left alone:
    // "a+b%2Bc" becomes "a%20b%2Bc" and decodes to "a b+c".
    query.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrlQuery items(query);
    for (const auto &[name, value] : items.queryItems(QUrl::FullyDecoded)) {
        if (!parameters.contains(name)) {
            parameters.insert(name, value);
        }
    }
    return parameters;
}

} // namespace tesmaro
