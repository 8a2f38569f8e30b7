// The realtime feed against the local backend's websocket: joins, changes, heartbeats, leaves,
// tokens, and reconnects after drops.
#include "data/backend/realtime_client.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sign_in_test.h"

#include <QSignalSpy>

namespace tesmaro::test {
namespace {

using std::chrono::milliseconds;

// Users Dea and Erion of the sign-in API; the feed joins Dea's channel with the key alone until a
// test gives it Dea's access token (realtime then delivers her rows only).
class RealtimeClientTest : public SignInTest {
protected:
    // The base SetUp goes first because it prepares the auth and backend members used here.
    // addUser returns the id that the tests put into topics, filters and the user_id of rows.
    void SetUp() override {
        SignInTest::SetUp();
        dea = auth.addUser(QStringLiteral("dea@example.com"), QStringLiteral("dea-pass-1"));
        erion = auth.addUser(QStringLiteral("erion@example.com"), QStringLiteral("erion-pass-1"));
    }

    void TearDown() override {
        // The client is one instance for the whole process, so an interval set by a test, such as
        // 40 ms, would carry over into the next one unless it is put back here.
        RealtimeClient::instance().setHeartbeatInterval(RealtimeClient::kHeartbeatInterval);
        SignInTest::TearDown();
    }

    static RealtimeClient &client() { return RealtimeClient::instance(); }

    // A subscribed channel for the user's notifications, as the notification feed opens it.
    RealtimeChannel *notificationsOf(const QString &user) {
        RealtimeChannel *channel = client().channel(QStringLiteral("notifications:") + user);
        // The change has to be registered before subscribe(), because the join message carries it
        // in its postgres_changes config. The filter limits the feed to rows whose user_id equals
        // this user's id.
        channel->onPostgresChanges("INSERT", "public", "notifications", QStringLiteral("user_id=eq.") + user);
        // Connected before the join as well, so that the first row after it already lands in
        // delivered.
        QObject::connect(channel, &RealtimeChannel::postgresChange,
                         [this](const Json &record) { delivered.push_back(record); });
        channel->subscribe();
        return channel;
    }

    // Joining needs an answer from the backend, so the state is waited for. False means the
    // channel did not get there in time, which is why callers assert on it before they read what
    // the backend received.
    [[nodiscard]] bool joined(RealtimeChannel *channel) {
        return eventually([&] { return channel->state() == RealtimeChannel::State::Joined; });
    }

    // One notification row as the table stores it. Its user_id decides both whether a channel's
    // filter matches and whether a token may read it.
    static Json row(const char *id, const QString &user) {
        return {{"id", idFor(id)},            {"user_id", user.toStdString()}, {"kind", "quote_accepted"},
                {"title", "Oferta u pranua"}, {"body", "2026-014"},             {"data", {{"quote_id", "q-14"}}},
                {"read_at", nullptr}};
    }

    // The feed joins with Dea's access token.
    void asDea() { client().setAuth(auth.sessionFor(QStringLiteral("dea@example.com")).accessToken); }

