// What reaches the running program from outside while the user works: a quote link handed over
// by a later launch, which opens beside the open work and leads back to it, the start link's
// portal, which leads on to the user's own screen, and an operator suspending and reactivating
// the company, which shows without a restart in a language the user picks; a member who leaves a
// company, from the field worker's home or elsewhere, finds the next company or its set-up.
#include "features/admin/admin_page.h"
#include "features/field/field_worker_home.h"
#include "features/field/measures_page.h"
#include "features/portal/portal_page.h"
#include "l10n/strings_scope.h"
#include "root/company_status_watch.h"
#include "root/linked_portal.h"
#include "root/tesmaro_app.h"
#include "server/local/admin_procedures.h"
#include "server/local/company_procedures.h"
#include "server/local/mail_out.h"
#include "server/local/root_procedures.h"
#include "shared/loader.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/support/fake_portal.h"
#include "tests/support/portal_payload.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QTest>

#include <memory>

namespace tesmaro::test {
namespace {

using Screen = TesmaroApp::Screen;

const QString kRunningPassword = QStringLiteral("dritare-2026");

class RunningProgramTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        startCatalog = std::make_shared<const Catalog>(Catalog::demo());
        Catalog::setCurrent(startCatalog);
        backend.tables().setDefault("norms", "is_active", true);
        backend.tables().insert("companies", {{"id", idFor("c-alfa")}, {"name", "Alfa PVC"}, {"status", "active"}});
        backend.tables().insert("companies", {{"id", idFor("c-beta")}, {"name", "Beta Alu"}, {"status", "active"}});
        backend.tables().insert("systems", {{"id", idFor("s-c-alfa")},
                                            {"company_id", idFor("c-alfa")},
                                            {"name", "PVC 70"},
                                            {"material", "pvc"},
                                            {"sort", 0},
                                            {"is_active", true}});
        admin = std::make_unique<AdminProcedures>(backend, auth, &mail);
    }
    void TearDown() override {
        app.reset();
        processEvents();
        client.reset();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        SignInTest::TearDown();
    }

    QString addUser(const QString &email, const char *companyId = nullptr, const char *role = "owner") {
        const QString id = auth.addUser(email, kRunningPassword);
        if (companyId != nullptr) join(id, companyId, role);
        return id;
    }
    void join(const QString &user, const char *companyId, const char *role) {
        addMember(qidFor(companyId), user, QString::fromLatin1(role));
    }
    // The field worker's home with its list loaded.
    [[nodiscard]] bool homeLoaded() const {
        auto *list = app->screenWidget() != nullptr ? app->screenWidget()->findChild<MeasuresPage *>() : nullptr;
        return list != nullptr && list->face() != MeasuresPage::Face::loading;
    }
    [[nodiscard]] QString homeTitle() const {
        auto *title = app->screenWidget() != nullptr ? findByName<VLabel>(app->screenWidget(), QStringLiteral("fieldWorkerTitle")) : nullptr;
        return title != nullptr ? title->text() : QString();
    }
    void open(TesmaroApp::StartParams params = {}) {
        app = std::make_unique<TesmaroApp>(std::move(params), *client);
        app->resize(1280, 820);
        showAndWait(app.get());
    }
    void signIn(const QString &email) { awaitTask(app->session().signIn(email, kRunningPassword)); }
    [[nodiscard]] bool reaches(Screen screen) { return eventually([&] { return app->screen() == screen; }); }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }
    [[nodiscard]] QWidget *top() const {
        OverlayLayer *layer = app->navigator()->topLayer();
        return layer != nullptr ? layer->content() : nullptr;
    }
    [[nodiscard]] QString dialogTitle() const {
        auto *title = top() != nullptr ? findByName<VLabel>(top(), QStringLiteral("dialogTitle")) : nullptr;
        return title != nullptr ? title->text() : QString();
    }
    void setStatus(const char *status) {
        backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), Json(idFor("c-alfa")), Json{{"status", status}});
    }

    MailOut mail;
    std::unique_ptr<AdminProcedures> admin;
    RootProcedures procedures{backend, auth};
    CompanyProcedures companies{backend, auth};
    FakePortal portal{backend};
    std::shared_ptr<const Catalog> startCatalog;
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    std::unique_ptr<TesmaroApp> app;
};

