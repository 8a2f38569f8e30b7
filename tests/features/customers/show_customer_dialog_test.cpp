// The customer dialog against the local backend: what Save sends and answers, the name check,
// a failed save, the kind switch, and Delete.
#include "features/customers/show_customer_dialog.h"

#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <memory>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;

// Drives the customer dialog through its widgets and checks two results each time: what the
// dialog's task answers and which rows the local backend holds. A test first sets rows and faults,
// then calls open(), which builds a fresh screen and starts the dialog as a coroutine. fill() and
// press() act on widgets looked up by object name in the current screen, and result() waits for
// the coroutine to end. The screen and the task are shared by these helpers, so result() can be
// taken once for each open(). Tests that open several dialogs reset or replace the screen between
// rounds.
class CustomerDialogTest : public CompanyBackendTest {
protected:
    // Starts the dialog and runs the event loop once, so that its widgets are there for the
    // lookups that follow. Without `existing` the dialog creates a customer, with it the dialog
    // edits that one.
    void open(std::optional<Customer> existing = std::nullopt, Lang lang = Lang::en) {
        screen = std::make_unique<DialogScreen>(lang, QSize(900, 700));
        // Storing the task keeps the coroutine alive while the test presses buttons. A task left
        // from an earlier open() is dropped here, finished or not.
        answer.emplace(showCustomerDialog(screen->navigator, repo, std::move(existing)));
        processEvents();
    }
    [[nodiscard]] VTextInput *field(const char *name) const {
        return requireByName<VTextInput>(screen->dialog(), QString::fromUtf8(name));
    }
    // Clears the field first, so the typed text replaces what was there instead of being added to
    // it. The text is then typed into the editor rather than set, as a user would enter it.
    void fill(const char *name, const QString &text) const {
        VTextInput *input = field(name);
        input->setText(QString());
        input->focusInput();
        typeAny(input->editor(), text);
    }
    void press(const char *name) const { clickByName(screen->dialog(), QString::fromUtf8(name)); }
    // Empty means that no error is on screen, even when the hidden label still holds a text. The
    // waits for a failed save or deletion poll this until it is not empty.
    [[nodiscard]] QString error() const {
        auto *label = requireByName<VLabel>(screen->dialog(), QStringLiteral("customerError"));
        return label->isVisible() ? label->text() : QString();
    }
    // Moves the task out of `answer`, so a second call needs another open() first. An empty result
    // means the dialog was closed without a customer, as Cancel and Escape do.
    std::optional<Customer> result() { return waitForTask(std::move(*answer), 3s); }

    // The screen goes first, while the backend its dialog talks to is still up.
    void TearDown() override {
        screen.reset();
        CompanyBackendTest::TearDown();
    }

    std::unique_ptr<DialogScreen> screen;
    // The outer optional is empty until open() fills it; the inner one is the dialog's own answer,
    // with or without a customer.
    std::optional<QCoro::Task<std::optional<Customer>>> answer;
};

TEST_F(CustomerDialogTest, SavingANewCustomerSendsTrimmedValuesAndNullForBlanks) {
    open();
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("dialogTitle"))->text(), QStringLiteral("New customer"));
    EXPECT_EQ(findByName(screen->dialog(), QStringLiteral("customerDelete")), nullptr);
    // The name has the focus from the start, so a user can type at once.
    EXPECT_EQ(QApplication::focusWidget(), field("customerName")->editor());
    // Only the outer spaces may go: " 049 555 010 " has to arrive as "049 555 010" with its inner
    // spaces kept. The email is nothing but spaces, so it trims to empty and has to be stored as
    // null, like the fields left untouched.
    fill("customerName", QStringLiteral("  Drita Hoxha  "));
    fill("customerPhone", QStringLiteral(" 049 555 010 "));
    fill("customerEmail", QStringLiteral("   "));
    fill("customerCity", QStringLiteral("Prishtinë"));
    saveGrab(screen->scope.get(), QStringLiteral("customers/customer_dialog_new"));
    press("customerSave");
    const std::optional<Customer> saved = result();
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->id.empty());
    EXPECT_EQ(saved->name, "Drita Hoxha");
    const std::vector<Json> rows = backend.tables().rows(QStringLiteral("customers"));
    ASSERT_EQ(rows.size(), 1u);
    const Json &row = rows[0];
    // The answer carries the id of the stored row, so a caller can refer to the new customer
    // without reading it back.
    EXPECT_EQ(row["id"], saved->id);
    EXPECT_EQ(row["company_id"], cid);
    // No kind was chosen in this test, so "person" is the dialog's default.
    EXPECT_EQ(row["kind"], "person");
    EXPECT_EQ(row["name"], "Drita Hoxha");
    EXPECT_EQ(row["phone"], "049 555 010");
    EXPECT_EQ(row["city"], "Prishtinë");
    for (const char *blank : {"email", "address", "business_no", "notes"}) {
        SCOPED_TRACE(blank);
        // The key has to be there before its value is read; a column left out of the row would not
        // be the same as one holding null.
        ASSERT_TRUE(row.contains(blank));
        EXPECT_TRUE(row[blank].is_null());
    }
}

