// The finance page against the local backend: tabs by role, lists from every invoice, the
// summary's figures, the expense form's round trip and its failures.
#include "features/finance/finance_reads.h"
#include "shared/v_segmented_base.h"
#include "tests/features/finance/finance_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

class FinancePageTest : public FinanceScreenTest {};

TEST_F(FinancePageTest, SalesSeesThreeTabsThreeTilesAndNoExpenseIsRead) {
    asRole(QStringLiteral("sales"));
    addExpense("rent", 500, "2026-03-01");
    addInvoice("F-1", 100, 0);
    backend.clearRequests();
    open();
    waitLoaded();
    EXPECT_EQ(requireByName<VTabs>(page, QStringLiteral("financeTabs"))->count(), 3);
    EXPECT_EQ(tileValue("tileOutstanding"), QStringLiteral("100,00 €"));
    EXPECT_EQ(findByName<QWidget>(page, QStringLiteral("tileExpenses")), nullptr);
    EXPECT_EQ(findByName<QWidget>(page, QStringLiteral("tileNet")), nullptr);
    EXPECT_EQ(requestsTo("GET /rest/v1/expenses"), 0);
    EXPECT_GT(requestsTo("GET /rest/v1/invoices"), 0);
    // Nor would the backend give them.
    EXPECT_TRUE(awaitTask(FinanceReads::expenseFigures(companyId)).empty());
}

TEST_F(FinancePageTest, AnAccountantSeesFiveTabsAndEveryTile) {
    asRole(QStringLiteral("accountant"));
    addExpense("rent", 500, "2026-03-01");
    open();
    waitLoaded();
    EXPECT_EQ(requireByName<VTabs>(page, QStringLiteral("financeTabs"))->count(), 5);
    EXPECT_EQ(tileValue("tileExpenses"), QStringLiteral("500,00 €"));
    // Collected below expenses: a negative net with the minus sign.
    EXPECT_EQ(tileValue("tileNet"), QStringLiteral("−500,00 €"));
}

TEST_F(FinancePageTest, RolesOutsideFinanceReadNoInvoicesOrPayments) {
    const Json invoice = addInvoice("F-1", 100, 0);
    addPayment(invoice, 20, "2026-03-03");
    for (const char *other : {"production", "field", "partner"}) {
        asRole(QString::fromLatin1(other));
        EXPECT_TRUE(awaitTask(FinanceReads::invoices(companyId)).empty()) << other;
        EXPECT_TRUE(awaitTask(FinanceReads::payments(companyId)).empty()) << other;
    }
    asRole(QStringLiteral("sales"));
    EXPECT_EQ(awaitTask(FinanceReads::invoices(companyId)).size(), 1U);
    // Sales neither writes nor deletes expenses.
    EXPECT_ANY_THROW(awaitTask(repo.insert(QStringLiteral("expenses"), {{"category", "rent"}, {"amount", 5}})));
}

TEST_F(FinancePageTest, ACompanyWithoutInvoicesShowsBothEmptyStates) {
    open();
    selectTab(FinancePage::invoicesTab);
    EXPECT_NE(findByName<QWidget>(page, QStringLiteral("invoicesTab")), nullptr);
    EXPECT_EQ(table("invoiceTable"), nullptr);
    selectTab(FinancePage::debtsTab);
    EXPECT_EQ(table("debtsTable"), nullptr);
    addInvoice("F-1", 100, 100);
    addInvoice("F-2", 100, 0, {{"status", "cancelled"}});
    selectTab(FinancePage::invoicesTab);
    ASSERT_NE(table("invoiceTable"), nullptr);
    EXPECT_EQ(table("invoiceTable")->rowCount(), 2);
    selectTab(FinancePage::debtsTab);
    EXPECT_EQ(table("debtsTable"), nullptr);
}

