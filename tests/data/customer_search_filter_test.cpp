// The "contains" search over several columns: whatever the user types, it stays one value of
// the filter and matches itself.
#include "data/backend/backend_client.h"
#include "tests/data/support/awkward_customers.h"
#include "tests/support/backend_test.h"

#include <QStringList>

namespace tesmaro::test {
namespace {

struct SearchCase {
    const char *text;
    QStringList names; // the customers found, in any order
};

void PrintTo(const SearchCase &c, std::ostream *out) {
    *out << '"' << c.text << '"';
}

class CustomerSearchFilter : public BackendTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        addCompany(qidFor("c-2"));
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
        addAwkwardCustomers(backend.tables(), idFor("c-1"), idFor("c-2"));
    }
};

TEST_P(CustomerSearchFilter, FindsExactlyTheCustomersContainingTheText) {
    const SearchCase &c = GetParam();
    const std::vector<Json> rows =
        awaitTask(client().from("customers").select("*").eq("company_id", idFor("c-1"))
                      .orContains({"name", "phone", "city", "email"}, QString::fromUtf8(c.text))
                      .order("created_at", Desc).limit(500).list());
    QStringList names;
    for (const Json &row : rows) names << QString::fromStdString(row["name"].get<std::string>());
    names.sort();
    QStringList expected = c.names;
    expected.sort();
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, CustomerSearchFilter,
    ::testing::Values(SearchCase{",", {"Ana, Vila"}}, SearchCase{"\"", {"Studio \"Drita\""}},
                      SearchCase{"%", {"Zbritje 100%"}}, SearchCase{"_", {"snake_case"}},
                      SearchCase{"\\", {"back\\slash"}}, SearchCase{"+", {"A+B Dyer", "Besa"}},
                      SearchCase{"A+B", {"A+B Dyer"}}, SearchCase{"(PVC)", {"Dritare (PVC)"}},
                      SearchCase{")", {"Dritare (PVC)"}}, SearchCase{"drita", {"Studio \"Drita\"", "Dritare (PVC)"}},
                      SearchCase{"TIRANË", {"Besa"}}, SearchCase{"example.al", {"Besa"}},
                      SearchCase{"x\"),name.ilike.*", {}}, SearchCase{"a,name.ilike.%", {}},
                      // '*' cannot be escaped for the backend: it matches any one character,
                      // never a run of them.
                      SearchCase{"r*l", {"star*light"}}, SearchCase{"a*c", {}}));

} // namespace
} // namespace tesmaro::test
