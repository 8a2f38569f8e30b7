/*
 * Keeps the followed user's notifications in memory, from one load of the list and then from a
 * realtime feed. Starting stops the previous user first, loads, and only then opens the feed. Both
 * starting and stopping move _generation on, and a load or a stop that finds another number after
 * its wait gives up without touching the newer state. As the object may be destroyed during a
 * wait, a QPointer to it is tested before members are used again.
 */
#include "app/push.h"

#include "data/backend/backend_client.h"
#include "data/backend/realtime_client.h"
#include "data/log_text.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace tesmaro {

Push::Push(QObject *parent) : QObject(parent) {}

Push &Push::instance() {
    // Becomes null when the application object deletes its child, so no dangling pointer is kept.
    static QPointer<Push> push;
    if (push.isNull()) push = new Push(QCoreApplication::instance());
    return *push;
}

int Push::unread() const {
    return int(std::count_if(_items.begin(), _items.end(),
                             [](const AppNotification &each) { return each.isUnread(); }));
}

QCoro::Task<> Push::start(QString userId) {
    if (_userId == userId) co_return;
    QPointer<Push> self(this);
    co_await stop();
    if (!self) co_return;
    // Taken after stop(), which moves the number on itself: from 0, stop() makes it 1 and this
    // start makes it 2.
    const unsigned generation = ++_generation;
    // Set before the load, so that a second start for the same user returns at once instead of
    // loading again.
    _userId = userId;
    co_await _loadList(generation);
    // A failed load does not change the generation, so the feed still opens, over an empty list.
    if (!self || generation != _generation) co_return;
    _listen(userId);
}

QCoro::Task<> Push::_loadList(unsigned generation) {
    QPointer<Push> self(this);
    std::vector<AppNotification> loaded;
    try {
        const std::vector<Json> rows = co_await BackendClient::instance()
                                           .from(QStringLiteral("notifications"))
                                           .select(QStringLiteral("*"))
                                           .order(QStringLiteral("created_at"), Desc)
                                           .limit(listLimit)
                                           .list();
        // Collected in a local list first: if one row cannot be read, the exception drops the
        // whole load and _items stays as it was.
        for (const Json &row : rows) loaded.push_back(AppNotification::fromJson(row));
    } catch (const std::exception &error) {
        qWarning() << "NOTIFICATIONS: the list could not be loaded:" << LogText::kindOf(error);
        co_return;
    }
    if (!self || generation != _generation) co_return;
    _items = std::move(loaded);
    Q_EMIT changed();
}

void Push::_listen(const QString &userId) {
    RealtimeChannel *channel = RealtimeClient::instance().channel(QStringLiteral("notifications:") + userId);
    channel->onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("public"), QStringLiteral("notifications"),
                               QStringLiteral("user_id=eq.") + userId);
    // Rows from a channel that has been left or replaced are dropped, since _channel no longer
    // points to it.
    connect(channel, &RealtimeChannel::postgresChange, this, [this, channel](const Json &record) {
        if (channel == _channel) received(record);
    });
    _channel = channel;
    channel->subscribe();
}

void Push::received(const Json &record) {
    std::optional<AppNotification> notification;
    try {
        notification = AppNotification::fromJson(record);
    } catch (const std::exception &error) {
        qWarning() << "NOTIFICATIONS: an unreadable row was dropped:" << LogText::kindOf(error);
        return;
    }
    const bool known = std::any_of(_items.begin(), _items.end(),
                                   [&](const AppNotification &each) { return each.id() == notification->id(); });
    if (known) return;
    _items.insert(_items.begin(), *notification);
    Q_EMIT changed();
    // Comes after the insert and changed(), so that listeners already find the notification in the
    // list.
    Q_EMIT incoming(*notification);
}

QCoro::Task<> Push::stop() {
    QPointer<Push> self(this);
    const unsigned generation = ++_generation;
    if (_channel) {
        const QPointer<RealtimeChannel> channel = _channel;
        // Cleared before the wait, so that rows arriving while the channel is being left are
        // ignored.
        _channel = nullptr;
        co_await RealtimeClient::instance().removeChannel(channel);
        // A start made while the channel was being left follows its own user now.
        if (!self || generation != _generation) co_return;
    }
    _channel = nullptr;
    _userId.reset();
    _items.clear();
    Q_EMIT changed();
}

QCoro::Task<> Push::markAllRead() {
    if (unread() == 0) co_return;
    const QDateTime now = QDateTime::currentDateTime();
    for (AppNotification &item : _items) {
        if (item.isUnread()) item = item.readOn(now);
    }
    Q_EMIT changed();
    try {
        // The items are already marked here; on failure they stay read in memory and the error is
        // just logged.
        co_await BackendClient::instance().rpc(QStringLiteral("mark_notifications_read"));
    } catch (const std::exception &error) {
        qWarning() << "NOTIFICATIONS: mark_notifications_read failed:" << LogText::kindOf(error);
    }
}

void Push::open(const AppNotification &notification) {
    Q_EMIT opened(notification);
}

} // namespace tesmaro
