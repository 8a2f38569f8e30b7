// The command palette over a navigator, against the local backend: what it lists as the user
// types, what a tap or the keyboard answers, dismissal, and loads that fail.
#include "features/palette/command_palette.h"

#include "features/palette/palette_entry_row.h"
#include "shared/v_label.h"
#include "shared/v_search_field.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include <chrono>
#include <memory>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;

// An answer as a short text, so that tables of cases can name it.
QString describe(const PaletteAnswer &answer) {
    // Probes the variant one alternative at a time, so an empty answer (monostate) falls through
    // to "none". Modules read as their index, "module 6", a quote by its number and a customer by
    // its name. Plain text comes back as it is, which is why the action reads "new_quote" with no
    // prefix.
    if (const int *index = std::get_if<int>(&answer)) return QStringLiteral("module %1").arg(*index);
    if (const QString *text = std::get_if<QString>(&answer)) return *text;
    if (const auto *quote = std::get_if<QuoteRow>(&answer)) return "quote " + QString::fromStdString(quote->number);
    if (const auto *customer = std::get_if<Customer>(&answer)) return "customer " + QString::fromStdString(customer->name);
    return QStringLiteral("none");
}

// Each test opens the palette with open(), drives it through the search field or its rows, and
// collects the outcome once with result(). The palette runs as a coroutine whose task is kept in
// answer, so the test can act while the answer is still pending. Widgets are looked up again on
// every call, which lets one test open several palettes in turn.
class CommandPaletteTest : public CompanyBackendTest {
protected:
    // The screen has to exist first, because the palette is shown on its navigator. Tests that
    // open more than once take the answer and reset the screen before the next round, so the next
    // palette starts on a fresh navigator.
    void open(Lang lang = Lang::en, QSize size = {900, 640}) {
        screen = std::make_unique<DialogScreen>(lang, size);
        answer.emplace(showCommandPalette(screen->navigator, repo));
        processEvents();
    }

    [[nodiscard]] CommandPalette *palette() const {
        return findByName<CommandPalette>(screen->top(), QStringLiteral("commandPalette"));
    }
    // Waits up to five seconds for both lists to reach exactly these sizes. A size of zero is also
    // met by a list that has not arrived yet, so loaded(0, 0) can hold at once.
    bool loaded(std::size_t customers, std::size_t quotes) const {
        return waitUntil(
            [&] { return palette()->customers().size() == customers && palette()->quotes().size() == quotes; }, 5000);
    }
    // Sends real key events to the line edit, so the text is added to what the field already
    // holds: typing "n" and then "e" leaves "ne". Clear the field first to start a new query.
    void type(const QString &text) const { QTest::keyClicks(palette()->searchField()->lineEdit(), text); }

