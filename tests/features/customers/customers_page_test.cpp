// The customers page against the local backend: the table in its wide and compact forms, the
// search (a load per keystroke, and only the load of the current text shown), the empty states,
// the dialog from a row and from the header with the list loading again, and a new quote.
#include "features/customers/customers_page.h"

#include "features/customers/customer_name_cell.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include <memory>
#include <vector>

namespace tesmaro::test {
namespace {

// The two widths lie on either side of the 700 px limit where the table drops to two columns.
constexpr QSize kCustomersWide{1100, 720};
constexpr QSize kCustomersNarrow{640, 720};

// Runs a real page against the local backend. A test adds customers, calls open(), and then reads
// the widgets back as plain texts through cells() and names(), so a whole table can be compared at
// once. After anything that starts a load, settle() has to come before the next read, or the old
// rows may still be showing.
class CustomersPageTest : public CompanyBackendTest {
protected:
    // Customers that the first load should list have to be added before this call, since it waits
    // for that load to end.
    void open(QSize size = kCustomersWide, Lang lang = Lang::en) {
        page = new CustomersPage(repo, [this](Customer customer) -> QCoro::Task<> {
            // Records the customer and ends at once, so the size of quotesFor is the number of
            // quotes asked for and the button is not kept busy.
            quotesFor.push_back(customer);
            co_return;
        });
        screen = std::make_unique<DialogScreen>(lang, size, page);
        settle();
    }

    void TearDown() override {
        // The screen with the page goes first, while the base fixture's backend and repo are still
        // there for it.
        screen.reset();
        CompanyBackendTest::TearDown();
    }

    // Waits until the load of the current identity has ended.
    void settle() const {
        // The first pass gives a load just asked for the chance to begin; asked too soon,
        // loading() could still answer for the previous one. The pass after the wait lets the new
        // rows settle into place.
        processEvents();
        // Giving up after 5 s is a non-fatal failure: the test goes on and its later checks tell
        // what was showing.
        EXPECT_TRUE(waitUntil([&] { return !page->list()->loading(); }, 5000));
        processEvents();
    }

    [[nodiscard]] QLineEdit *search() const { return page->searchField()->lineEdit(); }
    // Looked up afresh on each call, because a new load or layout may replace the table. It is
    // null while no table is shown, for instance in the empty state, so callers have to check.
    [[nodiscard]] VTable *table() const { return findByName<VTable>(page->list(), QStringLiteral("customersTable")); }
    // Null when the list has rows; the empty-state test turns that into a readable text.
    [[nodiscard]] QWidget *empty() const { return findByName(page->list(), QStringLiteral("customersEmpty")); }
    [[nodiscard]] VButton *headerButton() const { return requireByName<VButton>(page, QStringLiteral("customersNew")); }

    // The cells of each row as texts: the name cell as "initial|name|kind line", a button by
    // its label, a label by its text.
    [[nodiscard]] std::vector<QStringList> cells() const {
        std::vector<QStringList> out;
        VTable *shown = table();
        // Without a table the result is an empty list, so a page with no customers compares equal
        // to an empty list of names.
        if (shown == nullptr) return out;
        for (int i = 0; i < shown->rowCount(); ++i) {
            QStringList row;
            // Only direct children are looked at, in the order they were added, which gives the
            // columns from left to right. Labels inside a button or a name cell are not reached,
            // and children such as layouts fail all three casts and are skipped.
            for (QObject *child : shown->row(i)->children()) {
                if (auto *name = qobject_cast<CustomerNameCell *>(child)) {
                    row << name->initial() + u'|' + name->name() + u'|' + name->kindLine();
                } else if (auto *button = qobject_cast<VButton *>(child)) {
                    // The brackets keep a button apart from a label with the same words.
                    row << QStringLiteral("[") + button->label() + u']';
                } else if (auto *label = qobject_cast<VLabel *>(child)) {
                    row << label->text();
                }
            }
            out.push_back(row);
        }
        return out;
    }
    [[nodiscard]] QStringList names() const {
        QStringList out;
        // Takes the middle part of the name cell: "B|Besa Gashi|Business" gives "Besa Gashi".
        // value(0) gives an empty text for a row without cells instead of reading out of range.
        for (const QStringList &row : cells()) out << row.value(0).section(u'|', 1, 1);
        return out;
    }
    // cells() makes one entry for each row, so the index in names() is also the row's index in the
    // table. With equal names the first row is taken; with none the test is marked as failed and
    // null comes back.
    [[nodiscard]] QWidget *rowOf(const QString &name) const {
        const QStringList shown = names();
        const int index = static_cast<int>(shown.indexOf(name));
        if (index < 0) ADD_FAILURE() << "no row for " << name.toStdString();
        return index < 0 ? nullptr : table()->row(index);
    }