TEST_F(CustomerDialogTest, ABlankNameIsRefusedWithoutSendingAnything) {
    open();
    // Cleared after open(), so the check at the end counts only what the presses sent.
    backend.clearRequests();
    // Both names are empty after trimming. They are tried in the same dialog, which also shows
    // that a first refusal leaves it usable.
    for (const char *name : {"", "   "}) {
        SCOPED_TRACE(name);
        fill("customerName", QString::fromUtf8(name));
        press("customerSave");
        processEvents();
        EXPECT_EQ(error(), QStringLiteral("Enter a name."));
        EXPECT_FALSE(requireByName<VButton>(screen->dialog(), QStringLiteral("customerSave"))->busy());
    }
    EXPECT_TRUE(backend.requestLines().isEmpty());
    press("customerCancel");
    // After the refusals Cancel still closes the dialog, and it answers no customer.
    EXPECT_EQ(result(), std::nullopt);
}

TEST_F(CustomerDialogTest, ARefusedSaveShowsTheMessageKeepsTheValuesAndCanBeRepeated) {
    // A server fault, a duplicate and a row-security refusal all read the same to the user.
    const Json refusals[] = {Json{{"message", "boom"}}, Json{{"code", "23505"}, {"message", "duplicate key"}},
                             Json{{"code", "42501"}, {"message", "new row violates row-level security policy"}}};
    const int statuses[] = {500, 409, 403};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(statuses[i]);
        // The last argument limits the fault to one request: the first press is refused and the
        // second one reaches the table.
        backend.fault("POST", "/rest/v1/customers", Fault::respond(statuses[i], refusals[i], 1));
        open();
        fill("customerName", QStringLiteral("Arben"));
        press("customerSave");
        // The refusal comes back over the network, so the message appears some time after the
        // press.
        ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }, 5000));
        EXPECT_EQ(error(), QStringLiteral("Something went wrong. Please try again."));
        auto *save = requireByName<VButton>(screen->dialog(), QStringLiteral("customerSave"));
        EXPECT_FALSE(save->busy());
        EXPECT_TRUE(save->enabled());
        EXPECT_EQ(field("customerName")->text(), QStringLiteral("Arben"));
        // One layer means the dialog is still up; a failed save must not close it, or the typed
        // values would be lost.
        EXPECT_EQ(screen->layers(), 1);
        processEvents();
        if (i == 0) saveGrab(screen->scope.get(), QStringLiteral("customers/customer_dialog_failed"));
        press("customerSave");
        const std::optional<Customer> saved = result();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->name, "Arben");
        screen.reset();
    }
    // One row for each of the three rounds: the refused presses stored nothing, and each repeated
    // press stored its customer once.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("customers")).size(), 3u);
}

// How answers to the create request get lost. The first press loses them all in both cases; the
// cases differ in what happens to the second press.
struct LostAnswerCase {
    const char *name;
    int lostOnSecondPress;  // answers lost again on the second press
};

[[maybe_unused]] void PrintTo(const LostAnswerCase &c, std::ostream *out) {
    *out << c.name;
}

