/*
 * Passes a local file's address to the desktop and answers whether the desktop accepted it; a
 * wrong method or address is an error instead.
 */
#include "host/platform/file_opener_handler.h"

#include "data/platform/channel_values.h"
#include "shared/file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace tesmaro {
namespace {

QCoro::Task<QJsonValue> serveFileOpener(QString method, QJsonObject arguments) {
    if (method != FileOpener::methodOpen) {
        throw ChannelValues::unknownMethod(FileOpener::channel, method);
    }
    // Strict parsing rejects a malformed address rather than repairing it, and the check below
    // turns away web addresses.
    const QUrl url(ChannelValues::text(FileOpener::channel, arguments, FileOpener::argUrl), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) {
        throw ChannelError(FileOpener::channel, ChannelError::Kind::BadArguments,
                           QStringLiteral("the argument \"%1\" must be a file address").arg(FileOpener::argUrl));
    }
    co_return QJsonValue(QDesktopServices::openUrl(url));
}

} // namespace

ChannelHandler fileOpenerHandler() { return serveFileOpener; }

} // namespace tesmaro
