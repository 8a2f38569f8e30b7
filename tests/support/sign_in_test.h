#pragma once

#include "app/push.h"
#include "data/backend/auth_client.h"
#include "data/backend/realtime_client.h"
#include "data/offline.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "server/local/realtime_service.h"
#include "server/local/sign_in_service.h"
#include "tests/support/wait_factor.h"
#include "tests/support/wait_until.h"

#include <chrono>

namespace tesmaro::test {

// A local backend with the sign-in API and the realtime websocket, a local store in memory, and
// the realtime feed with short reconnect waits. The notification feed and every realtime channel
// are left again after each test, and the offline layer starts afresh.
class SignInTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // What the clients send is kept for the tests to read.
        realtime.keepReceived(1000);
        Offline::instance().reset();
        using std::chrono::milliseconds;
        RealtimeClient &realtime = RealtimeClient::instance();
        realtime.setReconnectDelays({milliseconds(20), milliseconds(40), milliseconds(80)});
        realtime.setHeartbeatInterval(RealtimeClient::kHeartbeatInterval);
        realtime.setReplyTimeLimit(std::chrono::seconds(3));
        realtime.setAuth(QString());
    }

    void TearDown() override {
        awaitTask(Push::instance().stop());
        awaitTask(RealtimeClient::instance().removeAllChannels());
        RealtimeClient::instance().setAuth(QString());
        EXPECT_TRUE(waitUntil([] { return !Offline::instance().syncing(); }));
        Offline::instance().reset();
        BackendTest::TearDown();
    }

    // Runs the event loop until the condition holds, at most `limit` (stretched by the build's factor).
    [[nodiscard]] static bool eventually(const std::function<bool()> &condition,
                                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return waitUntil(condition, limit);
    }

    FakePreferences prefs;
    RealtimeService realtime{backend};
};

} // namespace tesmaro::test