// A name longer than the backend keeps is refused in words (trying again cannot help); shortened,
// the same dialog saves it.
TEST_F(CustomerDialogTest, ANameTooLongIsSaidInWordsAndSavesShortened) {
    // Each language opens a dialog of its own. The first is left unanswered and replaced by the
    // next open(); the second stays up and is the one saved below.
    for (const auto &[lang, words] : {std::pair{Lang::en, "A text is too long. Shorten it and save again."},
                                      std::pair{Lang::sq, "Një tekst është shumë i gjatë. Shkurtojeni dhe ruajeni përsëri."}}) {
        open(std::nullopt, lang);
        // One character over the limit: 201 is refused here, while the 200 typed at the end are
        // saved.
        fill("customerName", QString(201, QLatin1Char('a')));
        press("customerSave");
        ASSERT_TRUE(waitUntil([this] { return !error().isEmpty(); }, 3000));
        processEvents();
        EXPECT_EQ(error(), QString::fromUtf8(words));
        // The name is kept whole, not cut to the limit, so the user decides what to shorten.
        EXPECT_EQ(field("customerName")->text().size(), 201);
        saveGrab(screen->scope.get(), QStringLiteral("customers/customer_dialog_name_too_long_%1").arg(int(lang)));
    }
    fill("customerName", QString(200, QLatin1Char('a')));
    press("customerSave");
    const std::optional<Customer> saved = result();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->name.size(), 200U);
}

// A lost answer means the row was stored but the dialog never heard of it, so it reports a
// failure. The next press must then end with that same row and not a second one.
TEST_F(CustomerDialogTest, ASaveAfterALostAnswerStoresTheCustomerOnce) {
    const std::vector<LostAnswerCase> cases = {
        {"every answer of the first press lost", 0},
        {"and the first of the second press", 1},
    };
    for (const LostAnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table, so that the row counts of each case start from zero.
        backend.tables().restore(QStringLiteral("customers"), {});
        // Without a count the fault stays until clearFaults(), so repeated attempts within the
        // first press lose their answers too.
        backend.fault("POST", "/rest/v1/customers", Fault::lose());
        open();
        fill("customerName", QStringLiteral("Arben Krasniqi"));
        press("customerSave");
        ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }, 5000));
        EXPECT_EQ(error(), QStringLiteral("Something went wrong. Please try again."));
        ASSERT_EQ(backend.tables().rows(QStringLiteral("customers")).size(), 1u) << "the first press stored it";
        backend.server().clearFaults();
        // Loses only the first answer of the second press. The test presses no third time, so the
        // save has to get through by repeating the request itself.
        if (c.lostOnSecondPress > 0) backend.fault("POST", "/rest/v1/customers", Fault::lose(c.lostOnSecondPress));

        press("customerSave");
        const std::optional<Customer> saved = result();

        ASSERT_TRUE(saved.has_value());
        const std::vector<Json> rows = backend.tables().rows(QStringLiteral("customers"));
        // Still one row after two presses, and its id is the one the dialog answers.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["id"], saved->id);
        EXPECT_EQ(saved->name, "Arben Krasniqi");
        backend.server().clearFaults();
    }
}

TEST_F(CustomerDialogTest, TheBusinessNumberShowsOnlyForABusinessButIsSavedWhateverTheKind) {
    open();
    // The same widget is checked through both switches: the kind hides and shows it, and its text
    // has to survive being hidden.
    VTextInput *number = field("customerBusinessNo");
    EXPECT_FALSE(number->isVisible());
    clickByName(screen->dialog(), QStringLiteral("segment-1"));
    processEvents();
    EXPECT_TRUE(number->isVisible());
    fill("customerName", QStringLiteral("Dritare Sh.p.k."));
    fill("customerBusinessNo", QStringLiteral(" 810 123 456 "));
    // Back to a person after the number was typed. The row then has the kind "person" and still
    // the number, trimmed from " 810 123 456 " to "810 123 456".
    clickByName(screen->dialog(), QStringLiteral("segment-0"));
    processEvents();
    EXPECT_FALSE(number->isVisible());
    press("customerSave");
    ASSERT_TRUE(result().has_value());
    const Json row = backend.tables().rows(QStringLiteral("customers")).at(0);
    EXPECT_EQ(row["kind"], "person");
    EXPECT_EQ(row["business_no"], "810 123 456");
}