    void grabBoth(const QString &name) const {
        for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
            // Holds for one pass of the loop. The events run after it so the widgets can take on
            // the palette before the grab.
            PaletteScope scope(*palette);
            processEvents();
            saveGrab(screen->scope.get(), QStringLiteral("customers/") + name + (palette->dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }

    // A plain pointer to the page handed to the screen; not to be used once the screen is gone.
    CustomersPage *page = nullptr;
    std::unique_ptr<DialogScreen> screen;
    // The customers handed to the new-quote callback, in the order of the calls.
    std::vector<Customer> quotesFor;
};

TEST_F(CustomersPageTest, TheWideTableShowsEveryColumnAndDashesForMissingValues) {
    // A customer without a name: its cell must still show something, the "?" initial.
    addCustomer("", {{"phone", "049 000 111"}});
    addCustomer("Teuta Lala");
    // The small first letter checks that the initial is upper-cased while the name itself stays as
    // typed.
    addCustomer("dritare Sh.p.k.", {{"kind", "business"},
                                    {"phone", "044 123 456"},
                                    {"city", "Prizren"},
                                    {"email", "zyra@dritare-shpk.example.com"}});
    addCustomer("Ëndrit Berisha", {{"city", "Pejë"}, {"email", "endrit@example.al"}});
    open();
    QStringList headerTexts;
    for (auto *label : requireByName(page, QStringLiteral("customersHeader"))->findChildren<VLabel *>()) headerTexts << label->text();
    EXPECT_TRUE(headerTexts.contains(QStringLiteral("Customers")));
    EXPECT_EQ(headerButton()->label(), QStringLiteral("New customer"));
    EXPECT_FALSE(page->compact());
    ASSERT_NE(table(), nullptr);
    QStringList labels;
    // Puts both kinds of width into one text: a fixed width as a positive number, a flexible share
    // as a negative one. "Name/-3" is a column with flex 3 and no fixed width.
    for (const VCol &col : table()->columns()) labels << col.label + u'/' + QString::number(col.width.value_or(-col.flex));
    ASSERT_EQ(labels.size(), 5);
    // The last column is left out here because its width depends on the button's caption.
    EXPECT_EQ(labels.mid(0, 4), (QStringList{"Name/-3", "Phone/-2", "City/-2", "Email/-3"}));
    // The last column is 120 px unless its button needs more; its caption is never cut.
    auto *quote = findByName<VButton>(table(), QStringLiteral("customerNewQuote"));
    ASSERT_NE(quote, nullptr);
    EXPECT_GE(*table()->columns()[4].width, 120.0);
    // A button narrower than its size hint would have its caption cut.
    EXPECT_GE(quote->width(), quote->sizeHint().width());
    // Newest first, as the backend answers.
    const std::vector<QStringList> expected{
        {"Ë|Ëndrit Berisha|", "–", "Pejë", "endrit@example.al", "[New quote]"},
        {"D|dritare Sh.p.k.|Business", "044 123 456", "Prizren", "zyra@dritare-shpk.example.com", "[New quote]"},
        {"T|Teuta Lala|", "–", "–", "–", "[New quote]"},
        {"?||", "049 000 111", "–", "–", "[New quote]"},
    };
    // The kind line is filled for the business only; the others end in an empty part after the
    // second bar.
    EXPECT_EQ(cells(), expected);
    grabBoth(QStringLiteral("page_wide"));
}

TEST_F(CustomersPageTest, BelowSevenHundredPixelsOnlyNameAndPhoneStayAndTheKeyHintGoes) {
    addCustomer("Arben Krasniqi", {{"phone", "049 555 010"}, {"city", "Prishtinë"}, {"email", "arben@example.al"}});
    addCustomer("Besa Gashi", {{"kind", "business"}});
    open();
    // The number of list requests so far, compared at the end to show that resizing sent none.
    const int loads = requestsTo("GET /rest/v1/customers");
    ASSERT_EQ(cells().front().size(), 5);
    // The header's button is made anew for each layout; only the wide one carries the key cap.
    const int plainWidth = VButton({.label = QStringLiteral("New customer"), .icon = VIcons::plus()}).sizeHint().width();
    struct Step {
        int width;
        bool compact;
        int columns;
    };
    // 699 and 700 pin the limit to the pixel, and the order of the steps takes the page from wide
    // to narrow, back to wide and to narrow again.
    for (const Step step : {Step{699, true, 2}, Step{700, false, 5}, Step{kCustomersNarrow.width(), true, 2}}) {
        SCOPED_TRACE(step.width);
        // Resizes the scope that holds the page, keeping the height, so just the width decides the
        // layout.
        screen->scope->resize(step.width, kCustomersWide.height());
        processEvents();
        EXPECT_EQ(page->compact(), step.compact);
        ASSERT_NE(table(), nullptr);
        EXPECT_EQ(static_cast<int>(table()->columns().size()), step.columns);
        EXPECT_EQ(cells().front().size(), step.columns);
        // The quote button goes along with its column and is not squeezed into another one.
        EXPECT_EQ(findByName(page->list(), QStringLiteral("customerNewQuote")) != nullptr, !step.compact);
        EXPECT_EQ(headerButton()->sizeHint().width() > plainWidth, !step.compact);
    }
    // The loop ended on a narrow width, so these are the cells of the compact table: name and
    // phone, newest first.
    EXPECT_EQ(cells(), (std::vector<QStringList>{{"B|Besa Gashi|Business", "–"}, {"A|Arben Krasniqi|", "049 555 010"}}));
    // The layout changes without loading the list again.
    EXPECT_EQ(requestsTo("GET /rest/v1/customers"), loads);
    grabBoth(QStringLiteral("page_narrow"));
}

TEST_F(CustomersPageTest, EmptyStatesInviteOnlyWithoutASearch) {
    open();
    // Reads the state anew at each call. When there is none it returns a marker text, so a
    // comparison fails with a clear message instead of using a null pointer.
    auto emptyTexts = [&] {
        QStringList texts;
        if (empty() == nullptr) return QStringList{"<no empty state>"};
        for (auto *label : empty()->findChildren<VLabel *>()) texts << label->text();
        if (findByName(empty(), QStringLiteral("customersEmptyNew")) != nullptr) texts << QStringLiteral("[New customer]");
        return texts;
    };
    const QStringList inviting{"No customers yet", "Add your first customer, then make them a quote.", "[New customer]"};
    EXPECT_EQ(emptyTexts(), inviting);
    grabBoth(QStringLiteral("page_empty"));

    // Blanks list every customer (there are none), yet they count as a search.
    QTest::keyClicks(search(), QStringLiteral("   "));
    settle();
    EXPECT_EQ(page->search(), QStringLiteral("   "));
    // The title alone: the hint and the button belong to a list that is empty without a search.
    EXPECT_EQ(emptyTexts(), QStringList{"No customers yet"});
    search()->clear();
    settle();
    EXPECT_EQ(emptyTexts(), inviting);

    // From here on a customer exists, so the empty state for "zz" comes from the search and not
    // from an empty table.
    addCustomer("Arben Krasniqi");
    QTest::keyClicks(search(), QStringLiteral("zz"));
    settle();
    EXPECT_EQ(emptyTexts(), QStringList{"No customers yet"});
    grabBoth(QStringLiteral("page_no_match"));
    search()->clear();
    settle();
    EXPECT_EQ(names(), QStringList{"Arben Krasniqi"});
}

// The list stops at the newest customers; at that size it says so, and how to reach the others.
TEST_F(CustomersPageTest, AListStoppedAtItsCapSaysSoAndHowToFindTheOthers) {
    // Starts at 1 and stops below the limit, which gives one customer fewer than the cap, the
    // largest list that must not show the note.
    for (int i = 1; i < Repo::kCustomersLimit; ++i) addCustomer("Customer " + std::to_string(i));
    open();
    EXPECT_EQ(table()->rowCount(), Repo::kCustomersLimit - 1);
    EXPECT_EQ(findByName(page->list(), QStringLiteral("listCapNote")), nullptr);
    // Brings the number to the cap exactly. The page learns of it through the loads that the
    // typing below starts.
    addCustomer("Customer 500");
    QTest::keyClicks(search(), QStringLiteral("Customer"));
    settle();
    EXPECT_EQ(table()->rowCount(), Repo::kCustomersLimit);
    EXPECT_EQ(requireByName<VLabel>(page->list(), QStringLiteral("listCapNote"))->text(),
              QStringLiteral("Showing the newest 500 that match. Type more to narrow the search."));
    // Without a search the note has other words, since there is no text to narrow.
    search()->clear();
    settle();
    EXPECT_EQ(requireByName<VLabel>(page->list(), QStringLiteral("listCapNote"))->text(),
              QStringLiteral("Showing the newest 500 customers. Search to find the others."));
}

TEST_F(CustomersPageTest, EveryKeystrokeLoadsAgainWithTheTextAsTheSearch) {
    addCustomer("Arben Krasniqi", {{"city", "Prizren"}});
    addCustomer("Besa Gashi", {{"phone", "049 555 010"}});
    addCustomer("Besnik Berisha", {{"email", "besnik@example.al"}});
    open();
    // The identity is the search text, a bar and the number of reloads; it names the load the list
    // should be showing.
    EXPECT_EQ(page->identity(), QStringLiteral("|0"));
    // Drops the request of the first load, so the count below equals the number of keys typed.
    backend.clearRequests();
    const struct {
        const char *key;
        // "b" and "be" also find Arben, in the middle of the name; "bes" is the first text to
        // leave him out. The rows stay newest first throughout.
        QStringList names;
    } steps[] = {{"b", {"Besnik Berisha", "Besa Gashi", "Arben Krasniqi"}},
                 {"e", {"Besnik Berisha", "Besa Gashi", "Arben Krasniqi"}},
                 {"s", {"Besnik Berisha", "Besa Gashi"}},
                 {"n", {"Besnik Berisha"}}};
    int keys = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.key);
        QTest::keyClicks(search(), QString::fromUtf8(step.key));
        ++keys;
        settle();
        EXPECT_EQ(names(), step.names);
        // Exactly one request for each key: none held back to be joined with the next, and none
        // sent twice.
        EXPECT_EQ(requestsTo("GET /rest/v1/customers"), keys);
    }
    EXPECT_EQ(page->identity(), QStringLiteral("besn|0"));
    // The text goes to the backend as the search, not filtered here.
    const std::vector<LoggedRequest> sent = backend.requests();
    // Has to be fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(sent.empty());
    bool searched = false;
    for (const auto &[key, value] : sent.back().request.queryItems()) {
        // The text is expected inside the "or" filter with a wildcard on both sides, which is why
        // a match in the middle of a name counts.
        if (key == QStringLiteral("or")) searched = value.contains(QStringLiteral("%besn%"));
    }
    EXPECT_TRUE(searched);
}

TEST_F(CustomersPageTest, ASlowEarlierSearchNeverReplacesALaterOne) {
    addCustomer("Ana Vila");
    addCustomer("Abaz Kupi");
    addCustomer("Teuta Lala");
    open();
    ASSERT_EQ(names().size(), 3);
    // "a" is answered late, "ab" at once.
    backend.fault("GET", "/rest/v1/customers", Fault::delay(600, 1));
    backend.clearRequests();
    QTest::keyClicks(search(), QStringLiteral("a"));
    // "b" may be typed only once the request for "a" has reached the backend; otherwise the delay
    // could fall on the search for "ab".
    ASSERT_TRUE(waitUntil([&] { return backend.requests().size() == 1; }, 2000));
    QTest::keyClicks(search(), QStringLiteral("b"));
    settle();
    // "a" matches all three customers and "ab" just this one, so a late answer taken by mistake
    // would show up as three rows.
    EXPECT_EQ(names(), QStringList{"Abaz Kupi"});
    ASSERT_EQ(backend.requests().size(), 2u);
    // Confirms that the slow answer really is still outstanding; without this the rest of the test
    // would prove nothing.
    EXPECT_EQ(backend.requests()[0].state, LoggedRequest::State::Pending);
    // The answer for "a" arrives now and changes nothing.
    ASSERT_TRUE(waitUntil([&] { return backend.requests()[0].state != LoggedRequest::State::Pending; }, 3000));
    // The backend has finished with the request, but the page still needs time to receive the
    // answer and, if it were wrong, to show it.
    QTest::qWait(100);
    EXPECT_EQ(names(), QStringList{"Abaz Kupi"});
    EXPECT_FALSE(page->list()->loading());
}

TEST_F(CustomersPageTest, ARowOpensItsCustomerAndASaveOrDeleteLoadsTheListAgain) {
    addCustomer("Arben Krasniqi");
    const Json besa = addCustomer("Besa Gashi", {{"kind", "business"}, {"business_no", "810"}});
    open();
    // A point near the left edge of the row, well away from the quote button in the last column.
    click(rowOf(QStringLiteral("Besa Gashi")), QPoint(20, 20));
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("dialogTitle"))->text(), QStringLiteral("Edit customer"));
    VTextInput *name = requireByName<VTextInput>(screen->dialog(), QStringLiteral("customerName"));
    EXPECT_EQ(name->text(), QStringLiteral("Besa Gashi"));
    name->setText(QStringLiteral("Besa Gashi Sh.p.k."));
    clickByName(screen->dialog(), QStringLiteral("customerSave"));
    // The count of reloads rises when the save has gone through, and the new load may still be
    // running then; hence the settle() before the names are read.
    ASSERT_TRUE(waitUntil([&] { return page->reloads() == 1; }, 5000));
    EXPECT_EQ(screen->layers(), 0);
    settle();
    // The changed customer keeps its place at the top.
    EXPECT_EQ(names(), (QStringList{"Besa Gashi Sh.p.k.", "Arben Krasniqi"}));

