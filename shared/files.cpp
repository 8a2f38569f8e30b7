#include "shared/files.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

#include <QJsonArray>

namespace tesmaro {
namespace {

QJsonObject saveArguments(const QByteArray &bytes, const QString &name, const QString &extension) {
    QJsonObject arguments;
    arguments.insert(Files::argName, name);
    arguments.insert(Files::argExtension, extension);
    arguments.insert(Files::argBytes, ChannelValues::encodeBytes(bytes));
    return arguments;
}

QJsonObject openArguments(const QStringList &extensions, qint64 maxBytes) {
    QJsonObject arguments;
    arguments.insert(Files::argExtensions, QJsonArray::fromStringList(extensions));
    arguments.insert(Files::argMaxBytes, static_cast<double>(maxBytes));
    return arguments;
}

// Every misfit of the reply is the handler's fault, reported as such.
OpenedFile openedFileOf(const QJsonValue &reply) {
    const auto bad = [&reply] { return ChannelValues::badReply(Files::channel, Files::methodOpen, reply); };
    if (!reply.isObject()) throw bad();
    const QJsonObject answer = reply.toObject();
    const QJsonValue name = answer.value(Files::argName);
    const QJsonValue size = answer.value(Files::replySize);
    if (!name.isString() || !size.isDouble() || size.toDouble() < 0) throw bad();
    OpenedFile file{.name = name.toString(), .size = static_cast<qint64>(size.toDouble()), .bytes = {}, .overLimit = false};
    if (answer.value(Files::replyOverLimit).toBool(false)) {
        file.overLimit = true;
        return file;
    }
    const QJsonValue encoded = answer.value(Files::argBytes);
    if (!encoded.isString()) throw bad();
    auto decoded = QByteArray::fromBase64Encoding(encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw bad();
    file.bytes = std::move(*decoded);
    return file;
}

} // namespace

QCoro::Task<std::optional<QString>> Files::save(QByteArray bytes, QString name, QString extension) {
    const QJsonValue reply =
        co_await ChannelRegistry::instance().call(channel, methodSave, saveArguments(bytes, name, extension));
    co_return ChannelValues::optionalTextReply(channel, methodSave, reply);
}

QCoro::Task<std::optional<OpenedFile>> Files::open(QStringList extensions, qint64 maxBytes) {
    const QJsonValue reply =
        co_await ChannelRegistry::instance().call(channel, methodOpen, openArguments(extensions, maxBytes));
    if (reply.isNull() || reply.isUndefined()) co_return std::nullopt;
    co_return openedFileOf(reply);
}

} // namespace tesmaro
