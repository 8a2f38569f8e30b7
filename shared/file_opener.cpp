/*
 * Turns a path into a file address, sends it over the channel and suspends until the reply arrives
 * as a yes or no.
 */
#include "shared/file_opener.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

#include <QUrl>

namespace tesmaro {
namespace {

QJsonObject openArguments(const QString &path) {
    QJsonObject arguments;
    arguments.insert(FileOpener::argUrl, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    return arguments;
}

} // namespace

QCoro::Task<bool> FileOpener::open(QString path) {
    const QJsonValue reply = co_await ChannelRegistry::instance().call(channel, methodOpen, openArguments(path));
    co_return ChannelValues::boolReply(channel, methodOpen, reply);
}

} // namespace tesmaro