    click(rowOf(QStringLiteral("Besa Gashi Sh.p.k.")), QPoint(20, 20));
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    clickByName(screen->dialog(), QStringLiteral("customerDelete"));
    ASSERT_TRUE(waitUntil([&] { return page->reloads() == 2; }, 5000));
    EXPECT_EQ(screen->layers(), 0);
    settle();
    EXPECT_EQ(names(), QStringList{"Arben Krasniqi"});
    EXPECT_EQ(backend.tables().rows(QStringLiteral("customers")).size(), 1u);
    // Checks in the backend's own table that the row left is not the deleted one, beyond what the
    // page shows.
    EXPECT_NE(backend.tables().rows(QStringLiteral("customers"))[0]["id"], besa["id"]);
}

TEST_F(CustomersPageTest, ASaveOrDeleteStillUnderWayWhenTheDialogIsCancelledLoadsTheListOnceDone) {
    addCustomer("Besa Gashi");
    open();
    const struct {
        const char *method;
        const char *button;
        // The second case builds on the first: it opens the row already renamed there and deletes
        // it, which leaves no names at all.
        QStringList names;
    } cases[] = {{"PATCH", "customerSave", {"Besa Gashi Sh.p.k."}}, {"DELETE", "customerDelete", {}}};
    int reloads = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        click(table()->row(0), QPoint(20, 20));
        processEvents();
        ASSERT_NE(screen->dialog(), nullptr);
        requireByName<VTextInput>(screen->dialog(), QStringLiteral("customerName"))->setText(QStringLiteral("Besa Gashi Sh.p.k."));
        // Holds the answer back for 400 ms, so Cancel is clicked while the save or delete is still
        // on its way.
        backend.fault(c.method, "/rest/v1/customers", Fault::delay(400, 1));
        clickByName(screen->dialog(), QString::fromUtf8(c.button));
        processEvents();
        clickByName(screen->dialog(), QStringLiteral("customerCancel"));
        processEvents();
        // Cancelling alone must not reload: the backend's answer is still outstanding, and a load
        // now could fetch the old state.
        EXPECT_EQ(page->reloads(), reloads);
        // The request goes on after the dialog has been cancelled, and its end brings exactly one
        // reload.
        ASSERT_TRUE(waitUntil([&] { return page->reloads() == reloads + 1; }, 5000));
        ++reloads;
        settle();
        EXPECT_EQ(screen->layers(), 0);
        EXPECT_EQ(names(), c.names);
    }
}

