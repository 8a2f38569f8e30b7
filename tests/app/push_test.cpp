// The notification feed: the first load, realtime inserts (each id once, also across a dropped
// socket), the unread count, marking read, and following, switching and leaving a user.
#include "app/push.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sign_in_test.h"

#include <QSignalSpy>

namespace tesmaro::test {
namespace {

// Dea is signed in (tables and realtime run as her); Erion is another user.
class PushTest : public SignInTest {
protected:
    // The base sets up the backend and sign-in first. The signal is connected with push() as its
    // receiver, which is what lets TearDown() find the connection again without keeping a handle.
    void SetUp() override {
        SignInTest::SetUp();
        erion = auth.addUser(QStringLiteral("erion@example.com"), QStringLiteral("erion-pass-1"));
        dea = signInFeedAs(QStringLiteral("dea@example.com"));
        QObject::connect(&push(), &Push::incoming, &push(),
                         [this](const AppNotification &notification) { incoming.push_back(withNames(notification.id())); });
    }

    void TearDown() override {
        // Push outlives the fixture, and the connected lambda holds this. Left connected, it would
        // write into a destroyed fixture when a later test receives a row.
        QObject::disconnect(&push(), &Push::incoming, &push(), nullptr);
        SignInTest::TearDown();
    }

    static Push &push() { return Push::instance(); }

    // The client's tables and realtime feed run as that user.
    QString signInFeedAs(const QString &email) {
        const QString id = signInAs(email);
        // Comes after signInAs(), so that the token passed on belongs to the user who has just
        // signed in.
        RealtimeClient::instance().setAuth(accessToken);
        return id;
    }

    // A row as the table holds it, with a null read_at meaning unread. The readable test name is
    // turned into an id by idFor(), and withNames() turns it back for the comparisons.
    static Json row(const QString &id, const QString &user, bool read = false) {
        return {{"id", idFor(id.toStdString())},
                {"user_id", user.toStdString()},
                {"kind", "measurement_sent"},
                {"title", "Matje e re"},
                {"body", "Rruga e Durrësit 12"},
                {"data", nullptr},
                {"read_at", read ? Json("2026-03-01T08:00:00Z") : Json()}};
    }

    // Rows stored before the feed starts, oldest first.
    void store(int count, const QString &user, int readEvery = 0) {
        // With readEvery 3 the rows old-3, old-6 and so on are read, with 1 all of them, with 0
        // none; the test for > 0 also keeps the remainder from dividing by zero.
        for (int i = 1; i <= count; ++i) {
            backend.tables().insert("notifications",
                                    row(QStringLiteral("old-%1").arg(i), user, readEvery > 0 && i % readEvery == 0));
        }
    }

    // Waits for the join, which may still be under way when start() has finished. Tests call it
    // before they send rows, since a row sent before the join could be missed.
    [[nodiscard]] bool listening() {
        return eventually([] {
            return push().channel() != nullptr && push().channel()->state() == RealtimeChannel::State::Joined;
        });
    }

    // The calls on tables and procedures, without the websocket's upgrade requests.
    [[nodiscard]] QStringList restCalls() const {
        QStringList calls;
        for (const QByteArray &line : backend.requestLines()) {
            if (line.contains("/rest/v1/")) calls << QString::fromUtf8(line);
        }
        return calls;
    }

    // The notifications' ids, by their test names.
    [[nodiscard]] QStringList ids() const {
        QStringList list;
        for (const AppNotification &item : push().items()) list << withNames(item.id());
        return list;
    }

    QString dea;
    QString erion;
    // Names in the order in which Push::incoming reported them; rows from the first load do not
    // belong here.
    QStringList incoming;
};

TEST_F(PushTest, StartLoadsTheFiftyNewestAndFollowsTheUsersChannel) {
    store(60, dea, 3);

    awaitTask(push().start(dea));

    // Exactly one request, and it names no user: whose rows come back depends on who is signed in.
    EXPECT_EQ(restCalls(), QStringList{"GET /rest/v1/notifications?select=*&order=created_at.desc&limit=50"});
    ASSERT_EQ(push().items().size(), 50u);
    EXPECT_EQ(withNames(push().items().front().id()), "old-60");
    EXPECT_EQ(withNames(push().items().back().id()), "old-11");
    EXPECT_EQ(push().unread(), 50 - 17);  // old-12, old-15, ... old-60 are read
    EXPECT_EQ(push().userId(), dea);
    ASSERT_TRUE(listening());
    EXPECT_EQ(realtime.joinedTopics(), QStringList{"realtime:notifications:" + dea});
    // The join message carries the filter, so the server is asked for this user's inserts only.
    const Json join = realtime.received("phx_join").at(0);
    EXPECT_EQ(join["payload"]["config"]["postgres_changes"],
              Json::parse(R"([{"event":"INSERT","schema":"public","table":"notifications","filter":"user_id=eq.)"
                          + dea.toStdString() + R"("}])"));
}

