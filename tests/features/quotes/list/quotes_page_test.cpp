// The quote list against the local backend: newest first in its wide and narrow tables, a tap
// opening the quote, the empty state, and "New quote" through the customer picker, once per
// press, with a dismissal creating nothing and a failure shown.
#include "features/quotes/list/quotes_page.h"

#include "features/quotes/editor/quote_editor_page.h"
#include "features/quotes/editor/quote_editor_page_state.h"

#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/quote_backend.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <memory>
#include <vector>

namespace tesmaro::test {
namespace {

// Hosts a real QuotesPage in a DialogScreen over the company test backend. A test stores its
// quotes or sets a fault first, then calls open(), which returns once the page's loader has
// stopped; after that it reads the table as text through cells() or presses widgets found by
// object name. Tapping a row and creating a quote both end in the page's callback, which appends
// the quote's id to `opened`. Together with the calls recorded by the QuoteBackend, that list
// shows a quote opened or created twice as an extra entry.
constexpr QSize kQuoteListWide{1100, 720};

class QuotesPageTest : public CompanyBackendTest {
protected:
    // Quotes have to be stored before this call, because settle() waits for the load that the new
    // page starts. `page` is a plain pointer to a widget handed to the screen, so it must not be
    // used once that screen is reset or shows another page.
    void open(QSize size = kQuoteListWide) {
        page = new QuotesPage(repo, [this](QString id) { opened << id; });
        screen = std::make_unique<DialogScreen>(Lang::en, size, page);
        settle();
    }
    void TearDown() override {
        // The page works on `repo` and its callback captures this fixture, so the screen goes
        // before the base class takes its part down.
        screen.reset();
        CompanyBackendTest::TearDown();
    }
    // The first round of events lets the page build its loader. The wait then ends when loading
    // stops, whether it succeeded or failed, so a test of a failed load can use it too. The last
    // round lets the result be laid out before anything is measured or pressed.
    void settle() const {
        processEvents();
        EXPECT_TRUE(waitUntil([&] { return page->list() != nullptr && !page->list()->loading(); }, 5000));
        processEvents();
    }
    // Looked up afresh on each call, because the page may put another table in its place after a
    // reload or a change of width. It is null when no table is shown, as after a failed load.
    [[nodiscard]] VTable *table() const { return findByName<VTable>(page, QStringLiteral("quotesTable")); }
    // Each row's texts: labels in order, a chip as "(label)".
    [[nodiscard]] std::vector<QStringList> cells() const {
        // The texts come in the order findChildren meets the widgets, which need not be their
        // position on screen. Without a table the result is empty, so a test that indexes into it
        // asserts a table or a row count first.
        std::vector<QStringList> out;
        VTable *shown = table();
        if (shown == nullptr) return out;
        for (int i = 0; i < shown->rowCount(); ++i) {
            QStringList row;
            for (QWidget *child : shown->row(i)->findChildren<QWidget *>()) {
                if (auto *chip = qobject_cast<VChip *>(child)) row << u'(' + chip->label() + u')';
                else if (auto *label = qobject_cast<VLabel *>(child)) row << label->text();
            }
            out.push_back(row);
        }
        return out;
    }
    [[nodiscard]] QWidget *picker() const { return screen->top(); }
    void grabBoth(const QString &name) const {
        // Each palette is in force for its own round, since the scope ends with the loop body.
        // Events run before the grab so that the widgets repaint in the new colours. The name
        // list_wide gives quotes/list_wide_light and quotes/list_wide_dark.
        for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
            PaletteScope scope(*palette);
            processEvents();
            saveGrab(screen->scope.get(),
                     QStringLiteral("quotes/") + name + (palette->dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }
    // Three quotes, the newest last stored: a draft with a titled customer quote between.
    void addThree() {
        const Json arben = addCustomer("Arben Krasniqi");
        backend.tables().insert(QStringLiteral("quotes"), {{"company_id", cid}, {"number", "Q-0001"}, {"status", "sent"},
                                                           {"customer_id", arben["id"]}, {"total", 1250.5},
                                                           {"created_at", "2026-03-02T09:00:00+00:00"}});
        backend.tables().insert(QStringLiteral("quotes"), {{"company_id", cid}, {"number", "Q-0002"}, {"status", "draft"},
                                                           {"title", "Shtëpia në Pejë"}, {"total", 0},
                                                           {"created_at", "2026-03-05T09:00:00+00:00"}});
        backend.tables().insert(QStringLiteral("quotes"), {{"company_id", cid}, {"number", "Q-0003"}, {"status", "accepted"},
                                                           {"customer_id", arben["id"]}, {"total", 98765.4},
                                                           {"created_at", "2026-03-09T09:00:00+00:00"}});
    }

    // Built from the base class's `backend`, which exists before the members of this class do. It
    // records the creation calls that reach the backend, so a quote made offline is missing here
    // until it is synced.
    QuoteBackend quotes{backend};
    QuotesPage *page = nullptr;
    std::unique_ptr<DialogScreen> screen;
    QStringList opened;
};

TEST_F(QuotesPageTest, TheWideTableListsNewestFirstWithFiveColumnsAndATapOpens) {
    addThree();
    open();
    ASSERT_NE(table(), nullptr);
    QStringList labels;
    // A fixed width is written as a positive number and a flexible column as its negated flex:
    // width 120 gives "Number/120", no width with flex 3 gives "Customer/-3".
    for (const VCol &col : table()->columns()) labels << col.label + u'/' + QString::number(col.width.value_or(-col.flex));
    EXPECT_EQ(labels, (QStringList{"Number/120", "Customer/-3", "Date/110", "Status/140", "Total/130"}));
    EXPECT_TRUE(table()->columns()[4].numeric);
    // The second row has one text more than the others, because its title follows the customer as
    // a label of its own. The total 1250.5 is shown as "1.250,50 €".
    const std::vector<QStringList> expected{
        {"Q-0003", "Arben Krasniqi", "09.03.2026", "(Approved)", "98.765,40 €"},
        {"Q-0002", "No customer", "Shtëpia në Pejë", "05.03.2026", "(Draft)", "0,00 €"},
        {"Q-0001", "Arben Krasniqi", "02.03.2026", "(Sent)", "1.250,50 €"},
    };
    EXPECT_EQ(cells(), expected);
    EXPECT_EQ(findByName<QWidget>(page, QStringLiteral("quotesCapped")), nullptr);
    // "No customer" is muted, a name is not.
    const auto names = table()->row(1)->findChildren<VLabel *>();
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[1]->text(), QStringLiteral("No customer"));
    grabBoth(QStringLiteral("list_wide"));
    // The last row shown is the oldest quote and the first one stored. Pressing it and comparing
    // with stored row 0 proves that the tap carries the row's own id and not its position.
    click(table()->row(2));
    EXPECT_EQ(opened.size(), 1);
    ASSERT_FALSE(opened.isEmpty());
    const Json first = backend.tables().rows(QStringLiteral("quotes"))[0];
    EXPECT_EQ(opened[0].toStdString(), first["id"].get<std::string>());
}

TEST_F(QuotesPageTest, AListCutAtTheLimitSaysSoUnderItsNewestQuotes) {
    Json rows = Json::array();
    // Five quotes more than the limit: with a limit of 300 the numbers run from Q-0001 to Q-0305.
    // The newest 300 are kept, so the list begins with Q-0305 and ends with Q-0006, and the five
    // oldest drop out.
    for (int i = 0; i < Repo::kQuotesLimit + 5; ++i) {
        rows.push_back({{"company_id", cid}, {"number", QStringLiteral("Q-%1").arg(i + 1, 4, 10, QLatin1Char('0')).toStdString()},
                        {"status", "draft"}, {"total", 0}, {"created_at", createdAt(i)}});
    }
    backend.tables().insert(QStringLiteral("quotes"), rows);
    open();
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->rowCount(), Repo::kQuotesLimit);
    EXPECT_EQ(cells().front().front(), QStringLiteral("Q-0305"));
    EXPECT_EQ(cells().back().front(), QStringLiteral("Q-0006"));
    auto *capped = findByName<VLabel>(page, QStringLiteral("quotesCapped"));
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->text(), QStringLiteral("Showing the newest 300 quotes."));
    // Scrolled to the end, the note stands under the last row.
    requireByName<VScrollArea>(page, QStringLiteral("quotesScroll"))->ensureWidgetVisible(capped);
    processEvents();
    // Both positions are converted to the page's coordinates, since y() alone is relative to a
    // widget's own parent. The last row has index kQuotesLimit - 1.
    EXPECT_GT(capped->mapTo(page, QPoint(0, 0)).y(), table()->row(Repo::kQuotesLimit - 1)->mapTo(page, QPoint(0, 0)).y());
    EXPECT_TRUE(capped->isVisible());
    grabBoth(QStringLiteral("list_capped"));
}

TEST_F(QuotesPageTest, BelowSevenHundredPixelsThreeColumnsWithTheStatusUnderTheCustomer) {
    addThree();
    // 699 is the widest size that still counts as narrow; the same page is resized to 700 further
    // down to test the other side of the limit.
    open({699, 720});
    ASSERT_NE(table(), nullptr);
    EXPECT_TRUE(page->narrow());
    QStringList labels;
    for (const VCol &col : table()->columns()) labels << col.label + u'/' + QString::number(col.width.value_or(-col.flex));
    EXPECT_EQ(labels, (QStringList{"Number/-2", "Customer/-3", "Total/-2"}));
    EXPECT_EQ(cells()[1], (QStringList{"Q-0002", "No customer", "Shtëpia në Pejë", "(Draft)", "0,00 €"}));
    grabBoth(QStringLiteral("list_narrow"));
    // At 700 px the five columns come back, without loading again.
    const int loads = requestsTo("GET /rest/v1/quotes");
    screen->scope->resize(700, 720);
    processEvents();
    EXPECT_FALSE(page->narrow());
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->columns().size(), 5u);
    EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), loads);
}