TEST_F(CustomerDialogTest, EditingUpdatesTheRowAndDeleteAnswersTheEditedCustomer) {
    const Json stored = addCustomer("Besa Gashi", {{"kind", "business"}, {"business_no", "810"}, {"notes", "Floor 2"}});
    const Customer besa = Customer::fromJson(stored);
    open(besa);
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("dialogTitle"))->text(), QStringLiteral("Edit customer"));
    EXPECT_TRUE(field("customerBusinessNo")->isVisible());
    EXPECT_EQ(field("customerNotes")->text(), QStringLiteral("Floor 2"));
    fill("customerCity", QStringLiteral("Pejë"));
    press("customerSave");
    const std::optional<Customer> saved = result();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->id, besa.id);
    EXPECT_EQ(saved->city, std::optional<std::string>("Pejë"));
    // Still one row, so the save changed the stored customer instead of adding one.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("customers")).size(), 1u);
    screen.reset();

    // Opens with the customer as read before the edit, so its city is out of date; the deletion
    // still finds the row by its id.
    open(besa);
    press("customerDelete");
    // Delete answers a customer just as Save does, so the answer alone cannot tell them apart; the
    // empty table below does.
    const std::optional<Customer> deleted = result();
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->id, besa.id);
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("customers")).empty());
}

TEST_F(CustomerDialogTest, AFailedDeletionSaysSoAndLeavesTheDialogOpen) {
    const Customer besa = Customer::fromJson(addCustomer("Besa Gashi"));
    // Fails one DELETE only, so that the second press further down goes through.
    backend.fault("DELETE", "/rest/v1/customers", Fault::respond(500, {{"message", "boom"}}, 1));
    open(besa);
    press("customerDelete");
    ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }, 5000));
    EXPECT_EQ(error(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(screen->layers(), 1);
    EXPECT_EQ(field("customerName")->text(), QStringLiteral("Besa Gashi"));
    // After a failure both actions must be free again, not just the one that was pressed.
    for (const char *name : {"customerDelete", "customerSave"}) {
        SCOPED_TRACE(name);
        auto *button = requireByName<VButton>(screen->dialog(), QString::fromUtf8(name));
        EXPECT_FALSE(button->busy());
        EXPECT_TRUE(button->enabled());
    }
    EXPECT_EQ(backend.tables().rows(QStringLiteral("customers")).size(), 1u);
    // Once the backend takes it, a second Delete closes the dialog with the customer.
    press("customerDelete");
    const std::optional<Customer> deleted = result();
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->id, besa.id);
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("customers")).empty());
}

// A customer that a quote names cannot be deleted (the backend refuses it, 23503): pressing again
// cannot change that, so the dialog says why in the interface's language instead of "try again".
TEST_F(CustomerDialogTest, ACustomerWithQuotesIsNotDeletedAndTheDialogSaysWhy) {
    struct Case { Lang lang; const char *text; };
    for (const Case &c : {Case{Lang::en, "This customer has quotes, orders or invoices, so it cannot be deleted."},
                          Case{Lang::sq, "Ky klient ka oferta, porosi ose fatura, prandaj nuk mund të fshihet."},
                          Case{Lang::sr, "Ovaj kupac ima ponude, naloge ili fakture, pa se ne može obrisati."}}) {
        SCOPED_TRACE(c.lang.code().toStdString());
        // Quotes are cleared before customers, because a quote row of the previous round names its
        // customer.
        backend.tables().clear(QStringLiteral("quotes"));
        backend.tables().clear(QStringLiteral("customers"));
        const Customer besa = Customer::fromJson(addCustomer("Besa Gashi"));
        // This one quote naming the customer is enough to make the backend refuse the deletion.
        backend.tables().insert(QStringLiteral("quotes"), {{"id", idFor("q-1")}, {"company_id", cid}, {"status", "draft"},
                                                           {"customer_id", besa.id}});
        open(besa, c.lang);
        press("customerDelete");
        ASSERT_TRUE(waitUntil([&] { return !error().isEmpty(); }, 5000));
        EXPECT_EQ(error(), QString::fromUtf8(c.text));
        EXPECT_EQ(screen->layers(), 1);
        EXPECT_EQ(backend.tables().rows(QStringLiteral("customers")).size(), 1u);
        auto *remove = requireByName<VButton>(screen->dialog(), QStringLiteral("customerDelete"));
        EXPECT_TRUE(remove->enabled());
        processEvents();
        if (c.lang == Lang::en) saveGrab(screen->scope.get(), QStringLiteral("customers/delete_refused"));
        screen.reset();
        // The refused dialog was never closed, so its task has no answer to wait for. It is
        // dropped here instead of being read through result().
        answer.reset();
    }
}