TEST_F(PushTest, AnInsertReachesIncomingExactlyOnceAlsoAfterTheSocketDroppedAndJoinedAgain) {
    awaitTask(push().start(dea));
    ASSERT_TRUE(listening());

    realtime.insertNotification(row("n-1", dea));
    ASSERT_TRUE(eventually([&] { return incoming.size() == 1; }));

    realtime.dropSockets();
    ASSERT_TRUE(eventually([&] { return realtime.joins() == 2; }));
    // The count of joins is the server's view. The client has to see its channel joined as well
    // before more rows are sent.
    ASSERT_TRUE(listening());
    realtime.insertNotification(row("n-2", dea));
    realtime.push("notifications", backend.tables().rows("notifications").front());  // n-1 delivered again
    // n-3 follows the repeated n-1, so its arrival shows that the repeat has been handled. If the
    // repeat were reported, the wait would still end at three entries, but the comparison below
    // would find n-1 twice.
    realtime.insertNotification(row("n-3", dea));
    ASSERT_TRUE(eventually([&] { return incoming.size() >= 3; }));

    EXPECT_EQ(incoming, (QStringList{"n-1", "n-2", "n-3"}));
    EXPECT_EQ(ids(), (QStringList{"n-3", "n-2", "n-1"}));
    EXPECT_EQ(push().unread(), 3);
}