// An old unpaid invoice behind ten thousand newer ones still counts: in Debts, in Outstanding
// and in Needs attention. The list shows the newest 1000 and says so.
TEST_F(FinancePageTest, TheOldestOpenInvoiceBeyondTheCapIsInDebts) {
    const Json customer = addCustomer("Agim Hoxha", {{"phone", "069 555"}});
    Json rows = Json::array();
    for (int i = 0; i < 10500; ++i) {
        const bool oldest = i == 0;
        rows.push_back({{"company_id", cid},
                        {"number", "F-" + std::to_string(i)},
                        {"status", "issued"},
                        {"issue_date", "2025-01-02"},
                        {"due_date", "2025-02-01"},
                        {"customer_id", oldest ? customer.at("id") : Json(nullptr)},
                        {"total", 100},
                        {"paid", oldest ? 0 : 100},
                        {"created_at", createdAt(i)}});
    }
    const Json stored = backend.tables().insert(QStringLiteral("invoices"), rows);
    open();
    waitLoaded();
    EXPECT_EQ(tileValue("tileOutstanding"), QStringLiteral("100,00 €"));
    ASSERT_NE(table("overdueTable"), nullptr);
    EXPECT_EQ(table("overdueTable")->rowCount(), 1);
    selectTab(FinancePage::debtsTab);
    VTable *debts = table("debtsTable");
    ASSERT_NE(debts, nullptr);
    ASSERT_EQ(debts->rowCount(), 1);
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("debtsTotal"))->text(), QStringLiteral("Total outstanding: 100,00 €"));
    tapRow(debts, 0);
    EXPECT_EQ(page->tab(), FinancePage::invoicesTab);
    EXPECT_EQ(page->selectedInvoice(), QString::fromStdString(stored[0].at("id").get<std::string>()));
    waitLoaded();
    // The debtor's invoice opens; back from it, the list shows its newest 1000.
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("invoiceTitle"))->text(), QStringLiteral("Invoice F-0"));
    clickByName(page, QStringLiteral("invoiceBack"));
    processEvents();
    waitLoaded();
    EXPECT_FALSE(page->selectedInvoice().has_value());
    ASSERT_NE(table("invoiceTable"), nullptr);
    EXPECT_EQ(table("invoiceTable")->rowCount(), 1000);
    EXPECT_NE(findByName<VLabel>(page, QStringLiteral("listCapNote")), nullptr);
}

TEST_F(FinancePageTest, ARefundOfFiftyLowersCollectedWhateverItsSign) {
    for (const double stored : {50.0, -50.0}) {
        backend.tables().clear(QStringLiteral("payments"));
        const Json invoice = addInvoice("F-" + std::to_string(static_cast<int>(stored)), 200, 150);
        addPayment(invoice, 200, "2026-03-02");
        addPayment(invoice, stored, "2026-03-03", "refund");
        open();
        waitLoaded();
        EXPECT_EQ(tileValue("tileCollected"), QStringLiteral("150,00 €")) << stored;
    }
}

// Changing the range loads the figures again below the selector, which stays the same widget.
TEST_F(FinancePageTest, TheRangeSelectorStaysWhileTheFiguresLoadAgain) {
    const Json invoice = addInvoice("F-1", 300, 300);
    addPayment(invoice, 100, "2026-03-02");
    addPayment(invoice, 200, "2025-06-02");
    open();
    waitLoaded();
    EXPECT_EQ(tileValue("tileCollected"), QStringLiteral("100,00 €"));
    auto *range = requireByName<VSegmentedBase>(page, QStringLiteral("summaryRange"));
    QPointer<VSegmentedBase> kept(range);
    page->setRangeIndex(3);
    (void)waitUntil([this] { return tileValue("tileCollected") == QStringLiteral("300,00 €"); }, 5000);
    EXPECT_EQ(tileValue("tileCollected"), QStringLiteral("300,00 €"));
    EXPECT_TRUE(kept);
    EXPECT_EQ(requireByName<VSegmentedBase>(page, QStringLiteral("summaryRange")), range);
}

