#include "host/platform/files_handler.h"

#include "data/platform/channel_values.h"
#include "shared/files.h"

#include <QSaveFile>

#include <stdexcept>

namespace tesmaro {
namespace {

QCoro::Task<QJsonValue> serveFiles(SaveDialog dialog, QString method, QJsonObject arguments) {
    if (method != Files::methodSave) {
        throw ChannelValues::unknownMethod(Files::channel, method);
    }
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

ChannelHandler filesHandler(SaveDialog dialog) {
    return [dialog = std::move(dialog)](QString method, QJsonObject arguments) {
        return serveFiles(dialog, std::move(method), std::move(arguments));
    };
}

} // namespace tesmaro
