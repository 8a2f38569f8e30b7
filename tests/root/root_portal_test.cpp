// The customer portal inside the root view: it keeps its page and state through a change of
// language, and nobody's session (a user signing in meanwhile) loads a repository or a company
// catalogue over the portal's own.
#include "features/portal/portal_page.h"
#include "l10n/strings_scope.h"
#include "root/tesmaro_app.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "tests/support/portal_payload.h"
#include "tests/support/fake_portal.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <memory>

namespace tesmaro::test {
namespace {

const QString kRootPortalPassword = QStringLiteral("dritare-2026");

// Both tests start the program with the portal token under "oferta" and no language, so the
// language they see comes from the quote's payload or from the menu.
class RootPortalTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        client = std::make_unique<AuthClient>();
        backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json(false); }, QStringList{});
        backend.tables().insert("companies", {{"id", idFor("c-portal")}, {"name", "Alfa PVC"}, {"status", "active"}});
        backend.tables().insert("systems", {{"id", idFor("s-c-portal")}, {"company_id", idFor("c-portal")}, {"name", "PVC 70"}, {"is_active", true}});
    }
    void TearDown() override {
        // The program was built on a reference to the client, so it goes first, and queued events
        // run while the client still exists.
        app.reset();
        processEvents();
        client.reset();
        // The current catalogue is shared by the whole process; putting the demo one back keeps
        // the portal's catalogue out of the next test.
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        SignInTest::TearDown();
    }

    // Searches the program anew on each call, so comparing the result with an earlier pointer
    // shows whether the page was rebuilt; null when there is no such page.
    [[nodiscard]] PortalPage *page() const { return findByName<PortalPage>(app.get(), QStringLiteral("portalPage")); }

    std::unique_ptr<AuthClient> client;
    std::unique_ptr<TesmaroApp> app;
    FakePortal portal{backend};
};

TEST_F(RootPortalTest, TheQuotesLanguageAndTheMenusKeepThePageAndLoadItOnce) {
    portal.add(PortalPayload::sample("sent", "de"));
    app = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{{QStringLiteral("oferta"), QString::fromLatin1(PortalPayload::kToken)}},
                                       *client);
    app->resize(1100, 820);
    showAndWait(app.get());
    ASSERT_EQ(app->screen(), TesmaroApp::Screen::portal);
    PortalPage *shown = page();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(eventually([&] { return app->state().lang == Lang::de; }));
    processEvents();
    EXPECT_EQ(page(), shown);
    EXPECT_EQ(app->stringsScope()->s().lang(), Lang::de);

    clickByName(shown, QStringLiteral("portalLang"));
    processEvents();
    // The language menu opens as a layer of the navigator, so its entry is looked up there and not
    // under the page.
    clickByName(app->navigator()->topLayer(), QStringLiteral("lang-fr"));
    ASSERT_TRUE(eventually([&] { return app->state().lang == Lang::fr; }));
    processEvents();
    EXPECT_EQ(page(), shown);
    // Counted after both language changes, to German and then French: a reload at either one would
    // make it 2.
    EXPECT_EQ(portal.callsOf("portal_quote").size(), 1U);
    EXPECT_FALSE(shown->state()->fields().loading);
    saveGrab(app.get(), QStringLiteral("portal/root_fr"));
}

TEST_F(RootPortalTest, ASignInMeanwhileLoadsNoCompanyCatalogue) {
    portal.add(PortalPayload::sample("sent", "sq"));
    const QString user = auth.addUser(QStringLiteral("ana@example.com"), kRootPortalPassword);
    // An active membership gives the session a company whose catalogue could be loaded; without
    // one the checks below would prove little.
    backend.tables().insert("memberships",
                            {{"user_id", user.toStdString()}, {"company_id", idFor("c-portal")}, {"role", "owner"}, {"is_active", true}});
    app = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{{QStringLiteral("oferta"), QString::fromLatin1(PortalPayload::kToken)}},
                                       *client);
    app->resize(1100, 820);
    showAndWait(app.get());
    ASSERT_TRUE(eventually([&] { return page() != nullptr && page()->state()->fields().data != nullptr; }));
    const std::shared_ptr<const Catalog> portalCatalog = page()->state()->fields().data->catalog;
    // Cleared only once the portal has its data, so the lines read below come from the sign-in
    // onwards.
    backend.clearRequests();
    awaitTask(app->session().signIn(QStringLiteral("ana@example.com"), kRootPortalPassword));
    // A request that must not come offers no condition to wait for, so a late one gets half a
    // second to show up.
    QTest::qWait(500);
    for (const QByteArray &line : backend.requestLines()) {
        // Matched as substrings: "/rest/v1/glass" also catches a read of "/rest/v1/glass_types".
        EXPECT_FALSE(line.contains("/rest/v1/systems") || line.contains("/rest/v1/articles") || line.contains("/rest/v1/glass"))
            << line.toStdString();
    }
    EXPECT_EQ(app->screen(), TesmaroApp::Screen::portal);
    EXPECT_FALSE(app->state().repo);
    // Compares the pointers, so even an equal catalogue loaded again would fail here.
    EXPECT_EQ(Catalog::current(), portalCatalog);
}

} // namespace
} // namespace tesmaro::test
