// The quote editor's state against the local backend: what a load asks for and keeps, the busy
// wrapper with its messages, the standard texts of a draft, the total dialog driven with real
// events, and the services.
#include "features/quotes/editor/quote_editor_page_state.h"

#include "shared/mm_field.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/backend_quiet.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/quote_backend.h"
#include "tests/support/wait_until.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

namespace tesmaro::test {
namespace {

// The read of a quote's cost rows: its positions, each with its cost row.
constexpr const char *kCostsRead = "GET /rest/v1/quote_items?select=id%2Cquote_item_costs";

using namespace std::chrono_literals;

// Builds a position of the quote with a single 1000 by 1200 design. The label follows from the
// sort index: sort 0 gives P1 and sort 1 gives P2. Unit price and quantity are parameters because
// the expected totals of the tests are worked out from them.
Json editorItemRow(const char *id, int sort, double unitPrice, int qty) {
    Json design = Design::single(1000, 1200).toJson();
    design["meta"] = ItemMeta{}.toJson();
    return Json{{"id", idFor(id)},    {"quote_id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"kind", "window"},
                {"name", ""},         {"qty", qty},           {"design", design},          {"unit_price", unitPrice},
                {"manual_price", false}, {"extras", Json::array()}, {"position", "P" + std::to_string(sort + 1)},
                {"sort", sort}};
}

// Fixture that runs the editor's state without the editor's page, on a plain widget inside a
// DialogScreen. SetUp() fills the tables; a test then sets its faults and patches, calls open() to
// build and start the state, and settle() to wait for it. Counts from requestsTo() begin at
// open(), which empties the request log. Messages shown to the user are collected in toasts, in
// order.
class QuoteEditorStateTest : public CompanyBackendTest {
protected:
    void SetUp() override {
        CompanyBackendTest::SetUp();
        const Json customer = addCustomer("Arben Krasniqi", {{"city", "Prizren"}});
        // The company's rate is 20 while the quote has 18, so the tests can tell which of the two
        // a value came from. The English intro has a space at both ends to show that it is
        // trimmed, and there are no German texts, which one of the fill cases needs.
        backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), cid,
                                Json{{"vat_rate", 20},
                                     {"quote_texts",
                                      {{"en", {{"intro", " Dear customer, we offer you: "}, {"terms", "Valid 15 days."}}},
                                       {"sq", {{"intro", "Të nderuar,"}, {"terms", "Oferta vlen 15 ditë."}}}}}});
        // The quote has neither an intro nor notes, so opening it as it stands makes the state
        // save the company's texts. Tests that count requests call keepTexts() first to prevent
        // that.
        backend.tables().insert(QStringLiteral("quotes"), Json{{"id", idFor("q-1")},
                                                               {"company_id", cid},
                                                               {"number", "Q-0007"},
                                                               {"status", "draft"},
                                                               {"customer_id", customer["id"]},
                                                               {"language", "en"},
                                                               {"vat_rate", 18},
                                                               {"discount_pct", 0},
                                                               {"services", Json::array()},
                                                               {"template", "plan"},
                                                               {"public_token", "t-7"}});
        backend.tables().insert(QStringLiteral("quote_items"),
                                Json::array({editorItemRow("i-1", 0, 100, 2), editorItemRow("i-2", 1, 50.5, 1)}));
        backend.tables().insert(QStringLiteral("quote_item_costs"),
                                Json::array({Json{{"item_id", idFor("i-1")}, {"company_id", cid}, {"unit_cost", 60}, {"bom", Json::array()}},
                                             Json{{"item_id", idFor("i-2")}, {"company_id", cid}, {"unit_cost", 30}, {"bom", Json::array()}}}));
        backend.tables().insert(QStringLiteral("sketch_reads"),
                                Json{{"company_id", cid}, {"quote_id", idFor("q-1")}, {"status", "open"}, {"result", Json::object()}, {"photo", "AA=="}});
        // Brings the stored totals in line with the positions before any state reads them: 2 × 100
        // + 1 × 50.5 is 250.5, and with 18% VAT 295.59, the total the dialog tests start from.
        awaitTask(repo.rpc(QStringLiteral("recalc_quote"), Json{{"p_quote", idFor("q-1")}}));
        page = new QWidget;
        screen = std::make_unique<DialogScreen>(Lang::en, QSize(900, 640), page);
        // The signal carries only the text, so whether it is an error is read from the toast that
        // is current at that moment. Errors are recorded with the prefix "error: ", which the
        // expected texts in the tests include.
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, [this](const QString &text) {
            const VToast *toast = screen->navigator->messages()->current();
            toasts << (toast != nullptr && toast->error() ? QStringLiteral("error: ") : QString()) + text;
        });
    }

