#pragma once

#include "engine/format_error.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tesmaro {

// One row of `notifications`: something that happened that concerns the signed-in user.
class AppNotification {
public:
    // Fails with RecordError when "id", "kind", "title", "body" or "created_at" is missing or
    // not a text, or a timestamp cannot be read. An absent or null "data" is an empty map.
    [[nodiscard]] static AppNotification fromJson(const Json &json);

    [[nodiscard]] const QString &id() const { return _id; }
    // "measurement_sent", "quote_accepted", "quote_declined", "member_joined" or another kind.
    [[nodiscard]] const QString &kind() const { return _kind; }
    [[nodiscard]] const QString &title() const { return _title; }
    [[nodiscard]] const QString &body() const { return _body; }
    // A JSON object; the quote kinds carry "quote_id".
    [[nodiscard]] const Json &data() const { return _data; }
    // In local time.
    [[nodiscard]] const QDateTime &createdAt() const { return _createdAt; }
    [[nodiscard]] const std::optional<QDateTime> &readAt() const { return _readAt; }
    [[nodiscard]] bool isUnread() const { return !_readAt.has_value(); }

    // The same notification, read at `when`.
    [[nodiscard]] AppNotification readOn(QDateTime when) const;

private:
    AppNotification() = default;

    QString _id;
    QString _kind;
    QString _title;
    QString _body;
    Json _data = Json::object();
    QDateTime _createdAt;
    std::optional<QDateTime> _readAt;
};

} // namespace tesmaro
