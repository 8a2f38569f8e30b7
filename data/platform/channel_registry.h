#pragma once

#include "data/platform/channel_error.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace tesmaro {

// The service behind one channel: a method name and its arguments in, a result out. Both are
// JSON values copied across, so neither side holds the other's memory; bytes travel as base64
// text. A failure is thrown; the caller receives it as a ChannelError.
using ChannelHandler = std::function<QCoro::Task<QJsonValue>(QString method, QJsonObject arguments)>;

// The named channels through which the application reaches every platform service (dialogs,
// printing, preferences, the URL launcher). The program registers the real handlers at start;
// tests register fakes. Calls are asynchronous because the services behind them may show
// dialogs.
class ChannelRegistry {
public:
    ChannelRegistry() = default;
    ChannelRegistry(const ChannelRegistry &) = delete;
    ChannelRegistry &operator=(const ChannelRegistry &) = delete;

    // The registry of the process, shared by the program and the application library.
    [[nodiscard]] static ChannelRegistry &instance();

    // Puts the handler behind the name, replacing any handler there.
    void registerHandler(const QString &channel, ChannelHandler handler);
    void unregisterHandler(const QString &channel);

    [[nodiscard]] bool has(const QString &channel) const;
    // The handler behind the name, or an empty function.
    [[nodiscard]] ChannelHandler handler(const QString &channel) const;
    // The names with a handler, in the order they were first registered.
    [[nodiscard]] QStringList channels() const;

    // Calls the method of the channel. A call keeps its handler alive until it ends, even when
    // the handler is replaced or removed meanwhile.
    [[nodiscard]] QCoro::Task<QJsonValue> call(QString channel, QString method, QJsonObject arguments = {});

private:
    std::map<QString, ChannelHandler> _handlers;
    QStringList _order;
};

} // namespace tesmaro
