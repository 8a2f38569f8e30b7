// The start order of the application: backend client, sign-in state, offline layer, then the root.
#include "root/entry.h"

#include "root/tesmaro_app.h"
#include "data/backend/auth_client.h"
#include "data/backend/backend_client.h"
#include "data/offline.h"
#include "shared/navigator.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"

#include <QWidget>

namespace tesmaro::test {
namespace {

class EntryTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        Offline::instance().reset();
    }
    void TearDown() override {
        Offline::instance().reset();
        BackendTest::TearDown();
    }
};

TEST_F(EntryTest, TheRootIsMountedOnceClientAndOfflineLayerAreUp) {
    FakePreferences prefs;
    prefs.values()[QStringLiteral("qm.outbox")] = QStringLiteral("[]");
    QWidget host;
    awaitTask(tesmaroStart(&host));
    EXPECT_EQ(BackendClient::instance().endpoint(), backend.url());
    EXPECT_TRUE(AuthClient::instance().isInitialized());
    EXPECT_TRUE(prefs.calls().contains(QStringLiteral("get")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentWidget(), &host);
}

TEST_F(EntryTest, TheOutboxWaitsTheStatementTimeLimitOfTheBuildSettings) {
    FakePreferences prefs;
    qputenv("TESMARO_STATEMENT_LIMIT_MS", "2500");
    QWidget host;
    awaitTask(tesmaroStart(&host));
    qunsetenv("TESMARO_STATEMENT_LIMIT_MS");
    EXPECT_EQ(Offline::instance().timings().statementLimit, std::chrono::milliseconds(2500));
}

TEST_F(EntryTest, TheStartLinkBecomesTheRootsStartParameters) {
    FakePreferences prefs;
    QWidget host;
    awaitTask(tesmaroStart(&host, QStringLiteral("tesmaro://open?oferta=tok-1&lang=de&page=9")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->params(), (TesmaroApp::StartParams{{QStringLiteral("oferta"), QStringLiteral("tok-1")},
                                                       {QStringLiteral("lang"), QStringLiteral("de")}}));
    EXPECT_EQ(root->screen(), TesmaroApp::Screen::portal);
}

TEST_F(EntryTest, ARefusedLinkStartsWithoutItAndSaysSo) {
    FakePreferences prefs;
    QWidget host;
    host.resize(900, 600);
    awaitTask(tesmaroStart(&host, QStringLiteral("tesmaro://open?oferta=a%20b")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->params().isEmpty());
    EXPECT_NE(root->screen(), TesmaroApp::Screen::portal);
    VToast *toast = root->navigator()->messages()->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("Ky link nuk është i vlefshëm. Tesmaro u hap pa të."));
}

} // namespace
} // namespace tesmaro::test
