/*
 * Joins channel and message into the text of what(), and keeps both parts for separate reading.
 */
#include "data/platform/channel_error.h"

namespace tesmaro {
namespace {

std::string describe(const QString &channel, const QString &message) {
    return QStringLiteral("Channel \"%1\": %2").arg(channel, message).toStdString();
}

} // namespace

// The base is built first, so describe reads both strings before they are moved from.
ChannelError::ChannelError(QString channel, Kind kind, QString message)
    : std::runtime_error(describe(channel, message)), _channel(std::move(channel)), _kind(kind),
      _message(std::move(message)) {}

} // namespace tesmaro