    void TearDown() override {
        // The screen goes before the backend, since its widgets and the state on them may still
        // use the repo.
        screen.reset();
        CompanyBackendTest::TearDown();
    }

    QuoteEditorPageState *open(const QString &role = QStringLiteral("owner")) {
        // Drops what was logged so far, so that counts in the tests cover only what this state
        // asks for.
        backend.clearRequests();
        // The state gets the page as its parent. A test that opens a second one on the same page
        // deletes the first itself.
        state = new QuoteEditorPageState(repo, Company(companyId, QStringLiteral("Dritare Sh.p.k."), role, false),
                                         qidFor("q-1"), page);
        QObject::connect(state, &QuoteEditorPageState::changed, [this] { ++changes; });
        // Started only after the signal is connected, so that changes made during the first load
        // are counted too.
        state->initState();
        return state;
    }
    // The first load is in, with everything it brings in the background.
    void settle() {
        // A first load that fails leaves loading() true, so the error has to end the wait as well;
        // otherwise it would run into its timeout.
        ASSERT_TRUE(waitUntil([this] { return !state->loading() || state->error().has_value(); }, 5000));
        waitQuiet();
    }
    // No request is under way at the backend, nor comes for a short while.
    void waitQuiet() { (void)waitBackendQuiet(backend); }
    // Changes the quote behind the state's back by handing the request straight to the tables. It
    // does not go through the repo, and the test of the draft's texts relies on it not being
    // counted among the state's own saves.
    void patchQuote(const Json &values) {
        HttpRequest request;
        request.method = "PATCH";
        request.target = QByteArray("/rest/v1/quotes?id=eq.") + qidFor("q-1").toUtf8();
        request.body = QByteArray::fromStdString(values.dump());
        (void)backend.tables().handle(request);
    }
    // The quote has its texts: opening it saves nothing of its own.
    void keepTexts() { patchQuote({{"intro_text", "Hello"}, {"notes", "Net 30."}}); }
    // Reads the quote's row from the table, or gives a null Json if it is not there.
    [[nodiscard]] Json storedQuote() {
        for (const Json &row : backend.tables().rows(QStringLiteral("quotes"))) {
            if (row["id"] == idFor("q-1")) return row;
        }
        return {};
    }

    QuoteBackend quotes{backend};
    QWidget *page = nullptr;
    std::unique_ptr<DialogScreen> screen;
    QuoteEditorPageState *state = nullptr;
    int changes = 0;
    QStringList toasts;
};

// The state is built but initState() is not called, so these are the values before anything is
// asked for. The default rate is 18 here although the company has 20.
TEST_F(QuoteEditorStateTest, StartsLoadingWithTheDefaultsOfItsTable) {
    state = new QuoteEditorPageState(repo, Company(companyId, "D", "owner", false), qidFor("q-1"), page);
    EXPECT_TRUE(state->loading());
    EXPECT_FALSE(state->busy());
    EXPECT_FALSE(state->quote().has_value());
    EXPECT_TRUE(state->positions().empty());
    EXPECT_TRUE(state->costs().empty());
    EXPECT_TRUE(state->sketchReadings().empty());
    EXPECT_FALSE(state->error().has_value());
    EXPECT_EQ(state->defaultVatRate(), 18);
    EXPECT_FALSE(state->companyProfile().has_value());
    EXPECT_FALSE(state->textsFilled());
}