TEST_F(CustomersPageTest, NewCustomerFromTheHeaderAndTheEmptyListReloadsOnlyWhenSaved) {
    open();
    // Both buttons exist at the same time only while the list is empty, and cancelling keeps it so
    // for the second pass.
    for (const char *button : {"customersNew", "customersEmptyNew"}) {
        SCOPED_TRACE(button);
        clickByName(page, QString::fromUtf8(button));
        processEvents();
        ASSERT_NE(screen->dialog(), nullptr);
        EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("dialogTitle"))->text(), QStringLiteral("New customer"));
        clickByName(screen->dialog(), QStringLiteral("customerCancel"));
        processEvents();
        EXPECT_EQ(screen->layers(), 0);
        EXPECT_EQ(page->reloads(), 0);
    }
    clickByName(page, QStringLiteral("customersNew"));
    processEvents();
    // Types into whatever has the focus, so the test also shows that the dialog opens with the
    // cursor in the name field.
    typeAny(QApplication::focusWidget(), QStringLiteral("Vesa Dardani"));
    clickByName(screen->dialog(), QStringLiteral("customerSave"));
    ASSERT_TRUE(waitUntil([&] { return page->reloads() == 1; }, 5000));
    EXPECT_EQ(screen->layers(), 0);
    // The reload changes the second part of the identity, which makes the list load again although
    // the search text is the same.
    EXPECT_EQ(page->identity(), QStringLiteral("|1"));
    settle();
    EXPECT_EQ(names(), QStringList{"Vesa Dardani"});
}