TEST_F(QuotesPageTest, TheEmptyStateButtonMakesAQuoteWithoutCustomerAndOpensIt) {
    open();
    ASSERT_NE(findByName(page, QStringLiteral("quotesEmpty")), nullptr);
    grabBoth(QStringLiteral("list_empty"));
    clickByName(page, QStringLiteral("quotesEmptyNew"));
    ASSERT_TRUE(waitUntil([&] { return findByName(picker(), QStringLiteral("pickerNoCustomer")) != nullptr; }, 5000));
    clickByName(picker(), QStringLiteral("pickerNoCustomer"));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 5000));
    ASSERT_EQ(quotes.creations().size(), 1);
    EXPECT_EQ(opened, quotes.creations());
    EXPECT_TRUE(quotes.callsOf(QStringLiteral("create_quote_with_id"))[0]["p_customer"].is_null());
    EXPECT_FALSE(page->busy());
}

TEST_F(QuotesPageTest, PressingAgainWhileAQuoteIsBeingMadeMakesNoSecondOne) {
    const Json customer = addCustomer("Teuta Lala");
    open();
    // The delayed reply keeps the creation under way long enough to press again; without it the
    // page could be idle before the second press.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::delay(600, 1));
    clickByName(page, QStringLiteral("quotesEmptyNew"));
    ASSERT_TRUE(waitUntil([&] { return findByName(picker(), QStringLiteral("pickerCustomer")) != nullptr; }, 5000));
    clickByName(picker(), QStringLiteral("pickerCustomer"));
    ASSERT_TRUE(waitUntil([&] { return page->busy(); }, 3000));
    // Both buttons now show the spinner and take no press; a call through the action is dropped.
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("quotesNew"))->busy());
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("quotesEmptyNew"))->busy());
    clickByName(page, QStringLiteral("quotesEmptyNew"));
    clickByName(page, QStringLiteral("quotesNew"));
    (void)page->_new();
    processEvents();
    EXPECT_EQ(screen->layers(), 0);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(quotes.creations().size(), 1);
    EXPECT_EQ(quotes.callsOf(QStringLiteral("create_quote_with_id"))[0]["p_customer"], customer["id"]);
}