TEST_F(QuoteEditorStateTest, QuoteAndPositionsAreAskedForTogetherThenReadingsAndCosts) {
    // The quote answers late: the positions must be asked for meanwhile.
    keepTexts();
    // Long enough that a busy machine still asks for the positions while the quote is pending.
    backend.fault("GET", "/rest/v1/quotes", Fault::delay(4000, 1));
    open();
    // The wait of 3.5 s is shorter than the 4 s delay of the quote, so it can only succeed if the
    // positions are asked for while the quote is still pending.
    ASSERT_TRUE(waitUntil([this] { return requestsTo("GET /rest/v1/quote_items") == 1; }, 3500));
    for (const LoggedRequest &r : backend.requests()) {
        // The prefix ends in "quotes", so requests for quote_items do not match it.
        if (r.request.line().startsWith("GET /rest/v1/quotes")) {
            EXPECT_EQ(r.state, LoggedRequest::State::Pending) << "the positions waited for the quote";
            EXPECT_TRUE(r.request.line().contains("select=*,customers(*)") || r.request.line().contains("customers"))
                << r.request.line().toStdString();
        }
    }
    settle();
    ASSERT_TRUE(state->quote().has_value());
    EXPECT_EQ(state->quote()->number, "Q-0007");
    ASSERT_TRUE(state->quote()->customer.has_value());
    EXPECT_EQ(state->quote()->customer->name, "Arben Krasniqi");
    ASSERT_EQ(state->positions().size(), 2u);
    EXPECT_EQ(state->positions()[1].id, idFor("i-2"));
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->sketchReadings().size(), 1u);
    ASSERT_EQ(state->costs().size(), 2u);
    EXPECT_EQ(state->costs().at(qidFor("i-1"))["unit_cost"], 60);
    // The costs are read by the quote, each position with its cost row.
    EXPECT_EQ(requestsTo(kCostsRead), 1);
    for (const QByteArray &line : backend.requestLines()) {
        if (line.startsWith(kCostsRead)) EXPECT_TRUE(line.contains("quote_id=eq.")) << line.toStdString();
    }
    // Now the company's 20 has replaced the initial 18; the quote's own rate is 18 and does not
    // count here.
    EXPECT_EQ(state->defaultVatRate(), 20);
    EXPECT_EQ(requestsTo("GET /rest/v1/companies"), 1);
}

// A role and whether it may see costs; the flag decides the expected number of cost reads and
// rows.
struct EditorRoleCase {
    const char *role;
    bool costs;
};
void PrintTo(const EditorRoleCase &c, std::ostream *os) { *os << c.role; }

class QuoteEditorStateRoles : public QuoteEditorStateTest, public ::testing::WithParamInterface<EditorRoleCase> {};

