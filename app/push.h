#pragma once

#include "app/app_notification.h"
#include "data/backend/realtime_channel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tesmaro {

// The process-wide holder of the signed-in user's in-app notifications: the newest 50 loaded
// when a user's company becomes current, then every row the realtime feed delivers for that user
// (each id at most once), the unread count for the bell, and two streams: `incoming` for
// notifications that have just arrived and `opened` for those the user chose to open.
class Push : public QObject {
    Q_OBJECT
public:
    static constexpr int listLimit = 50;

    [[nodiscard]] static Push &instance();

    // Newest first.
    [[nodiscard]] const std::vector<AppNotification> &items() const { return _items; }
    [[nodiscard]] const std::optional<QString> &userId() const { return _userId; }
    // The subscription to the user's feed, or none.
    [[nodiscard]] RealtimeChannel *channel() const { return _channel; }
    // The items not yet read.
    [[nodiscard]] int unread() const;

    // Follows the user: loads the list and opens the feed. Nothing changes when the user is the
    // one already followed; another user is stopped first.
    QCoro::Task<> start(QString userId);
    // Leaves the feed and forgets the user and the list.
    QCoro::Task<> stop();
    // Marks every item read here at once, then on the backend (whose failure is ignored).
    QCoro::Task<> markAllRead();
    // Hands a notification that the user chose to open to `opened`.
    void open(const AppNotification &notification);

Q_SIGNALS:
    // The list, the unread count or the user changed.
    void changed();
    void incoming(const tesmaro::AppNotification &notification);
    void opened(const tesmaro::AppNotification &notification);

private:
    explicit Push(QObject *parent);

    QCoro::Task<> _loadList(unsigned generation);
    void _listen(const QString &userId);
    void received(const Json &record);

    std::vector<AppNotification> _items;
    QPointer<RealtimeChannel> _channel;
    std::optional<QString> _userId;
    // Moved on by every start and stop, so that a load that a stop or a newer start overtook
    // neither fills the list nor opens a feed.
    unsigned _generation = 0;
};

} // namespace tesmaro
