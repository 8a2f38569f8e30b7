// The customer picker over a navigator, against the local backend: its three answers, the
// search that loads again at every keystroke, and "New customer" through the customer dialog.
#include "features/quotes/editor/pick_customer.h"

#include "features/quotes/editor/customer_picker.h"
#include "shared/loader_base.h"
#include "shared/v_search_field.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;

// Drives the customer picker as a user would and checks the answer its task gives: dismissed, no
// customer, or a customer. The fixture's open() shows a screen and starts the task, the helpers
// then find the picker's parts and wait for its loads, and result() takes the answer, which can be
// done once for each open(). Customers and faults are set up on the local backend before the step
// that should meet them. The tests also count requests there, to see when the picker loads and
// when it does not.
TEST(CustomerPickerDetail, JoinsPhoneAndCityLeavingOutWhatIsMissing) {
    struct Case {
        std::optional<std::string> phone;
        std::optional<std::string> city;
        const char *line;
    };
    const Case cases[] = {
        {"049 555 010", "Prishtinë", "049 555 010 · Prishtinë"},
        {"049 555 010", std::nullopt, "049 555 010"},
        {std::nullopt, "Prizren", "Prizren"},
        {std::nullopt, std::nullopt, ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const Customer customer{.id = "c", .name = "X", .phone = c.phone, .city = c.city};
        EXPECT_EQ(CustomerPicker::detailLine(customer), QString::fromUtf8(c.line));
    }
}

class PickCustomerTest : public CompanyBackendTest {
protected:
    // Replaces the screen and the task of an earlier round. The task starts running as soon as it
    // is made, so the picker is already being shown when events are processed.
    void open() {
        screen = std::make_unique<DialogScreen>(Lang::en, QSize(900, 700));
        answer.emplace(pickCustomer(screen->navigator, repo));
        processEvents();
    }

    [[nodiscard]] CustomerPicker *picker() const {
        return findByName<CustomerPicker>(screen->navigator, QStringLiteral("customerPicker"));
    }
    // Goes through the picker by name, so it works only while the picker is open.
    [[nodiscard]] QLineEdit *search() const { return picker()->searchField()->lineEdit(); }
    // The names listed once the load of the current text has ended.
    [[nodiscard]] QStringList names() const {
        // Waiting here is what lets the tests compare names or count requests right after a
        // keystroke. A load that does not end within 5 seconds is reported, and the test goes on
        // with what is listed.
        EXPECT_TRUE(waitUntil([&] { return !picker()->loader()->loading(); }, 5000));
        QStringList texts;
        if (QWidget *view = picker()->loader()->view()) {
            for (auto *row : view->findChildren<QWidget *>(QStringLiteral("pickerCustomer"))) texts << row->accessibleName();
        }
        return texts;
    }
    // Calls names() first for its waiting alone, so the rows searched are those of the finished
    // load. An unknown name is reported as a failure and gives null.
    [[nodiscard]] QWidget *row(const QString &name) const {
        (void)names();
        for (auto *found : picker()->loader()->view()->findChildren<QWidget *>(QStringLiteral("pickerCustomer"))) {
            if (found->accessibleName() == name) return found;
        }
        ADD_FAILURE() << "no customer " << name.toStdString();
        return nullptr;
    }
    // Moves the task out, so the answer can be taken once; a test that wants to ask whether the
    // task is ready must do so before this call.
    CustomerPick result() { return waitForTask(std::move(*answer), 3s); }

    void TearDown() override {
        // The screen goes first, so no picker is left on it when the base class takes down what
        // the picker worked with.
        screen.reset();
        CompanyBackendTest::TearDown();
    }

    std::unique_ptr<DialogScreen> screen;
    std::optional<QCoro::Task<CustomerPick>> answer;
};

// A null customer alone does not tell the two answers apart, since "No customer" gives null too.
// Callers have to ask isDismissed() first, so both are checked here.
TEST_F(PickCustomerTest, DismissingAnswersDismissedNeverNoCustomer) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "tap outside");
        open();
        if (escape) {
            QTest::keyClick(search(), Qt::Key_Escape);
        } else {
            screen->tapOutside();
        }
        const CustomerPick pick = result();
        EXPECT_TRUE(pick.isDismissed());
        EXPECT_EQ(pick.customer(), nullptr);
        screen.reset();
    }
}