    QString dea;
    QString erion;
    // Rows in order of arrival, from every channel opened through notificationsOf. It starts empty
    // for each test, since gtest builds a new fixture object each time.
    std::vector<Json> delivered;
};

TEST_F(RealtimeClientTest, JoinsTheUsersChannelWithThePostgresChangesConfig) {
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(joined(channel));

    EXPECT_EQ(channel->topic(), "realtime:notifications:" + dea);
    EXPECT_EQ(backend.requestLines(),
              QList<QByteArray>{"GET /realtime/v1/websocket?apikey=local-publishable-key&vsn=1.0.0"});
    const std::vector<Json> joins = realtime.received("phx_join");
    ASSERT_EQ(joins.size(), 1u);
    // A copy, because the refs are erased below. They are compared with each other and then taken
    // out, so that the rest can be matched as a whole without fixing how the client numbers its
    // messages.
    Json join = joins[0];
    EXPECT_TRUE(join["ref"].is_string());
    EXPECT_EQ(join["join_ref"], join["ref"]);
    join.erase("ref");
    join.erase("join_ref");
    // The user's id is spliced in twice, in the topic and in the filter. With no user token set,
    // access_token holds the same key that the socket's address carries as apikey.
    const Json expected = Json::parse(R"({"topic":"realtime:notifications:)" + dea.toStdString() + R"(",
        "event":"phx_join",
        "payload":{"config":{"broadcast":{"ack":false,"self":false},"presence":{"key":""},
                             "postgres_changes":[{"event":"INSERT","schema":"public","table":"notifications",
                                                  "filter":"user_id=eq.)" + dea.toStdString() + R"("}],
                             "private":false},
                   "access_token":"local-publishable-key"}})");
    EXPECT_EQ(join, expected);
}

TEST_F(RealtimeClientTest, JoinsWithTheUsersAccessTokenOnceSignedIn) {
    // setAuth is not called in this test: signing in through AuthClient is enough for the join to
    // carry the session's token.
    AuthClient signIn;
    awaitTask(signIn.signInWithPassword("dea@example.com", "dea-pass-1"));

    ASSERT_TRUE(joined(notificationsOf(dea)));

    EXPECT_EQ(realtime.received("phx_join").at(0)["payload"]["access_token"],
              signIn.currentSession()->accessToken.toStdString());
}

TEST_F(RealtimeClientTest, DeliversTheRowsInsertedForItsUserOnly) {
    asDea();
    ASSERT_TRUE(joined(notificationsOf(dea)));

    // Erion's row goes in first. Were it delivered too, it would be expected ahead of Dea's, and
    // the size check after the wait would count two rows instead of one.
    realtime.insertNotification(row("n-1", erion));
    const Json stored = realtime.insertNotification(row("n-2", dea));

    ASSERT_TRUE(eventually([&] { return !delivered.empty(); }));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], stored);
}

TEST_F(RealtimeClientTest, SendsHeartbeatsAtItsIntervalAndStaysConnectedWhileTheyAreAnswered) {
    client().setHeartbeatInterval(milliseconds(250));  // long enough for an answer on a busy machine
    ASSERT_TRUE(joined(notificationsOf(dea)));

    ASSERT_TRUE(eventually([&] { return realtime.received("heartbeat").size() >= 3; }));
    for (const Json &beat : realtime.received("heartbeat")) {
        EXPECT_EQ(beat["topic"], "phoenix");
        EXPECT_EQ(beat["payload"], Json::object());
        EXPECT_TRUE(beat["ref"].is_string());
    }
    // Still a single join after three or more beats, so the socket was not dropped and reopened in
    // between.
    EXPECT_EQ(realtime.joins(), 1);
    EXPECT_TRUE(client().isConnected());
}

// The backend closes a socket that sends nothing for its silence time: the client's heartbeats
// keep its socket open past it, and a socket closed for its silence is opened and joined again.
TEST_F(RealtimeClientTest, ItsHeartbeatsKeepTheSocketOpenPastTheBackendsSilenceTime) {
    // The client's normal interval must stay below the backend's silence time, or an idle feed
    // would be closed between two beats. The shortened times below keep the same relation.
    EXPECT_LT(RealtimeClient::kHeartbeatInterval, WebSocketConnection::kSilenceTime);
    // At one beat every 150 ms, about four fall into each silence time of 600 ms, so a single late
    // beat does not close the socket.
    realtime.setSilenceTime(milliseconds(600));
    client().setHeartbeatInterval(milliseconds(150));
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(joined(channel));
    // More than three silence times of 600 ms pass here. Without heartbeats the backend would have
    // closed the socket and the join count would have gone up.
    QTest::qWait(2000);
    EXPECT_EQ(realtime.joins(), 1);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Joined);

    // The opposite case: the next beat is now 30 s away, far past the 600 ms silence time, so the
    // backend closes the socket.
    client().setHeartbeatInterval(std::chrono::seconds(30));
    // At least two and not exactly two, because the reopened socket is just as silent under the
    // long interval and may be closed and joined again.
    ASSERT_TRUE(eventually([&] { return realtime.joins() >= 2; }));
    EXPECT_TRUE(joined(channel));
}