TEST_F(CustomersPageTest, NewQuoteStartsAQuoteForTheRowWithoutOpeningTheCustomer) {
    addCustomer("Arben Krasniqi");
    const Json besa = addCustomer("Besa Gashi", {{"city", "Prishtinë"}});
    open();
    QWidget *row = rowOf(QStringLiteral("Besa Gashi"));
    ASSERT_NE(row, nullptr);
    // The button lies inside a row that is itself clickable. The check for no open layer below
    // shows that the click did not reach the row as well.
    click(findByName(row, QStringLiteral("customerNewQuote")));
    processEvents();
    ASSERT_EQ(quotesFor.size(), 1u);
    EXPECT_EQ(quotesFor[0].id, besa["id"].get<std::string>());
    EXPECT_EQ(quotesFor[0].city, std::optional<std::string>("Prishtinë"));
    EXPECT_EQ(screen->layers(), 0);
}

TEST_F(CustomersPageTest, ADoubleClickOnNewQuoteMakesOneQuoteWhileTheButtonIsBusy) {
    addCustomer("Arben Krasniqi");
    addCustomer("Besa Gashi");
    // Making the quote takes a while, as it does against the backend.
    page = new CustomersPage(repo, [this](Customer customer) -> QCoro::Task<> {
        quotesFor.push_back(customer);
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    });
    screen = std::make_unique<DialogScreen>(Lang::en, kCustomersWide, page);
    settle();
    auto *besa = requireByName<VButton>(rowOf(QStringLiteral("Besa Gashi")), QStringLiteral("customerNewQuote"));
    auto *arben = requireByName<VButton>(rowOf(QStringLiteral("Arben Krasniqi")), QStringLiteral("customerNewQuote"));
    click(besa);
    processEvents();
    EXPECT_TRUE(besa->busy());
    saveGrab(screen->scope.get(), QStringLiteral("customers/new-quote-busy"));
    // Three more tries while the quote is being made: a click, a double click, and a click on
    // another row's button. None may start a second quote, so the block holds for the whole list
    // and not just for the busy button.
    click(besa);
    QTest::mouseDClick(besa, Qt::LeftButton, {}, besa->rect().center());
    click(arben);
    processEvents();
    EXPECT_EQ(quotesFor.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !besa->busy(); }, 5000));
    // Once the first quote is done the other row works again, which shows that the block is lifted
    // and not left behind.
    click(arben);
    processEvents();
    EXPECT_EQ(quotesFor.size(), 2u);
}

