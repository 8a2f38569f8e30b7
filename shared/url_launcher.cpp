/*
 * Asks the platform, over a channel, to open a web address: the address goes out percent-encoded
 * as JSON, and the awaited reply is read as a bool.
 */
#include "shared/url_launcher.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

namespace tesmaro {
namespace {

QJsonObject launchArguments(const QUrl &url) {
    QJsonObject arguments;
    arguments.insert(UrlLauncher::argUrl, url.toString(QUrl::FullyEncoded));
    return arguments;
}

} // namespace

QCoro::Task<bool> UrlLauncher::launch(QUrl url) {
    const QJsonValue reply = co_await ChannelRegistry::instance().call(channel, methodLaunch, launchArguments(url));
    co_return ChannelValues::boolReply(channel, methodLaunch, reply);
}

} // namespace tesmaro