// For a role without access the costs must not even be requested; hiding them after the read would
// not pass.
TEST_P(QuoteEditorStateRoles, CostsAreAskedForOnlyByTheRolesThatMaySeeThem) {
    keepTexts();
    open(QString::fromUtf8(GetParam().role));
    settle();
    ASSERT_TRUE(state->quote().has_value());
    EXPECT_EQ(requestsTo(kCostsRead), GetParam().costs ? 1 : 0);
    EXPECT_EQ(state->costs().size(), GetParam().costs ? 2u : 0u);
    // Nor after a reload.
    awaitTask(state->_load());
    waitQuiet();
    // The log is not emptied between the loads, so the count adds up: one read from the first load
    // and one from the reload make two.
    EXPECT_EQ(requestsTo(kCostsRead), GetParam().costs ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Roles, QuoteEditorStateRoles,
                         ::testing::Values(EditorRoleCase{"owner", true}, EditorRoleCase{"admin", true},
                                           EditorRoleCase{"accountant", true}, EditorRoleCase{"sales", false},
                                           EditorRoleCase{"production", false}, EditorRoleCase{"partner", false},
                                           EditorRoleCase{"field", false}));

// The fault applies to one request. The first reload fails and must leave the quote and its
// positions as they were; the second succeeds and must clear the error.
TEST_F(QuoteEditorStateTest, AFailedLoadKeepsWhatIsShownUntilALoadSucceeds) {
    open();
    settle();
    ASSERT_EQ(state->quote()->number, "Q-0007");
    backend.fault("GET", "/rest/v1/quotes", Fault::respond(500, {{"message", "statement failed"}}, 1));
    awaitTask(state->_load());
    ASSERT_TRUE(state->error().has_value());
    EXPECT_FALSE(state->error()->isEmpty());
    EXPECT_EQ(state->quote()->number, "Q-0007");
    EXPECT_EQ(state->positions().size(), 2u);
    EXPECT_FALSE(state->loading());
    awaitTask(state->_load());
    EXPECT_FALSE(state->error().has_value());
}

// Only the read of the positions fails, yet the quote is not shown either: a first load takes both
// or neither. loading() stays true, so this test waits for the error and does not use settle().
TEST_F(QuoteEditorStateTest, AFirstLoadThatFailsLeavesTheEditorLoadingWithTheError) {
    backend.fault("GET", "/rest/v1/quote_items", Fault::respond(500, {{"message", "statement failed"}}, 1));
    open();
    ASSERT_TRUE(waitUntil([this] { return state->error().has_value(); }, 5000));
    EXPECT_TRUE(state->loading());
    EXPECT_FALSE(state->quote().has_value());
}

TEST_F(QuoteEditorStateTest, AnOlderReloadEndingLastIsNotShown) {
    open();
    settle();
    // The first reload reads the quote at once but its positions late; meanwhile the quote
    // changes and a second reload brings the new one.
    backend.fault("GET", "/rest/v1/quote_items", Fault::delay(1500, 1));
    // Counted before the older reload starts, so that the wait below recognises that reload's own
    // request.
    const int asked = requestsTo("GET /rest/v1/quote_items");
    QCoro::Task<> older = state->_load();
    // The delay is meant for one request. Waiting until the older reload has sent its read makes
    // sure that it takes the delay and not the newer one.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET /rest/v1/quote_items") == asked + 1; }, 3000));
    patchQuote({{"number", "Q-0008"}});
    awaitTask(state->_load());
    EXPECT_EQ(state->quote()->number, "Q-0008");
    // Lets the delayed reload finish, since only then could it overwrite the newer quote with the
    // number Q-0007.
    awaitTask(std::move(older));
    EXPECT_EQ(state->quote()->number, "Q-0008") << "the older reload brought back the old quote";
    EXPECT_FALSE(state->error().has_value());
}

TEST_F(QuoteEditorStateTest, OverlappingActionsKeepTheEditorBusyUntilTheLastEnds) {
    open();
    // Must be over before the delay is set. This quote has no texts, so opening it sends a PATCH
    // of its own, which would use up the single delay.
    settle();
    // The first action's write answers late.
    backend.fault("PATCH", "/rest/v1/quotes", Fault::delay(1500, 1));
    const Repo r = repo;
    // The task runs up to its first wait as soon as it is called, so both actions are under way
    // together. The first one's PATCH takes the delay, and the second overtakes it.
    QCoro::Task<> slow = state->_run([r] { return r.updateQuote(qidFor("q-1"), {{"notes", "slow"}}); }, QStringLiteral("slow done"));
    EXPECT_TRUE(state->busy());
    QCoro::Task<> fast = state->_run([r] { return r.updateQuote(qidFor("q-1"), {{"title", "fast"}}); }, QStringLiteral("fast done"));
    awaitTask(std::move(fast));
    EXPECT_TRUE(toasts.contains(QStringLiteral("fast done")));
    // A plain flag cleared by whichever action ends first would fail here; the editor has to stay
    // busy until the slow one is done too.
    EXPECT_TRUE(state->busy()) << "busy cleared while an action was still saving";
    awaitTask(std::move(slow));
    EXPECT_FALSE(state->busy());
    EXPECT_EQ(storedQuote()["notes"], "slow");
}

TEST_F(QuoteEditorStateTest, ARunReloadsAndShowsItsTextAFailedOneItsErrorWithoutAReload) {
    // Toasts last 4 seconds; time is moved by hand so that each message shows at once.
    ManualAnimationDriver driver;
    // Without this the saving of the texts would add its own reload to the reads of the quote that
    // are counted below.
    keepTexts();
    open();
    settle();
    const Repo r = repo;
    backend.clearRequests();
    awaitTask(state->_run([r] { return r.updateQuote(qidFor("q-1"), {{"title", "Banesa"}}); }, QStringLiteral("Saved")));
    EXPECT_EQ(state->quote()->title, std::optional<std::string>("Banesa"));
    // Exactly one read, the reload after the successful action.
    EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), 1);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Saved")});
    EXPECT_FALSE(state->busy());

    struct Failure {
        Fault fault;
        const char *toast;
    };
    // Three ways to fail with their messages: an error code with only the general text, the
    // PostgreSQL code 22P02 for a malformed value, and a connection closed without an answer. The
    // backend's own message text must not reach the user.
    const Failure failures[] = {
        {Fault::respond(400, {{"code", "P0001"}, {"message", "nothing to spread the total over"}}),
         "error: Something went wrong. Please try again."},
        // A value the backend does not take is said in words: trying again cannot help.
        {Fault::respond(400, {{"code", "22P02"}, {"message", "invalid input"}}),
         "error: A value is not in the right form. Check what you entered."},
        {Fault::close(), "error: This needs the internet. Try again when you are online."},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.toast);
        // Removes the fault of the round before, so that it cannot answer in place of the new one.
        backend.server().clearFaults();
        backend.fault("POST", "/rest/v1/rpc/set_quote_total", f.fault);
        backend.clearRequests();
        // Moves past the time the previous toast is shown, so the next one appears at once. The
        // list is cleared only after that, leaving just the message of this round.
        driver.advance(VToastHost::kShowMs + 100);
        toasts.clear();
        awaitTask(state->_run([r] { return r.setQuoteTotal(qidFor("q-1"), 500); }, QStringLiteral("Total changed")));
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(f.toast)});
        EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), 0) << "a failed action is not followed by a reload";
        EXPECT_FALSE(state->busy());
    }
}

