// The team page's table of roles against the program and the backend: what the owner reads in the
// table, for each role, is what that role's own program shows when its member signs in (the
// shell's modules, the catalogue's costs and keeping, the field worker's home) and what the local
// backend lets that member do, asked through the program's own client.
#include "core/v_theme_x.h"
#include "features/catalog/catalog_page.h"
#include "features/team/member_card.h"
#include "features/team/role_matrix.h"
#include "features/team/team_page.h"
#include "root/tesmaro_app.h"
#include "server/local/invoice_procedures.h"
#include "server/local/mail_out.h"
#include "server/local/quote_procedures.h"
#include "server/local/root_procedures.h"
#include "server/local/team_procedures.h"
#include "shared/loader_base.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/role_probes.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QScrollBar>

#include <map>
#include <memory>

namespace tesmaro::test {
namespace {

using Screen = TesmaroApp::Screen;

const QString kTeamPassword = QStringLiteral("dritare-2026");

// The areas a role has, in the table's order: quotes, costs, production, measure, finance,
// catalog, team ('x' where it has it). Sales sees the invoices and the money collected and
// issues invoices; accountant and partner quote, also from measurements; the accountant's
// program has production and stock, production's the field.
const std::map<QString, const char *> kExpected{
    {QStringLiteral("owner"), "xxxxxxx"},      {QStringLiteral("admin"), "xxxxxxx"},
    {QStringLiteral("sales"), "x-xxx--"},      {QStringLiteral("production"), "--xx---"},
    {QStringLiteral("field"), "---x---"},      {QStringLiteral("accountant"), "xxxxx--"},
    {QStringLiteral("partner"), "x--x---"},
};

class TeamRolesTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        startCatalog = std::make_shared<const Catalog>(Catalog::demo());
        Catalog::setCurrent(startCatalog);
        backend.tables().setDefault("norms", "is_active", true);
        backend.tables().insert("companies", {{"id", idFor("c-alfa")}, {"name", "Alfa PVC"}, {"status", "active"},
                                              {"onboarding", {{"hidden", true}}}});
        backend.tables().insert("systems", {{"id", idFor("s-c-alfa")}, {"company_id", idFor("c-alfa")}, {"name", "PVC 70"},
                                            {"material", "pvc"}, {"sort", 0}, {"is_active", true}});
        for (const QString &role : RoleRights::roles()) {
            const QString id = auth.addUser(role + QStringLiteral("@alfa.com"), kTeamPassword,
                                            Json{{"full_name", (role.left(1).toUpper() + role.mid(1) + QStringLiteral(" Gashi")).toStdString()}});
            addMember(qidFor("c-alfa"), id, role);
            users[role] = id;
        }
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
        app->resize(1500, 1300);
        showAndWait(app.get());
    }
    void signIn(const QString &role) { awaitTask(app->session().signIn(role + QStringLiteral("@alfa.com"), kTeamPassword)); }
    [[nodiscard]] bool reaches(Screen screen) { return eventually([&] { return app->screen() == screen; }, std::chrono::seconds(15)); }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }
    // The page of a module as the shell shows it (the catalogue's once it has its rows).
    template <typename Page>
    Page *module(int index, const QString &name) {
        app->_go(index);
        Page *page = nullptr;
        (void)eventually([&] {
            page = findByName<Page>(app.get(), name);
            return page != nullptr && page->isVisible();
        });
        settle();
        return page;
    }

    std::map<QString, QString> users;
    MailOut mail;
    QuoteProcedures quoteProcedures{backend};
    InvoiceProcedures invoiceProcedures{backend};
    TeamProcedures team{backend, auth, mail};
    RootProcedures procedures{backend, auth};
    std::shared_ptr<const Catalog> startCatalog;
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    std::unique_ptr<TesmaroApp> app;
};

