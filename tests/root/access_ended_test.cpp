// A member's access switched off by the company's owner while the member's program runs: the owner
// works through a client of their own against the local backend, the member's program learns of it
// (a write refused, or the minute's read of the company), tells the member their access ended,
// closes what belonged to the company and does not invite them to set up a company as if nothing
// had happened; a member of another company moves on to it; access given back shows again.
#include "app/app_notification.h"
#include "app/push.h"
#include "root/company_status_watch.h"
#include "root/tesmaro_app.h"
#include "server/local/company_procedures.h"
#include "server/local/root_procedures.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_label.h"
#include "shared/v_text_button.h"
#include "shared/v_text_input.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace tesmaro::test {
namespace {

using Screen = TesmaroApp::Screen;

const QString kEndedPassword = QStringLiteral("dritare-2026");

class AccessEndedTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        backend.tables().setDefault("norms", "is_active", true);
        for (const auto &[id, name] : {std::pair{"c-alfa", "Alfa PVC"}, std::pair{"c-beta", "Beta Alu"}}) {
            backend.tables().insert("companies", {{"id", idFor(id)}, {"name", name}, {"status", "active"}, {"onboarding", {{"hidden", true}}}});
            backend.tables().insert("systems", {{"id", idFor(std::string("s-") + id)}, {"company_id", idFor(id)}, {"name", "PVC 70"},
                                                {"material", "pvc"}, {"sort", 0}, {"is_active", true}});
        }
        owner = auth.addUser(QStringLiteral("mira@alfa.com"), kEndedPassword);
        addMember(qidFor("c-alfa"), owner, QStringLiteral("owner"));
        member = auth.addUser(QStringLiteral("sali@alfa.com"), kEndedPassword);
        addMember(qidFor("c-alfa"), member, QStringLiteral("sales"));
    }

    void TearDown() override {
        app.reset();
        processEvents();
        client.reset();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        SignInTest::TearDown();
    }

    void open() {
        app = std::make_unique<TesmaroApp>(TesmaroApp::StartParams{{QStringLiteral("lang"), QStringLiteral("en")}}, *client);
        seen.clear();
        QObject::connect(app.get(), &TesmaroApp::screenChanged, [this](Screen screen) { seen.push_back(screen); });
        app->resize(1280, 820);
        showAndWait(app.get());
    }
    void signIn(const QString &email) { awaitTask(app->session().signIn(email, kEndedPassword)); }
    [[nodiscard]] bool reaches(Screen screen) { return eventually([&] { return app->screen() == screen; }, std::chrono::seconds(15)); }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }
    [[nodiscard]] QWidget *top() const {
        OverlayLayer *layer = app->navigator()->topLayer();
        return layer != nullptr ? layer->content() : nullptr;
    }
    [[nodiscard]] QString message() const {
        VToast *toast = app->navigator()->messages()->current();
        return toast != nullptr ? toast->text() : QString();
    }
    // Whether some text on screen reads so.
    [[nodiscard]] bool shows(const QString &text) const {
        for (VLabel *label : app->findChildren<VLabel *>()) {
            if (label->isVisible() && label->text() == text) return true;
        }
        return false;
    }

    // The owner's own client: their access token, their request, straight to the backend.
    void ownerSets(const QString &user, bool active) {
        const QString token = auth.sessionFor(QStringLiteral("mira@alfa.com")).accessToken;
        QNetworkAccessManager network;
        QUrl url = backend.url().resolved(QUrl(QStringLiteral("/rest/v1/memberships")));
        url.setQuery(QStringLiteral("user_id=eq.%1&company_id=eq.%2").arg(user, qidFor("c-alfa")));
        QNetworkRequest request(url);
        request.setRawHeader("apikey", BackendServer::kKey);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("Prefer", "return=representation");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.sendCustomRequest(request, "PATCH", QByteArray::fromStdString(Json{{"is_active", active}}.dump()));
        ASSERT_TRUE(eventually([&] { return reply->isFinished(); }));
        const Json rows = Json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
        ASSERT_EQ(rows[0].value("is_active", Json()), Json(active));
    }

    // The member, in sales, at the customers with "New customer" open and a name typed, a floating
    // message of the company on screen.
    void typingANewCustomer() {
        open();
        signIn(QStringLiteral("sali@alfa.com"));
        ASSERT_TRUE(reaches(Screen::shell));
        clickByName(app.get(), QStringLiteral("shell-nav-2"));
        ASSERT_TRUE(eventually([&] { return findByName(app.get(), QStringLiteral("customersNew")) != nullptr; }));
        settle();
        clickByName(app.get(), QStringLiteral("customersNew"));
        ASSERT_TRUE(eventually([&] { return top() != nullptr && findByName(top(), QStringLiteral("customerName")) != nullptr; }));
        settle();
        auto *name = requireByName<VTextInput>(top(), QStringLiteral("customerName"));
        click(name->editor());
        QTest::keyClicks(name->editor(), QStringLiteral("Arta Berisha"));
        EXPECT_EQ(name->text(), QStringLiteral("Arta Berisha"));
        Q_EMIT Push::instance().incoming(AppNotification::fromJson(Json{{"id", idFor("n-accepted")},
                                                                        {"kind", "quote_accepted"},
                                                                        {"title", "Oferta u pranua"},
                                                                        {"body", "Q-0001"},
                                                                        {"created_at", "2026-12-16T10:00:00Z"},
                                                                        {"data", {{"quote_id", idFor("q-1")}}}}));
        ASSERT_FALSE(message().isEmpty());
        // The message fades in.
        QTest::qWait(400);
        settle();
    }

    // What the notice shows, and what no longer does.
    void toldAccessEnded(const QString &grab) {
        ASSERT_TRUE(reaches(Screen::accessEnded)) << int(app->screen());
        settle();
        EXPECT_EQ(app->navigator()->layerCount(), 0) << "the company's dialog is still open";
        EXPECT_EQ(message(), QString()) << "the company's message is still on screen";
        EXPECT_EQ(requireByName<VLabel>(app->screenWidget(), QStringLiteral("accessEndedHeading"))->text(),
                  QStringLiteral("Your access to Alfa PVC has ended"));
        EXPECT_EQ(requireByName<VLabel>(app->screenWidget(), QStringLiteral("accessEndedLine"))->text(),
                  QStringLiteral("You are no longer a member of Alfa PVC, or your access was switched off. To work in it again, ask its "
                                 "owner or an administrator to give you access."));
        EXPECT_EQ(requireByName<VTextButton>(app->screenWidget(), QStringLiteral("ownCompany"))->label(), QStringLiteral("Set up your own company"));
        EXPECT_EQ(requireByName<VTextButton>(app->screenWidget(), QStringLiteral("signOut"))->label(), QStringLiteral("Sign out"));
        EXPECT_FALSE(shows(QStringLiteral("Set up your company")));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), Screen::setup), 0) << "the set-up was shown on the way";
        // The language switch slides to its choice.
        QTest::qWait(300);
        saveGrab(app.get(), grab);
    }

    QString owner;
    QString member;
    std::vector<Screen> seen;
    RootProcedures procedures{backend, auth};
    CompanyProcedures companies{backend, auth};
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    std::unique_ptr<TesmaroApp> app;
};

