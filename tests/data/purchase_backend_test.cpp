// The backend's purchase orders as the local backend keeps them: the tables for the cost roles
// only, `create_purchase_order` with its parameter names, numbering per company, and its
// refusals, and `receive_purchase_order`, which books what is open once; the program's backend
// serves both.
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "server/local/local_backend.h"
#include "server/local/purchase_procedures.h"
#include "tests/support/await_task.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/named_ids.h"

#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Two companies with a supplier in the first, ready before each test. Tests sign in through `as`
// and reach the procedures by RPC name, while rows inserted through `backend.tables()` go straight
// into the tables, without a role's request.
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
    // Puts a user with this role into the given company. The address is made from the role alone,
    // so the same role used for two companies has one address.
    void as(const QString &role, const QString &where) {
        const QString user = signInAs(role + QStringLiteral("@dritare.test"));
        addMember(where, user, role);
    }
    void as(const QString &role) { as(role, company); }
    // The company comes from the repo passed in, so `create(Repo(other), ...)` asks on behalf of
    // the other company. Each call draws a new `p_id`, so two calls are two orders and not one
    // call repeated. A refusal leaves here as a `BackendError`.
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

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; failures then name the role.
void PrintTo(const PurchaseAccessCase &c, std::ostream *os) { *os << c.role; }

class PurchaseAccess : public PurchaseBackend, public ::testing::WithParamInterface<PurchaseAccessCase> {};

TEST_P(PurchaseAccess, OnlyTheCostRolesCreateReadAndWrite) {
    const PurchaseAccessCase &c = GetParam();
    // Stored directly, before anyone signs in, so there is an order to read and to attach a line
    // to even for roles that cannot create one.
    const Json stored = backend.tables().insert(QStringLiteral("purchase_orders"), {{"company_id", company.toStdString()}});
    as(QString::fromUtf8(c.role));
    // A role without access gets an empty list and no error, unlike the two writes below. This has
    // to come before `create`, which would give an allowed role a second row.
    EXPECT_EQ(awaitTask(repo.rows(QStringLiteral("purchase_orders"))).size(), c.allowed ? 1u : 0u);
    // Stays true unless the call throws, so a refused role whose call returns normally fails the
    // comparison below.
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
        // The line goes to the table without the procedure, which shows that the table itself
        // refuses the role with the same code.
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
    // Keyed by id, so the checks do not depend on the order in which the table returns its rows.
    std::map<std::string, Json> orders;
    for (const Json &row : backend.tables().rows(QStringLiteral("purchase_orders"))) orders[row.at("id").get<std::string>()] = row;
    // Fatal on purpose: with an order missing, `orders[...]` would add a null entry and `at` would
    // throw on it.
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
    // The newest membership is the one `as` has just added, so the signed-in accountant also
    // becomes owner of the other company. This relies on rows being returned in insertion order.
    addMember(other, QString::fromStdString(backend.tables().rows(QStringLiteral("memberships")).back().at("user_id").get<std::string>()),
              QStringLiteral("owner"));
    const QString foreign = create(Repo(other), theirs);
    // The table now holds three orders. The new one is picked by its id, and its number is
    // PO-0001, not PO-0003, because the first company's two do not count.
    for (const Json &row : backend.tables().rows(QStringLiteral("purchase_orders"))) {
        if (row.at("id") == foreign.toStdString()) EXPECT_EQ(row.at("number"), "PO-0001");
    }
}

TEST_F(PurchaseBackend, ItRefusesAnotherCompanysSupplierAndOtherParameterNames) {
    as(QStringLiteral("owner"));
    const std::string theirs =
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", other.toStdString()}, {"name", "Xhami"}}).at("id").get<std::string>();
    // The caller owns the company here, so only the supplier's company is wrong.
    EXPECT_THROW((void)create(repo, theirs), BackendError);
    EXPECT_THROW((void)create(Repo(other), theirs), BackendError); // not a member there
    // The values are the fixture's own valid company and supplier, but under names without the
    // `p_` prefix, and no `p_id` is sent.
    EXPECT_THROW((void)awaitTask(repo.rpc<QString>(QStringLiteral("create_purchase_order"),
                                                   Json{{"company", company.toStdString()}, {"supplier", supplier}})),
                 BackendError);
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("purchase_orders")).empty());
}

// Receiving: the order's lines with what is open on them (ordered less received), one without an
// article; answers the lines booked.
class PurchaseReceipt : public PurchaseBackend {
protected:
    // Signing in comes before `create`, which needs a cost role. As the company's first order it
    // is numbered PO-0001, which `booked` expects as the note of each move.
    void SetUp() override {
        PurchaseBackend::SetUp();
        as(QStringLiteral("accountant"));
        order = create(repo, supplier).toStdString();
        // Each pair holds the address of a member string, so the loop fills `handle` and `glass`;
        // both must be set before the lines below use them.
        for (const auto &[code, article] : {std::pair{"D", &handle}, std::pair{"X", &glass}}) {
            *article = backend.tables()
                           .insert(QStringLiteral("articles"), {{"company_id", company.toStdString()}, {"code", code}, {"name", code}})
                           .at("id")
                           .get<std::string>();
        }
        // Open quantities: 10 - 4 = 6 for the handle, and 2.5 for the glass, whose null received
        // quantity counts as nothing received. Transport has no article to put in stock.
        line(handle, "D · Dorezë", 10, 4);
        line(glass, "X · Xham", 2.5, nullptr);
        line(nullptr, "Transport", 1, nullptr);
    }
    // `article` and `received` are JSON values so that either can be null. `order` must already be
    // set.
    void line(const Json &article, const char *description, double qty, const Json &received) {
        backend.tables().insert(QStringLiteral("purchase_order_lines"), {{"company_id", company.toStdString()},
                                                                         {"po_id", order},
                                                                         {"article_id", article},
                                                                         {"description", description},
                                                                         {"qty", qty},
                                                                         {"received_qty", received}});
    }
    // The lines it booked, as the procedure answers.
    int receive(const QString &receipt, const std::string &which) {
        // The caller chooses the receipt's id: sending the same one again repeats that receipt, a
        // new one starts another.
        return awaitTask(client().rpc(QStringLiteral("receive_purchase_order"), {{"p_id", receipt.toStdString()}, {"p_order", which}}))
            .get<int>();
    }
    // Adds up the moves per article, so booking the handle twice would show as 12 instead of 6.
    [[nodiscard]] std::map<std::string, double> booked() {
        std::map<std::string, double> out;
        for (const Json &move : backend.tables().rows(QStringLiteral("stock_moves"))) {
            EXPECT_EQ(move.at("po_id"), order);
            EXPECT_EQ(move.at("kind"), "purchase");
            EXPECT_EQ(move.at("note"), "PO-0001");
            out[move.at("article_id").get<std::string>()] += move.at("qty").get<double>();
        }
        return out;
    }