TEST_F(CustomersPageTest, AFailedLoadShowsItsLineAndRetryWhileTheSearchStaysUsable) {
    // Given without a count, so it answers every load until clearFaults(), the one for each typed
    // letter included. The message has a line break on purpose, for the check of the error line.
    backend.fault("GET", "/rest/v1/customers", Fault::respond(500, {{"message", "database down\nat line 3"}}));
    addCustomer("Arben Krasniqi");
    open();
    // A failed load also ends loading(), so settle() returns here as it does after a good one.
    EXPECT_EQ(page->list()->face(), LoaderBase::Face::error);
    EXPECT_FALSE(page->list()->errorLine().isEmpty());
    EXPECT_FALSE(page->list()->errorLine().contains(u'\n'));
    QTest::keyClicks(search(), QStringLiteral("ar"));
    settle();
    EXPECT_EQ(page->search(), QStringLiteral("ar"));
    EXPECT_EQ(page->list()->face(), LoaderBase::Face::error);
    grabBoth(QStringLiteral("page_error"));
    // The fault has to go before the retry is clicked, or that load would fail as well.
    backend.server().clearFaults();
    clickByName(page->list(), QStringLiteral("retry"));
    settle();
    // The retry loads with the text still in the field, "ar", which matches this customer.
    EXPECT_EQ(names(), QStringList{"Arben Krasniqi"});
}

