/*
 * Serves reads, writes, removals, key listings and a health query from one shared KvStore. The
 * handler passes each call to a coroutine, which picks the branch by method name, checks the
 * arguments it needs and replies in JSON; exceptions from the store pass through to the caller.
 */
#include "host/platform/preferences_handler.h"

#include "host/platform/kv_store.h"
#include "data/platform/prefs.h"

#include <QJsonArray>

namespace tesmaro {
namespace {

// A missing argument reads as undefined, which is no string, so it is refused like one of the
// wrong type.
QString text(const QJsonObject &arguments, QLatin1String name) {
    const QJsonValue value = arguments.value(name);
    if (!value.isString()) {
        throw ChannelError(Prefs::channel, ChannelError::Kind::BadArguments,
                           QStringLiteral("the argument \"%1\" must be a text").arg(name));
    }
    return value.toString();
}

// The store answers at once; the channel is asynchronous only because other services are.
QCoro::Task<QJsonValue> servePreferences(std::shared_ptr<KvStore> store, QString method, QJsonObject arguments) {
    if (method == Prefs::methodGet) {
        // Null means the key is absent; a stored empty text comes back as "".
        const std::optional<QString> value = store->get(text(arguments, Prefs::argKey));
        co_return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    }
    if (method == Prefs::methodSet) {
        // Both arguments are checked before set runs, so a bad value leaves the old one in place.
        store->set(text(arguments, Prefs::argKey), text(arguments, Prefs::argValue));
        co_return QJsonValue(QJsonValue::Null);
    }
    if (method == Prefs::methodRemove) {
        store->remove(text(arguments, Prefs::argKey));
        co_return QJsonValue(QJsonValue::Null);
    }
    if (method == Prefs::methodKeys) {
        // An empty prefix lists every key.
        co_return QJsonArray::fromStringList(store->keys(text(arguments, Prefs::argPrefix)));
    }
    if (method == Prefs::methodHealth) {
        switch (store->health()) {
        case KvStore::Health::Sound: co_return QJsonValue(QStringLiteral("sound"));
        case KvStore::Health::Repaired: co_return QJsonValue(QStringLiteral("repaired"));
        case KvStore::Health::Unwritable: co_return QJsonValue(QStringLiteral("unwritable"));
        }
    }
    throw ChannelError(Prefs::channel, ChannelError::Kind::UnknownMethod,
                       QStringLiteral("unknown method \"%1\"").arg(method));
}

} // namespace

ChannelHandler preferencesHandler(std::shared_ptr<KvStore> store) {
    // The store is copied into the coroutine's own parameter, so a suspended call doesn't depend
    // on this lambda still existing.
    return [store = std::move(store)](QString method, QJsonObject arguments) {
        return servePreferences(store, std::move(method), std::move(arguments));
    };
}

} // namespace tesmaro
