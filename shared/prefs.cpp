/*
 * Stores and reads text preferences by sending each request over one registry channel. The public
 * methods share callPrefs, which packs the arguments into a JSON object and returns the pending
 * call. get and keys then check the type of the reply and throw a BadReply error for one they
 * cannot use, while set and remove only wait for the call to finish and ignore its answer.
 */
#include "shared/prefs.h"

#include "shared/channel_registry.h"

#include <QJsonArray>

namespace tesmaro {
namespace {

// Not a coroutine: GCC 12 cannot compile a braced initializer list inside one.
QCoro::Task<QJsonValue> callPrefs(QLatin1String method, QLatin1String name, const QString &value,
                                  QLatin1String name2 = {}, const QString &value2 = {}) {
    QJsonObject arguments{{name, value}};
    // The test is on the name, not the value: setting a key to an empty text still sends both
    // arguments, while get, remove and keys send one.
    if (!name2.isEmpty()) {
        arguments.insert(name2, value2);
    }
    return ChannelRegistry::instance().call(Prefs::channel, method, std::move(arguments));
}

QString typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

ChannelError badReply(QLatin1String method, const QJsonValue &reply) {
    return ChannelError(Prefs::channel, ChannelError::Kind::BadReply,
                        QStringLiteral("method \"%1\" answered %2").arg(method, typeName(reply)));
}

} // namespace

QCoro::Task<std::optional<QString>> Prefs::get(QString key) {
    const QJsonValue reply = co_await callPrefs(methodGet, argKey, key);
    // No value at all is told apart from an empty text, which is a string and is returned as such.
    if (reply.isNull() || reply.isUndefined()) {
        co_return std::nullopt;
    }
    if (!reply.isString()) {
        throw badReply(methodGet, reply);
    }
    co_return reply.toString();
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
        throw badReply(methodKeys, reply);
    }
    QStringList keys;
    for (const QJsonValue &each : reply.toArray()) {
        // One entry of another type fails the whole list, and the error then names the type of
        // that entry.
        if (!each.isString()) {
            throw badReply(methodKeys, each);
        }
        keys.append(each.toString());
    }
    co_return keys;
}

} // namespace tesmaro