    [[nodiscard]] QStringList headers() const {
        QStringList texts;
        for (auto *label : palette()->findChildren<VLabel *>(QStringLiteral("paletteHeader"))) {
            // Hidden labels remain in the widget tree and are skipped. isVisible() is still true
            // for a widget that is merely scrolled out of the viewport, so headers and entries
            // below the fold count as listed.
            if (label->isVisible()) texts << label->text();
        }
        return texts;
    }
    [[nodiscard]] std::vector<QWidget *> entries() const {
        std::vector<QWidget *> found;
        for (auto *row : palette()->findChildren<QWidget *>(QStringLiteral("paletteEntry"))) {
            if (row->isVisible()) found.push_back(row);
        }
        return found;
    }
    // Reads the accessible name of each visible row rather than what is painted, in the order in
    // which findChildren walks the tree. The tests compare the whole list, so order counts as much
    // as content.
    [[nodiscard]] QStringList entryTexts() const {
        QStringList texts;
        for (QWidget *row : entries()) texts << row->accessibleName();
        return texts;
    }
    // A missing text records a failure and returns null. ADD_FAILURE does not end the test, so the
    // caller carries on with that null.
    [[nodiscard]] QWidget *entry(const QString &text) const {
        for (QWidget *row : entries()) {
            if (row->accessibleName() == text) return row;
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
    // Moves the task out of the optional, so it may be called once per open(). The wait is limited
    // to three seconds, so a palette that never answers does not block the run.
    PaletteAnswer result() { return waitForTask(std::move(*answer), 3s); }

    // Keys go to the search field, where the focus stays while the user moves through the list. Qt
    // reports the Enter key of the number pad as Key_Enter with the keypad modifier and the main
    // one as Key_Return, so the modifier is set to match.
    void key(Qt::Key pressed) const {
        QTest::keyClick(palette()->searchField()->lineEdit(), pressed,
                        pressed == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    // The texts of the entries drawn highlighted, joined by " | "; exactly one while anything
    // is listed.
    [[nodiscard]] QString highlighted() const {
        // Joining all highlighted rows makes a stray second highlight visible: the result "A | B"
        // equals no single expected text. With no highlight the string is empty.
        QStringList texts;
        for (auto *row : palette()->findChildren<PaletteEntryRow *>(QStringLiteral("paletteEntry"))) {
            if (row->isVisible() && row->highlighted()) texts << row->accessibleName();
        }
        return texts.join(QStringLiteral(" | "));
    }
    // Whether the highlighted entry lies wholly inside the visible part of the list.
    [[nodiscard]] bool highlightInView() const {
        const auto *scroll = findByName<QScrollArea>(palette(), QStringLiteral("paletteScroll"));
        for (auto *row : palette()->findChildren<PaletteEntryRow *>(QStringLiteral("paletteEntry"))) {
            if (row->isVisible() && row->highlighted()) {
                // The row sits inside the scrolled content, so its corner is mapped into viewport
                // coordinates before the comparison. contains() needs the whole rectangle inside,
                // so a row cut off at the top or bottom edge gives false, as does a list without a
                // highlight.
                const QRect at(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
                return scroll->viewport()->rect().contains(at);
            }
        }
        return false;
    }

    void TearDown() override {
        // The screen goes first, so that no palette is still on screen while the base class takes
        // down its own part.
        screen.reset();
        CompanyBackendTest::TearDown();
    }

    std::unique_ptr<DialogScreen> screen;
    // Empty until open() runs. After result() it still holds a value, but one whose task has been
    // moved away.
    std::optional<QCoro::Task<PaletteAnswer>> answer;
};

// A customer and a quote are stored and loaded on purpose: the empty query must leave them out
// even though they are there. Without waiting for the load, their absence would prove nothing.
TEST_F(CommandPaletteTest, AnEmptyQueryShowsNewQuoteAndTheEightModulesUnderUpperCaseHeaders) {
    const Json ana = addCustomer("Ana Berisha");
    addQuote("Q-0001", "sent", ana["id"]);
    open();
    ASSERT_TRUE(loaded(1, 1));
    processEvents();
    EXPECT_EQ(headers(), (QStringList{"ACTIONS", "GO TO"}));
    EXPECT_EQ(entryTexts(), (QStringList{"New quote", "Dashboard", "Quotes", "Customers", "Production",
                                         "Stock & purchasing", "Field", "Finance", "Catalogue"}));
    QLineEdit *line = palette()->searchField()->lineEdit();
    EXPECT_EQ(QApplication::focusWidget(), line);
    EXPECT_EQ(line->placeholderText(), QStringLiteral("Search or jump to…"));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_empty_query"));
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

// The steps share one open palette and build on each other, so their order matters. "ne" still
// hits "New quote" and "Studio Finestra" but no longer "Finance", "new" leaves only the action,
// and "newx" leaves nothing. A section without entries loses its header as well.
TEST_F(CommandPaletteTest, EveryKeystrokeFiltersAgain) {
    struct Typed {
        const char *key;
        const char *query; // what the field holds after the key
        QStringList headers;
        QStringList entries;
    };
    addCustomer("Studio Finestra");
    open();
    ASSERT_TRUE(loaded(1, 0));
    const Typed steps[] = {
        {"n", "n", {"ACTIONS", "GO TO", "CUSTOMERS"},
         {"New quote", "Production", "Stock & purchasing", "Finance", "Studio Finestra"}},
        {"e", "ne", {"ACTIONS", "CUSTOMERS"}, {"New quote", "Studio Finestra"}},
        {"w", "new", {"ACTIONS"}, {"New quote"}},
        {"x", "newx", {}, {}},
    };
    for (const Typed &step : steps) {
        SCOPED_TRACE(step.query);
        type(QString::fromUtf8(step.key));
        EXPECT_EQ(palette()->query(), QString::fromUtf8(step.query));
        EXPECT_EQ(headers(), step.headers);
        EXPECT_EQ(entryTexts(), step.entries);
    }
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

// Besides the language this covers the other way out: a tap outside the palette gives the same
// empty answer as Escape.
TEST_F(CommandPaletteTest, AlbanianHeadersAreUpperCase) {
    open(Lang::sq);
    ASSERT_TRUE(loaded(0, 0));
    EXPECT_EQ(headers(), (QStringList{"VEPRIME", "SHKO TE"}));
    EXPECT_EQ(entryTexts().front(), QStringLiteral("Ofertë e re"));
    screen->tapOutside();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

// "drit" is part of both customer names, and the quotes are found through the name of their
// customer. Q-0007 has no customer and stays out. In both sections the row added last is expected
// first, so Dritare Center precedes Drita Hoxha and Q-0009 precedes Q-0008.
TEST_F(CommandPaletteTest, AQueryHittingCustomersAndQuotesListsBoth) {
    const Json drita = addCustomer("Drita Hoxha", {{"phone", "049 555 010"}});
    const Json dritare = addCustomer("Dritare Center", {{"phone", "+383 44 000 111"}, {"city", "Prishtinë"}});
    addQuote("Q-0007", "draft");
    addQuote("Q-0008", "accepted", drita["id"]);
    addQuote("Q-0009", "sent", dritare["id"]);
    open();
    ASSERT_TRUE(loaded(2, 3));
    type(QStringLiteral("drit"));
    EXPECT_EQ(headers(), (QStringList{"CUSTOMERS", "QUOTES"}));
    EXPECT_EQ(entryTexts(), (QStringList{"Dritare Center", "Drita Hoxha", "Q-0009 · Dritare Center", "Q-0008 · Drita Hoxha"}));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_customers_and_quotes"));
    click(entry(QStringLiteral("Q-0008 · Drita Hoxha")));
    const PaletteAnswer chosen = result();
    ASSERT_TRUE(std::holds_alternative<QuoteRow>(chosen));
    EXPECT_EQ(std::get<QuoteRow>(chosen).number, "Q-0008");
    // Choosing an entry must also close the palette, so no layer is left on the navigator.
    EXPECT_EQ(screen->layers(), 0);
}

TEST_F(CommandPaletteTest, DarkGrabOfAQueryHittingEverySection) {
    // Set before open(), so that the palette is built under the dark colours.
    PaletteScope dark(VColors::darkPalette());
    const Json fiona = addCustomer("Fiona Finca", {{"phone", "044 100 200"}});
    addQuote("F-0001", "converted", fiona["id"]);
    addQuote("FI-0002", "expired");
    open();
    ASSERT_TRUE(loaded(1, 2));
    // The two quotes match for different reasons: FI-0002 by its own number, regardless of case,
    // and F-0001 only by its customer, Fiona Finca. "New quote" does not contain "fi", so the
    // actions are absent.
    type(QStringLiteral("fi"));
    EXPECT_EQ(headers(), (QStringList{"GO TO", "CUSTOMERS", "QUOTES"}));
    EXPECT_EQ(entryTexts(), (QStringList{"Field", "Finance", "Fiona Finca", "FI-0002 · No customer", "F-0001 · Fiona Finca"}));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_dark_every_section"));
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, LongTextsAreCutInANarrowWindow) {
    const Json company = addCustomer("Ndërmarrja e Dyerve dhe Dritareve të Kosovës Lindore Sh.p.k.");
    addQuote("Q-2026-000123", "rejected", company["id"]);
    open(Lang::sq, QSize(420, 560));
    ASSERT_TRUE(loaded(1, 1));
    // The window is narrower than the full width of 560, so the palette takes what is left after a
    // margin of 16 on each side: 420 - 32 = 388.
    EXPECT_EQ(palette()->geometry().width(), 388);
    type(QStringLiteral("dritare"));
    EXPECT_EQ(headers(), (QStringList{"KLIENTËT", "OFERTA"}));
    saveGrab(screen->scope.get(), QStringLiteral("palette/palette_narrow_long_texts"));
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

// "555 0" spans a blank inside "049 555 010", so the query is matched against the phone as it is
// written, blanks included. The answer is compared by id, which identifies the stored customer
// more strictly than the name.
TEST_F(CommandPaletteTest, ACustomerFoundByPartOfThePhoneAnswersThatCustomer) {
    addCustomer("Arben Krasniqi", {{"phone", "+383 44 123 456"}});
    const Json besa = addCustomer("Besa Gashi", {{"phone", "049 555 010"}});
    open();
    ASSERT_TRUE(loaded(2, 0));
    type(QStringLiteral("555 0"));
    EXPECT_EQ(entryTexts(), QStringList{"Besa Gashi"});
    click(entry(QStringLiteral("Besa Gashi")));
    const PaletteAnswer chosen = result();
    ASSERT_TRUE(std::holds_alternative<Customer>(chosen));
    EXPECT_EQ(std::get<Customer>(chosen).id, besa["id"].get<std::string>());
}

// The row reads "Q-0042 · No customer", but those last words are only shown and never searched.
// Otherwise typing "no customer" would list every quote that lacks one.
TEST_F(CommandPaletteTest, AQuoteWithoutCustomerIsFoundByItsNumberOnly) {
    addQuote("Q-0042", "draft");
    open();
    ASSERT_TRUE(loaded(0, 1));
    type(QStringLiteral("no customer"));
    EXPECT_TRUE(entryTexts().isEmpty());
    // Needed because type() appends: without it the field would hold "no customer0042" and match
    // nothing.
    palette()->searchField()->lineEdit()->clear();
    type(QStringLiteral("0042"));
    EXPECT_EQ(entryTexts(), QStringList{"Q-0042 · No customer"});
    click(entry(QStringLiteral("Q-0042 · No customer")));
    EXPECT_EQ(std::get<QuoteRow>(result()).number, "Q-0042");
}

// An answer closes the palette, so each pick opens a new one. No load is awaited, since the action
// and the modules do not come from the backend.
TEST_F(CommandPaletteTest, ModulesAndNewQuoteAnswerTheirIndexAndTheAction) {
    struct Pick {
        const char *query;
        const char *entry;
        PaletteAnswer answer;
    };
    const Pick picks[] = {{"fin", "Finance", 6}, {"new", "New quote", QStringLiteral("new_quote")}, {"", "Dashboard", 0}};
    for (const Pick &pick : picks) {
        SCOPED_TRACE(pick.entry);
        open();
        type(QString::fromUtf8(pick.query));
        click(entry(QString::fromUtf8(pick.entry)));
        const PaletteAnswer chosen = result();
        // The kind of the answer is asserted before its value, so the std::get calls below cannot
        // throw on a wrong alternative.
        ASSERT_EQ(chosen.index(), pick.answer.index());
        if (const int *index = std::get_if<int>(&pick.answer)) {
            EXPECT_EQ(std::get<int>(chosen), *index);
        }
        if (const QString *text = std::get_if<QString>(&pick.answer)) {
            EXPECT_EQ(std::get<QString>(chosen), *text);
        }
        screen.reset();
    }
}

// Each case lets one of the two requests fail with status 500 and expects the other section to be
// complete. The quote is still found by "teuta" when the customers fail, because a quote row
// carries its own customer.
TEST_F(CommandPaletteTest, AFailedLoadLeavesOnlyItsSectionEmpty) {
    addCustomer("Teuta Lala");
    const Json teuta = addCustomer("Teuta Morina");
    addQuote("Q-0100", "sent", teuta["id"]);
    struct Failing {
        const char *route;
        QStringList entries;
    };
    const Failing cases[] = {
        {"/rest/v1/customers", {"Q-0100 · Teuta Morina"}},
        {"/rest/v1/quotes", {"Teuta Morina", "Teuta Lala"}},
    };
    for (const Failing &c : cases) {
        SCOPED_TRACE(c.route);
        // Removes the fault of the previous case; otherwise both routes would fail in the second
        // one.
        backend.server().clearFaults();
        backend.fault("GET", c.route, Fault::respond(500, {{"message", "boom"}}));
        open();
        type(QStringLiteral("teuta"));
        ASSERT_TRUE(waitUntil([&] { return entryTexts() == c.entries; }, 5000)) << entryTexts().join(" | ").toStdString();
        // The expected list may appear before the failing request has been answered. The short
        // wait and second comparison check that a late failure does not disturb the list.
        QTest::qWait(50);
        EXPECT_EQ(entryTexts(), c.entries);
        QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
        screen.reset();
    }
}

// The customers request never answers here. If the palette waited for both loads before listing
// anything, the wait below would run out. That the customer list is still empty afterwards shows
// the quote came in alone.
TEST_F(CommandPaletteTest, TheQuotesDoNotWaitForTheCustomers) {
    const Json ana = addCustomer("Ana Berisha");
    addQuote("Q-0200", "viewed", ana["id"]);
    backend.fault("GET", "/rest/v1/customers", Fault::hang());
    open();
    type(QStringLiteral("ana"));
    ASSERT_TRUE(waitUntil([&] { return !entryTexts().isEmpty(); }, 3000));
    EXPECT_EQ(entryTexts(), QStringList{"Q-0200 · Ana Berisha"});
    EXPECT_TRUE(palette()->customers().empty());
    // Dismissal must work while a request is still outstanding.
    QTest::keyClick(palette()->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result()));
}

TEST_F(CommandPaletteTest, ItSitsHalfwayBetweenTheCentreAndTheTopWithinItsLimits) {
    struct Place {
        QRect area;
        QRect palette;
    };
    // The size is at most 560 by 520 and keeps 16 free on each side. In a 900 by 640 area x is
    // (900 - 560) / 2 = 170. Centred, y would be 60; halfway from there to the top margin is (60 +
    // 16) / 2 = 38. In 400 by 300 both limits give way to the margins, leaving 368 by 268 at 16,
    // 16.
    const Place places[] = {
        {{0, 0, 900, 640}, {170, 38, 560, 520}},
        {{0, 0, 400, 300}, {16, 16, 368, 268}},
        {{0, 0, 1200, 1000}, {320, 128, 560, 520}},
    };
    for (const Place &p : places) {
        EXPECT_EQ(CommandPalette::placeIn(p.area), p.palette);
    }
}

TEST_F(CommandPaletteTest, DownAndUpMoveTheHighlightUpToTheEndsAndKeepItInView) {
    struct Moves {
        std::vector<Qt::Key> keys;
        const char *highlighted;
    };
    // Nine entries are listed, so eight steps reach "Catalogue" and the other four must do
    // nothing. If the highlight wrapped around, twelve steps would end on "Customers". The surplus
    // is not remembered either: a single Up afterwards goes straight to "Finance".
    const std::vector<Qt::Key> pastTheEnd(12, Qt::Key_Down);
    std::vector<Qt::Key> backFromTheEnd = pastTheEnd;
    backFromTheEnd.push_back(Qt::Key_Up);
    const Moves cases[] = {
        {{}, "New quote"},
        {{Qt::Key_Down}, "Dashboard"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "Dashboard"},
        {{Qt::Key_Up}, "New quote"},
        {{Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}, "New quote"},
        {pastTheEnd, "Catalogue"},
        {backFromTheEnd, "Finance"},
    };
    for (const Moves &c : cases) {
        SCOPED_TRACE(c.highlighted);
        // Several cases expect the same entry, so the number of keys is needed to tell them apart
        // in a failure message.
        SCOPED_TRACE(c.keys.size());
        // Short enough that the list scrolls.
        open(Lang::en, QSize(900, 400));
        ASSERT_TRUE(loaded(0, 0));
        for (const Qt::Key k : c.keys) {
            key(k);
            // Lets the list finish scrolling after each key, before its position is checked.
            processEvents();
        }
        EXPECT_EQ(highlighted(), QString::fromUtf8(c.highlighted));
        EXPECT_TRUE(highlightInView());
        // The arrows move the highlight without leaving anything in the field or taking the focus
        // from it, so the user can go on typing.
        EXPECT_TRUE(palette()->query().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), palette()->searchField()->lineEdit());
        if (c.keys == pastTheEnd) saveGrab(screen->scope.get(), QStringLiteral("palette/palette_highlight_at_the_end"));
        key(Qt::Key_Escape);
        EXPECT_EQ(describe(result()), QStringLiteral("none"));
        screen.reset();
    }
}

TEST_F(CommandPaletteTest, EnterAnswersTheHighlightedEntryAsATapWould) {
    struct Choice {
        const char *query;
        std::vector<Qt::Key> keys;
        Qt::Key enter;
        const char *answer;
    };
    const Json drita = addCustomer("Drita Hoxha", {{"phone", "049 555 010"}});
    const Json dritare = addCustomer("Dritare Center");
    addQuote("Q-0008", "accepted", drita["id"]);
    addQuote("Q-0009", "sent", dritare["id"]);
    // For "drit" the list is Dritare Center, Drita Hoxha, Q-0009, Q-0008, so three steps down
    // cross from the customers into the quotes and end on Q-0008. "fin" lists Finance alone, and
    // the two steps down stay on it. Return and the Enter of the number pad must give the same
    // answer.
    const Choice cases[] = {
        {"", {}, Qt::Key_Return, "new_quote"},
        {"", {Qt::Key_Down}, Qt::Key_Return, "module 0"},
        {"", {Qt::Key_Down}, Qt::Key_Enter, "module 0"},
        {"fin", {}, Qt::Key_Return, "module 6"},
        {"fin", {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Enter, "module 6"},
        {"drit", {}, Qt::Key_Return, "customer Dritare Center"},
        {"drit", {Qt::Key_Down}, Qt::Key_Return, "customer Drita Hoxha"},
        {"drit", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, Qt::Key_Enter, "quote Q-0008"},
        {"555 0", {}, Qt::Key_Return, "customer Drita Hoxha"},
    };
    for (const Choice &c : cases) {
        SCOPED_TRACE(c.answer);
        SCOPED_TRACE(c.query);
        open();
        // Both loads must be in before the keys are sent, since the number of steps only fits the
        // complete list.
        ASSERT_TRUE(loaded(2, 2));
        type(QString::fromUtf8(c.query));
        for (const Qt::Key k : c.keys) key(k);
        // Two cases answer this customer, and only the one reached with a single Down is grabbed.
        // The string_view makes this a comparison of texts rather than of pointers.
        if (std::string_view(c.answer) == "customer Drita Hoxha" && c.keys.size() == 1) {
            saveGrab(screen->scope.get(), QStringLiteral("palette/palette_highlight_customer"));
        }
        key(c.enter);
        EXPECT_EQ(describe(result()), QString::fromUtf8(c.answer));
        EXPECT_EQ(screen->layers(), 0);
        screen.reset();
    }
}

// With an empty list the highlight index is -1, and neither the arrows nor either Enter key may
// produce an answer or close the palette. Escape still works afterwards.
TEST_F(CommandPaletteTest, EnterWithNothingListedDoesNothing) {
    addCustomer("Ana Berisha");
    open();
    ASSERT_TRUE(loaded(1, 0));
    type(QStringLiteral("zzz"));
    ASSERT_TRUE(entryTexts().isEmpty());
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(palette()->highlight(), -1);
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Enter}) key(k);
    // Gives an unwanted answer time to arrive before the checks that there is none.
    QTest::qWait(50);
    EXPECT_FALSE(answer->isReady());
    EXPECT_EQ(screen->layers(), 1);
    EXPECT_EQ(palette()->query(), QStringLiteral("zzz"));
    key(Qt::Key_Escape);
    EXPECT_EQ(describe(result()), QStringLiteral("none"));
}

TEST_F(CommandPaletteTest, EveryChangeOfTheQueryHighlightsTheFirstEntry) {
    struct Step {
        const char *typed; // or, when null, the key
        Qt::Key key;
        const char *query;
        const char *highlighted;
    };
    open();
    ASSERT_TRUE(loaded(0, 0));
    // One palette runs through all steps, so each row starts from the state the previous one left.
    // "Quotes" is still listed when "q" becomes "qu", yet the highlight returns to "New quote": it
    // does not follow the entry across a change of the query. Deleting counts as a change too,
    // down to the empty query.
    const Step steps[] = {
        {nullptr, Qt::Key_Down, "", "Dashboard"},
        {nullptr, Qt::Key_Down, "", "Quotes"},
        {"q", {}, "q", "New quote"},
        {nullptr, Qt::Key_Down, "q", "Quotes"},
        {"u", {}, "qu", "New quote"},
        {nullptr, Qt::Key_Down, "qu", "Quotes"},
        {nullptr, Qt::Key_Backspace, "q", "New quote"},
        {nullptr, Qt::Key_Down, "q", "Quotes"},
        {nullptr, Qt::Key_Backspace, "", "New quote"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.highlighted);
        SCOPED_TRACE(step.query);
        if (step.typed != nullptr) {
            type(QString::fromUtf8(step.typed));
        } else {
            key(step.key);
        }
        processEvents();
        EXPECT_EQ(palette()->query(), QString::fromUtf8(step.query));
        EXPECT_EQ(highlighted(), QString::fromUtf8(step.highlighted));
    }
    key(Qt::Key_Escape);
    EXPECT_EQ(describe(result()), QStringLiteral("none"));
}

TEST_F(CommandPaletteTest, ThePointerMovesTheHighlightButAListChangingUnderItDoesNot) {
    open();
    ASSERT_TRUE(loaded(0, 0));
    QWidget *quotes = entry(QStringLiteral("Quotes"));
    // Kept in global coordinates, because the row it was taken from may no longer be there once
    // the query changes.
    const QPoint pointer = quotes->mapToGlobal(quotes->rect().center());
    hover(quotes);
    EXPECT_EQ(highlighted(), QStringLiteral("Quotes"));
    // The last input wins: the key moves on from the hovered entry although the pointer still
    // rests on "Quotes".
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringLiteral("Customers"));
    // The pointer stays where it was while the list is built again beneath it; a move event
    // that the system sends without the pointer moving changes nothing either.
    type(QStringLiteral("i"));
    processEvents();
    EXPECT_EQ(entryTexts(), (QStringList{"Production", "Stock & purchasing", "Field", "Finance"}));
    // Finds the row that has come to lie under the resting pointer. The assertion below makes sure
    // there is one, since otherwise the event that follows would test nothing.
    QWidget *under = nullptr;
    for (QWidget *row : entries()) {
        if (QRect(row->mapToGlobal(QPoint(0, 0)), row->size()).contains(pointer)) under = row;
    }
    ASSERT_NE(under, nullptr);
    // A move event with the same global position as before, as a window system may send when
    // widgets change under a still pointer. The highlight must stay on the first entry, and only
    // the real hover that follows moves it.
    QMouseEvent still(QEvent::MouseMove, under->mapFromGlobal(QPointF(pointer)), QPointF(pointer), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(under, &still);
    EXPECT_EQ(highlighted(), QStringLiteral("Production"));
    hover(entry(QStringLiteral("Field")));
    EXPECT_EQ(highlighted(), QStringLiteral("Field"));
    key(Qt::Key_Return);
    EXPECT_EQ(describe(result()), QStringLiteral("module 5"));
}

// Unlike a change of the query, a load that arrives later respects what the user did. Without a
// key pressed the highlight goes to the new first entry, Dritare Center. After one Down it stays
// on Q-0008, although the customers inserted above push that row from second to fourth place.
TEST_F(CommandPaletteTest, ALateLoadKeepsTheEntryTheUserMovedTo) {
    struct Late {
        std::vector<Qt::Key> keys;
        const char *before; // highlighted while only the quotes are in
        const char *after;  // once the customers are in too
    };
    const Json drita = addCustomer("Drita Hoxha");
    const Json dritare = addCustomer("Dritare Center");
    addQuote("Q-0008", "accepted", drita["id"]);
    addQuote("Q-0009", "sent", dritare["id"]);
    const Late cases[] = {
        {{}, "Q-0009 · Dritare Center", "Dritare Center"},
        {{Qt::Key_Down}, "Q-0008 · Drita Hoxha", "Q-0008 · Drita Hoxha"},
    };
    for (const Late &c : cases) {
        SCOPED_TRACE(c.after);
        backend.server().clearFaults();
        // Holds the customers back by 400 ms, so that the quotes are listed first and the keys can
        // be sent in between.
        backend.fault("GET", "/rest/v1/customers", Fault::delay(400));
        open();
        type(QStringLiteral("drit"));
        ASSERT_TRUE(waitUntil([&] { return entryTexts().size() == 2; }, 3000));
        ASSERT_TRUE(palette()->customers().empty());
        for (const Qt::Key k : c.keys) key(k);
        EXPECT_EQ(highlighted(), QString::fromUtf8(c.before));
        ASSERT_TRUE(waitUntil([&] { return entryTexts().size() == 4; }, 3000));
        EXPECT_EQ(highlighted(), QString::fromUtf8(c.after));
        if (!c.keys.empty()) saveGrab(screen->scope.get(), QStringLiteral("palette/palette_highlight_after_load"));
        // The answer must follow the highlight and not the old position: the second row is now a
        // customer, while the user had chosen a quote.
        key(Qt::Key_Return);
        EXPECT_EQ(describe(result()), c.keys.empty() ? QStringLiteral("customer Dritare Center")
                                                     : QStringLiteral("quote Q-0008"));
        screen.reset();
    }
}

} // namespace
} // namespace tesmaro::test
