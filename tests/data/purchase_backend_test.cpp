// The backend's purchase orders as the local backend keeps them: the tables for the cost roles
// only, and `create_purchase_order` with its parameter names, numbering per company, and its
// refusals; the program's backend serves it too.
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "server/local/local_backend.h"
#include "server/local/purchase_procedures.h"
#include "tests/support/await_task.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/named_ids.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

class PurchaseBackend : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(company);
        addCompany(other);
        supplier = backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", company.toStdString()}, {"name", "Profilo"}})
                       .at("id")
                       .get<std::string>();
    }
    void as(const QString &role, const QString &where) {
        const QString user = signInAs(role + QStringLiteral("@dritare.test"));
        addMember(where, user, role);
    }
    void as(const QString &role) { as(role, company); }
    QString create(const Repo &r, const std::string &forSupplier) {
        return awaitTask(r.rpc<QString>(QStringLiteral("create_purchase_order"),
                                        Json{{"p_id", Repo::newId().toStdString()},
                                             {"p_company", r.companyId().toStdString()},
                                             {"p_supplier", forSupplier}}));
    }

    const QString company = qidFor("c-1");
    const QString other = qidFor("c-2");
    std::string supplier;
    FakePreferences prefs;
    Repo repo{company};
    PurchaseProcedures procedures{backend};
};

struct PurchaseAccessCase {
    const char *role;
    bool allowed;
};

void PrintTo(const PurchaseAccessCase &c, std::ostream *os) { *os << c.role; }

class PurchaseAccess : public PurchaseBackend, public ::testing::WithParamInterface<PurchaseAccessCase> {};

TEST_P(PurchaseAccess, OnlyTheCostRolesCreateReadAndWrite) {
    const PurchaseAccessCase &c = GetParam();
    const Json stored = backend.tables().insert(QStringLiteral("purchase_orders"), {{"company_id", company.toStdString()}});
    as(QString::fromUtf8(c.role));
    EXPECT_EQ(awaitTask(repo.rows(QStringLiteral("purchase_orders"))).size(), c.allowed ? 1u : 0u);
    bool created = true;
    try {
        (void)create(repo, supplier);
    } catch (const BackendError &error) {
        created = false;
        EXPECT_EQ(error.code(), QStringLiteral("42501")) << error.what();
    }
    EXPECT_EQ(created, c.allowed);
    bool written = true;
    try {
        awaitTask(repo.insert(QStringLiteral("purchase_order_lines"),
                              {{"po_id", stored.at("id")}, {"description", "Line"}, {"qty", 1}, {"unit_cost", 2}}));
    } catch (const BackendError &error) {
        written = false;
        EXPECT_EQ(error.code(), QStringLiteral("42501")) << error.what();
    }
    EXPECT_EQ(written, c.allowed);
}

INSTANTIATE_TEST_SUITE_P(Purchase, PurchaseAccess,
                         ::testing::Values(PurchaseAccessCase{"owner", true}, PurchaseAccessCase{"admin", true},
                                           PurchaseAccessCase{"accountant", true}, PurchaseAccessCase{"production", false},
                                           PurchaseAccessCase{"sales", false}, PurchaseAccessCase{"field", false}));

TEST_F(PurchaseBackend, ANewOrderIsADraftOfTheCompanyNumberedPerCompany) {
    as(QStringLiteral("accountant"));
    const QString first = create(repo, supplier);
    const QString second = create(repo, supplier);
    EXPECT_NE(first, second);
    std::map<std::string, Json> orders;
    for (const Json &row : backend.tables().rows(QStringLiteral("purchase_orders"))) orders[row.at("id").get<std::string>()] = row;
    ASSERT_EQ(orders.size(), 2u);
    const Json &made = orders[first.toStdString()];
    EXPECT_EQ(made.at("company_id"), company.toStdString());
    EXPECT_EQ(made.at("supplier_id"), supplier);
    EXPECT_EQ(made.at("status"), "draft");
    EXPECT_EQ(made.at("number"), "PO-0001");
    EXPECT_EQ(made.at("total"), 0);
    EXPECT_EQ(orders[second.toStdString()].at("number"), "PO-0002");
    // The other company counts from one.
    const std::string theirs =
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", other.toStdString()}, {"name", "Xhami"}}).at("id").get<std::string>();
    addMember(other, QString::fromStdString(backend.tables().rows(QStringLiteral("memberships")).back().at("user_id").get<std::string>()),
              QStringLiteral("owner"));
    const QString foreign = create(Repo(other), theirs);
    for (const Json &row : backend.tables().rows(QStringLiteral("purchase_orders"))) {
        if (row.at("id") == foreign.toStdString()) EXPECT_EQ(row.at("number"), "PO-0001");
    }
}

TEST_F(PurchaseBackend, ItRefusesAnotherCompanysSupplierAndOtherParameterNames) {
    as(QStringLiteral("owner"));
    const std::string theirs =
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", other.toStdString()}, {"name", "Xhami"}}).at("id").get<std::string>();
    EXPECT_THROW((void)create(repo, theirs), BackendError);
    EXPECT_THROW((void)create(Repo(other), theirs), BackendError); // not a member there
    EXPECT_THROW((void)awaitTask(repo.rpc<QString>(QStringLiteral("create_purchase_order"),
                                                   Json{{"company", company.toStdString()}, {"supplier", supplier}})),
                 BackendError);
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("purchase_orders")).empty());
}

TEST(PurchaseProgramBackend, TheProgramServesTheProcedure) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LocalBackend local(LocalBackend::Options{.dataFile = folder.filePath(QStringLiteral("backend.sqlite")), .port = 0, .print = {}, .verbose = false});
    EXPECT_TRUE(local.backend().tables().hasRpc(QStringLiteral("create_purchase_order")));
}

} // namespace
} // namespace tesmaro::test