TEST_F(PickCustomerTest, NoCustomerAnswersNullAndATapAnswersTheCustomer) {
    addCustomer("Arben Krasniqi");
    const Json besa = addCustomer("Besa Gashi", {{"phone", "049 555 010"}, {"city", "Prishtinë"}});
    open();
    EXPECT_EQ(QApplication::focusWidget(), search());
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Search name, phone, city"));
    // The customer added last is listed first.
    EXPECT_EQ(names(), (QStringList{"Besa Gashi", "Arben Krasniqi"}));
    saveGrab(screen->scope.get(), QStringLiteral("quotes/customer_picker"));
    clickByName(picker(), QStringLiteral("pickerNoCustomer"));
    CustomerPick pick = result();
    EXPECT_FALSE(pick.isDismissed());
    // Same null as after a dismissal, but with isDismissed() false: the user chose to have no
    // customer.
    EXPECT_EQ(pick.customer(), nullptr);
    screen.reset();

    open();
    click(row(QStringLiteral("Besa Gashi")));
    pick = result();
    EXPECT_FALSE(pick.isDismissed());
    ASSERT_NE(pick.customer(), nullptr);
    EXPECT_EQ(pick.customer()->id, besa["id"].get<std::string>());
    EXPECT_EQ(pick.customer()->city, std::optional<std::string>("Prishtinë"));
}

TEST_F(PickCustomerTest, EveryKeystrokeLoadsTheCustomersAgain) {
    addCustomer("Arben Krasniqi", {{"city", "Prizren"}});
    addCustomer("Besa Gashi", {{"phone", "049 555 010"}});
    addCustomer("Besnik Berisha");
    open();
    EXPECT_EQ(names().size(), 3);
    // Drops the load made on opening, so that the count of requests below equals the number of
    // keys typed.
    backend.clearRequests();
    struct Step {
        const char *key;
        QStringList names;
    };
    // The text grows to "b", "be", "bes", "besn" and "besnx". The search finds it anywhere in the
    // name and ignores case: "be" still finds Arben, which "bes" then drops. No name holds
    // "besnx", so the last list is empty.
    const Step steps[] = {{"b", {"Besnik Berisha", "Besa Gashi", "Arben Krasniqi"}},
                          {"e", {"Besnik Berisha", "Besa Gashi", "Arben Krasniqi"}},
                          {"s", {"Besnik Berisha", "Besa Gashi"}},
                          {"n", {"Besnik Berisha"}},
                          {"x", {}}};
    int keys = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.key);
        QTest::keyClicks(search(), QString::fromUtf8(step.key));
        ++keys;
        EXPECT_EQ(names(), step.names);
        // The count rises by exactly one per key, from 1 to 5, so keystrokes are neither gathered
        // into one load nor answered from the list already shown.
        EXPECT_EQ(requestsTo("GET /rest/v1/customers"), keys);
    }
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_TRUE(result().isDismissed());
}

TEST_F(PickCustomerTest, ACustomerWithoutPhoneAndCityShowsAnEmptySecondLine) {
    addCustomer("Teuta Lala");
    open();
    ASSERT_EQ(names(), QStringList{"Teuta Lala"});
    EXPECT_EQ(CustomerPicker::detailLine(Customer{.name = "Teuta Lala"}), QString());
    // The row keeps the height of two lines.
    EXPECT_GE(row(QStringLiteral("Teuta Lala"))->height(), 40);
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_TRUE(result().isDismissed());
}

TEST_F(PickCustomerTest, CreatingACustomerAnswersItAtOnce) {
    open();
    clickByName(picker(), QStringLiteral("pickerNewCustomer"));
    processEvents();
    // The customer dialog lies above the picker, which stays open beneath it.
    ASSERT_EQ(screen->layers(), 2);
    ASSERT_NE(screen->dialog(), nullptr);
    // Types into whatever has the focus, so this also relies on the dialog putting the focus in
    // the name field. The blanks around the name are there to be trimmed.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("  Vesa Dardani "));
    clickByName(screen->dialog(), QStringLiteral("customerSave"));
    const CustomerPick pick = result();
    EXPECT_FALSE(pick.isDismissed());
    ASSERT_NE(pick.customer(), nullptr);
    EXPECT_EQ(pick.customer()->name, "Vesa Dardani");
    EXPECT_FALSE(pick.customer()->id.empty());
    const std::vector<Json> stored = backend.tables().rows(QStringLiteral("customers"));
    // The test adds no customer itself, so the single row is the one saved by the dialog, and it
    // was saved once.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["id"], pick.customer()->id);
    EXPECT_EQ(stored[0]["company_id"], cid);
    // Saving closes both layers: the new customer is the answer, with no further tap in the list.
    EXPECT_EQ(screen->layers(), 0);
}

