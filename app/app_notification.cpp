/*
 * Builds a notification from one JSON row through RowReader and derives a read copy from an
 * existing one; neither method alters a notification already handed out.
 */
#include "app/app_notification.h"

#include "data/records/row_reader.h"

namespace tesmaro {

AppNotification AppNotification::fromJson(const Json &json) {
    const RowReader row(json);
    AppNotification notification;
    notification._id = QString::fromStdString(row.text("id"));
    notification._kind = QString::fromStdString(row.text("kind"));
    notification._title = QString::fromStdString(row.text("title"));
    notification._body = QString::fromStdString(row.text("body"));
    // Without a "data" object the member keeps its initial empty object rather than becoming null.
    if (const std::optional<RowReader> data = row.optObject("data")) notification._data = data->json();
    notification._createdAt = row.timestamp("created_at");
    // No value here is what isUnread() reports as unread.
    notification._readAt = row.optTimestamp("read_at");
    return notification;
}

AppNotification AppNotification::readOn(QDateTime when) const {
    AppNotification read = *this;
    read._readAt = std::move(when);
    return read;
}

} // namespace tesmaro
