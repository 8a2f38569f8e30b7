/*
 * Answers the channel's one known method with JSON null; another method name ends the task with
 * the unknown-method error.
 */
#include "host/platform/deep_links_handler.h"

#include "data/platform/channel_values.h"
#include "shared/deep_links.h"

namespace tesmaro {
namespace {

QCoro::Task<QJsonValue> serveDeepLinks(QString method, QJsonObject) {
    if (method != DeepLinks::methodInitialLink) {
        throw ChannelValues::unknownMethod(DeepLinks::channel, method);
    }
    co_return QJsonValue(QJsonValue::Null);
}

} // namespace

ChannelHandler deepLinksHandler() { return serveDeepLinks; }

} // namespace tesmaro
