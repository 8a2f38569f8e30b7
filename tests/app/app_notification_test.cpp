// One row of `notifications` as the bell and the floating message read it.
#include "app/app_notification.h"
#include "data/records/record_error.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// A complete, unread row that fromJson() accepts. Each test changes its own copy in one respect,
// so a different result comes from that change alone.
Json fullRow() {
    return Json::parse(R"({"id":"n-1","user_id":"u-1","kind":"quote_accepted","title":"Oferta 2026-014 u pranua",
        "body":"Klienti Arben Gashi e pranoi ofertën.","data":{"quote_id":"q-14"},
        "created_at":"2026-03-05T09:15:30.123456+00:00","read_at":null})");
}

TEST(AppNotification, ReadsARowWithItsTimestampInLocalTime) {
    const AppNotification notification = AppNotification::fromJson(fullRow());

    EXPECT_EQ(notification.id(), "n-1");
    EXPECT_EQ(notification.kind(), "quote_accepted");
    EXPECT_EQ(notification.title(), "Oferta 2026-014 u pranua");
    EXPECT_EQ(notification.body(), "Klienti Arben Gashi e pranoi ofertën.");
    EXPECT_EQ(notification.data(), Json({{"quote_id", "q-14"}}));
    // The microseconds are cut to milliseconds, .123456 to 123. Comparing the instants and not the
    // clock times lets the test pass in any time zone.
    EXPECT_EQ(notification.createdAt().toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 3, 5), QTime(9, 15, 30, 123), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(notification.createdAt().timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(notification.isUnread());
}

TEST(AppNotification, AbsentOrNullDataIsAnEmptyMap) {
    Json absent = fullRow();
    absent.erase("data");
    Json null = fullRow();
    // A key with a null value is a different input from a missing key, so both are tried.
    null["data"] = nullptr;

    EXPECT_EQ(AppNotification::fromJson(absent).data(), Json::object());
    EXPECT_EQ(AppNotification::fromJson(null).data(), Json::object());
}

TEST(AppNotification, OnlyThePresenceOfReadAtMakesItRead) {
    Json read = fullRow();
    read["read_at"] = "2026-03-05T10:00:00Z";
    Json absent = fullRow();
    absent.erase("read_at");

    EXPECT_FALSE(AppNotification::fromJson(read).isUnread());
    EXPECT_TRUE(AppNotification::fromJson(absent).isUnread());
    const QDateTime now = QDateTime::currentDateTime();
    // readOn() gives back a marked notification that keeps the other fields, which the unchanged
    // id stands for below.
    const AppNotification marked = AppNotification::fromJson(fullRow()).readOn(now);
    EXPECT_FALSE(marked.isUnread());
    EXPECT_EQ(marked.readAt(), now);
    EXPECT_EQ(marked.id(), "n-1");
}

TEST(AppNotification, ARowWithoutARequiredTextCannotBeRead) {
    // Each required key is tried missing, as a number and as null; the trace names the key when an
    // expectation fails.
    for (const char *key : {"id", "kind", "title", "body", "created_at"}) {
        SCOPED_TRACE(key);
        Json missing = fullRow();
        missing.erase(key);
        Json number = fullRow();
        number[key] = 7;
        Json null = fullRow();
        null[key] = nullptr;
        EXPECT_THROW((void)AppNotification::fromJson(missing), RecordError);
        EXPECT_THROW((void)AppNotification::fromJson(number), RecordError);
        EXPECT_THROW((void)AppNotification::fromJson(null), RecordError);
    }
    Json badTime = fullRow();
    // Here the type is right and only the content is not a time, so the error has to come from
    // parsing the text.
    badTime["created_at"] = "yesterday";
    EXPECT_THROW((void)AppNotification::fromJson(badTime), RecordError);
    // The row itself must be an object; an array is refused with the same error type.
    EXPECT_THROW((void)AppNotification::fromJson(Json::array()), RecordError);
}

} // namespace
} // namespace tesmaro