TEST_F(PushTest, AnInsertAlreadyInTheListNeitherDuplicatesNorArrives) {
    store(2, dea);
    awaitTask(push().start(dea));
    ASSERT_TRUE(listening());
    // Created after the load, so that the spy counts only what the two inserts cause.
    QSignalSpy changed(&push(), &Push::changed);

    realtime.push("notifications", backend.tables().rows("notifications").back());  // old-2, loaded already
    // The new row marks the end of the wait: a row that is ignored gives no signal to wait for.
    // One change for two deliveries shows that old-2 was dropped silently.
    realtime.insertNotification(row("n-9", dea));
    ASSERT_TRUE(eventually([&] { return !incoming.isEmpty(); }));

    EXPECT_EQ(incoming, QStringList{"n-9"});
    EXPECT_EQ(ids(), (QStringList{"n-9", "old-2", "old-1"}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PushTest, RowsForAnotherUserAndUnreadableRowsAreDropped) {
    awaitTask(push().start(dea));
    ASSERT_TRUE(listening());

    realtime.insertNotification(row("n-other", erion));
    Json noTitle = row("n-broken", dea);
    noTitle.erase("title");
    realtime.push("notifications", noTitle);  // the table would not store it
    // Sent last, so once it has arrived the two rows before it have been dealt with, and their
    // absence means they were dropped rather than late.
    realtime.insertNotification(row("n-good", dea));
    ASSERT_TRUE(eventually([&] { return !incoming.isEmpty(); }));

    EXPECT_EQ(incoming, QStringList{"n-good"});
    EXPECT_EQ(ids(), QStringList{"n-good"});
}

TEST_F(PushTest, StartForTheUserAlreadyFollowedKeepsListAndChannel) {
    store(3, dea);
    awaitTask(push().start(dea));
    ASSERT_TRUE(listening());
    // The pointer is kept to show that the second start() leaves the very same channel in place,
    // not a new one on the same topic.
    RealtimeChannel *channel = push().channel();
    backend.clearRequests();
    QSignalSpy changed(&push(), &Push::changed);

    awaitTask(push().start(dea));

    EXPECT_TRUE(restCalls().isEmpty());
    EXPECT_EQ(push().channel(), channel);
    EXPECT_EQ(push().items().size(), 3u);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(realtime.joins(), 1);
}

TEST_F(PushTest, StartForAnotherUserLeavesTheFirstUsersFeed) {
    backend.tables().insert("notifications", row("for-user", dea));
    awaitTask(push().start(dea));
    ASSERT_TRUE(listening());
    // Leaves erion's row as the only one stored, so the list after the second start() can hold
    // nothing of dea's unless it was carried over.
    backend.tables().clear("notifications");
    backend.tables().insert("notifications", row("for-other", erion));

    // The sign-in has to come before start(), because the load and the join run with the signed-in
    // user's token.
    signInFeedAs(QStringLiteral("erion@example.com"));
    awaitTask(push().start(erion));
    ASSERT_TRUE(listening());

    EXPECT_EQ(push().userId(), erion);
    EXPECT_EQ(ids(), QStringList{"for-other"});
    EXPECT_EQ(realtime.received("phx_leave").at(0)["topic"], "realtime:notifications:" + dea.toStdString());
    EXPECT_EQ(realtime.joinedTopics(), QStringList{"realtime:notifications:" + erion});
}

TEST_F(PushTest, MarkAllReadWithNothingUnreadMakesNoCall) {
    // Every row is read, as each number divides by 1.
    store(3, dea, 1);
    awaitTask(push().start(dea));
    ASSERT_EQ(push().unread(), 0);
    backend.clearRequests();
    QSignalSpy changed(&push(), &Push::changed);

    awaitTask(push().markAllRead());

    EXPECT_TRUE(restCalls().isEmpty());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PushTest, MarkAllReadMarksHereFirstThenCallsTheProcedure) {
    // old-2 and old-4 are read, which leaves old-1 and old-3 unread.
    store(4, dea, 2);
    awaitTask(push().start(dea));
    ASSERT_EQ(push().unread(), 2);
    const QStringList before = ids();
    // No count can be -1, so the value also shows if the procedure was never called.
    int unreadWhenCalled = -1;
    // Runs while markAllRead() is still waiting for its answer, so it sees the count at the moment
    // of the call: already 0, because the local marks are set before the request goes out.
    backend.onRpc("mark_notifications_read", [&](const Json &params, const HttpRequest &) {
        unreadWhenCalled = push().unread();
        EXPECT_EQ(params, Json::object());
        return Json();
    }, QStringList{});
    backend.clearRequests();

    awaitTask(push().markAllRead());

    EXPECT_EQ(restCalls(), QStringList{"POST /rest/v1/rpc/mark_notifications_read"});
    EXPECT_EQ(unreadWhenCalled, 0);
    EXPECT_EQ(push().unread(), 0);
    EXPECT_EQ(ids(), before);
}

TEST_F(PushTest, AFailedMarkAllReadKeepsTheLocalMarks) {
    store(2, dea);
    awaitTask(push().start(dea));
    backend.fault("POST", "/rest/v1/rpc/mark_notifications_read", Fault::respond(500, {{"message", "boom"}}));

    awaitTask(push().markAllRead());

    // The server refused, yet the items stay read here; the marks are not rolled back.
    EXPECT_EQ(push().unread(), 0);
}

TEST_F(PushTest, UnreadCountsItemsWithoutReadAtAlsoBeyondFifty) {
    store(50, dea, 2);
    awaitTask(push().start(dea));
    ASSERT_TRUE(listening());
    ASSERT_EQ(push().unread(), 25);

    // Of the six rows only live-6 is already read, so five join the 25 unread ones to make 30. The
    // list grows to 56, as the limit of fifty holds for the first load and not for inserts.
    for (int i = 1; i <= 6; ++i) realtime.insertNotification(row(QStringLiteral("live-%1").arg(i), dea, i == 6));
    ASSERT_TRUE(eventually([&] { return incoming.size() == 6; }));

    EXPECT_EQ(push().items().size(), 56u);
    EXPECT_EQ(push().unread(), 30);
}

TEST_F(PushTest, AFailedFirstLoadStillOpensTheFeed) {
    backend.fault("GET", "/rest/v1/notifications", Fault::respond(500, {{"message", "boom"}}));

    awaitTask(push().start(dea));

    EXPECT_TRUE(push().items().empty());
    // The join does not depend on the load: after a failed request the list is empty, but new rows
    // still come in.
    ASSERT_TRUE(listening());
    realtime.insertNotification(row("n-1", dea));
    ASSERT_TRUE(eventually([&] { return incoming.size() == 1; }));
}

TEST_F(PushTest, StopLeavesTheFeedAndForgetsUserAndList) {
    store(2, dea);
    awaitTask(push().start(dea));
    ASSERT_TRUE(listening());
    QSignalSpy changed(&push(), &Push::changed);

    awaitTask(push().stop());

    EXPECT_EQ(push().channel(), nullptr);
    EXPECT_FALSE(push().userId());
    EXPECT_TRUE(push().items().empty());
    // User, list and channel all go in one step, reported by a single signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(realtime.received("phx_leave").size(), 1u);
    // The socket closes some time after stop() has returned, hence the wait.
    ASSERT_TRUE(eventually([&] { return realtime.openSockets() == 0; }));
}

TEST_F(PushTest, AStopWhileTheFirstLoadRunsKeepsThatLoadOut) {
    store(2, dea);
    backend.fault("GET", "/rest/v1/notifications", Fault::delay(150));

    // A QCoro task starts running when it is called, so the delayed request is already out when
    // stop() comes. The task is kept and awaited afterwards, to let the late answer arrive and be
    // discarded.
    QCoro::Task<> starting = push().start(dea);
    awaitTask(push().stop());
    awaitTask(std::move(starting));

    EXPECT_FALSE(push().userId());
    EXPECT_TRUE(push().items().empty());
    EXPECT_EQ(push().channel(), nullptr);
    // Gives a join that was wrongly begun time to reach the server before its absence is checked.
    QTest::qWait(100);
    EXPECT_EQ(realtime.joins(), 0);
    EXPECT_EQ(realtime.openSockets(), 0);
}

TEST_F(PushTest, OpenHandsTheNotificationToOpened) {
    store(1, dea);
    awaitTask(push().start(dea));
    QStringList opened;
    const auto connection = QObject::connect(&push(), &Push::opened,
                                             [&](const AppNotification &notification) { opened << withNames(notification.id()); });

    push().open(push().items().front());

    // The lambda holds a reference to the local list, while push() lives on after the test, so the
    // connection must end here.
    QObject::disconnect(connection);
    EXPECT_EQ(opened, QStringList{"old-1"});
}

} // namespace
} // namespace tesmaro::test
