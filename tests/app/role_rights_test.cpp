// What each role sees and may do, told once (RoleRights), against what the local backend lets a
// member of that role do: every right of every role, asked through the program's own client.
#include "app/role_rights.h"
#include "server/local/invoice_procedures.h"
#include "server/local/mail_out.h"
#include "server/local/quote_procedures.h"
#include "server/local/team_procedures.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/role_probes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro::test {
namespace {

using R = RoleRights;

struct RoleCase {
    const char *role;
    unsigned rights;
    QSet<int> hidden; // the shell's modules it leaves out
};

void PrintTo(const RoleCase &c, std::ostream *out) { *out << c.role; }

// The known outcomes, written out: sales sees the invoices and the money collected and issues
// invoices, without costs; the accountant and the partner quote (also from measurements); the
// accountant's shell has production and stock, production's the field.
const RoleCase kRoleCases[] = {
    {"owner", R::MakeQuotes | R::SeeCosts | R::SendToProduction | R::RunProduction | R::MoveStock | R::SeeField | R::PlanVisits |
                  R::Invoice | R::ManageCompany,
     {}},
    {"admin", R::MakeQuotes | R::SeeCosts | R::SendToProduction | R::RunProduction | R::MoveStock | R::SeeField | R::PlanVisits |
                  R::Invoice | R::ManageCompany,
     {}},
    {"sales", R::MakeQuotes | R::SendToProduction | R::RunProduction | R::MoveStock | R::SeeField | R::PlanVisits | R::Invoice, {8}},
    {"production", R::RunProduction | R::MoveStock | R::SeeField, {1, 2, 6, 8}},
    {"field", R::SeeField | R::PlanVisits, {0, 1, 2, 3, 4, 6, 7, 8}},
    {"accountant", R::MakeQuotes | R::SeeCosts | R::SendToProduction | R::RunProduction | R::SeeField | R::Invoice, {8}},
    {"partner", R::MakeQuotes | R::SeeField, {3, 4, 6, 8}},
};

unsigned rightsOf(const RoleRights &rights) {
    unsigned all = 0;
    for (unsigned bit = 1; bit <= R::ManageCompany; bit <<= 1U) {
        if (rights.has(R::Right(bit))) all |= bit;
    }
    return all;
}

class RoleRightsOnTheBackend : public CompanyBackendTest, public ::testing::WithParamInterface<RoleCase> {
protected:
    MailOut mail;
    QuoteProcedures quoteProcedures{backend};
    InvoiceProcedures invoiceProcedures{backend};
    TeamProcedures team{backend, auth, mail};
};

TEST_P(RoleRightsOnTheBackend, AreWhatTheBackendLetsTheRoleDo) {
    const RoleCase &c = GetParam();
    const QString role = QString::fromLatin1(c.role);
    const RoleRights rights = RoleRights::of(role);
    EXPECT_EQ(rightsOf(rights), c.rights);
    EXPECT_EQ(rights.hiddenModules(), c.hidden);
    EXPECT_EQ(rights.fieldHome(), role == QLatin1String("field"));

    const QString owner = userId;
    QString member = owner;
    if (role != QLatin1String("owner")) {
        member = signInAs(role + QStringLiteral("@example.com"));
        addMember(companyId, member, role);
        Offline::instance().setUserId(member);
    }
    RoleProbes probes(backend, companyId, owner);
    const std::vector<RoleProbes::Answer> answers = awaitTask(probes.ask(member));
    for (const RoleProbes::Answer &answer : answers) {
        SCOPED_TRACE(answer.what);
        EXPECT_EQ(answer.allowed, rights.has(answer.right));
    }
    EXPECT_EQ(RoleProbes::rights(answers), c.rights);
}

INSTANTIATE_TEST_SUITE_P(EveryRole, RoleRightsOnTheBackend, ::testing::ValuesIn(kRoleCases));

// Each area of the team's table stands for one right, and the shell shows a module exactly when
// the role has the right behind it.
TEST(RoleRights, TheAreasAndModulesFollowTheRights) {
    for (const QString &role : RoleRights::roles()) {
        SCOPED_TRACE(role.toStdString());
        const RoleRights rights = RoleRights::of(role);
        for (const RoleArea area : RoleRights::areas()) EXPECT_EQ(rights.has(area), rights.has(RoleRights::rightOf(area)));
        if (rights.fieldHome()) continue;
        EXPECT_EQ(rights.showsModule(R::quotes), rights.has(R::MakeQuotes));
        EXPECT_EQ(rights.showsModule(R::customers), rights.has(R::MakeQuotes));
        EXPECT_EQ(rights.showsModule(R::production), rights.has(R::RunProduction));
        EXPECT_EQ(rights.showsModule(R::stock), rights.has(R::RunProduction));
        EXPECT_EQ(rights.showsModule(R::field), rights.has(R::SeeField));
        EXPECT_EQ(rights.showsModule(R::finance), rights.has(R::Invoice));
        EXPECT_EQ(rights.showsModule(R::team), rights.has(R::ManageCompany));
        EXPECT_TRUE(rights.showsModule(R::dashboard));
        EXPECT_TRUE(rights.showsModule(R::catalog));
    }
    // A role the program does not know has no rights; its shell leaves out only the team.
    for (const char *unknown : {"installer", "Owner", ""}) {
        SCOPED_TRACE(unknown);
        const RoleRights rights = RoleRights::of(QString::fromLatin1(unknown));
        EXPECT_EQ(rightsOf(rights), 0U);
        EXPECT_EQ(rights.hiddenModules(), QSet<int>{8});
        EXPECT_FALSE(rights.fieldHome());
    }
    EXPECT_EQ(RoleRights::roles(), QStringList({"owner", "admin", "sales", "production", "field", "accountant", "partner"}));
}

} // namespace
} // namespace tesmaro::test
