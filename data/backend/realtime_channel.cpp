/*
 * Holds one topic's bindings and join state, while the client does the socket work. Bindings are
 * collected first; subscribe then hands the channel to the client, which calls joinPayload to
 * build the join message and later matches to filter incoming changes. The client also writes the
 * state and drives both timers, through friendship.
 */
#include "data/backend/realtime_channel.h"

#include "data/backend/realtime_client.h"

namespace tesmaro {
namespace {

bool sameOrAny(const QString &wanted, const Json &actual) {
    // A field absent from the message arrives here as null, so it satisfies only "*".
    return wanted == QLatin1String("*") || (actual.is_string() && wanted.toStdString() == actual.get<std::string>());
}

} // namespace

RealtimeChannel::RealtimeChannel(RealtimeClient *client, QString topic)
    : QObject(client), _client(client), _topic(std::move(topic)) {
    _rejoinTimer.setSingleShot(true);
    _joinTimer.setSingleShot(true);
}

RealtimeChannel &RealtimeChannel::onPostgresChanges(QString event, QString schema, QString table, QString filter) {
    // Each join reads the list afresh, so a binding added later reaches the server only with the
    // next join.
    _bindings.push_back({std::move(event), std::move(schema), std::move(table), std::move(filter)});
    return *this;
}

void RealtimeChannel::subscribe() {
    if (_subscribed) return;
    // Set before join, which ignores a channel that is not subscribed.
    _subscribed = true;
    _client->join(this);
}

void RealtimeChannel::setState(State state) {
    if (_state == state) return;
    _state = state;
    Q_EMIT stateChanged(state);
}

Json RealtimeChannel::joinPayload(const QString &accessToken) const {
    Json changes = Json::array();
    for (const Binding &binding : _bindings) {
        Json change = {
            {"event", binding.event.toStdString()}, {"schema", binding.schema.toStdString()}, {"table", binding.table.toStdString()}};
        if (!binding.filter.isEmpty()) change["filter"] = binding.filter.toStdString();
        changes.push_back(std::move(change));
    }
    Json config = {{"broadcast", {{"ack", false}, {"self", false}}},
                   {"presence", {{"key", ""}}},
                   {"postgres_changes", std::move(changes)},
                   {"private", false}};
    return {{"config", std::move(config)}, {"access_token", accessToken.toStdString()}};
}

bool RealtimeChannel::matches(const Json &data) const {
    if (!data.is_object()) return false;
    // The bindings are alternatives: one full match is enough. Their row filter goes out in the
    // join and is not compared here.
    for (const Binding &binding : _bindings) {
        if (sameOrAny(binding.event, data.value("type", Json()))
            && sameOrAny(binding.schema, data.value("schema", Json()))
            && sameOrAny(binding.table, data.value("table", Json()))) {
            return true;
        }
    }
    return false;
}

} // namespace tesmaro
