/*
 * Sends the filters and the byte limit over the channel, then builds a PickedFile from the reply,
 * throwing when its shape is wrong.
 */
#include "shared/file_picker.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tesmaro {

QCoro::Task<std::optional<PickedFile>> FilePicker::pick(QStringList extensions, qint64 maxBytes, bool images) {
    QJsonObject arguments;
    arguments.insert(argExtensions, QJsonArray::fromStringList(extensions));
    arguments.insert(argImages, images);
    arguments.insert(argMaxBytes, static_cast<double>(maxBytes));
    const QJsonValue reply = co_await ChannelRegistry::instance().call(channel, methodPick, arguments);
    // Tested before the object check, which would otherwise turn a cancelled dialog into a bad
    // reply.
    if (reply.isNull() || reply.isUndefined()) co_return std::nullopt;
    if (!reply.isObject()) throw ChannelValues::badReply(channel, methodPick, reply);
    const QJsonObject object = reply.toObject();
    PickedFile file;
    file.name = ChannelValues::text(channel, object, replyName);
    // A missing or non-numeric size becomes -1 and is refused below; 0 stays valid for an empty
    // file.
    file.size = static_cast<qint64>(object.value(replySize).toDouble(-1));
    if (file.size < 0) throw ChannelValues::badReply(channel, methodPick, reply);
    // The key's presence decides, so an empty file is not taken for an oversized one.
    if (object.contains(replyBytes)) {
        file.bytes = ChannelValues::bytes(channel, object, replyBytes);
    } else {
        file.tooLarge = true;
    }
    co_return file;
}

} // namespace tesmaro