// Covers the whole path of the texts: they are taken from the company in the quote's language,
// trimmed, saved in one PATCH and read back by a reload. It happens once for a state, even if the
// user empties the texts later.
TEST_F(QuoteEditorStateTest, ADraftGetsTheCompanysTextsOfItsLanguageOnce) {
    open();
    settle();
    ASSERT_TRUE(state->textsFilled());
    const auto updates = [this] { return requestsTo("PATCH /rest/v1/quotes"); };
    ASSERT_EQ(updates(), 1);
    for (const LoggedRequest &r : backend.requests()) {
        if (!r.request.line().startsWith("PATCH /rest/v1/quotes")) continue;
        const Json body = r.request.json();
        EXPECT_EQ(body["intro_text"], "Dear customer, we offer you:");
        EXPECT_EQ(body["notes"], "Valid 15 days.");
        EXPECT_TRUE(body.contains("updated_at"));
    }
    EXPECT_EQ(state->quote()->introText, std::optional<std::string>("Dear customer, we offer you:"));
    // Emptied again, later reloads never fill them a second time.
    patchQuote({{"intro_text", nullptr}, {"notes", nullptr}});
    awaitTask(state->_load());
    waitQuiet();
    EXPECT_EQ(updates(), 1);
}

// The quote and company values are patched in before the state opens; an empty object changes
// nothing.
struct FillCase {
    const char *name;
    Json quote;
    Json company;
    Json sent; // the values saved, or null for no save
};
void PrintTo(const FillCase &c, std::ostream *os) { *os << c.name; }

class QuoteEditorStateFill : public QuoteEditorStateTest, public ::testing::WithParamInterface<FillCase> {};

// Reads the outcome from the PATCH requests in the log, so a case shows both which texts were
// saved and that the others were not sent along.
TEST_P(QuoteEditorStateFill, FillsOnlyTheEmptyTextsOfADraft) {
    const FillCase &c = GetParam();
    patchQuote(c.quote);
    HttpRequest request;
    request.method = "PATCH";
    request.target = QByteArray("/rest/v1/companies?id=eq.") + qidFor("c-1").toUtf8();
    request.body = QByteArray::fromStdString(c.company.dump());
    (void)backend.tables().handle(request);
    open();
    settle();
    ASSERT_TRUE(state->quote().has_value());
    // True even where nothing is saved: it says that the texts were dealt with, not that a text
    // was written.
    EXPECT_TRUE(state->textsFilled());
    std::vector<Json> sent;
    for (const LoggedRequest &r : backend.requests()) {
        if (r.request.line().startsWith("PATCH /rest/v1/quotes")) {
            Json body = r.request.json();
            // Present in the save but different on each run, so it is taken out before the
            // comparison.
            body.erase("updated_at");
            sent.push_back(body);
        }
    }
    if (c.sent.is_null()) {
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), 1) << "no save, no reload";
    } else {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.sent);
    }
}

