#pragma once

#include "engine/format_error.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace tesmaro {

class RealtimeClient;

// One channel of the realtime feed ("realtime:" + its name), made and owned by RealtimeClient.
// It stays joined while it is subscribed: the client joins it again after every reconnect and
// after every refused or unanswered join, until the channel is removed.
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Joining, Joined, Errored, Leaving };
    Q_ENUM(State)

    [[nodiscard]] const QString &topic() const { return _topic; }
    [[nodiscard]] State state() const { return _state; }

    // Asks for the database changes of one table: `event` "INSERT", "UPDATE", "DELETE" or "*",
    // `filter` as "column=eq.value" or empty. Given before subscribe.
    RealtimeChannel &onPostgresChanges(QString event, QString schema, QString table, QString filter);
    // Joins now (connecting the socket when needed) and keeps the channel joined.
    void subscribe();

Q_SIGNALS:
    // A change that matched one of the channel's bindings; `record` is the row written.
    void postgresChange(const tesmaro::Json &record);
    void stateChanged(tesmaro::RealtimeChannel::State state);

private:
    friend class RealtimeClient;

    struct Binding {
        QString event;
        QString schema;
        QString table;
        QString filter;
    };

    RealtimeChannel(RealtimeClient *client, QString topic);

    void setState(State state);
    [[nodiscard]] Json joinPayload(const QString &accessToken) const;
    // The change message's data when it matches a binding.
    [[nodiscard]] bool matches(const Json &data) const;

    RealtimeClient *_client;
    QString _topic;
    State _state = State::Closed;
    std::vector<Binding> _bindings;
    bool _subscribed = false;
    QString _joinRef;
    int _rejoinTries = 0;
    QTimer _rejoinTimer;
    QTimer _joinTimer;
};

} // namespace tesmaro