// The owner switches the member's access off while "New customer" is open with a name typed; the
// member presses Save: the refusal leads the program to the company's state at once.
TEST_F(AccessEndedTest, SaveAfterTheOwnerSwitchedAccessOffTellsTheMemberAndClosesTheCompanysDialog) {
    typingANewCustomer();
    saveGrab(app.get(), QStringLiteral("root/access_ended_1_typing"));
    ownerSets(member, false);
    clickByName(top(), QStringLiteral("customerSave"));
    toldAccessEnded(QStringLiteral("root/access_ended_2_notice"));
    EXPECT_TRUE(backend.tables().rowsWhere("customers", "name", Json("Arta Berisha")).empty());
    // What the member may do: a company of their own, only when they ask for it.
    clickByName(app->screenWidget(), QStringLiteral("ownCompany"));
    ASSERT_TRUE(reaches(Screen::setup));
    settle();
    EXPECT_TRUE(shows(QStringLiteral("Set up your company")));
}

// Without any write, the minute's read of the company finds it gone; the notice follows the
// language picked; access given back shows the company's screens again without a restart, and
// signing out leads to the sign-in.
TEST_F(AccessEndedTest, TheMinutesReadFindsTheAccessEndedAndAccessGivenBackShowsTheCompanyAgain) {
    typingANewCustomer();
    EXPECT_TRUE(app->statusWatch().timer().isActive());
    EXPECT_EQ(app->statusWatch().timer().interval(), CompanyStatusWatch::kEveryMs);
    ownerSets(member, false);
    awaitTask(app->statusWatch().check());
    toldAccessEnded(QStringLiteral("root/access_ended_minute_en"));
    EXPECT_TRUE(app->statusWatch().timer().isActive()) << "nothing watches for access given back";

    QWidget *langs = requireByName<QWidget>(app->screenWidget(), QStringLiteral("accessEndedLang"));
    click(langs->childAt(langs->width() / 6, langs->height() / 2));
    settle();
    EXPECT_EQ(requireByName<VLabel>(app->screenWidget(), QStringLiteral("accessEndedHeading"))->text(),
              QStringLiteral("Qasja juaj në Alfa PVC ka përfunduar"));
    EXPECT_EQ(requireByName<VTextButton>(app->screenWidget(), QStringLiteral("ownCompany"))->label(), QStringLiteral("Krijoni kompaninë tuaj"));
    QTest::qWait(300);
    saveGrab(app.get(), QStringLiteral("root/access_ended_minute_sq"));

    ownerSets(member, true);
    awaitTask(app->statusWatch().check());
    ASSERT_TRUE(reaches(Screen::shell));
    EXPECT_EQ(app->session().company()->name(), QStringLiteral("Alfa PVC"));
    EXPECT_FALSE(app->session().endedCompany());

    ownerSets(member, false);
    awaitTask(app->statusWatch().check());
    ASSERT_TRUE(reaches(Screen::accessEnded));
    clickByName(app->screenWidget(), QStringLiteral("signOut"));
    ASSERT_TRUE(reaches(Screen::signIn));
}