TEST_F(QuotesPageTest, ADismissedPickerMakesNothingAndAFailedCreationIsShown) {
    open();
    clickByName(page, QStringLiteral("quotesNew"));
    ASSERT_TRUE(waitUntil([&] { return screen->layers() == 1; }, 5000));
    pressKey(screen->top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return screen->layers() == 0; }, 5000));
    processEvents();
    // Dismissing has to clear the busy state, or the button would take no press in the second half
    // of this test.
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(quotes.creations().isEmpty());

    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::respond(500, Json{{"message", "boom"}}, 1));
    clickByName(page, QStringLiteral("quotesNew"));
    ASSERT_TRUE(waitUntil([&] { return findByName(picker(), QStringLiteral("pickerNoCustomer")) != nullptr; }, 5000));
    clickByName(picker(), QStringLiteral("pickerNoCustomer"));
    // The toast carries the general message, not the backend's "boom". A failure ends the busy
    // state as well and opens nothing.
    ASSERT_TRUE(waitUntil([&] { return screen->toast() == QStringLiteral("Something went wrong. Please try again."); }, 5000));
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(QuotesPageTest, OfflineANewQuoteIsALocalDraftThatTheEditorOpens) {
    addThree();
    open();
    backend.refuse();
    clickByName(page, QStringLiteral("quotesNew"));
    ASSERT_TRUE(waitUntil([&] { return findByName(picker(), QStringLiteral("pickerNoCustomer")) != nullptr; }, 5000));
    clickByName(picker(), QStringLiteral("pickerNoCustomer"));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_TRUE(quotes.creations().isEmpty());
    ASSERT_EQ(Offline::instance().outbox().size(), 1u);
    // The editor of the new quote, still offline.
    auto *editor = new QuoteEditorPage({.repo = repo,
                                        .company = Company(companyId, QStringLiteral("D"), QStringLiteral("owner"), false),
                                        .quoteId = opened[0]});
    screen->navigator->setPage(editor);
    page = nullptr;
    processEvents();
    // Either outcome ends the wait, so that a failed load is reported with its own text by the
    // next check and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return !editor->state()->loading() || editor->state()->error().has_value(); }, 5000));
    ASSERT_FALSE(editor->state()->error().has_value()) << editor->state()->error()->toStdString();
    EXPECT_EQ(editor->state()->quote()->number, "OFFLINE");
    processEvents();
    QStringList texts;
    for (auto *label : requireByName(editor, QStringLiteral("quoteHeader"))->findChildren<VLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Quote (no number yet)"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("OFFLINE"))) << texts.join(u'|').toStdString();
    saveGrab(screen->scope.get(), QStringLiteral("quotes/editor_offline_draft"));
    // Back online, the quote reaches the backend.
    ASSERT_TRUE(backend.resume());
    awaitTask(Offline::instance().sync());
    ASSERT_TRUE(waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 5000));
    EXPECT_EQ(quotes.creations(), opened);
}

