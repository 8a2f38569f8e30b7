/*
 * Packs the bytes and the proposed name into one JSON request and suspends until the reply gives
 * the written path or none.
 */
#include "shared/files.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

namespace tesmaro {
namespace {

QJsonObject saveArguments(const QByteArray &bytes, const QString &name, const QString &extension) {
    QJsonObject arguments;
    arguments.insert(Files::argName, name);
    arguments.insert(Files::argExtension, extension);
    // JSON has no binary type, so the bytes have to travel as encoded text.
    arguments.insert(Files::argBytes, ChannelValues::encodeBytes(bytes));
    return arguments;
}

} // namespace

QCoro::Task<std::optional<QString>> Files::save(QByteArray bytes, QString name, QString extension) {
    const QJsonValue reply =
        co_await ChannelRegistry::instance().call(channel, methodSave, saveArguments(bytes, name, extension));
    co_return ChannelValues::optionalTextReply(channel, methodSave, reply);
}

} // namespace tesmaro