// A null in the last place means that no save is expected. In the last case the company's intro is
// a single space, which counts as no text, so only the notes are sent.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteEditorStateFill,
    ::testing::Values(
        FillCase{"sent_quote", {{"status", "sent"}}, Json::object(), nullptr},
        FillCase{"intro_kept_notes_filled", {{"intro_text", "Hello"}}, Json::object(), {{"notes", "Valid 15 days."}}},
        FillCase{"blank_texts_count_as_empty", {{"intro_text", "  "}, {"notes", "\n"}}, Json::object(),
                 {{"intro_text", "Dear customer, we offer you:"}, {"notes", "Valid 15 days."}}},
        FillCase{"language_without_texts", {{"language", "de"}}, Json::object(), nullptr},
        FillCase{"albanian_quote", {{"language", "sq"}}, Json::object(), {{"intro_text", "Të nderuar,"}, {"notes", "Oferta vlen 15 ditë."}}},
        FillCase{"only_terms_in_the_company", Json::object(), {{"quote_texts", {{"en", {{"intro", " "}, {"terms", "Net 30."}}}}}},
                 {{"notes", "Net 30."}}}),
    [](const ::testing::TestParamInfo<FillCase> &info) { return std::string(info.param.name); });

// The texts need both the quote and the company's profile. Delaying the profile makes the quote
// arrive first, so the fill has to be started by the profile's arrival.
TEST_F(QuoteEditorStateTest, TheProfileArrivingAfterTheQuoteStillFillsTheTexts) {
    backend.fault("GET", "/rest/v1/companies", Fault::delay(1500, 1));
    open();
    ASSERT_TRUE(waitUntil([this] { return state->quote().has_value(); }, 3000));
    EXPECT_FALSE(state->textsFilled());
    // The profile comes 1.5 s after it was asked for; a loaded machine may take much longer.
    ASSERT_TRUE(waitUntil([this] { return requestsTo("PATCH /rest/v1/quotes") == 1; }, 15000));
    settle();
    EXPECT_TRUE(state->textsFilled());
    EXPECT_EQ(state->quote()->notes, std::optional<std::string>("Valid 15 days."));
}

TEST_F(QuoteEditorStateTest, ACompanyWithoutARateKeepsEighteenAndAFailedProfileIsSilent) {
    // A rate of 0 and a missing rate are treated alike: neither replaces the default of 18,
    // although the profile itself is loaded.
    for (const Json &rate : {Json(0), Json(nullptr)}) {
        HttpRequest request;
        request.method = "PATCH";
        request.target = QByteArray("/rest/v1/companies?id=eq.") + qidFor("c-1").toUtf8();
        request.body = QByteArray::fromStdString(Json{{"vat_rate", rate}}.dump());
        (void)backend.tables().handle(request);
        open();
        settle();
        EXPECT_TRUE(state->companyProfile().has_value());
        EXPECT_EQ(state->defaultVatRate(), 18);
        // The next round needs a state with nothing loaded yet, so this one goes before open()
        // makes another.
        delete state;
    }
    backend.fault("GET", "/rest/v1/companies", Fault::respond(500, {{"message", "down"}}));
    open();
    settle();
    EXPECT_FALSE(state->companyProfile().has_value());
    EXPECT_EQ(state->defaultVatRate(), 18);
    // Without a profile there is nothing to take texts from, so they count as not yet dealt with.
    // This differs from a loaded profile that has no texts for the language.
    EXPECT_FALSE(state->textsFilled());
    EXPECT_FALSE(state->error().has_value());
    EXPECT_TRUE(toasts.isEmpty());
}

