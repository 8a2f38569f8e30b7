// The backend's stock tables as the local backend keeps them: levels as the sum of the moves, row
// security by company and role, and the repository's reads past the row cap and on null columns.
#include "data/backend/backend_error.h"
#include "data/no_row_error.h"
#include "data/repo.h"
#include "tests/support/await_task.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/named_ids.h"
#include "server/local/local_backend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Two companies and one article of the first, written straight to the tables before anyone is
// signed in; repo works for the first company. A test calls as() before it uses repo, because the
// member's role decides what its requests reach, while levels() and backend.tables() look past row
// security.
class StockBackend : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(company);
        addCompany(other);
        // No id is given, so the one the backend made is taken from its answer for the moves and
        // offcuts that refer to the article; at() throws if the answer has none.
        article = backend.tables().insert(QStringLiteral("articles"), {{"company_id", company.toStdString()}, {"code", "A"},
                                                                       {"name", "Handle"}, {"kind", "hardware"},
                                                                       {"unit", "pcs"}, {"sell_price", 1}})
                      .at("id")
                      .get<std::string>();
    }

    // Signs in a member of the company in `role`.
    void as(const QString &role) {
        // The user comes before the membership, which needs its id.
        const QString user = signInAs(role + QStringLiteral("@dritare.test"));
        addMember(company, user, role);
    }

    // Asks the tables with no caller, so a level row of either company would show up here and
    // break a count of one.
    [[nodiscard]] std::vector<Json> levels() { return backend.tables().rows(QStringLiteral("stock_levels")); }

    // Stands above repo, whose initialiser reads it: members are initialised in the order they are
    // declared.
    const QString company = qidFor("c-1");
    const QString other = qidFor("c-2");
    std::string article;
    FakePreferences prefs;
    Repo repo{company};
};

TEST_F(StockBackend, LevelsAreTheSumOfTheMovesPerArticle) {
    as(QStringLiteral("production"));
    // The sum is 10 - 2.5 + 0.1 + 0.2 = 7.8. Tenths have no exact binary form, so the checks below
    // use EXPECT_DOUBLE_EQ, which allows the last bits to differ.
    for (const double qty : {10.0, -2.5, 0.1, 0.2}) {
        // The values name no company; the level row is expected under the company repo was made
        // for.
        awaitTask(repo.insert(QStringLiteral("stock_moves"), {{"article_id", article}, {"kind", "adjust"}, {"qty", qty}}));
    }
    const std::vector<Json> rows = levels();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("article_id"), article);
    EXPECT_EQ(rows[0].at("company_id"), company.toStdString());
    EXPECT_DOUBLE_EQ(rows[0].at("on_hand").get<double>(), 7.8);
    // The same level once more, now as the signed-in member reads it through row security.
    const std::vector<Json> read = awaitTask(repo.rows(QStringLiteral("stock_levels")));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_DOUBLE_EQ(read[0].at("on_hand").get<double>(), 7.8);
    // Levels go with their article.
    backend.tables().clear(QStringLiteral("articles"));
    EXPECT_TRUE(levels().empty());
}

// One insert by one role into one table. The role and table names go into the requests as they
// stand, and the table also picks the values to insert.
struct StockAccessCase {
    const char *role;
    const char *table;
    // True when the insert must go through, false when it must be refused with 42501.
    bool write;
};

// GoogleTest finds this by the argument's namespace and prints the role and table when a case
// fails, in place of the struct's raw bytes.
void PrintTo(const StockAccessCase &c, std::ostream *os) { *os << c.role << " " << c.table; }

class StockAccess : public StockBackend, public ::testing::WithParamInterface<StockAccessCase> {};

