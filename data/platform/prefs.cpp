#include "data/platform/prefs.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

#include <QJsonArray>

namespace tesmaro {
namespace {

// Not a coroutine: GCC 12 cannot compile a braced initializer list inside one.
QCoro::Task<QJsonValue> callPrefs(QLatin1String method, QLatin1String name, const QString &value,
                                  QLatin1String name2 = {}, const QString &value2 = {}) {
    QJsonObject arguments{{name, value}};
    if (!name2.isEmpty()) {
        arguments.insert(name2, value2);
    }
    return ChannelRegistry::instance().call(Prefs::channel, method, std::move(arguments));
}

} // namespace

QCoro::Task<std::optional<QString>> Prefs::get(QString key) {
    const QJsonValue reply = co_await callPrefs(methodGet, argKey, key);
    co_return ChannelValues::optionalTextReply(Prefs::channel, methodGet, reply);
}

QCoro::Task<> Prefs::set(QString key, QString value) {
    co_await callPrefs(methodSet, argKey, key, argValue, value);
}

QCoro::Task<> Prefs::remove(QString key) {
    co_await callPrefs(methodRemove, argKey, key);
}

QCoro::Task<QStringList> Prefs::keys(QString prefix) {
    const QJsonValue reply = co_await callPrefs(methodKeys, argPrefix, prefix);
    if (!reply.isArray()) {
        throw ChannelValues::badReply(Prefs::channel, methodKeys, reply);
    }
    QStringList keys;
    for (const QJsonValue &each : reply.toArray()) {
        if (!each.isString()) {
            throw ChannelValues::badReply(Prefs::channel, methodKeys, each);
        }
        keys.append(each.toString());
    }
    co_return keys;
}

} // namespace tesmaro