TEST_F(FinancePageTest, AnExpenseRoundTrip) {
    open();
    selectTab(FinancePage::expensesTab);
    clickByName(page, QStringLiteral("emptyNewExpense"));
    ASSERT_TRUE(waitDialog());
    typeField("amount", QStringLiteral("12,5"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    std::vector<Json> stored = backend.tables().rows(QStringLiteral("expenses"));
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].at("category"), "materials");
    EXPECT_DOUBLE_EQ(stored[0].at("amount").get<double>(), 12.5);
    EXPECT_EQ(stored[0].at("spent_at"), "2026-03-15");
    EXPECT_TRUE(stored[0].at("notes").is_null());
    EXPECT_TRUE(stored[0].at("recurring").is_null());
    EXPECT_TRUE(stored[0].at("order_id").is_null());
    EXPECT_EQ(stored[0].at("created_by"), userId.toStdString());
    waitLoaded();
    VTable *list = table("expenseTable");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);

    tapRow(list, 0);
    ASSERT_TRUE(waitDialog());
    // The program's decimal comma, as every amount on screen.
    EXPECT_EQ(fieldText("amount"), QStringLiteral("12,50"));
    typeField("amount", QStringLiteral("-20"));
    typeField("notes", QStringLiteral("Nafta"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    stored = backend.tables().rows(QStringLiteral("expenses"));
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_DOUBLE_EQ(stored[0].at("amount").get<double>(), -20);
    EXPECT_EQ(stored[0].at("notes"), "Nafta");

    waitLoaded();
    tapRow(table("expenseTable"), 0);
    ASSERT_TRUE(waitDialog());
    pressInDialog("delete");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("expenses")).empty());
}

// An expense deleted meanwhile: the change reaches no row and says so; the form comes back
// with what was typed.
TEST_F(FinancePageTest, ASaveThatReachesNoRowFailsAndKeepsWhatWasTyped) {
    const Json expense = addExpense("fuel", 40, "2026-03-10", "Nafta");
    open();
    selectTab(FinancePage::expensesTab);
    ASSERT_NE(table("expenseTable"), nullptr);
    tapRow(table("expenseTable"), 0);
    ASSERT_TRUE(waitDialog());
    typeField("amount", QStringLiteral("33"));
    backend.tables().clear(QStringLiteral("expenses"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(fieldText("amount"), QStringLiteral("33"));
    EXPECT_EQ(fieldText("notes"), QStringLiteral("Nafta"));
    pressInDialog("cancel");
    // A deletion of a row that is gone fails alike.
    const Json again = addExpense("fuel", 40, "2026-03-10");
    page->selectTab(FinancePage::summaryTab);
    selectTab(FinancePage::expensesTab);
    tapRow(table("expenseTable"), 0);
    ASSERT_TRUE(waitDialog());
    backend.tables().clear(QStringLiteral("expenses"));
    pressInDialog("delete");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
}

TEST_F(FinancePageTest, AFailedNewExpenseComesBackAndIsStoredOnceOnTheNextPress) {
    open();
    selectTab(FinancePage::expensesTab);
    clickByName(page, QStringLiteral("newExpense"));
    ASSERT_TRUE(waitDialog());
    typeField("amount", QStringLiteral("75"));
    typeField("notes", QStringLiteral("Qira e marsit"));
    backend.server().addFault("POST", "/rest/v1/expenses", Fault::respond(503, {{"message", "busy"}}, 1));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again."));
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(fieldText("amount"), QStringLiteral("75"));
    EXPECT_EQ(fieldText("notes"), QStringLiteral("Qira e marsit"));
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    EXPECT_EQ(backend.tables().rows(QStringLiteral("expenses")).size(), 1U);
}

TEST_F(FinancePageTest, APageClosedWhileSavingShowsNoToast) {
    open();
    selectTab(FinancePage::expensesTab);
    clickByName(page, QStringLiteral("newExpense"));
    ASSERT_TRUE(waitDialog());
    typeField("amount", QStringLiteral("10"));
    backend.server().addFault("POST", "/rest/v1/expenses", Fault::delay(400));
    pressInDialog("save");
    delete page.data();
    QTest::qWait(900);
    processEvents();
    EXPECT_TRUE(shownToasts.empty());
    EXPECT_EQ(backend.tables().rows(QStringLiteral("expenses")).size(), 1U);
}

// A category that is not one of the eight and a link to an order outside the offered ones are
// kept when the form is saved without touching them.
TEST_F(FinancePageTest, AnUnknownCategoryAndAnUnofferedOrderLinkAreKept) {
    const Json order = backend.tables().insert(QStringLiteral("orders"), {{"company_id", cid}, {"number", "P-1"}});
    const Json expense = addExpense("insurance", 90, "2026-03-05");
    backend.tables().update(QStringLiteral("expenses"), QStringLiteral("id"), expense.at("id"), {{"order_id", order.at("id")}});
    // The order is not among those the form offers.
    backend.server().addFault("GET", "/rest/v1/orders", Fault::respond(503, {{"message", "busy"}}, 1));
    open();
    selectTab(FinancePage::expensesTab);
    ASSERT_NE(table("expenseTable"), nullptr);
    tapRow(table("expenseTable"), 0);
    ASSERT_TRUE(waitDialog());
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    const std::vector<Json> stored = backend.tables().rows(QStringLiteral("expenses"));
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].at("category"), "insurance");
    EXPECT_EQ(stored[0].at("order_id"), order.at("id"));
}