    std::string order;
    std::string handle;
    std::string glass;
};

TEST_F(PurchaseReceipt, TwoComputersPressingReceiveBookWhatIsOpenOnce) {
    const QString receipt = Repo::newId();
    // Two of the three lines are booked; Transport is not counted.
    EXPECT_EQ(receive(receipt, order), 2);
    // The same receipt again, its answer lost: the same answer, nothing more booked.
    EXPECT_EQ(receive(receipt, order), 2);
    // Another computer's receipt finds nothing open.
    as(QStringLiteral("owner"));
    // A new id is a new receipt, yet received now equals ordered on both article lines, so it
    // books 0.
    EXPECT_EQ(receive(Repo::newId(), order), 0);
    EXPECT_EQ(booked(), (std::map<std::string, double>{{handle, 6}, {glass, 2.5}}));
    for (const Json &row : backend.tables().rows(QStringLiteral("purchase_order_lines"))) {
        // Article lines are filled up to the ordered quantity, the handle from 4 to 10, while
        // Transport keeps its null. That does not stop the order from becoming received.
        EXPECT_EQ(row.at("received_qty"), row.at("article_id").is_null() ? Json() : row.at("qty")) << row.dump();
    }
    EXPECT_EQ(backend.tables().rows(QStringLiteral("purchase_orders")).at(0).at("status"), "received");
    double level = 0;
    // The level is 6 and not 10: the 4 received earlier were written on the line only, without a
    // stock move.
    for (const Json &row : backend.tables().rows(QStringLiteral("stock_levels"))) {
        if (row.at("article_id") == handle) level += row.at("on_hand").get<double>();
    }
    EXPECT_DOUBLE_EQ(level, 6);
}

TEST_F(PurchaseReceipt, OnlyTheCostRolesOfTheOrdersCompanyReceiveIt) {
    // Returns the error's code, or an empty string when the call succeeds, which matches none of
    // the expected codes.
    const auto refusal = [&](const Json &receipt, const std::string &which) {
        try {
            (void)awaitTask(client().rpc(QStringLiteral("receive_purchase_order"), {{"p_id", receipt}, {"p_order", which}}));
        } catch (const BackendError &error) {
            return error.code();
        }
        return QString();
    };
    const Json receipt(Repo::newId().toStdString());
    // The accountant from `SetUp` is still signed in, so the missing id alone causes this refusal.
    EXPECT_EQ(refusal(nullptr, order), QStringLiteral("23502"));
    EXPECT_EQ(refusal(receipt, idFor("no-such-order")), QStringLiteral("P0002"));
    as(QStringLiteral("sales"));
    // A member of the order's company with the wrong role is told that permission is lacking; the
    // outsider below gets the code of an unknown order.
    EXPECT_EQ(refusal(receipt, order), QStringLiteral("42501"));
    // The owner of another company, whose own order has the same number.
    const QString theirs = signInAs(QStringLiteral("owner@xhami.test"));
    addMember(other, theirs, QStringLiteral("owner"));
    const std::string supplierOfTheirs =
        backend.tables().insert(QStringLiteral("suppliers"), {{"company_id", other.toStdString()}, {"name", "Xhami"}}).at("id").get<std::string>();
    (void)create(Repo(other), supplierOfTheirs);
    EXPECT_EQ(refusal(receipt, order), QStringLiteral("P0002")); // as an order that does not exist
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("stock_moves")).empty());
    // Two orders exist, one per company, and the set folds them into one entry: their numbers
    // really are equal, so the number could not have told them apart.
    std::set<std::string> numbers;
    for (const Json &row : backend.tables().rows(QStringLiteral("purchase_orders"))) numbers.insert(row.at("number").get<std::string>());
    EXPECT_EQ(numbers, (std::set<std::string>{"PO-0001"}));
}

// Builds the program's own backend without the fixture's `PurchaseProcedures`, so the names are
// found only if `LocalBackend` registers them itself. `folder` is declared first and so outlives
// the backend whose data file it holds.
TEST(PurchaseProgramBackend, TheProgramServesTheProcedure) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LocalBackend local(LocalBackend::Options{.dataFile = folder.filePath(QStringLiteral("backend.sqlite")), .port = 0, .print = {}, .verbose = false});
    EXPECT_TRUE(local.backend().tables().hasRpc(QStringLiteral("create_purchase_order")));
    EXPECT_TRUE(local.backend().tables().hasRpc(QStringLiteral("receive_purchase_order")));
}

} // namespace
} // namespace tesmaro::test
