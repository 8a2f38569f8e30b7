#pragma once

#include "data/platform/channel_error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tesmaro {

// Reading the values that cross a channel, on both sides: the arguments a handler receives and
// the replies a facade receives. Every misfit is a ChannelError naming the channel.
class ChannelValues {
public:
    // Bytes travel as standard base64 text.
    [[nodiscard]] static QString encodeBytes(const QByteArray &bytes);

    // The text argument; BadArguments when it is missing or no text.
    [[nodiscard]] static QString text(const QString &channel, const QJsonObject &arguments, QLatin1String name);
    // The bytes argument; BadArguments when it is missing, no text or no valid base64.
    [[nodiscard]] static QByteArray bytes(const QString &channel, const QJsonObject &arguments, QLatin1String name);

    // A reply that must be a boolean; BadReply otherwise.
    [[nodiscard]] static bool boolReply(const QString &channel, QLatin1String method, const QJsonValue &reply);
    // A reply that is a text or null (none); BadReply otherwise.
    [[nodiscard]] static std::optional<QString> optionalTextReply(const QString &channel, QLatin1String method,
                                                                  const QJsonValue &reply);

    // A reply whose shape does not fit the method.
    [[nodiscard]] static ChannelError badReply(const QString &channel, QLatin1String method, const QJsonValue &reply);
    [[nodiscard]] static ChannelError unknownMethod(const QString &channel, const QString &method);
};

} // namespace tesmaro
