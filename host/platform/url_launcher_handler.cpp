/*
 * Opens an address from a channel call in the system's program for it; the method, the address's
 * form and its scheme are checked in turn, and a failed check throws before anything opens.
 */
#include "host/platform/url_launcher_handler.h"

#include "data/platform/channel_values.h"
#include "shared/url_launcher.h"

#include <QDesktopServices>
#include <QUrl>

namespace tesmaro {
namespace {

QCoro::Task<QJsonValue> serveUrlLauncher(QString method, QJsonObject arguments) {
    if (method != UrlLauncher::methodLaunch) {
        throw ChannelValues::unknownMethod(UrlLauncher::channel, method);
    }
    // Strict mode leaves malformed text invalid instead of repairing it; "example.com" parses but
    // has no scheme, so it is refused as relative.
    const QUrl url(ChannelValues::text(UrlLauncher::channel, arguments, UrlLauncher::argUrl), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        throw ChannelError(UrlLauncher::channel, ChannelError::Kind::BadArguments,
                           QStringLiteral("the argument \"%1\" must be an absolute address").arg(UrlLauncher::argUrl));
    }
    // Web pages and e-mail only: any other scheme would hand the address to whatever program
    // claims it (files, shell handlers, other applications' links).
    const QString scheme = url.scheme().toLower();
    // A web address needs a host, while mailto has none and passes on its scheme alone.
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    if (!web && scheme != QLatin1String("mailto")) {
        throw ChannelError(UrlLauncher::channel, ChannelError::Kind::BadArguments,
                           QStringLiteral("the argument \"%1\" must be a web or e-mail address").arg(UrlLauncher::argUrl));
    }
    // The value tells whether the address was handed over, not whether a page loaded.
    co_return QJsonValue(QDesktopServices::openUrl(url));
}

} // namespace

ChannelHandler urlLauncherHandler() { return serveUrlLauncher; }

} // namespace tesmaro