// Each round holds back the answer to one action and tries to start another meanwhile. One write
// must come out of it, and the first action must still finish properly.
TEST_F(CustomerDialogTest, SaveAndDeleteNeverRunAtTheSameTime) {
    const struct {
        const char *first;
        const char *method;
        const char *other;
        // Whether the customer's row is gone once the first action has finished.
        bool deleted;
    } cases[] = {{"customerSave", "PATCH", "customerDelete", false}, {"customerDelete", "DELETE", "customerSave", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        backend.tables().clear(QStringLiteral("customers"));
        const Customer besa = Customer::fromJson(addCustomer("Besa Gashi"));
        // Delays one request long enough to cover the button checks and the 250 ms pause before
        // the further presses.
        backend.fault(c.method, "/rest/v1/customers", Fault::delay(700, 1));
        open(besa);
        backend.clearRequests();
        press(c.first);
        auto *first = requireByName<VButton>(screen->dialog(), QString::fromUtf8(c.first));
        auto *other = requireByName<VButton>(screen->dialog(), QString::fromUtf8(c.other));
        // From here on the request is on its way, so the button states are those of a running
        // action.
        ASSERT_TRUE(waitUntil([&] { return backend.requests().size() == 1; }, 2000));
        EXPECT_TRUE(first->busy());
        // Only the pressed button shows the work; the other is merely disabled.
        EXPECT_FALSE(other->busy());
        EXPECT_FALSE(other->enabled());
        // Grabbed once the buttons have settled into their new looks.
        QTest::qWait(250);
        saveGrab(screen->scope.get(), QStringLiteral("customers/customer_dialog_running_") + QString::fromUtf8(c.method).toLower());
        // Neither the other button, nor the first again, nor Enter in a field starts anything.
        press(c.other);
        press(c.first);
        field("customerName")->focusInput();
        QTest::keyClick(field("customerName")->editor(), Qt::Key_Return);
        processEvents();
        EXPECT_EQ(backend.requests().size(), 1u);
        // This local hides the fixture's `answer`, but result() still takes the task from the
        // member.
        const std::optional<Customer> answer = result();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->id, besa.id);
        EXPECT_EQ(backend.tables().rows(QStringLiteral("customers")).empty(), c.deleted);
        // Counted after the dialog has ended, so a write that was held back and sent later would
        // show up as well.
        int writes = 0;
        for (const QByteArray &line : backend.requestLines()) {
            if (line.startsWith("PATCH") || line.startsWith("DELETE") || line.startsWith("POST")) ++writes;
        }
        EXPECT_EQ(writes, 1);
        screen.reset();
    }
}

TEST_F(CustomerDialogTest, BothKindsInBothPalettes) {
    const Customer firm = Customer::fromJson(addCustomer(
        "Dritare Sh.p.k.", {{"kind", "business"}, {"phone", "044 123 456"}, {"email", "zyra@dritare.example.com"},
                            {"address", "Rr. Nëna Terezë 12"}, {"city", "Prizren"}, {"business_no", "810 123 456"},
                            {"notes", "Delivery after 14:00.\nCall before coming."}}));
    for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        // Set before the dialogs are opened, so their widgets are built in this palette, and kept
        // until the round is over.
        PaletteScope scope(*palette);
        const QString suffix = palette->dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        open();
        fill("customerName", QStringLiteral("Drita Hoxha"));
        fill("customerPhone", QStringLiteral("049 555 010"));
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("customers/customer_dialog_person") + suffix);
        // The person dialog is left with Escape and the business one with Cancel; both must answer
        // no customer.
        QTest::keyClick(field("customerName")->editor(), Qt::Key_Escape);
        EXPECT_EQ(result(), std::nullopt);
        screen.reset();

        open(firm);
        EXPECT_TRUE(field("customerBusinessNo")->isVisible());
        EXPECT_EQ(field("customerBusinessNo")->text(), QStringLiteral("810 123 456"));
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("customers/customer_dialog_business") + suffix);
        press("customerCancel");
        EXPECT_EQ(result(), std::nullopt);
        screen.reset();
    }
}

} // namespace
} // namespace tesmaro::test