// Tries one insert and compares whether it went through with what the case says. An exception of
// another type than BackendError is not caught and fails the test.
TEST_P(StockAccess, TheRoleDecidesWhoWrites) {
    const StockAccessCase &c = GetParam();
    as(QString::fromUtf8(c.role));
    // Stays null for a table not listed below, so a case on a new table needs its own line of
    // values here.
    Json values;
    // Wrapping the name in QByteArray compares the text; two const char pointers would be compared
    // by address.
    if (QByteArray(c.table) == "stock_moves") values = {{"article_id", article}, {"kind", "purchase"}, {"qty", 1}};
    if (QByteArray(c.table) == "offcuts") values = {{"article_id", article}, {"length_mm", 700}};
    if (QByteArray(c.table) == "suppliers") values = {{"name", "Profilo"}};
    if (QByteArray(c.table) == "stock_levels") values = {{"article_id", article}, {"on_hand", 5}};
    // Holds unless the insert throws, so a refusal is the one way to false.
    bool written = true;
    try {
        awaitTask(repo.insert(QString::fromUtf8(c.table), values));
    } catch (const BackendError &error) {
        written = false;
        // 42501 is PostgreSQL's code for a missing privilege: a refusal for another reason, such
        // as a bad value, must not pass for row security.
        EXPECT_EQ(error.code(), QStringLiteral("42501")) << error.what();
    }
    EXPECT_EQ(written, c.write);
}

// Each table has a role that writes it and one that does not, except stock_levels: there even the
// owner is refused, as levels come from moves. Without a name generator the eleven cases are
// numbered 0 to 10 in this order, so one put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Stock, StockAccess,
                         // A movement by hand is the stock screen's: not the accountant's.
                         ::testing::Values(StockAccessCase{"accountant", "stock_moves", false},
                                           StockAccessCase{"sales", "stock_moves", true},
                                           StockAccessCase{"production", "stock_moves", true},
                                           StockAccessCase{"partner", "stock_moves", false},
                                           StockAccessCase{"field", "stock_moves", false},
                                           StockAccessCase{"owner", "stock_levels", false},
                                           StockAccessCase{"production", "offcuts", true},
                                           StockAccessCase{"accountant", "offcuts", false},
                                           StockAccessCase{"accountant", "suppliers", true},
                                           StockAccessCase{"production", "suppliers", false},
                                           StockAccessCase{"sales", "suppliers", false}));

TEST_F(StockBackend, SuppliersAndLevelsOfAnotherCompanyOrOutsideTheRoleStayHidden) {
    // Both suppliers are written past row security; a member's request could not add the second
    // one.
    backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", company.toStdString()}, {"name", "Mine"}});
    backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", other.toStdString()}, {"name", "Theirs"}});
    as(QStringLiteral("production"));
    // The company is the member's own, so it is the role that hides this supplier: the read
    // succeeds with no rows instead of being refused.
    EXPECT_TRUE(awaitTask(repo.rows(QStringLiteral("suppliers"))).empty());
    // A Repo made for the other company gains nothing, since the backend goes by the signed-in
    // user's memberships.
    EXPECT_TRUE(awaitTask(Repo(other).rows(QStringLiteral("suppliers"))).empty());
}

TEST_F(StockBackend, AllRowsReadsPastTheCapAndNullFiltersRunOnTheServer) {
    as(QStringLiteral("owner"));
    Json rows = Json::array();
    for (int i = 0; i < 2300; ++i) {
        // Rows with an even i are used and those with an odd i carry a null: 1150 of each, so both
        // filters still match more rows than the cap of 1000.
        rows.push_back({{"company_id", company.toStdString()}, {"article_id", article}, {"length_mm", 100 + i},
                        {"used_at", i % 2 == 0 ? Json("2026-01-01T00:00:00Z") : Json()}});
    }
    backend.tables().insert(QStringLiteral("offcuts"), rows);
    // A single read stops at the cap without an error: 1000 of 2300 rows.
    EXPECT_EQ(awaitTask(repo.rows(QStringLiteral("offcuts"))).size(), 1000u);
    EXPECT_EQ(awaitTask(repo.allRows(QStringLiteral("offcuts"), {})).size(), 2300u);
    const std::vector<Json> unused =
        awaitTask(repo.rows(QStringLiteral("offcuts"), {.isNull = {QStringLiteral("used_at")}}));
    // The null filter must run before the cap. Filtering the first 1000 rows afterwards would
    // leave about 500, as used and unused rows alternate.
    EXPECT_EQ(unused.size(), 1000u);
    for (const Json &row : unused) ASSERT_TRUE(row.at("used_at").is_null());
    EXPECT_EQ(awaitTask(repo.allRows(QStringLiteral("offcuts"), {.isNull = {QStringLiteral("used_at")}})).size(), 1150u);
    EXPECT_EQ(awaitTask(repo.allRows(QStringLiteral("offcuts"), {.notNull = {QStringLiteral("used_at")}})).size(), 1150u);
}