TEST_F(RealtimeClientTest, AnUnansweredHeartbeatDropsTheSocketAndTheChannelJoinsAgain) {
    // Both settings come before the channel is opened, so already the first heartbeat on its
    // socket stays without an answer.
    client().setHeartbeatInterval(milliseconds(40));
    realtime.setHeartbeatAnswers(false);
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(joined(channel));

    // Answers are still off while this waits, so more than one round of drop and join may pass.
    // They are turned on afterwards to let the last join hold.
    ASSERT_TRUE(eventually([&] { return realtime.joins() >= 2; }));
    realtime.setHeartbeatAnswers(true);
    ASSERT_TRUE(joined(channel));
}

TEST_F(RealtimeClientTest, ADroppedSocketReconnectsAndTheChannelJoinsAgain) {
    // Needed for the row inserted at the end: a channel joined with the key alone gets none of
    // Dea's rows.
    asDea();
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(joined(channel));
    // The spy starts after the first join, so that connecting for the first time is not among the
    // two signals counted below.
    QSignalSpy connection(&client(), &RealtimeClient::connectionChanged);

    realtime.dropSockets();

    ASSERT_TRUE(eventually([&] { return realtime.joins() == 2; }));
    ASSERT_TRUE(joined(channel));
    EXPECT_EQ(connection.count(), 2);  // down, then up again
    // The topic is listed once, so the join of the dropped socket is gone and only the new one
    // counts.
    EXPECT_EQ(realtime.joinedTopics(), QStringList{channel->topic()});
    realtime.insertNotification(row("n-3", dea));
    ASSERT_TRUE(eventually([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(RealtimeClientTest, AStartWhileTheBackendIsUnreachableJoinsOnceItAnswers) {
    // Refusing starts before the channel is opened, so its first attempt fails. The test waits for
    // Errored before it resumes, to be sure that the failure was really seen.
    backend.refuse();
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(eventually([&] { return channel->state() == RealtimeChannel::State::Errored; }));

    ASSERT_TRUE(backend.resume());

    ASSERT_TRUE(joined(channel));
    // The attempts made while the backend refused never became joins, so the one that succeeded is
    // the first.
    EXPECT_EQ(realtime.joins(), 1);
}

TEST_F(RealtimeClientTest, RemovingTheLastChannelLeavesItAndClosesTheSocket) {
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(joined(channel));
    const Json joinRef = realtime.received("phx_join").at(0)["ref"];
    // Turns null when the channel object is destroyed. The raw pointer must not be used after
    // removeChannel, since the removal also ends the object's life.
    QPointer<RealtimeChannel> watched(channel);

    awaitTask(client().removeChannel(channel));

    const std::vector<Json> leaves = realtime.received("phx_leave");
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0]["topic"], "realtime:notifications:" + dea.toStdString());
    // The leave names the ref of the join it ends, which is why that ref was read before the
    // removal.
    EXPECT_EQ(leaves[0]["join_ref"], joinRef);
    EXPECT_TRUE(realtime.joinedTopics().isEmpty());
    EXPECT_FALSE(client().isConnected());
    // The client reports itself disconnected as soon as the task is done, but the backend noticing
    // the close and the deletion of the channel may come later, so both are waited for.
    ASSERT_TRUE(eventually([&] { return realtime.openSockets() == 0 && watched.isNull(); }));
    EXPECT_TRUE(client().channels().empty());
    QTest::qWait(150);  // longer than every reconnect wait: nothing comes back
    EXPECT_EQ(realtime.openSockets(), 0);
    EXPECT_EQ(realtime.joins(), 1);
}

TEST_F(RealtimeClientTest, RemovingAChannelWhileTheSocketIsDownNeedsNoAnswer) {
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(joined(channel));
    // Refusing comes before the drop. In the other order the client could reconnect at once and
    // the channel would be removed over an open socket.
    backend.refuse();
    realtime.dropSockets();
    ASSERT_TRUE(eventually([&] { return !client().isConnected(); }));

    // Nobody can answer a leave while the socket is down. A removal that waited for the answer
    // would run into this limit of two seconds.
    awaitTask(client().removeChannel(channel), std::chrono::seconds(2));

    EXPECT_TRUE(client().channels().empty());
}

TEST_F(RealtimeClientTest, ANewAccessTokenReachesTheJoinedChannels) {
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(joined(channel));

    // A joined channel gets the new token as an access_token message on its own topic, with the
    // join_ref of the join it already has, so it does not have to join again.
    client().setAuth(QStringLiteral("token-after-refresh"));

    ASSERT_TRUE(eventually([&] { return !realtime.received("access_token").empty(); }));
    const Json update = realtime.received("access_token").at(0);
    EXPECT_EQ(update["topic"], channel->topic().toStdString());
    EXPECT_EQ(update["payload"], Json({{"access_token", "token-after-refresh"}}));
    EXPECT_EQ(update["join_ref"], realtime.received("phx_join").at(0)["ref"]);
}

TEST_F(RealtimeClientTest, ARefreshedSignInTokenReachesTheJoinedChannel) {
    AuthClient signIn;
    awaitTask(signIn.signInWithPassword("dea@example.com", "dea-pass-1"));
    ASSERT_TRUE(joined(notificationsOf(dea)));

    // The join above carried the token from the sign-in. The refresh alone must send the renewed
    // one, which is compared with the session as it stands afterwards.
    awaitTask(signIn.refreshSession());

    ASSERT_TRUE(eventually([&] { return !realtime.received("access_token").empty(); }));
    EXPECT_EQ(realtime.received("access_token").at(0)["payload"]["access_token"],
              signIn.currentSession()->accessToken.toStdString());
}

TEST_F(RealtimeClientTest, AChannelReceivesOnlyTheRowsItsTokenMayRead) {
    ASSERT_TRUE(joined(notificationsOf(dea)));  // with the key alone
    realtime.insertNotification(row("n-4", dea));
    // That nothing arrives cannot be waited for as a condition, so a fixed time is given in which
    // a wrong delivery would show up.
    QTest::qWait(100);
    EXPECT_TRUE(delivered.empty());

    // Erion's token on Dea's channel: her rows are not his to read.
    client().setAuth(auth.sessionFor(QStringLiteral("erion@example.com")).accessToken);
    // The row may go in only after the backend has the new token. Otherwise it would still be
    // judged by the previous one and the check would prove nothing about Erion.
    ASSERT_TRUE(eventually([&] { return !realtime.received("access_token").empty(); }));
    realtime.insertNotification(row("n-5", dea));
    QTest::qWait(100);
    EXPECT_TRUE(delivered.empty());

    asDea();
    // The second update is Dea's, after Erion's. Only n-6 is expected below, so the rows held back
    // earlier are not delivered later when a token that may read them arrives.
    ASSERT_TRUE(eventually([&] { return realtime.received("access_token").size() == 2; }));
    const Json stored = realtime.insertNotification(row("n-6", dea));
    ASSERT_TRUE(eventually([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<Json>{stored});
}

TEST_F(RealtimeClientTest, ARefusedJoinIsTriedAgain) {
    // The backend refuses a join with this token, which leaves the channel Errored although the
    // socket itself can be opened.
    client().setAuth(QStringLiteral("not-a-token"));
    RealtimeChannel *channel = notificationsOf(dea);
    ASSERT_TRUE(eventually([&] { return channel->state() == RealtimeChannel::State::Errored; }));

    client().setAuth(QString());  // the key is accepted

    // subscribe() is not called again: the channel comes back by the client's own retry. The count
    // is at least two, the refused join and the accepted one, as further refusals may lie between
    // them.
    ASSERT_TRUE(joined(channel));
    EXPECT_GE(realtime.received("phx_join").size(), 2u);
}

} // namespace
} // namespace tesmaro::test
