// A membership of the signed-in user, read from the backend and from the offline copy.
#include "app/company.h"
#include "data/records/record_error.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

TEST(Company, CostsAreForOwnersAdminsAndAccountantsOnly) {
    const struct {
        const char *role;
        bool canSeeCosts;
    } cases[] = {{"owner", true},  {"admin", true},    {"accountant", true}, {"sales", false},
                 {"production", false}, {"field", false}, {"partner", false},   {"Owner", false},
                 {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(Company("c-1", "Alfa PVC", c.role, false).canSeeCosts(), c.canSeeCosts);
    }
}

TEST(Company, ReadsAMembershipWithItsEmbeddedCompany) {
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
    EXPECT_THROW((void)Company::fromMembership(Json::parse(R"({"companies":{"id":"c-1","name":"A"}})")), RecordError);
}

TEST(Company, TheOfflineCopyHoldsIdNameRoleAndSuspended) {
    const Company company("c-9", "Beta Alu", "field", true);

    EXPECT_EQ(company.toCopy().dump(), R"({"id":"c-9","name":"Beta Alu","role":"field","suspended":true})");
    EXPECT_EQ(Company::fromCopy(company.toCopy()), company);
}

} // namespace
} // namespace tesmaro
