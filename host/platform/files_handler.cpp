#include "host/platform/files_handler.h"

#include "data/platform/channel_values.h"
#include "shared/files.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

#include <algorithm>

#include <stdexcept>

namespace tesmaro {
namespace {

QCoro::Task<QJsonValue> serveSave(SaveDialog dialog, QJsonObject arguments) {
    const QString name = ChannelValues::text(Files::channel, arguments, Files::argName);
    const QString extension = ChannelValues::text(Files::channel, arguments, Files::argExtension);
    const QByteArray bytes = ChannelValues::bytes(Files::channel, arguments, Files::argBytes);
    const std::optional<QString> path = co_await dialog(name, extension);
    if (!path) {
        co_return QJsonValue(QJsonValue::Null);
    }
    writeFileReplacing(*path, bytes);
    co_return QJsonValue(*path);
}

ChannelError badOpenArgument(QLatin1String name, const char *what) {
    return ChannelError(Files::channel, ChannelError::Kind::BadArguments,
                        QStringLiteral("the argument \"%1\" must be %2").arg(name, QLatin1String(what)));
}

QCoro::Task<QJsonValue> serveOpen(OpenDialog dialog, QJsonObject arguments) {
    const QJsonValue list = arguments.value(Files::argExtensions);
    if (!list.isArray()) throw badOpenArgument(Files::argExtensions, "a list of texts");
    QStringList extensions;
    for (const QJsonValue &each : list.toArray()) {
        if (!each.isString() || each.toString().isEmpty()) throw badOpenArgument(Files::argExtensions, "a list of texts");
        extensions << each.toString();
    }
    const QJsonValue limit = arguments.value(Files::argMaxBytes);
    if (!limit.isDouble() || limit.toDouble() < 0) throw badOpenArgument(Files::argMaxBytes, "a number of bytes");
    const auto maxBytes = static_cast<qint64>(limit.toDouble());
    const std::optional<QString> path = co_await dialog(extensions);
    if (!path) {
        co_return QJsonValue(QJsonValue::Null);
    }
    co_return readChosenFile(*path, maxBytes);
}

QCoro::Task<QJsonValue> serve(SaveDialog save, OpenDialog open, QString method, QJsonObject arguments) {
    if (method == Files::methodSave) {
        return serveSave(std::move(save), std::move(arguments));
    }
    if (method == Files::methodOpen) {
        return serveOpen(std::move(open), std::move(arguments));
    }
    throw ChannelValues::unknownMethod(Files::channel, method);
}

} // namespace

void writeFileReplacing(const QString &path, const QByteArray &bytes) {
    // Written beside the target and renamed over it, so a failed write leaves the old file whole;
    // where only the chosen file may be written (a sandbox), it is written in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
}

QJsonObject readChosenFile(const QString &path, qint64 maxBytes) {
    const QFileInfo info(path);
    QJsonObject reply;
    reply.insert(Files::argName, info.fileName());
    // The size decides before a byte is read, so a huge file never fills the memory.
    if (info.size() > maxBytes) {
        reply.insert(Files::replySize, static_cast<double>(info.size()));
        reply.insert(Files::replyOverLimit, true);
        return reply;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    }
    // One byte more than allowed tells a file that grew since its size was taken.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    }
    reply.insert(Files::replySize, static_cast<double>(std::max<qint64>(bytes.size(), info.size())));
    if (bytes.size() > maxBytes) {
        reply.insert(Files::replyOverLimit, true);
        return reply;
    }
    reply.insert(Files::argBytes, ChannelValues::encodeBytes(bytes));
    return reply;
}

ChannelHandler filesHandler(SaveDialog dialog, OpenDialog open) {
    return [dialog = std::move(dialog), open = std::move(open)](QString method, QJsonObject arguments) {
        return serve(dialog, open, std::move(method), std::move(arguments));
    };
}

} // namespace tesmaro