TEST_F(PickCustomerTest, CancellingTheCustomerDialogLeavesThePickerAsItWas) {
    addCustomer("Arben Krasniqi");
    addCustomer("Besa Gashi");
    open();
    QTest::keyClicks(search(), QStringLiteral("bes"));
    ASSERT_EQ(names(), QStringList{"Besa Gashi"});
    // Taken after names() has waited, so the load for the typed text is already counted and any
    // later rise would come from the dialog.
    const int loads = requestsTo("GET /rest/v1/customers");
    for (const char *how : {"cancel", "escape", "outside"}) {
        SCOPED_TRACE(how);
        clickByName(picker(), QStringLiteral("pickerNewCustomer"));
        processEvents();
        ASSERT_EQ(screen->layers(), 2);
        if (QString::fromUtf8(how) == QStringLiteral("cancel")) {
            clickByName(screen->dialog(), QStringLiteral("customerCancel"));
        } else if (QString::fromUtf8(how) == QStringLiteral("escape")) {
            // The key goes to the focused widget of the upper dialog. It must close that one
            // layer, not the picker below.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            screen->tapOutside();
        }
        processEvents();
        EXPECT_EQ(screen->layers(), 1);
        EXPECT_EQ(search()->text(), QStringLiteral("bes"));
        EXPECT_EQ(names(), QStringList{"Besa Gashi"});
        // Coming back keeps the text, the list and the count of loads: nothing was stored, so
        // there is nothing to fetch again.
        EXPECT_EQ(requestsTo("GET /rest/v1/customers"), loads);
    }
    // Three cancelled dialogs have not answered the picker. It has to be asked before result(),
    // which takes the task away.
    EXPECT_FALSE(answer->isReady());
    click(row(QStringLiteral("Besa Gashi")));
    EXPECT_EQ(result().customer()->name, "Besa Gashi");
}

TEST_F(PickCustomerTest, ASlowEarlierSearchNeverReplacesALaterOne) {
    addCustomer("Ana Vila");
    addCustomer("Abaz Kupi");
    open();
    ASSERT_EQ(names().size(), 2);
    // Set after the opening load has ended, so that the delay meets the search for "a" and not
    // that first load.
    backend.fault("GET", "/rest/v1/customers", Fault::delay(600, 1));
    backend.clearRequests();
    QTest::keyClicks(search(), QStringLiteral("a"));
    // The request for "a" has to reach the backend before "b" is typed. This fixes the order, so
    // entry 0 of the log is the slow search.
    ASSERT_TRUE(waitUntil([&] { return backend.requests().size() == 1; }, 2000));
    QTest::keyClicks(search(), QStringLiteral("b"));
    // "ab" is in Abaz but not in Ana Vila, while "a" is in both. A late answer to the first search
    // would therefore show as a second name.
    EXPECT_EQ(names(), QStringList{"Abaz Kupi"});
    // The list has to be looked at again once the slow request is over; before that, it could not
    // have been replaced yet.
    ASSERT_TRUE(waitUntil([&] { return backend.requests()[0].state != LoggedRequest::State::Pending; }, 3000));
    // Gives an answer that has just left the backend time to reach the picker, so that a wrong
    // replacement would be seen.
    QTest::qWait(100);
    EXPECT_EQ(names(), QStringList{"Abaz Kupi"});
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_TRUE(result().isDismissed());
}

TEST_F(PickCustomerTest, LooksRightInBothPalettes) {
    addCustomer("Teuta Lala");
    addCustomer("Arben Krasniqi", {{"city", "Prizren"}});
    // A business with both phone and city; the four customers together cover a second line with
    // both parts, with either one, and with none.
    addCustomer("Dritare Sh.p.k.", {{"kind", "business"}, {"phone", "044 123 456"}, {"city", "Pejë"}});
    addCustomer("Besa Gashi", {{"phone", "049 555 010"}});
    for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        PaletteScope scope(*palette);
        open();
        // Waits for the load, so that the picture shows the four rows and not the loading state.
        ASSERT_EQ(names().size(), 4);
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("quotes/customer_picker_") + (palette->dark ? QStringLiteral("dark") : QStringLiteral("light")));
        screen->tapOutside();
        EXPECT_TRUE(result().isDismissed());
        screen.reset();
    }
}

TEST_F(PickCustomerTest, AFailedLoadShowsTheErrorAndTheButtonsStillWork) {
    // Set before opening, because opening the picker starts the first load by itself.
    backend.fault("GET", "/rest/v1/customers", Fault::respond(500, {{"message", "boom"}}));
    open();
    // Waits for the error state itself. The end of loading would not be enough, as a successful
    // load ends too.
    ASSERT_TRUE(waitUntil([&] { return picker()->loader()->face() == LoaderBase::Face::error; }, 5000));
    EXPECT_FALSE(picker()->loader()->errorLine().isEmpty());
    saveGrab(screen->scope.get(), QStringLiteral("quotes/customer_picker_error"));
    // Choosing no customer needs nothing from the list, so a failed load must not block it.
    clickByName(picker(), QStringLiteral("pickerNoCustomer"));
    const CustomerPick pick = result();
    EXPECT_FALSE(pick.isDismissed());
    EXPECT_EQ(pick.customer(), nullptr);
}

} // namespace
} // namespace tesmaro::test