// The services replace the stored list in a single save, and the reloaded quote must show them in
// its total.
TEST_F(QuoteEditorStateTest, ServicesAreStoredAsTheirListAndTheQuoteReloaded) {
    open();
    settle();
    const double before = state->quote()->total;
    awaitTask(state->_saveServices({QuoteService{.kind = "transport", .name = "Transport", .qty = 1, .unit = "paushall", .price = 50},
                                    QuoteService{.kind = "montim", .name = "Installation", .qty = 3, .unit = "copë", .price = 20}}));
    // Opening the quote also sent a PATCH with its texts, so only bodies that contain services are
    // picked out.
    const std::vector<Json> bodies = [this] {
        std::vector<Json> found;
        for (const LoggedRequest &r : backend.requests()) {
            if (r.request.line().startsWith("PATCH /rest/v1/quotes") && r.request.json().contains("services")) found.push_back(r.request.json());
        }
        return found;
    }();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["services"], Json::parse(R"([{"kind":"transport","name":"Transport","qty":1.0,"unit":"paushall","price":50.0},
                                                     {"kind":"montim","name":"Installation","qty":3.0,"unit":"copë","price":20.0}])"));
    ASSERT_EQ(state->quote()->services.size(), 2u);
    EXPECT_EQ(state->quote()->services[1].unit, "copë");
    // The services come to 1 × 50 + 3 × 20 = 110, or 129.80 with 18% VAT, so 295.59 becomes
    // 425.39. The tolerance leaves room for a cent of rounding.
    EXPECT_NEAR(state->quote()->total, before + 110 * 1.18, 0.011);
    EXPECT_TRUE(toasts.isEmpty());
}

// Adds the steps of the total dialog: openDialog(), typeTotal(), save() or another way of closing,
// then finish(). The task of _editTotal() lasts as long as its dialog and the saving after it, so
// it is kept in a member between these steps.
class QuoteEditorTotalTest : public QuoteEditorStateTest {
protected:
    // Opens the dialog and answers its number field.
    MmField *openDialog() {
        // Runs until the dialog waits for its answer. emplace() replaces the finished task of an
        // earlier round, so one test can open the dialog several times.
        dialog.emplace(state->_editTotal());
        processEvents();
        VDialogFrame *frame = screen->dialog();
        if (frame == nullptr) {
            ADD_FAILURE() << "no dialog";
            return nullptr;
        }
        return requireByName<MmField>(frame, QStringLiteral("totalField"));
    }
    // The click puts the cursor in the field and Ctrl+A selects the total it shows, so the typed
    // text replaces it. The text is left uncommitted: neither Return nor a change of focus
    // follows.
    void typeTotal(MmField *field, const QString &text) {
        click(field->editor(), QPoint(6, field->editor()->height() / 2));
        QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
        typeAny(field->editor(), text);
    }
    void save() { clickByName(screen->dialog(), QStringLiteral("totalSave")); }
    // Moves the task out and waits for it, so it may be called once for each openDialog(), and
    // only after the dialog has been closed; otherwise the wait would have nothing to end it.
    void finish() { awaitTask(std::move(*dialog)); }
    [[nodiscard]] std::vector<Json> totalsSet() const { return quotes.callsOf(QStringLiteral("set_quote_total")); }

    std::optional<QCoro::Task<>> dialog;
};

TEST_F(QuoteEditorTotalTest, ATotalTypedAndSavedWithoutLeavingTheFieldIsSpread) {
    open();
    settle();
    ASSERT_NEAR(state->quote()->total, 295.59, 1e-9);
    MmField *field = openDialog();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("295,59"));
    typeTotal(field, QStringLiteral("354,00"));
    // The field is still being edited, so Save has to take over the typed text itself; otherwise
    // it would see the old 295.59 and store nothing.
    ASSERT_TRUE(field->editing());
    saveGrab(screen->scope.get(), QStringLiteral("quotes/change_total"));
    save();
    finish();
    ASSERT_EQ(totalsSet().size(), 1u);
    EXPECT_EQ(totalsSet()[0], Json({{"p_quote", idFor("q-1")}, {"p_total", 354.0}}));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Total changed and spread over every position.")});
    // A total of 354 is 300 net at 18% VAT, to be spread over positions worth 250.5. Rounded
    // prices may miss it slightly, hence the tolerance.
    EXPECT_NEAR(state->quote()->total, 354, 0.02);
    EXPECT_EQ(screen->layers(), 0);
}

