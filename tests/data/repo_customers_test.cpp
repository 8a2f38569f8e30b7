// Customers through the repository: the company's newest customers with their cached copy, and the
// search, which no text can turn into another filter, online or on the cached list.
#include "data/backend/backend_error.h"
#include "tests/data/support/awkward_customers.h"
#include "tests/data/support/offline_repo_test.h"

#include <QStringList>

namespace tesmaro::test {
namespace {

QStringList namesOf(const std::vector<Customer> &customers) {
    QStringList names;
    for (const Customer &customer : customers) names << QString::fromStdString(customer.name);
    return names;
}

// The list is taken by value, so the caller's own stays as it was. Sorting both sides makes a
// comparison ignore order while a repeated name still counts as a difference.
QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

// The awkward customers are added only by tests that call addCustomers(); the others start from a
// table they fill themselves. The second company is added before the customers that belong to it.
class RepoCustomersTest : public OfflineRepoTest {
protected:
    void addCustomers() {
        addCompany(qidFor("c-2"));
        addAwkwardCustomers(backend.tables(), cid, idFor("c-2"));
    }
};

TEST_F(RepoCustomersTest, TheNewest500AreReadAndCached) {
    Json rows = Json::array();
    // createdAt(i) must grow with i for the checks below to hold. Of K0 to K502, newest first and
    // limited to 500, K502 down to K3 remain, and K0, K1 and K2 are dropped.
    for (int i = 0; i < 503; ++i) rows.push_back({{"company_id", cid}, {"name", "K" + std::to_string(i)}, {"created_at", createdAt(i)}});
    backend.tables().insert("customers", rows);
    const std::vector<Customer> customers = awaitTask(repo.customers());
    ASSERT_EQ(customers.size(), 500u);
    EXPECT_EQ(customers.front().name, "K502");
    EXPECT_EQ(customers.back().name, "K3");
    EXPECT_EQ(lines().back().toStdString(), "GET /rest/v1/customers?select=*&company_id=eq.c-1&order=created_at.desc&limit=500");
    const Json list = cached("customers.c-1");
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(list.size(), 500u);
    EXPECT_EQ(list[0]["name"], "K502");
}

TEST_F(RepoCustomersTest, ASearchIsNotCachedButASearchOfBlanksIsNoSearch) {
    addCustomers();
    awaitTask(repo.customers());
    const Json full = cached("customers.c-1");
    ASSERT_EQ(full.size(), 11u);

    EXPECT_EQ(namesOf(awaitTask(repo.customers(QStringLiteral("drita")))).size(), 2);
    // If a search wrote its two matches to the copy, the next offline read would take them for the
    // whole customer list.
    EXPECT_EQ(cached("customers.c-1"), full);

    backend.tables().insert("customers", {{"company_id", cid}, {"name", "Newest"}});
    // A text of blanks counts as empty, so the request has no "or" filter. As a full read it also
    // renews the copy, which grows from 11 to 12 rows.
    const std::vector<Customer> all = awaitTask(repo.customers(QStringLiteral(" \t ")));
    EXPECT_EQ(all.size(), 12u);
    EXPECT_FALSE(lines().back().contains("or="));
    EXPECT_EQ(cached("customers.c-1").size(), 12u);
    EXPECT_EQ(cached("customers.c-1")[0]["name"], "Newest");
}

struct RepoSearchCase {
    const char *text;
    QStringList names;  // the customers found, in any order
};

// GoogleTest calls this to print the parameter in a failure message; without it the struct would
// appear as raw bytes.
void PrintTo(const RepoSearchCase &c, std::ostream *out) {
    *out << '"' << c.text << '"';
}

// The same table drives the online and the offline search, so both must agree on every text. "_"
// finds only snake_case, so it is no wildcard, and "example.al" finds Besa by a column other than
// the name. Digits are compared as plain text: "355 69" finds Besa, "069" finds nobody. "rAnË"
// shows that case is ignored beyond ASCII too.
const auto kSearchCases = ::testing::Values(
    RepoSearchCase{",", {"Ana, Vila"}}, RepoSearchCase{"\"", {"Studio \"Drita\""}}, RepoSearchCase{"%", {"Zbritje 100%"}},
    RepoSearchCase{"_", {"snake_case"}}, RepoSearchCase{"\\", {"back\\slash"}}, RepoSearchCase{"+", {"A+B Dyer", "Besa"}},
    RepoSearchCase{"(PVC)", {"Dritare (PVC)"}}, RepoSearchCase{")", {"Dritare (PVC)"}}, RepoSearchCase{"ana, v", {"Ana, Vila"}},
    RepoSearchCase{"  drita ", {"Studio \"Drita\"", "Dritare (PVC)"}}, RepoSearchCase{"TIRANË", {"Besa"}},
    RepoSearchCase{"example.al", {"Besa"}}, RepoSearchCase{"069", {}}, RepoSearchCase{"355 69", {"Besa"}},
    RepoSearchCase{"plain", {"Plain"}}, RepoSearchCase{"r*l", {"star*light"}}, RepoSearchCase{"A+B", {"A+B Dyer"}},
    RepoSearchCase{"ë", {"Besa"}}, RepoSearchCase{"rAnË", {"Besa"}},
    RepoSearchCase{"x\"),name.ilike.*", {}}, RepoSearchCase{"a,name.ilike.%", {}}, RepoSearchCase{"a:b", {}});

// RepoCustomersTest already brings the GoogleTest base class, so only the parameter interface is
// added; inheriting TestWithParam as well would bring in that base a second time.
class CustomerSearch : public RepoCustomersTest, public ::testing::WithParamInterface<RepoSearchCase> {};

TEST_P(CustomerSearch, OnlineFindsExactlyTheCustomersContainingTheText) {
    addCustomers();
    const std::vector<Customer> found = awaitTask(repo.customers(QString::fromUtf8(GetParam().text)));
    EXPECT_EQ(sorted(namesOf(found)), sorted(GetParam().names));
    // The "or" parameter shows that the backend was asked to do the matching, rather than the full
    // list being read and filtered here.
    EXPECT_TRUE(lines().back().contains("&or=")) << lines().back().toStdString();
}

TEST_P(CustomerSearch, OfflineFiltersTheCachedListTheSameWay) {
    addCustomers();
    // This full read must come before the cut, since it makes the copy that the offline search
    // filters; a search makes none.
    awaitTask(repo.customers());
    cutOff();
    const std::vector<Customer> found = awaitTask(repo.customers(QString::fromUtf8(GetParam().text)));
    EXPECT_FALSE(offline().online());
    EXPECT_EQ(sorted(namesOf(found)), sorted(GetParam().names));
}

// Test names may hold only letters, digits and underscores, which texts such as "," or "%" do not,
// so the index names each case.
INSTANTIATE_TEST_SUITE_P(Texts, CustomerSearch, kSearchCases, [](const auto &info) { return "Case" + std::to_string(info.index); });

// What the backend reads from the "or" filter: its conditions split at the commas outside double
// quotes, each value unquoted (a backslash keeps the next character).
struct ReadCondition {
    QString column;
    QString op;
    // The value after unquoting. Backslashes that belong to the LIKE pattern are still in it.
    QString value;
};

// Works in two passes: the first cuts the filter into conditions, the second takes each apart and
// unquotes its value. A filter without its outer parentheses gives an empty list, which fails the
// caller's count of four.
std::vector<ReadCondition> readOrFilter(const QString &filter) {
    std::vector<ReadCondition> out;
    if (!filter.startsWith(u'(') || !filter.endsWith(u')')) return out;
    const QString inner = filter.mid(1, filter.size() - 2);
    QStringList parts{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // Both characters are kept, because unquoting comes later. Taking the next one here stops
        // an escaped quote from ending the quoted part, after which a comma in the text would
        // split the condition.
        if (quoted && c == u'\\' && i + 1 < inner.size()) {
            parts.back() += c;
            parts.back() += inner[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            parts.back() += c;
        } else if (c == u',' && !quoted) {
            parts << QString();
        } else {
            parts.back() += c;
        }
    }
    for (const QString &part : parts) {
        // Only the first two dots separate. In name.ilike."%example.al%" they give name, ilike and
        // the quoted rest, whose own dot stays in the value.
        const qsizetype firstDot = part.indexOf(u'.');
        const qsizetype secondDot = part.indexOf(u'.', firstDot + 1);
        QString raw = part.mid(secondDot + 1);
        QString value;
        if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"')) {
            raw = raw.mid(1, raw.size() - 2);
            // A backslash is dropped and the character after it taken as it is. A search for one
            // backslash has a pattern with two, which are sent as four inside the quotes and come
            // out here as two again.
            for (qsizetype i = 0; i < raw.size(); ++i) value += raw[i] == u'\\' && i + 1 < raw.size() ? raw[++i] : raw[i];
        } else {
            value = raw; // unquoted: the text itself would be the filter's syntax
        }
        out.push_back({part.left(firstDot), part.mid(firstDot + 1, secondDot - firstDot - 1), value});
    }
    return out;
}

// The outer % signs of a pattern are the wildcards for "contains"; what lies between is the
// trimmed text. For "100%" the pattern is %100\%%, where only the first and last % are wildcards.
struct SentSearchCase {
    const char *text;
    const char *pattern; // the LIKE pattern that each of the four conditions must carry
};

void PrintTo(const SentSearchCase &c, std::ostream *out) {
    *out << '"' << c.text << '"';
}

class SentCustomerSearch : public RepoCustomersTest, public ::testing::WithParamInterface<SentSearchCase> {};

TEST_P(SentCustomerSearch, ReachesTheBackendAsOnePatternInFourConditions) {
    const SentSearchCase &c = GetParam();
    // Clears whatever was logged before, so that the count of one below covers this search alone.
    backend.clearRequests();
    (void)awaitTask(repo.customers(QString::fromUtf8(c.text)));
    const std::vector<LoggedRequest> sent = backend.requests();
    ASSERT_EQ(sent.size(), 1u);
    // Keys are gathered in order and with repeats. If "a&limit=1" were sent unencoded, its "&"
    // would end the "or" value early and a second "limit" would appear in the list.
    QStringList keys;
    QString filter;
    for (const auto &[key, value] : sent[0].request.queryItems()) {
        keys << key;
        if (key == QStringLiteral("or")) filter = value;
    }
    // Nothing in the text adds a parameter or splits one.
    EXPECT_EQ(keys, (QStringList{"select", "company_id", "or", "order", "limit"}));
    const std::vector<ReadCondition> conditions = readOrFilter(filter);
    // This has to be an ASSERT, as the loop below indexes four conditions and must not run on a
    // shorter list.
    ASSERT_EQ(conditions.size(), 4u) << filter.toStdString();
    const char *columns[] = {"name", "phone", "city", "email"};
    for (std::size_t i = 0; i < 4; ++i) {
        // Adds the column to any failure message from this round of the loop.
        SCOPED_TRACE(columns[i]);
        EXPECT_EQ(conditions[i].column, QString::fromUtf8(columns[i]));
        EXPECT_EQ(conditions[i].op, QStringLiteral("ilike"));
        EXPECT_EQ(conditions[i].value, QString::fromUtf8(c.pattern));
    }
}

// % _ and \ are escaped so that they match themselves; '*' is the backend's many-character
// wildcard and cannot be escaped, so it stands for exactly one character.
INSTANTIATE_TEST_SUITE_P(
    Hostile, SentCustomerSearch,
    ::testing::Values(SentSearchCase{",", "%,%"}, SentSearchCase{"(PVC)", "%(PVC)%"}, SentSearchCase{")", "%)%"},
                      SentSearchCase{"\"", "%\"%"}, SentSearchCase{"\\", "%\\\\%"}, SentSearchCase{"100%", "%100\\%%"},
                      SentSearchCase{"snake_case", "%snake\\_case%"}, SentSearchCase{"star*light", "%star_light%"},
                      SentSearchCase{"A+B", "%A+B%"}, SentSearchCase{"  TIRANË ", "%TIRANË%"},
                      SentSearchCase{"Çajupi Ndërtim", "%Çajupi Ndërtim%"}, SentSearchCase{"Đorđe Žižić", "%Đorđe Žižić%"},
                      SentSearchCase{"a,name.ilike.%", "%a,name.ilike.\\%%"},
                      SentSearchCase{"x\"),name.ilike.*", "%x\"),name.ilike._%"},
                      SentSearchCase{"a&limit=1", "%a&limit=1%"}, SentSearchCase{"a:b;c=d#e", "%a:b;c=d#e%"}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// With no copy, customers() answers an empty list rather than raising the network failure, for a
// search as well as for the full list.
TEST_F(RepoCustomersTest, OfflineWithoutACopyTheListIsEmpty) {
    cutOff();
    EXPECT_TRUE(awaitTask(repo.customers()).empty());
    EXPECT_TRUE(awaitTask(repo.customers(QStringLiteral("ana"))).empty());
    EXPECT_FALSE(offline().online());
}

TEST_F(RepoCustomersTest, OfflineTheWholeCachedListServesNewestFirst) {
    addCustomers();
    awaitTask(repo.customers());
    cutOff();
    const std::vector<Customer> customers = awaitTask(repo.customers());
    ASSERT_EQ(customers.size(), 11u);
    // The copy keeps the order in which the backend sent the rows, so the newest customer is still
    // first.
    EXPECT_EQ(customers.front().name, "Besa");
}

TEST_F(RepoCustomersTest, ARefusalIsRaisedAndTheCopyIsNotUsed) {
    addCustomers();
    awaitTask(repo.customers());
    // The fault is set once a copy exists, so the copy could have been served. A 403 is still an
    // answer from the backend: the caller gets the error, and the state stays online.
    backend.fault("GET", "/rest/v1/customers", Fault::respond(403, {{"code", "42501"}, {"message", "permission denied"}}));
    const auto error = awaitFailure<BackendError>(repo.customers());
    EXPECT_EQ(error.status(), 403);
    EXPECT_TRUE(offline().online());
}

TEST_F(RepoCustomersTest, SavingWithoutAnIdInsertsUnderTheCompanyAndAnswersTheNewRow) {
    // Read while the table is empty, so the copy is an empty list; the last check shows that
    // saving does not add the new customer to it.
    awaitTask(repo.customers());
    const Json before = cached("customers.c-1");
    // The fields name another company on purpose. The row must still be stored under cid, so the
    // repository's own company overrides what the caller passes.
    const Customer saved = awaitTask(repo.saveCustomer({{"name", "Arben"}, {"phone", "068"}, {"company_id", "c-2"}}));
    EXPECT_EQ(saved.name, "Arben");
    EXPECT_FALSE(saved.id.empty());
    const std::vector<Json> rows = backend.tables().rows("customers");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], saved.id);
    EXPECT_EQ(rows[0]["company_id"], cid);
    EXPECT_EQ(cached("customers.c-1"), before);
}

TEST_F(RepoCustomersTest, SavingWithAnIdChangesThatRowAndAnswersIt) {
    backend.tables().insert("customers", Json::array({{{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}, {"city", "Durrës"}},
                                                      {{"id", idFor("k-2")}, {"company_id", cid}, {"name", "Besa"}, {"city", nullptr}}}));
    // Only the name is sent. The city stays "Durrës" and is in the answer, so the save changes
    // just the given columns and returns the whole row.
    const Customer saved = awaitTask(repo.saveCustomer({{"name", "Ana Vila"}}, qidFor("k-1")));
    EXPECT_EQ(saved.id, idFor("k-1"));
    EXPECT_EQ(saved.name, "Ana Vila");
    EXPECT_EQ(saved.city, std::optional<std::string>("Durrës"));
    const std::vector<Json> rows = backend.tables().rows("customers");
    EXPECT_EQ(rows[0]["name"], "Ana Vila");
    EXPECT_EQ(rows[1]["name"], "Besa");
    EXPECT_EQ(backend.tables().rows("customers").size(), 2u);

    // An id that matches no row is an error; the save does not fall back to inserting a customer.
    EXPECT_EQ(awaitFailure<BackendError>(repo.saveCustomer({{"name", "X"}}, qidFor("k-404"))).code(), "PGRST116");
}

TEST_F(RepoCustomersTest, DeletingRemovesTheRow) {
    backend.tables().insert("customers", Json::array({{{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}},
                                                      {{"id", idFor("k-2")}, {"company_id", cid}, {"name", "Besa"}}}));
    // Both customers belong to the same company, so it is the id alone that decides which of them
    // goes.
    awaitTask(repo.deleteCustomer(qidFor("k-1")));
    const std::vector<Json> rows = backend.tables().rows("customers");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], idFor("k-2"));
}

} // namespace
} // namespace tesmaro::test
