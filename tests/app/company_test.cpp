// A membership of the signed-in user, read from the backend and from the offline copy.
#include "app/company.h"
#include "data/records/record_error.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// What each role's screens offer, as the backend's procedure table and row security allow it:
// costs; quotes and customers; sending to production and invoicing; an order's stages and
// material; the company's profile; selling prices.
TEST(Company, EachRoleIsOfferedWhatTheBackendLetsItDo) {
    // Each row gives a role and the seven answers in the order of the checks below. Field is a
    // real role that is offered nothing. The last two rows show that roles match exactly: "Owner"
    // with a capital and an empty role get no rights, so an unknown role never falls back to a
    // weaker known one.
    const struct {
        const char *role;
        bool costs, quotes, production, invoices, orders, company, prices;
    } cases[] = {{"owner", true, true, true, true, true, true, true},          {"admin", true, true, true, true, true, true, true},
                 {"accountant", true, true, true, true, true, false, true},    {"sales", false, true, true, true, true, false, true},
                 {"partner", false, true, false, false, false, false, true},   {"production", false, false, false, false, true, false, false},
                 {"field", false, false, false, false, false, false, false},   {"Owner", false, false, false, false, false, false, false},
                 {"", false, false, false, false, false, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        // Suspended is false in every row, so the table tells nothing about the rights in a
        // suspended company.
        const Company company("c-1", "Alfa PVC", c.role, false);
        EXPECT_EQ(company.canSeeCosts(), c.costs);
        EXPECT_EQ(company.canMakeQuotes(), c.quotes);
        EXPECT_EQ(company.canSendToProduction(), c.production);
        EXPECT_EQ(company.canInvoice(), c.invoices);
        EXPECT_EQ(company.canRunProduction(), c.orders);
        EXPECT_EQ(company.canManageCompany(), c.company);
        EXPECT_EQ(company.seesPrices(), c.prices);
    }
}

TEST(Company, ReadsAMembershipWithItsEmbeddedCompany) {
    // The status is raw JSON text pasted into the membership, so a string carries its own quotes
    // while null goes in bare. Only the exact lower-case word suspends; null and "Suspended" both
    // read as not suspended.
    const struct {
        const char *status;
        bool suspended;
    } cases[] = {{R"("suspended")", true}, {R"("active")", false}, {"null", false}, {R"("Suspended")", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        const Company company = Company::fromMembership(Json::parse(
            std::string(R"({"role":"admin","companies":{"id":"c-7","name":"Dritare Sh.p.k.","status":)") + c.status
            + "}}"));
        EXPECT_EQ(company.id(), "c-7");
        EXPECT_EQ(company.name(), "Dritare Sh.p.k.");
        EXPECT_EQ(company.role(), "admin");
        EXPECT_EQ(company.suspended(), c.suspended);
    }
}

TEST(Company, AMembershipWithoutItsCompanyCannotBeRead) {
    EXPECT_THROW((void)Company::fromMembership(Json::parse(R"({"role":"owner","companies":null})")), RecordError);
    // Here the company is whole but the role is missing, the other half a membership cannot do
    // without.
    EXPECT_THROW((void)Company::fromMembership(Json::parse(R"({"companies":{"id":"c-1","name":"A"}})")), RecordError);
}

TEST(Company, TheOfflineCopyHoldsIdNameRoleAndSuspended) {
    const Company company("c-9", "Beta Alu", "field", true);

    // Comparing the whole text fixes the key names, the boolean type of suspended and the absence
    // of further keys.
    EXPECT_EQ(company.toCopy().dump(), R"({"id":"c-9","name":"Beta Alu","role":"field","suspended":true})");
    EXPECT_EQ(Company::fromCopy(company.toCopy()), company);
}

} // namespace
} // namespace tesmaro