// The operator writes an e-mail in the console when a customer's quote link comes in from a later
// launch: the portal opens over everything, the console and its form stay as they were, and
// "Back to Tesmaro" returns to the form, whose "Send" sends what was typed.
TEST_F(RunningProgramTest, AQuoteLinkOpensBesideTheConsolesFormAndTheFormSendsAfterTheWayBack) {
    portal.add(PortalPayload::sample("sent", "de"));
    const QString ops = addUser(QStringLiteral("ops@example.com"));
    backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", ops.toStdString()}});
    addUser(QStringLiteral("owner@alfa.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ops@example.com"));
    ASSERT_TRUE(reaches(Screen::admin));
    auto *console = findByName<AdminPage>(app.get(), QStringLiteral("adminPage"));
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(eventually([&] { return console->loader()->face() == LoaderBase::Face::view; }));
    console->setSection(7);
    settle();
    clickByName(app.get(), QStringLiteral("adminEmailAll"));
    ASSERT_TRUE(eventually([&] { return dialogTitle() == QStringLiteral("E-mail · 1 marrës"); }));
    auto *subject = requireByName<VTextInput>(top(), QStringLiteral("field-subject"));
    subject->setText(QStringLiteral("Çmimet e reja"));

    QWidget *shown = app->openLink({{QStringLiteral("oferta"), QString::fromLatin1(PortalPayload::kToken)}});
    ASSERT_NE(shown, nullptr);
    settle();
    EXPECT_EQ(app->screen(), Screen::admin);
    EXPECT_EQ(findByName<AdminPage>(app.get(), QStringLiteral("adminPage")), console);
    auto *beside = qobject_cast<LinkedPortal *>(top());
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(app->navigator()->layerCount(), 2);
    ASSERT_TRUE(eventually([&] {
        auto *page = findByName<PortalPage>(beside, QStringLiteral("portalPage"));
        return page != nullptr && page->state()->fields().data != nullptr;
    }));
    // The quote's language is the portal's own; the operator's stays.
    EXPECT_EQ(beside->lang(), Lang::de);
    EXPECT_EQ(app->state().lang, Lang::sq);
    EXPECT_EQ(beside->back()->label(), QStringLiteral("Zurück zu Tesmaro"));
    settle();
    saveGrab(app.get(), QStringLiteral("root/link_beside_console"));

    click(beside->back());
    ASSERT_TRUE(eventually([&] { return app->navigator()->layerCount() == 1; }));
    settle();
    EXPECT_EQ(dialogTitle(), QStringLiteral("E-mail · 1 marrës"));
    EXPECT_EQ(requireByName<VTextInput>(top(), QStringLiteral("field-subject")), subject);
    EXPECT_EQ(subject->text(), QStringLiteral("Çmimet e reja"));
    clickByName(top(), QStringLiteral("save"));
    ASSERT_TRUE(eventually([&] { return mail.sent().size() == 1; }));
    EXPECT_EQ(mail.sent()[0].subject, QStringLiteral("Çmimet e reja"));
    EXPECT_EQ(mail.sent()[0].to, QStringLiteral("owner@alfa.com"));
}

// Started with a quote link, the program shows the portal; "Back to Tesmaro" leaves it for the
// screen the session calls for, and the link does not come back.
TEST_F(RunningProgramTest, ThePortalOfTheStartLinkLeadsBackToTheUsersOwnScreen) {
    portal.add(PortalPayload::sample("sent", "sq"));
    addUser(QStringLiteral("ana@alfa.com"), "c-alfa");
    open({{QStringLiteral("oferta"), QString::fromLatin1(PortalPayload::kToken)}});
    signIn(QStringLiteral("ana@alfa.com"));
    ASSERT_TRUE(reaches(Screen::portal));
    auto *linked = qobject_cast<LinkedPortal *>(app->screenWidget());
    ASSERT_NE(linked, nullptr);
    click(linked->back());
    ASSERT_TRUE(reaches(Screen::shell));
    EXPECT_FALSE(app->params().contains(QStringLiteral("oferta")));
    // The company's own catalogue is loaded for it, the portal's gone.
    EXPECT_TRUE(app->state().repo);
    ASSERT_TRUE(app->state().catalog);
    EXPECT_EQ(Catalog::current(), app->state().catalog);
}