TEST_F(StockBackend, AChangeOrDeleteThatReachesNoRowRaises) {
    as(QStringLiteral("owner"));
    const QString missing = qidFor("nothing");
    // A plain PATCH or DELETE that matches no row is a success for the backend, so these two calls
    // have to raise it themselves.
    EXPECT_THROW(awaitTask(repo.updateReached(QStringLiteral("suppliers"), missing, {{"name", "X"}})), NoRowError);
    EXPECT_THROW(awaitTask(repo.removeReached(QStringLiteral("suppliers"), missing)), NoRowError);
    const Json row = awaitTask(repo.insert(QStringLiteral("suppliers"), {{"name", "Profilo"}}));
    const QString id = QString::fromStdString(row.at("id").get<std::string>());
    // Writing a null still counts as reaching the row: what matters is that the id was found, not
    // what the change holds.
    EXPECT_NO_THROW(awaitTask(repo.updateReached(QStringLiteral("suppliers"), id, {{"phone", nullptr}})));
    EXPECT_NO_THROW(awaitTask(repo.removeReached(QStringLiteral("suppliers"), id)));
}

// The program's backend keeps the levels in its data file like every other row.
TEST(StockLevelsOnDisk, LevelsSurviveARestartAndFollowLaterMoves) {
    // Declared before the backends, so it is destroyed after them and the folder goes once the
    // data file is no longer in use.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("backend.sqlite"));
    const std::string company = idFor("c-1");
    const std::string article = idFor("a-1");
    // Starts a backend on the same file each time. EXPECT_TRUE is used because ASSERT_TRUE returns
    // without a value, which a lambda that returns the backend cannot do.
    const auto start = [&] {
        auto local = std::make_unique<LocalBackend>(LocalBackend::Options{.dataFile = file, .port = 0, .print = {}, .verbose = false});
        EXPECT_TRUE(local->start());
        return local;
    };
    // Answers -1 unless there is exactly one level row, so a lost or doubled row fails the
    // comparisons below instead of crashing on rows[0].
    const auto onHand = [](LocalBackend &local) {
        const std::vector<Json> rows = local.backend().tables().rows(QStringLiteral("stock_levels"));
        return rows.size() == 1 ? rows[0].at("on_hand").get<double>() : -1.0;
    };
    {
        // The block ends this backend's life before the second one opens the file.
        auto local = start();
        RestTables &tables = local->backend().tables();
        tables.insert(QStringLiteral("companies"), {{"id", company}, {"name", "Dritare"}});
        tables.insert(QStringLiteral("articles"), {{"id", article}, {"company_id", company}, {"code", "A"}, {"name", "Handle"},
                                                   {"kind", "hardware"}, {"unit", "pcs"}, {"sell_price", 1}});
        tables.insert(QStringLiteral("stock_moves"), {{"company_id", company}, {"article_id", article}, {"kind", "purchase"}, {"qty", 4}});
        EXPECT_DOUBLE_EQ(onHand(*local), 4);
    }
    // No row is written again after this start, so the 4 can come from the data file alone.
    auto local = start();
    EXPECT_DOUBLE_EQ(onHand(*local), 4);
    local->backend().tables().insert(QStringLiteral("stock_moves"),
                                     {{"company_id", company}, {"article_id", article}, {"kind", "consume"}, {"qty", -1.5}});
    // The later move is added to what was loaded: 4 - 1.5 = 2.5. A level that started afresh would
    // read -1.5.
    EXPECT_DOUBLE_EQ(onHand(*local), 2.5);
}

} // namespace
} // namespace tesmaro::test