// A member of two companies whose access to the one on screen ended moves to the other, told why,
// with nothing of the first left open.
TEST_F(AccessEndedTest, AMemberOfAnotherCompanyMovesToItAndIsToldWhy) {
    addMember(qidFor("c-beta"), member, QStringLiteral("accountant"));
    typingANewCustomer();
    ASSERT_EQ(app->session().company()->name(), QStringLiteral("Alfa PVC"));
    ownerSets(member, false);
    clickByName(top(), QStringLiteral("customerSave"));
    // The other company's screens, once its catalogue is in.
    ASSERT_TRUE(eventually([&] {
        return app->state().lastCompanyId == qidFor("c-beta") && app->state().catalog != nullptr && app->screen() == Screen::shell;
    }));
    QTest::qWait(400);
    settle();
    EXPECT_EQ(app->navigator()->layerCount(), 0);
    EXPECT_EQ(message(), QStringLiteral("Your access to Alfa PVC has ended."));
    // The customers again, the other company's, with no new customer of the first left open.
    EXPECT_EQ(app->state().moduleIndex, 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Screen::setup), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Screen::accessEnded), 0);
    saveGrab(app.get(), QStringLiteral("root/access_ended_other_company"));
}

// Access switched off while the program was closed: the next start tells so too, instead of the
// set-up; leaving a company from the program itself is the member's own doing, and leads to the
// set-up as before.
TEST_F(AccessEndedTest, AStartAfterTheAccessEndedTellsSoAndLeavingIsNoEnd) {
    open();
    signIn(QStringLiteral("sali@alfa.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    app.reset();
    client = std::make_unique<AuthClient>();
    ownerSets(member, false);
    open();
    signIn(QStringLiteral("sali@alfa.com"));
    toldAccessEnded(QStringLiteral("root/access_ended_at_start"));

    awaitTask(app->session().signOut());
    ASSERT_TRUE(reaches(Screen::signIn));
    ownerSets(member, true);
    signIn(QStringLiteral("sali@alfa.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    seen.clear();
    awaitTask(app->session().leaveCompany(qidFor("c-alfa")));
    ASSERT_TRUE(reaches(Screen::setup));
    EXPECT_FALSE(app->session().endedCompany());
}

} // namespace
} // namespace tesmaro::test