TEST_F(FinancePageTest, OneOpenInvoiceAndTheNarrowPadding) {
    addInvoice("F-1", 100, 40, {{"due_date", "2026-03-15"}});
    open(699);
    waitLoaded();
    auto *foot = findByName<VLabel>(requireByName<QWidget>(page, QStringLiteral("tileOutstanding")), QStringLiteral("foot"));
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->text(), QStringLiteral("1 invoice"));
    // Due today: not yet in Needs attention.
    EXPECT_NE(findByName<QWidget>(page, QStringLiteral("noOverdue")), nullptr);
    EXPECT_EQ(requireByName<QWidget>(page, QStringLiteral("financeContent"))->layout()->contentsMargins().left(), 16);
    open(700);
    waitLoaded();
    EXPECT_EQ(requireByName<QWidget>(page, QStringLiteral("financeContent"))->layout()->contentsMargins().left(), 24);
}

// A double press on an action of a form opens one form, which stays open, and what it saves is
// saved once: whether the form waits for a read (the orders of the expense form, the quotes of a
// new invoice) or opens at once (a payment).
TEST_F(FinancePageTest, ADoublePressOpensOneFormAndSavesOnce) {
    struct Case {
        const char *name;
        int tab;
        const char *read;   // delayed, so that the second press comes while it runs
        const char *button; // pressed twice; none: the first row of the tab's table, twice
        const char *saved;  // the table that gets one row, none: the form is cancelled
    };
    const std::vector<Case> cases{
        {"the header's New expense", FinancePage::expensesTab, "/rest/v1/orders", "newExpense", "expenses"},
        {"an expense row", FinancePage::expensesTab, "/rest/v1/orders", nullptr, "expenses"},
        {"the empty list's New expense", FinancePage::expensesTab, "/rest/v1/orders", "emptyNewExpense", "expenses"},
        {"New invoice", FinancePage::invoicesTab, "/rest/v1/quotes", "newInvoice", nullptr},
        {"Record payment", FinancePage::invoicesTab, "/rest/v1/invoices", "recordPayment", "payments"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.tables().clear(QStringLiteral("expenses"));
        backend.tables().clear(QStringLiteral("payments"));
        backend.tables().clear(QStringLiteral("invoices"));
        if (c.button == nullptr) addExpense("rent", 800, "2026-03-01");
        if (QByteArray(c.saved != nullptr ? c.saved : "") == "payments") addInvoice("F-1", 100, 0);
        open();
        selectTab(c.tab);
        if (QByteArray(c.button != nullptr ? c.button : "") == "recordPayment") {
            tapRow(table("invoiceTable"), 0);
            waitLoaded();
        }
        backend.server().clearFaults();
        backend.server().addFault("GET", c.read, Fault::delay(300));
        backend.clearRequests();
        // Where a user makes it, on the window: the second press goes to whatever is on top by
        // then (the button, or the form that the first press opened).
        QWidget *target = c.button != nullptr ? findByName<QWidget>(page, QString::fromLatin1(c.button)) : table("expenseTable");
        ASSERT_NE(target, nullptr);
        const QPoint at = c.button != nullptr ? target->rect().center() : table("expenseTable")->rowRect(0).center();
        QTest::mouseDClick(screen->scope->windowHandle(), Qt::LeftButton, {}, target->mapTo(screen->scope.get(), at));
        processEvents();
        ASSERT_TRUE(waitDialog());
        processEvents();
        EXPECT_EQ(screen->layers(), 1);
        if (c.saved != nullptr) {
            typeField("amount", QStringLiteral("10"));
            pressInDialog("save");
            (void)nextToast();
        } else {
            pressInDialog("cancel");
        }
        // No second form follows the first.
        EXPECT_FALSE(waitUntil([this] { return screen->layers() > 0; }, 800));
        if (c.saved != nullptr) EXPECT_EQ(backend.tables().rows(QString::fromLatin1(c.saved)).size(), 1U);
        backend.server().clearFaults();
    }
}

} // namespace
} // namespace tesmaro::test