// A draft made offline holds a placeholder as its number until the backend numbers it; the list
// says in words that it has none yet.
TEST_F(QuotesPageTest, ADraftMadeOfflineIsListedWithoutANumber) {
    addThree();
    open();
    ASSERT_EQ(cells().size(), 3u);
    screen.reset();
    backend.refuse();
    awaitTask(repo.createQuote(std::nullopt));
    ASSERT_EQ(Offline::instance().outbox().size(), 1u);
    open();
    const std::vector<QStringList> shown = cells();
    ASSERT_EQ(shown.size(), 4u);
    const auto draft = std::find_if(shown.begin(), shown.end(),
                                    [](const QStringList &row) { return row.contains(QStringLiteral("(no number yet)")); });
    ASSERT_NE(draft, shown.end()) << shown[0].join(u'|').toStdString();
    EXPECT_EQ(draft->front(), QStringLiteral("(no number yet)"));
    for (const QStringList &row : shown) EXPECT_FALSE(row.join(u'|').contains(QStringLiteral("OFFLINE"))) << row.join(u'|').toStdString();
    grabBoth(QStringLiteral("list_offline_draft"));
    ASSERT_TRUE(backend.resume());

    // Sent while the list is on screen: it shows the number the backend gave, without the user
    // leaving the page.
    awaitTask(Offline::instance().sync());
    ASSERT_TRUE(waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 5000));
    // The table is read again at each poll because it changes when the list reloads. The count is
    // part of the condition: none_of is true for no rows, so an empty table between two loads
    // would otherwise pass.
    ASSERT_TRUE(waitUntil([this] {
        const std::vector<QStringList> rows = cells();
        return rows.size() == 4u && std::none_of(rows.begin(), rows.end(), [](const QStringList &row) {
                   return row.contains(QStringLiteral("(no number yet)"));
               });
    }, 5000));
    EXPECT_EQ(cells().front().front(), QStringLiteral("Q-0004"));
}

TEST_F(QuotesPageTest, AFailedLoadShowsTheLoadersRetry) {
    backend.fault("GET", "/rest/v1/quotes", Fault::respond(500, Json{{"message", "down"}}, 1));
    open();
    EXPECT_EQ(table(), nullptr);
    ASSERT_EQ(page->list()->face(), LoaderBase::Face::error);
    // Stored after the failure, so three rows prove that the retry asked the backend again.
    addThree();
    clickByName(page->list(), QStringLiteral("retry"));
    settle();
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->rowCount(), 3);
}

} // namespace
} // namespace tesmaro::test
