/*
 * Maps channel names to handlers and runs calls through them, so that a failing handler reaches
 * the caller as a ChannelError. The map finds the handler and a separate list keeps the order of
 * registration; the two must hold the same names.
 */
#include "data/platform/channel_registry.h"

#include <exception>

namespace tesmaro {

ChannelRegistry &ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::registerHandler(const QString &channel, ChannelHandler handler) {
    if (!handler) {
        unregisterHandler(channel);
        return;
    }
    // A replaced handler keeps its place in the order; one removed and registered again moves to
    // the end.
    if (!_handlers.contains(channel)) {
        _order.append(channel);
    }
    _handlers[channel] = std::move(handler);
}

void ChannelRegistry::unregisterHandler(const QString &channel) {
    if (_handlers.erase(channel) > 0) {
        _order.removeOne(channel);
    }
}

bool ChannelRegistry::has(const QString &channel) const { return _handlers.contains(channel); }

ChannelHandler ChannelRegistry::handler(const QString &channel) const {
    const auto found = _handlers.find(channel);
    return found == _handlers.end() ? ChannelHandler{} : found->second;
}

QStringList ChannelRegistry::channels() const { return _order; }

QCoro::Task<QJsonValue> ChannelRegistry::call(QString channel, QString method, QJsonObject arguments) {
    // A copy of the handler lives in this frame, so a lambda's captures outlast the call.
    const ChannelHandler handler = this->handler(channel);
    if (!handler) {
        throw ChannelError(channel, ChannelError::Kind::Unregistered,
                           QStringLiteral("no handler is registered (method \"%1\")").arg(method));
    }
    QString failure;
    try {
        // Awaiting inside the try matters: a handler's coroutine raises its failure when awaited,
        // so returning the task unawaited would bypass the catches.
        co_return co_await handler(method, std::move(arguments));
    } catch (const ChannelError &) {
        // Passed on unchanged to keep its kind, such as BadArguments; the next catch would turn it
        // into Failed.
        throw;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    throw ChannelError(channel, ChannelError::Kind::Failed,
                       QStringLiteral("method \"%1\" failed: %2").arg(method, failure));
}

} // namespace tesmaro