// An operator suspends the company while its member works: the next status read (here a move to
// another module) shows the notice instead of empty lists; the notice offers the interface
// languages; reactivating shows the company's screens again, with its catalogue read anew.
TEST_F(RunningProgramTest, ASuspensionAndAReactivationShowWithoutARestart) {
    addUser(QStringLiteral("ana@alfa.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ana@alfa.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    EXPECT_TRUE(app->statusWatch().timer().isActive());
    EXPECT_EQ(app->statusWatch().timer().interval(), CompanyStatusWatch::kEveryMs);

    setStatus("suspended");
    app->_go(1);
    ASSERT_TRUE(reaches(Screen::suspended));
    QWidget *notice = app->screenWidget();
    EXPECT_EQ(requireByName<VLabel>(notice, QStringLiteral("suspendedHeading"))->text(),
              QStringLiteral("Llogaria e kompanisë është pezulluar"));
    QWidget *langs = requireByName<QWidget>(notice, QStringLiteral("suspendedLang"));
    // "EN", the middle third of the switch.
    QWidget *english = langs->childAt(langs->width() / 2, langs->height() / 2);
    ASSERT_NE(english, nullptr);
    click(english);
    settle();
    EXPECT_EQ(app->state().lang, Lang::en);
    EXPECT_EQ(app->screenWidget(), notice);
    EXPECT_EQ(requireByName<VLabel>(notice, QStringLiteral("suspendedHeading"))->text(), QStringLiteral("The company account is suspended"));
    saveGrab(app.get(), QStringLiteral("root/suspended_while_running_en"));

    backend.clearRequests();
    setStatus("active");
    awaitTask(app->statusWatch().check());
    ASSERT_TRUE(reaches(Screen::shell));
    bool catalogueRead = false;
    for (const QByteArray &line : backend.requestLines()) catalogueRead = catalogueRead || line.contains("/rest/v1/systems");
    EXPECT_TRUE(catalogueRead);
}

// A field worker of two companies leaves the first from the more menu of the home, with the
// profile's confirmation: the program shows the second company's home; leaving that one too leads
// to the company set-up.
TEST_F(RunningProgramTest, AFieldWorkerLeavesFromTheHomeForTheNextCompanyThenTheSetUp) {
    const QString worker = addUser(QStringLiteral("besa@alfa.com"), "c-alfa", "field");
    join(worker, "c-beta", "field");
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("besa@alfa.com"));
    ASSERT_TRUE(reaches(Screen::fieldHome));
    ASSERT_EQ(homeTitle(), QStringLiteral("Alfa PVC"));
    const auto leaveFromTheMenu = [&](const QString &company) {
        auto *home = findByName<FieldWorkerHome>(app->screenWidget(), QStringLiteral("fieldWorkerHome"));
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(eventually([&] { return homeLoaded(); }));
        click(home->moreButton());
        ASSERT_TRUE(eventually([&] { return findByName(app->navigator(), QStringLiteral("menu-leave")) != nullptr; }));
        clickByName(app->navigator(), QStringLiteral("menu-leave"));
        ASSERT_TRUE(eventually([&] { return dialogTitle() == QStringLiteral("Leave %1?").arg(company); }));
        EXPECT_EQ(requireByName<VLabel>(top(), QStringLiteral("leaveText"))->text(),
                  QStringLiteral("You will no longer have access to %1. The quotes and measurements you made stay with the company.")
                      .arg(company));
        settle();
        saveGrab(app.get(), QStringLiteral("root/field_home_leave_") + company.section(u' ', 0, 0).toLower());
        clickByName(top(), QStringLiteral("confirmLeave"));
    };
    leaveFromTheMenu(QStringLiteral("Alfa PVC"));
    ASSERT_TRUE(eventually([&] { return app->screen() == Screen::fieldHome && homeTitle() == QStringLiteral("Beta Alu"); }));
    EXPECT_EQ(app->session().companies().size(), 1U);
    EXPECT_EQ(app->navigator()->messages()->current() != nullptr ? app->navigator()->messages()->current()->text() : QString(),
              QStringLiteral("You left Alfa PVC."));
    ASSERT_TRUE(eventually([&] { return homeLoaded(); }));
    settle();
    saveGrab(app.get(), QStringLiteral("root/field_home_after_leaving"));
    leaveFromTheMenu(QStringLiteral("Beta Alu"));
    ASSERT_TRUE(reaches(Screen::setup));
    EXPECT_TRUE(backend.tables().rowsWhere("memberships", "user_id", Json(worker.toStdString())).empty());
}

// A member taken out of the company elsewhere (left from another computer, or removed by an admin)
// moves on at the next read of the company's status, as a suspension shows: told that the access
// ended, with the set-up of a company of their own when they ask for it.
TEST_F(RunningProgramTest, AMemberWhoLeftElsewhereMovesOnAtTheNextRead) {
    const QString worker = addUser(QStringLiteral("besa@alfa.com"), "c-alfa", "field");
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("besa@alfa.com"));
    ASSERT_TRUE(reaches(Screen::fieldHome));
    for (const Json &member : backend.tables().rowsWhere("memberships", "user_id", Json(worker.toStdString()))) {
        backend.tables().remove(QStringLiteral("memberships"), member["id"]);
    }
    awaitTask(app->statusWatch().check());
    ASSERT_TRUE(reaches(Screen::accessEnded));
    EXPECT_TRUE(app->session().companies().empty());
    clickByName(app->screenWidget(), QStringLiteral("ownCompany"));
    ASSERT_TRUE(reaches(Screen::setup));
}

} // namespace
} // namespace tesmaro::test
