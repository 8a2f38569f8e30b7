// The start order of the application: backend client, sign-in state, offline layer, then the root.
#include "root/entry.h"

#include "root/linked_portal.h"
#include "root/tesmaro_app.h"
#include "shared/overlay_layer.h"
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

// The offline layer is one instance shared by the whole process, so it is reset before and after
// each test to keep one test's start from reaching the next. On the way down it is reset first,
// while the base fixture is still up.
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
    // The fake is never handed to tesmaroStart, yet the start's reads are recorded on it, so it
    // has to exist before the start. The same holds in the tests below.
    FakePreferences prefs;
    // An empty list is stored beforehand, so the start finds a value to read but no entry in it.
    prefs.values()[QStringLiteral("qm.outbox")] = QStringLiteral("[]");
    QWidget host;
    awaitTask(tesmaroStart(&host));
    EXPECT_EQ(BackendClient::instance().endpoint(), backend.url());
    // Requests name the program and its build, no browser.
    EXPECT_EQ(BackendClient::instance().userAgent(), QByteArray("Tesmaro/20261203184723"));
    // The procedure does not exist and its failure is ignored: the call is made only so that a
    // request reaches the backend, whose User-Agent header is then checked as received, not just
    // as configured.
    try {
        (void)awaitTask(BackendClient::instance().rpc(QStringLiteral("no_such_procedure")));
    } catch (const std::exception &) {
    }
    // Stops the test here if nothing arrived, because back() on an empty list is undefined.
    ASSERT_FALSE(backend.requests().empty());
    EXPECT_EQ(backend.requests().back().request.header("User-Agent"), QByteArray("Tesmaro/20261203184723"));
    EXPECT_TRUE(AuthClient::instance().isInitialized());
    EXPECT_TRUE(prefs.calls().contains(QStringLiteral("get")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    // findChild also searches deeper levels; this makes sure the root sits directly in the host.
    EXPECT_EQ(root->parentWidget(), &host);
}

TEST_F(EntryTest, TheOutboxWaitsTheStatementTimeLimitOfTheBuildSettings) {
    FakePreferences prefs;
    // The variable must be set before the start, which takes the limit over into the offline
    // timings: "2500" becomes 2500 milliseconds. It is removed straight afterwards because the
    // environment is shared with the tests that follow.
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
    // Of the three query items only oferta and lang come through; page=9 is dropped. The oferta
    // parameter is what leads to the portal screen.
    EXPECT_EQ(root->params(), (TesmaroApp::StartParams{{QStringLiteral("oferta"), QStringLiteral("tok-1")},
                                                       {QStringLiteral("lang"), QStringLiteral("de")}}));
    EXPECT_EQ(root->screen(), TesmaroApp::Screen::portal);
}

TEST_F(EntryTest, ARefusedLinkStartsWithoutItAndSaysSo) {
    FakePreferences prefs;
    QWidget host;
    host.resize(900, 600);
    // The %20 decodes to a space, which a token may not contain. The whole link is then refused,
    // so the parameters are empty rather than partly filled, and the start still completes.
    awaitTask(tesmaroStart(&host, QStringLiteral("tesmaro://open?oferta=a%20b")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->params().isEmpty());
    EXPECT_NE(root->screen(), TesmaroApp::Screen::portal);
    VToast *toast = root->navigator()->messages()->current();
    ASSERT_NE(toast, nullptr);
    // The refused link brought no language, and the message appears in Albanian.
    EXPECT_EQ(toast->text(), QStringLiteral("Ky link nuk është i vlefshëm. Tesmaro u hap pa të."));
}

// A quote link handed over by a later launch opens beside what is shown (the first portal, where
// a customer may be signing, stays as it was); another link acts as the same link at the start
// would: the root view chooses its screen again, with the new link's parameters.
TEST_F(EntryTest, AHandedOverQuoteLinkOpensBesideAndOtherLinksChooseTheScreenAgain) {
    FakePreferences prefs;
    QWidget host;
    host.resize(900, 600);
    awaitTask(tesmaroStart(&host, QStringLiteral("tesmaro://open?oferta=tok-1&lang=de")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    QWidget *firstPortal = root->screenWidget();

    // The new link goes into a layer above the root view, while the root's own parameters stay at
    // tok-1 and de. The checks follow without waiting, so the link has to take effect within the
    // call.
    tesmaroOpenLink(&host, QStringLiteral("tesmaro://open?oferta=tok-2&lang=en"));
    EXPECT_EQ(root->params(), (TesmaroApp::StartParams{{QStringLiteral("oferta"), QStringLiteral("tok-1")},
                                                       {QStringLiteral("lang"), QStringLiteral("de")}}));
    EXPECT_EQ(root->screen(), TesmaroApp::Screen::portal);
    // Comparing the pointers shows that the first portal is the very same widget, not one rebuilt
    // with the same parameters, which would lose what the customer had entered.
    EXPECT_EQ(root->screenWidget(), firstPortal);
    OverlayLayer *top = root->navigator()->topLayer();
    ASSERT_NE(top, nullptr);
    auto *beside = qobject_cast<LinkedPortal *>(top->content());
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->token(), QStringLiteral("tok-2"));
    // Its language is its own: the one underneath keeps the first link's.
    EXPECT_EQ(beside->lang(), Lang::en);
    EXPECT_EQ(root->state().lang, Lang::de);
    // The same link again opens nothing more.
    tesmaroOpenLink(&host, QStringLiteral("tesmaro://open?oferta=tok-2&lang=en"));
    // Still one layer and one root: tok-2 is already open on top.
    EXPECT_EQ(root->navigator()->layerCount(), 1);
    EXPECT_EQ(host.findChildren<TesmaroApp *>().size(), 1);

    // Without a quote token the link goes to the root view itself. Its parameters replace the old
    // ones as a whole instead of being merged, so oferta and lang are gone and only signup is
    // left.
    tesmaroOpenLink(&host, QStringLiteral("https://app.tesmaro.app/?signup=1"));
    EXPECT_EQ(root->params(), (TesmaroApp::StartParams{{QStringLiteral("signup"), QStringLiteral("1")}}));
    EXPECT_NE(root->screen(), TesmaroApp::Screen::portal);
    // No language in the link: the present one stays.
    EXPECT_EQ(root->state().lang, Lang::de);
}

TEST_F(EntryTest, AHandedOverLinkThatIsNotValidKeepsTheScreenAndSaysSo) {
    FakePreferences prefs;
    QWidget host;
    host.resize(900, 600);
    awaitTask(tesmaroStart(&host, QStringLiteral("tesmaro://open?oferta=tok-1&lang=en")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    QWidget *portal = root->screenWidget();
    // Three ways to be invalid: no link at all, a token with a space in it, and a scheme that is
    // not accepted. After each one the token and the portal widget must be the same as before.
    for (const QString &link : {QString(), QStringLiteral("tesmaro://open?oferta=a%20b"), QStringLiteral("ftp://x/?oferta=t")}) {
        tesmaroOpenLink(&host, link);
        EXPECT_EQ(root->params().value(QStringLiteral("oferta")), QStringLiteral("tok-1")) << qPrintable(link);
        EXPECT_EQ(root->screenWidget(), portal) << qPrintable(link);
    }
    VToast *toast = root->navigator()->messages()->current();
    ASSERT_NE(toast, nullptr);
    // The message follows the language of the running program, English here through lang=en in the
    // start link.
    EXPECT_EQ(toast->text(), QStringLiteral("This link is not valid. Tesmaro opened without it."));
}

// Handed over while the program starts, the latest link replaces the program's argument.
TEST_F(EntryTest, ALinkHandedOverBeforeTheRootIsMountedReplacesTheArgument) {
    FakePreferences prefs;
    QWidget host;
    // No root exists in the host yet, so the link has to be kept until the start picks it up. The
    // start then uses tok-9 and ignores tok-1 from its own argument.
    tesmaroOpenLink(&host, QStringLiteral("tesmaro://open?oferta=tok-9"));
    awaitTask(tesmaroStart(&host, QStringLiteral("tesmaro://open?oferta=tok-1")));
    auto *root = host.findChild<TesmaroApp *>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->params().value(QStringLiteral("oferta")), QStringLiteral("tok-9"));
    EXPECT_EQ(root->screen(), TesmaroApp::Screen::portal);
}

} // namespace
} // namespace tesmaro::test