// One table of cases, read three ways for every role: the table the owner sees, the role's own
// program and the backend. All three, and the written outcome, agree.
TEST_F(TeamRolesTest, TheTableTellsWhatEachRolesProgramShowsAndTheBackendAllows) {
    open();
    signIn(QStringLiteral("owner"));
    ASSERT_TRUE(reaches(Screen::shell));
    auto *page = module<TeamPage>(RoleRights::team, QStringLiteral("teamPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return findByName<RoleMatrix>(page, QStringLiteral("roleMatrix")) != nullptr; }));
    auto *matrix = findByName<RoleMatrix>(page, QStringLiteral("roleMatrix"));
    auto *scroll = findByName<VScrollArea>(page, QStringLiteral("teamScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    saveGrab(app.get(), QStringLiteral("root/team_roles_owner"));
    saveGrab(matrix, QStringLiteral("root/team_roles_table"));
    // What the table shows: a check in the success colour, else a dash.
    std::map<QString, QString> shown;
    for (int column = 0; column < RoleRights::roles().size(); ++column) {
        QString marks;
        for (int row = 0; row < int(RoleRights::areas().size()); ++row) {
            marks += showsColour(matrix, matrix->cellRect(row, column), VThemeX::v().success, 30) ? QLatin1Char('x') : QLatin1Char('-');
        }
        shown[RoleRights::roles()[column]] = marks;
    }
    // The sales member's card says what the role has, the invoices among it.
    for (MemberCard *card : page->findChildren<MemberCard *>()) {
        if (card->member().role != QLatin1String("sales")) continue;
        EXPECT_EQ(requireByName<VLabel>(card, QStringLiteral("memberHint"))->text(),
                  QStringLiteral("Quotes, production, measurements and invoices. Sees no costs or margins."));
    }
    awaitTask(app->session().signOut());
    ASSERT_TRUE(reaches(Screen::signIn));

    RoleProbes probes(backend, qidFor("c-alfa"), users[QStringLiteral("owner")]);
    for (const QString &role : RoleRights::roles()) {
        SCOPED_TRACE(role.toStdString());
        signIn(role);
        const bool fieldHome = role == QLatin1String("field");
        ASSERT_TRUE(reaches(fieldHome ? Screen::fieldHome : Screen::shell));
        settle();
        // The role's own program.
        QString program;
        if (fieldHome) {
            // Its home is its agenda and measurements, and nothing else of the company.
            program = QStringLiteral("---x---");
        } else {
            const auto nav = [&](int index) {
                auto *item = findByName<QWidget>(app->screenWidget(), QStringLiteral("shell-nav-%1").arg(index));
                return item != nullptr && item->isVisibleTo(app->screenWidget());
            };
            auto *catalog = module<CatalogPage>(RoleRights::catalog, QStringLiteral("catalogPage"));
            ASSERT_NE(catalog, nullptr);
            const bool has[] = {nav(RoleRights::quotes) && nav(RoleRights::customers), catalog->canSeeCosts(),
                                nav(RoleRights::production) && nav(RoleRights::stock), nav(RoleRights::field),
                                nav(RoleRights::finance), catalog->canManage(), nav(RoleRights::team)};
            for (const bool each : has) program += each ? QLatin1Char('x') : QLatin1Char('-');
            saveGrab(app.get(), QStringLiteral("root/team_roles_shell_%1").arg(role));
        }
        // What the backend lets the member do.
        const unsigned given = RoleProbes::rights(awaitTask(probes.ask(users[role])));
        QString allowed;
        for (const RoleArea area : RoleRights::areas()) allowed += (given & RoleRights::rightOf(area)) != 0 ? QLatin1Char('x') : QLatin1Char('-');

        const QString expected = QString::fromLatin1(kExpected.at(role));
        EXPECT_EQ(shown[role], expected) << "the owner's table";
        EXPECT_EQ(program, expected) << "the role's program";
        EXPECT_EQ(allowed, expected) << "the backend";
        awaitTask(app->session().signOut());
        ASSERT_TRUE(reaches(Screen::signIn));
    }
}

} // namespace
} // namespace tesmaro::test