TEST_F(CustomersPageTest, TheTextsFollowTheScreensLanguage) {
    addCustomer("Besa Gashi", {{"kind", "business"}});
    open(kCustomersWide, Lang::sq);
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Kërko emër, telefon, qytet"));
    EXPECT_EQ(headerButton()->label(), QStringLiteral("Klient i ri"));
    EXPECT_EQ(cells(), (std::vector<QStringList>{{"B|Besa Gashi|Biznes", "–", "–", "–", "[Ofertë e re]"}}));
    // Typed before the language changes, to show that the search text and its result live through
    // the change.
    QTest::keyClicks(search(), QStringLiteral("bes"));
    settle();
    // Gives the running screen new texts; the page is not built again by the test, so its widgets
    // have to follow by themselves.
    screen->scope->setS(S(Lang::sr));
    processEvents();
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Traži ime, telefon, grad"));
    EXPECT_EQ(search()->text(), QStringLiteral("bes"));
    EXPECT_EQ(headerButton()->label(), QStringLiteral("Novi kupac"));
    EXPECT_EQ(cells(), (std::vector<QStringList>{{"B|Besa Gashi|Firma", "–", "–", "–", "[Nova ponuda]"}}));
}

TEST(CustomerNameCellInitial, IsTheFirstWholeCharacterUpperCased) {
    // An empty or blank name gives "?", and a character without an upper case stays as it is. Some
    // entries need more than one code unit for their first visible character; it has to come out
    // whole, not cut after the first unit.
    const std::pair<const char *, const char *> cases[] = {
        {"besa", "B"}, {"", "?"}, {"   ", "?"}, {"ëndrit", "Ë"}, {"E\xCC\x88ndrit", "E\xCC\x88"},
        {"\xF0\x9F\x98\x80 Smile", "\xF0\x9F\x98\x80"}, {"4 Stinët", "4"}, {"çajupi", "Ç"}};
    for (const auto &[name, initial] : cases) {
        SCOPED_TRACE(name);
        // Both sides are decoded from UTF-8 first, so the comparison is between texts and not
        // bytes.
        EXPECT_EQ(CustomerNameCell::initialOf(QString::fromUtf8(name)), QString::fromUtf8(initial));
    }
}

} // namespace
} // namespace tesmaro::test
