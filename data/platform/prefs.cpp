/*
 * Turns the operations of the store into calls on one channel and checks what comes back. The
 * operations that take arguments go through callPrefs, which builds the argument object, while
 * health asks the registry directly. Replies that carry an answer are checked for their shape
 * before use; set and remove only wait for the call to end. Errors of the call pass to the caller,
 * save the one that health turns into an answer.
 */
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
    // The name decides whether there is a second pair, so setting a key to an empty text still
    // sends its value.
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
    // toArray() gives an empty array for anything else, which would pass for a store without
    // matching keys.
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

QCoro::Task<Prefs::Health> Prefs::health() {
    QJsonValue reply;
    try {
        reply = co_await ChannelRegistry::instance().call(Prefs::channel, methodHealth);
    } catch (const ChannelError &error) {
        // Only this kind counts as an answer; any other failure goes on to the caller.
        if (error.kind() == ChannelError::Kind::UnknownMethod) co_return Health::Sound;
        throw;
    }
    // A reply that is no text becomes an empty string here, matches none of the three states and
    // ends in the throw.
    const QString state = reply.toString();
    if (state == QLatin1String("sound")) co_return Health::Sound;
    if (state == QLatin1String("repaired")) co_return Health::Repaired;
    if (state == QLatin1String("unwritable")) co_return Health::Unwritable;
    throw ChannelValues::badReply(Prefs::channel, methodHealth, reply);
}

} // namespace tesmaro