// One input and the total expected at the backend; without a value in sent, no call may be made.
struct TotalCase {
    const char *name;
    const char *typed; // nullptr: Save without typing
    std::optional<double> sent;
};
void PrintTo(const TotalCase &c, std::ostream *os) { *os << c.name; }

class QuoteEditorTotals : public QuoteEditorTotalTest, public ::testing::WithParamInterface<TotalCase> {};

// The typed total is rounded to cents and kept within limits before it is compared with the
// current one. An equal result closes the dialog without a call and without a message.
TEST_P(QuoteEditorTotals, OnlyATotalAtLeastHalfACentAwayIsSaved) {
    const TotalCase &c = GetParam();
    open();
    settle();
    MmField *field = openDialog();
    ASSERT_NE(field, nullptr);
    if (c.typed != nullptr) typeTotal(field, QString::fromUtf8(c.typed));
    save();
    finish();
    if (!c.sent.has_value()) {
        EXPECT_TRUE(totalsSet().empty());
        EXPECT_TRUE(toasts.isEmpty());
    } else {
        ASSERT_EQ(totalsSet().size(), 1u);
        EXPECT_DOUBLE_EQ(totalsSet()[0]["p_total"].get<double>(), *c.sent);
    }
}

// The dialog starts at 295,59. Typing 295,594 rounds back to it and sends nothing, while 295,595
// rounds up to 295.60 and is sent. 0,4 is raised to 1 and 123456789 lowered to 9999999. A lone
// comma is no number, so the old total stays.
INSTANTIATE_TEST_SUITE_P(Totals, QuoteEditorTotals,
                         ::testing::Values(TotalCase{"unchanged", nullptr, std::nullopt},
                                           TotalCase{"same_total", "295,59", std::nullopt},
                                           TotalCase{"one_cent_more", "295,60", 295.60},
                                           TotalCase{"rounded_to_the_same_cent", "295,594", std::nullopt},
                                           TotalCase{"rounded_to_the_next_cent", "295,595", 295.60},
                                           TotalCase{"below_the_minimum", "0,4", 1},
                                           TotalCase{"above_the_maximum", "123456789", 9999999},
                                           TotalCase{"not_a_number", ",", std::nullopt}),
                         [](const ::testing::TestParamInfo<TotalCase> &info) { return std::string(info.param.name); });

TEST_F(QuoteEditorTotalTest, ClosingTheDialogAnyOtherWayChangesNothing) {
    open();
    settle();
    // The first round closes with Escape, the second with a click outside. The typed 400 differs
    // from the current total, so a dialog that saved on closing would show up as a call.
    for (const bool escape : {true, false}) {
        MmField *field = openDialog();
        ASSERT_NE(field, nullptr);
        typeTotal(field, QStringLiteral("400"));
        if (escape) {
            QTest::keyClick(field->editor(), Qt::Key_Escape);
        } else {
            screen->tapOutside();
        }
        finish();
        EXPECT_TRUE(totalsSet().empty());
        EXPECT_FALSE(state->busy());
    }
}

TEST_F(QuoteEditorTotalTest, AValueCommittedAndThenClearedKeepsTheCommittedOne) {
    open();
    settle();
    MmField *field = openDialog();
    ASSERT_NE(field, nullptr);
    typeTotal(field, QStringLiteral("500"));
    // Return commits the 500 while the dialog stays open. The field is then emptied, and since an
    // empty text gives no number, Save has to fall back to the committed 500 and not to the 295.59
    // from the start.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field->editor(), Qt::Key_Delete);
    save();
    finish();
    ASSERT_EQ(totalsSet().size(), 1u);
    EXPECT_DOUBLE_EQ(totalsSet()[0]["p_total"].get<double>(), 500);
}

} // namespace
} // namespace tesmaro::test
