// How a quote leaves the editor, against the local backend and driven with real events: the PDF
// saved and previewed and the sketch sheet in the quote's language, the e-mail with the PDF
// attached, the customer link on the clipboard and the hand-off to production.
#include "features/quotes/documents/quote_documents.h"

#include "app/build_settings.h"
#include "data/backend/backend_client.h"
#include "data/catalog/catalog.h"
#include "features/quotes/cost/cost_view.h"
#include "features/quotes/editor/quote_editor_page.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "server/local/mail_out.h"
#include "server/local/quote_mail.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/fake_file_opener.h"
#include "tests/support/fake_files.h"
#include "tests/support/quote_backend.h"
#include "tests/support/rendered_pdf.h"
#include "tests/support/wait_until.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace tesmaro::test {
namespace {

// Builds one row for the quote_items table. The row belongs to quote q-1 and company c-1, so it
// only fits a quote stored under that id, as addDocsQuote does. The position label counts from one
// while sort counts from zero: sort 0 gives "P1" and sort 1 gives "P2".
Json docsItem(const char *id, int sort, double unitPrice, int qty) {
    Json design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400).toJson();
    design["meta"] = ItemMeta{.system = "", .glass = "", .colorIn = "", .colorOut = "", .kind = "window"}.toJson();
    return Json{{"id", idFor(id)},    {"quote_id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"kind", "window"},
                {"name", ""},         {"qty", qty},              {"design", design},    {"unit_price", unitPrice},
                {"manual_price", false}, {"extras", Json::array()}, {"position", "P" + std::to_string(sort + 1)},
                {"sort", sort}};
}

// The rows pin each rule on its own. Blanks around the address are ignored but a blank inside it
// is refused, a second at sign is refused whether adjacent or further on, and the dot after the at
// sign needs text before and after it, so both "a@.c" and "a@b." fail.
TEST(QuoteDocumentsAddress, OneAtSignTextOnBothSidesAndADotAfterIt) {
    struct Case { const char *address; bool valid; };
    for (const Case &c : {Case{"a@b.c", true}, {"  anna@example.de  ", true}, {"a@b", false}, {"a b@c.d", false},
                          {"a@@b.c", false}, {"a@b@c.d", false}, {"@b.c", false}, {"a@.c", false}, {"a@b.", false},
                          {"", false}}) {
        EXPECT_EQ(QuoteDocuments::validEmail(QString::fromUtf8(c.address)), c.valid) << c.address;
    }
}

TEST(QuoteDocumentsNames, FileNameLinkAndLanguageFollowTheQuote) {
    QuoteRow quote;
    quote.number = "42";
    quote.publicToken = "tok";
    quote.language = "de";
    EXPECT_EQ(QuoteDocuments::fileName(quote), QStringLiteral("oferta-42.pdf"));
    // The base address is given once without and once with a trailing slash, and both must give
    // exactly one slash before the query.
    EXPECT_EQ(QuoteDocuments::customerLink(QStringLiteral("https://app.example"), quote),
              QStringLiteral("https://app.example/?oferta=tok"));
    EXPECT_EQ(QuoteDocuments::stringsOf(quote).lang(), Lang::de);
    // An empty token still yields a well-formed link that ends in "oferta=", and a language code
    // the program does not know falls back to Lang::sq instead of failing.
    quote.publicToken.clear();
    quote.language = "xx";
    EXPECT_EQ(QuoteDocuments::customerLink(QStringLiteral("https://app.example/"), quote),
              QStringLiteral("https://app.example/?oferta="));
    EXPECT_EQ(QuoteDocuments::stringsOf(quote).lang(), Lang::sq);
}

class QuoteDocsTest : public CompanyBackendTest {
protected:
    // The base class goes first because addCustomer, backend and cid are used right after it. The
    // current catalog is shared by the whole process, so the one in force is kept before the demo
    // catalog replaces it.
    void SetUp() override {
        CompanyBackendTest::SetUp();
        _catalogBefore = Catalog::current();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        customer = addCustomer("Anna Berg", {{"email", "anna@example.de"}});
        backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), cid, Json{{"vat_rate", 18}});
    }
    // The screen goes first, so that the editor is gone before the catalog is swapped back and the
    // base class takes its backend down. Restoring the catalog keeps the demo one from leaking
    // into later tests.
    void TearDown() override {
        screen.reset();
        Catalog::setCurrent(_catalogBefore);
        CompanyBackendTest::TearDown();
    }

    // Stores quote 42 with two items worth 2 × 420 and 1 × 310.50. Entries in `more` replace the
    // defaults of the same key, for example a null customer_id or a discount of 10. Call it before
    // open(), which loads q-1 from these tables.
    void addDocsQuote(const std::string &status, Json more = Json::object()) {
        Json row{{"id", idFor("q-1")},   {"company_id", cid},             {"number", "42"},
                 {"status", status},     {"customer_id", customer["id"]}, {"language", "de"},
                 {"vat_rate", 18},       {"discount_pct", 0},             {"services", Json::array()},
                 {"template", "plan"},   {"public_token", "t-42"},        {"intro_text", "Hallo"},
                 {"notes", "Netto 30."}, {"created_at", "2026-03-04T10:00:00+00:00"}};
        for (const auto &[key, value] : more.items()) row[key] = value;
        backend.tables().insert(QStringLiteral("quotes"), row);
        backend.tables().insert(QStringLiteral("quote_items"),
                                Json::array({docsItem("i-1", 0, 420, 2), docsItem("i-2", 1, 310.5, 1)}));
        // The totals are worked out from the stored items, so this can only run once both the
        // quote and its items are inserted.
        awaitTask(repo.rpc(QStringLiteral("recalc_quote"), Json{{"p_quote", idFor("q-1")}}));
    }
    // Shows the editor for q-1 on an English screen and returns once it has loaded. Hand-offs end
    // up in `orders` and shown messages in `toasts`, which is how the tests observe the editor.
    // Faults meant for one action are mostly set after this call, so that loading itself is not
    // hit.
    void open() {
        page = new QuoteEditorPage({.repo = repo,
                                    .company = Company(companyId, QStringLiteral("Dritare Sh.p.k."),
                                                       QStringLiteral("owner"), false),
                                    .quoteId = qidFor("q-1"),
                                    .onOrder = [this](QString id) { orders << id; }});
        screen = std::make_unique<DialogScreen>(Lang::en, QSize(1200, 900), page);
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown,
                         [this](const QString &text) { toasts << text; });
        ASSERT_TRUE(waitUntil([this] { return !page->state()->loading(); }, 5000));
        processEvents();
    }
    // Insists that the button is enabled before clicking, so a test fails here with the button's
    // name instead of timing out later. A test that clicks a button which may already be disabled
    // has to call click() directly.
    void press(const char *name) {
        auto *button = requireByName<VButton>(page, QString::fromUtf8(name));
        ASSERT_TRUE(button->enabled()) << name;
        click(button);
    }
    // Waits until the editor is idle again and a message was shown.
    void waitDone(int toastsBefore = 0) {
        // `toasts` is never emptied, so a later wait must pass the number already there: after one
        // message, waitDone(1) returns only at the second. Both conditions are needed, as a
        // message alone does not show that the editor has become idle.
        ASSERT_TRUE(waitUntil([&] { return !page->state()->busy() && toasts.size() > toastsBefore; }, 10000))
            << toasts.join(u'|').toStdString();
        processEvents();
    }
    // Finds a field of the open dialog by its key, so "to" looks for "field-to". The result is
    // null when the field's editor is not a QLineEdit, which fillForm checks before typing.
    [[nodiscard]] QLineEdit *formLine(const char *key) const {
        auto *input = requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
        return qobject_cast<QLineEdit *>(input->editor());
    }
    // Waits for the dialog, then replaces the address by real key presses. The message is only
    // typed, not cleared first, so a second call with a message on the same dialog adds to what is
    // there. An empty message leaves that field untouched.
    void fillForm(const QString &to, const QString &message = {}) {
        ASSERT_TRUE(waitUntil([this] { return screen->dialog() != nullptr; }, 3000));
        QLineEdit *line = formLine("to");
        ASSERT_NE(line, nullptr);
        // The form may open with the customer's address filled in, and on a retry it still holds
        // the previous entry. Without clearing it, the typed text would be added to the old one.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, to);
        if (!message.isEmpty()) {
            auto *input = requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-message"));
            QTest::keyClicks(input->editor(), message);
        }
    }
    // A missing label and a hidden one both read as no error, so a test can compare the text
    // directly.
    [[nodiscard]] QString formError() const {
        auto *label = findByName<VLabel>(screen->dialog(), QStringLiteral("formError"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    // Answers send_quote_email with `answer` and keeps what it was sent.
    void answerEmail(Json answer) {
        // The answer is captured by value because the handler runs long after this function has
        // returned. Each call that reaches it adds one entry to `sent`, so the size of `sent` also
        // tells how often the backend was asked to send.
        backend.onRpc(QStringLiteral("send_quote_email"), [this, answer](const Json &params, const HttpRequest &) {
            sent.push_back(params);
            return answer;
        }, QStringList{"p_request", "p_quote", "p_to", "p_message", "p_pdf", "p_lang"});
    }

    QuoteBackend quotes{backend};
    FakeFiles files;
    FakeFileOpener opener;
    Json customer;
    // Set by open() and valid only as long as `screen` lives. After screen.reset() a test may look
    // at toasts, orders and the backend, but not at the page.
    QuoteEditorPage *page = nullptr;
    std::unique_ptr<DialogScreen> screen;
    QStringList toasts;
    QStringList orders;
    std::vector<Json> sent;

private:
    // Holding the shared pointer keeps the earlier catalog alive while the demo one is current.
    std::shared_ptr<const Catalog> _catalogBefore;
};

TEST_F(QuoteDocsTest, TheEmailCarriesTheGermanPdfToTheTrimmedAddressAndOutlastsTheUsualTimeLimit) {
    addDocsQuote("sent");
    answerEmail(Json{{"ok", true}});
    open();
    // The attachment may take longer than ordinary calls are given.
    client().setTimeLimit(std::chrono::milliseconds(300));
    backend.fault("POST", "/rest/v1/rpc/send_quote_email", Fault::delay(900));
    press("email");
    ASSERT_TRUE(waitUntil([this] { return screen->dialog() != nullptr; }, 3000));
    // The form starts with the e-mail address of the quote's customer.
    EXPECT_EQ(formLine("to")->text(), QStringLiteral("anna@example.de"));
    for (const auto &[palette, suffix] : {std::pair{&VColors::lightPalette(), "_light"}, {&VColors::darkPalette(), "_dark"}}) {
        // The palette applies for one pass of the loop. Events are processed before the grab so
        // that the dialog is painted in the new colours.
        PaletteScope scope(*palette);
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("quotes/email_dialog") + QString::fromUtf8(suffix));
    }
    // The blanks around the address must be trimmed, and a message of blanks only must arrive as
    // null rather than as an empty text.
    fillForm(QStringLiteral("  anna.berg@example.de "), QStringLiteral("   "));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone();
    ASSERT_EQ(sent.size(), 1u);
    const Json &params = sent[0];
    EXPECT_EQ(params["p_quote"], idFor("q-1"));
    EXPECT_EQ(params["p_to"], "anna.berg@example.de");
    EXPECT_TRUE(params["p_message"].is_null());
    EXPECT_EQ(params["p_lang"], "de");
    // The PDF travels as base64 text inside the JSON parameters, so it is decoded before its
    // header and its first page are read.
    const QByteArray pdf = QByteArray::fromBase64(QByteArray::fromStdString(params["p_pdf"].get<std::string>()));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const RenderedPdf rendered(pdf);
    ASSERT_TRUE(rendered.isValid());
    const QString text = rendered.text(0);
    // The document has its German title although the screen is English: the PDF and p_lang follow
    // the quote, while the message below follows the screen.
    EXPECT_TRUE(text.contains(QStringLiteral("Angebot"))) << text.left(400).toStdString();
    EXPECT_EQ(toasts.last(), QStringLiteral("Quote sent to anna.berg@example.de."));
}

// Sent from an English screen, a German quote reaches its customer in German, without a word of
// the program's own (no language code, no byte count).
TEST_F(QuoteDocsTest, TheCustomerReadsTheEmailInTheQuotesLanguage) {
    addDocsQuote("sent");
    // QuoteMail answers the call here instead of answerEmail, so the test can read the finished
    // letter and not just the parameters. The mail object is declared first because quoteMail is
    // built on it and must be destroyed before it.
    MailOut mail;
    QuoteMail quoteMail{backend, mail};
    open();
    press("email");
    fillForm(QStringLiteral("anna@example.de"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone();
    EXPECT_EQ(toasts, QStringList({QStringLiteral("Quote sent to anna@example.de.")}));
    ASSERT_EQ(mail.sent().size(), 1U);
    EXPECT_EQ(mail.sent()[0].subject, QStringLiteral("Angebot 42 von Dritare Sh.p.k."));
    const QString body = mail.sent()[0].lines.join(u'\n');
    EXPECT_TRUE(body.startsWith(QStringLiteral("Guten Tag,\n\nIm Anhang erhalten Sie unser Angebot 42 als PDF.\n"))) << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("/?oferta=t-42\n\nMit freundlichen Grüßen\nDritare Sh.p.k."))) << body.toStdString();
    // This is a plain substring search. The entry " de" also matches a word that begins with those
    // letters after a blank, so a German text reworded to contain "der" would fail here.
    for (const char *technical : {"language", " de", "kB", "Attached", "oferta-42.pdf"}) {
        EXPECT_FALSE(body.contains(QString::fromLatin1(technical))) << technical;
    }
}

TEST_F(QuoteDocsTest, ABadAddressKeepsTheFormOpenAndAMessageIsSentAsTyped) {
    // Without a customer there is no address to fill in, so the form starts empty and the required
    // rule can be tested.
    addDocsQuote("sent", {{"customer_id", nullptr}});
    answerEmail(Json{{"ok", true}});
    open();
    press("email");
    fillForm(QString());
    clickByName(screen->dialog(), QStringLiteral("save"));
    processEvents();
    EXPECT_NE(screen->dialog(), nullptr); // the required rule: nothing typed
    // These entries satisfy the required rule but not the address check. The same dialog stays
    // open through the loop, and fillForm clears the previous entry on each pass.
    for (const char *bad : {"a@b", "a b@c.d", "a@@b.c"}) {
        fillForm(QString::fromUtf8(bad));
        clickByName(screen->dialog(), QStringLiteral("save"));
        processEvents();
        ASSERT_NE(screen->dialog(), nullptr) << bad;
        EXPECT_EQ(formError(), QStringLiteral("The e-mail is not valid.")) << bad;
    }
    fillForm(QStringLiteral("x@b.c"), QStringLiteral("See you soon"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone();
    // Exactly one call in total also proves that none of the refused addresses reached the
    // backend.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["p_to"], "x@b.c");
    EXPECT_EQ(sent[0]["p_message"], "See you soon");
}

// One way the send can be answered, paired with the message the user must see. The name becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
struct DocsAnswerCase {
    const char *name;
    Fault fault;
    const char *toast;
};
// GoogleTest finds this overload through the type's namespace and prints the name for a failing
// case. Without it the parameter would be shown as raw bytes.
void PrintTo(const DocsAnswerCase &c, std::ostream *os) { *os << c.name; }

class QuoteDocsAnswer : public QuoteDocsTest, public ::testing::WithParamInterface<DocsAnswerCase> {};

TEST_P(QuoteDocsAnswer, ShowsTheMessageOfTheAnswerAndLeavesTheEditorIdle) {
    addDocsQuote("sent");
    answerEmail(Json{{"ok", true}});
    open();
    backend.fault("POST", "/rest/v1/rpc/send_quote_email", GetParam().fault);
    press("email");
    fillForm(QStringLiteral("anna@example.de"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone();
    EXPECT_EQ(toasts.last(), QString::fromUtf8(GetParam().toast));
    // After any of these answers the user must be able to try again at once, and the quote keeps
    // the status it had.
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("email"))->enabled());
    EXPECT_EQ(page->state()->quote()->status, "sent");
}

// A 200 answer alone does not count as sent. The code "limit" has its own message, while another
// code, a list in place of an object and a 500 all share the general one. A connection closed
// without an answer is reported as being offline.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuoteDocsAnswer,
    ::testing::Values(
        DocsAnswerCase{"limit", Fault::respond(200, Json{{"code", "limit"}}), "You reached the daily e-mail limit (100)."},
        DocsAnswerCase{"notOk", Fault::respond(200, Json{{"ok", false}, {"code", "smtp"}}),
                       "Something went wrong. Please try again."},
        DocsAnswerCase{"notAMap", Fault::respond(200, Json::array({1, 2})), "Something went wrong. Please try again."},
        DocsAnswerCase{"refused", Fault::respond(500, Json{{"message", "boom"}}), "Something went wrong. Please try again."},
        DocsAnswerCase{"closed", Fault::close(), "This needs the internet. Try again when you are online."}),
    [](const auto &info) { return std::string(info.param.name); });

// The backend sends the e-mail and its answer is lost: the editor's repeat of the same sending
// says it was sent, and the customer gets one e-mail. Lost again, a press of "Send" with the same
// address is that same sending still.
TEST_F(QuoteDocsTest, AnEmailWhoseAnswerWasLostIsSentOnceAndSaidSent) {
    addDocsQuote("sent");
    MailOut mail;
    QuoteMail quoteMail{backend, mail};
    open();
    // One lost answer is covered by the editor's own repeat, so the user sees only the success
    // message, and the outbox shows that the repeat did not send a second letter.
    backend.fault("POST", "/rest/v1/rpc/send_quote_email", Fault::lose(1));
    press("email");
    fillForm(QStringLiteral("anna@example.de"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone();
    EXPECT_EQ(toasts, QStringList({QStringLiteral("Quote sent to anna@example.de.")}));
    EXPECT_EQ(mail.sent().size(), 1U);

    // Two lost answers use up the repeat as well, so the user is told to try again although the
    // letter has left. The count of 2 is one letter to anna and one to max, not two to max.
    backend.fault("POST", "/rest/v1/rpc/send_quote_email", Fault::lose(2));
    press("email");
    fillForm(QStringLiteral("max@example.de"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone(1);
    EXPECT_EQ(toasts.last(), QStringLiteral("This needs the internet. Try again when you are online."));
    EXPECT_EQ(mail.sent().size(), 2U);
    // The answers get through again. Pressing once more for max must report success and leave the
    // count at 2, because the backend recognises the sending it has already done.
    press("email");
    fillForm(QStringLiteral("max@example.de"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone(2);
    EXPECT_EQ(toasts.last(), QStringLiteral("Quote sent to max@example.de."));
    EXPECT_EQ(mail.sent().size(), 2U);
}

TEST_F(QuoteDocsTest, AHungSendKeepsTheEditorBusySoNothingStartsTwiceAndAClosedEditorDropsTheEnd) {
    addDocsQuote("sent");
    answerEmail(Json{{"ok", true}});
    open();
    backend.fault("POST", "/rest/v1/rpc/send_quote_email", Fault::hang());
    press("email");
    fillForm(QStringLiteral("anna@example.de"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    // The PDF is made before the request goes out, so the test waits until the backend has logged
    // the send. Only then is it certain that the editor is held up by the hanging call.
    ASSERT_TRUE(waitUntil(
        [this] {
            for (const LoggedRequest &r : backend.requests()) {
                if (r.request.path() == "/rest/v1/rpc/send_quote_email") return true;
            }
            return false;
        },
        10000));
    processEvents();
    EXPECT_TRUE(page->state()->busy());
    // All five actions share one busy state: while one of them runs, none can be started,
    // including the one that was pressed.
    for (const char *name : {"email", "pdf", "preview", "sketches", "toProduction"}) {
        EXPECT_FALSE(requireByName<VButton>(page, QString::fromUtf8(name))->enabled()) << name;
    }
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("email"))->busy());  // the pressed one turns
    const qsizetype before = toasts.size();
    screen.reset(); // the editor goes away while the send hangs
    processEvents();
    // The send was still open when the editor was destroyed, and its end must not bring up a
    // message.
    EXPECT_EQ(toasts.size(), before);
}

TEST_F(QuoteDocsTest, ThePdfIsSavedAsOfertaNumberAndPreviewsAndSketchesOpenInTheViewer) {
    addDocsQuote("sent");
    open();
    // Sets the path that the save dialog will answer with, so it has to come before the press.
    files.choose(QStringLiteral("/tmp/oferta-42.pdf"));
    press("pdf");
    // A document that succeeds shows no message, so waitDone would time out here. The recorded
    // request and the idle editor mark the end instead.
    ASSERT_TRUE(waitUntil([this] { return !files.requests().empty() && !page->state()->busy(); }, 10000));
    EXPECT_EQ(files.requests()[0].name, QStringLiteral("oferta-42.pdf"));
    EXPECT_TRUE(files.requests()[0].bytes.startsWith("%PDF"));
    EXPECT_TRUE(RenderedPdf(files.requests()[0].bytes).text(0).contains(QStringLiteral("Angebot")));
    press("preview");
    ASSERT_TRUE(waitUntil([this] { return opener.opened().size() == 1 && !page->state()->busy(); }, 10000));
    press("sketches");
    ASSERT_TRUE(waitUntil([this] { return opener.opened().size() == 2 && !page->state()->busy(); }, 10000));
    // The viewer is given a file path. Index 1 is the sketch sheet because the preview was opened
    // first, and its German heading shows that it follows the quote's language too.
    QFile sketch(opener.opened()[1]);
    ASSERT_TRUE(sketch.open(QIODevice::ReadOnly));
    EXPECT_TRUE(RenderedPdf(sketch.readAll()).text(0).contains(QStringLiteral("Skizzen")));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(u'|').toStdString();
    // A cancelled save dialog is no failure.
    files.choose(std::nullopt);
    press("pdf");
    // A cancelled dialog is still recorded as a request, which makes the second entry a reliable
    // sign that this press is over.
    ASSERT_TRUE(waitUntil([this] { return files.requests().size() == 2 && !page->state()->busy(); }, 10000));
    processEvents();
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(QuoteDocsTest, ThePressedDocumentButtonTurnsUntilTheDocumentIsMade) {
    addDocsQuote("sent");
    open();
    files.choose(QStringLiteral("/tmp/oferta-42.pdf"));
    // Making the PDF reads the company, so slowing that read leaves time to look at the buttons
    // while the work is running. It is set after open() so that it falls on the press.
    backend.fault("GET", "/rest/v1/companies", Fault::delay(600, 1));
    press("pdf");
    processEvents();
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("pdf"))->busy());
    // Both buttons are blocked, but only the pressed one turns: "preview" is disabled without
    // being busy.
    EXPECT_FALSE(requireByName<VButton>(page, QStringLiteral("preview"))->busy());
    EXPECT_FALSE(requireByName<VButton>(page, QStringLiteral("preview"))->enabled());
    ASSERT_TRUE(waitUntil([this] { return !files.requests().empty() && !page->state()->busy(); }, 10000));
    processEvents();
    EXPECT_FALSE(requireByName<VButton>(page, QStringLiteral("pdf"))->busy());
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("pdf"))->enabled());
}

TEST_F(QuoteDocsTest, ADocumentThatCannotBeMadeShowsTheErrorAndClearsBusy) {
    addDocsQuote("sent");
    open();
    // The editor has already loaded, so this failure hits only the making of the sheet. Nothing
    // may reach the viewer, and waitDone also checks that the busy state is cleared.
    backend.fault("GET", "/rest/v1/companies", Fault::respond(500, Json{{"message", "down"}}));
    press("sketches");
    waitDone();
    EXPECT_EQ(toasts.last(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(opener.opened().isEmpty());
}

TEST_F(QuoteDocsTest, TheCustomerLinkGoesToTheClipboard) {
    addDocsQuote("viewed");
    open();
    // The clipboard belongs to the whole process. Clearing it first makes sure that the link found
    // below was put there by this press.
    QGuiApplication::clipboard()->clear();
    press("copyLink");
    processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), BuildSettings::webAppUrl() + QStringLiteral("/?oferta=t-42"));
    EXPECT_EQ(toasts.last(), QStringLiteral("Link copied"));
    EXPECT_FALSE(page->state()->busy());
}

TEST_F(QuoteDocsTest, SendToProductionTwiceQuicklyMakesExactlyOneOrderAndOpensIt) {
    addDocsQuote("accepted");
    int calls = 0;
    // Stands in for the conversion and stores a real order row, so that a second conversion would
    // show both in `calls` and in the table.
    backend.onRpc(QStringLiteral("quote_to_order"), [this, &calls](const Json &params, const HttpRequest &) {
        ++calls;
        backend.tables().insert(QStringLiteral("orders"),
                                Json{{"id", idFor("o-1")}, {"company_id", cid}, {"quote_id", params["p_quote"]}});
        return Json(idFor("o-1"));
    }, QStringList{"p_quote", "p_order"});
    open();
    // The delay keeps the first call running while the second click arrives. That is why the
    // button is clicked directly: press() would insist that it is still enabled the second time.
    backend.fault("POST", "/rest/v1/rpc/quote_to_order", Fault::delay(300));
    auto *button = requireByName<VButton>(page, QStringLiteral("toProduction"));
    click(button);
    click(button);
    waitDone();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(backend.tables().rows(QStringLiteral("orders")).size(), 1u);
    // The new order's id is handed to onOrder once, which is what opens the order.
    EXPECT_EQ(orders, QStringList({qidFor("o-1")}));
    EXPECT_EQ(toasts.last(), QStringLiteral("Order created"));
}

TEST_F(QuoteDocsTest, AFailedHandOffShowsItsErrorAndLeavesTheQuoteAsItWas) {
    addDocsQuote("accepted");
    backend.onRpc(QStringLiteral("quote_to_order"), [](const Json &, const HttpRequest &) -> Json {
        // The refusal reaches the editor as a failed call. The user sees the general message, not
        // the backend's own "not allowed".
        throw RestRefusal("P0001", "not allowed");
    }, QStringList{"p_quote", "p_order"});
    open();
    press("toProduction");
    waitDone();
    EXPECT_EQ(toasts.last(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(orders.isEmpty());
    EXPECT_EQ(page->state()->quote()->status, "accepted");
    EXPECT_TRUE(requireByName<VButton>(page, QStringLiteral("toProduction"))->enabled());
    for (const auto &[palette, suffix] : {std::pair{&VColors::lightPalette(), "_light"}, {&VColors::darkPalette(), "_dark"}}) {
        PaletteScope scope(*palette);
        processEvents();
        saveGrab(screen->scope.get(), QStringLiteral("quotes/documents_header") + QString::fromUtf8(suffix));
    }
}

TEST_F(QuoteDocsTest, ASentEmailIsReportedSentEvenWhenTheReloadAfterItFails) {
    addDocsQuote("sent");
    backend.onRpc(QStringLiteral("send_quote_email"), [this](const Json &params, const HttpRequest &) {
        sent.push_back(params);
        // The fault is set from inside the handler, so the quote loads normally at first and only
        // reads after the send fail.
        backend.fault("GET", "/rest/v1/quotes", Fault::respond(500, Json{{"message", "down"}}));
        return Json{{"ok", true}};
    }, QStringList{"p_request", "p_quote", "p_to", "p_message", "p_pdf", "p_lang"});
    open();
    press("email");
    fillForm(QStringLiteral("anna@example.de"));
    clickByName(screen->dialog(), QStringLiteral("save"));
    waitDone();
    EXPECT_EQ(sent.size(), 1u);
    // Comparing the whole list rules out a second message about the failed reload, which could
    // make the user send the quote again.
    EXPECT_EQ(toasts, QStringList({QStringLiteral("Quote sent to anna@example.de.")}));
}

TEST_F(QuoteDocsTest, AnAttachmentOfSeveralMegabytesReachesTheBackendWhole) {
    addDocsQuote("sent");
    answerEmail(Json{{"ok", true}});
    // Calls the document layer directly, without an editor. The quote says "fr" while the stored
    // row says "de", so p_lang shows that the language comes from the quote passed in. The number
    // is needed, as sendEmail refuses a quote without one.
    QuoteRow quote;
    quote.id = idFor("q-1");
    quote.number = "42";
    quote.language = "fr";
    QByteArray pdf("%PDF-1.4\n");
    // The attachment is 9 bytes of header plus 3,145,728 bytes, 3,145,737 in all, which becomes
    // 4,194,316 characters of base64. Comparing the decoded bytes would reveal a body cut short on
    // the way.
    pdf += QByteArray(3 * 1024 * 1024, 'x');
    const Json answer = awaitTask(QuoteDocuments::sendEmail(repo, quote, QStringLiteral(" a@b.c "), QStringLiteral(" Hi "), pdf));
    EXPECT_EQ(answer, Json({{"ok", true}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(sent[0]["p_pdf"].get<std::string>())), pdf);
    EXPECT_EQ(sent[0]["p_to"], "a@b.c");
    EXPECT_EQ(sent[0]["p_message"], "Hi");
    EXPECT_EQ(sent[0]["p_lang"], "fr");
}

// No document and no e-mail leaves with a placeholder for the quote's number (a draft made
// offline) or with none: the document layer refuses them itself, whoever asks.
TEST_F(QuoteDocsTest, NothingIsMadeOrSentForAQuoteWithoutItsNumber) {
    addDocsQuote("draft");
    answerEmail(Json{{"ok", true}});
    QuoteRow quote = awaitTask(repo.quote(qidFor("q-1")));
    const std::vector<QuoteItem> items = awaitTask(repo.items(qidFor("q-1")));
    ASSERT_FALSE(items.empty());
    for (const char *number : {"OFFLINE", ""}) {
        SCOPED_TRACE(number);
        // Only this local copy changes and the stored quote keeps its 42, so the refusal depends
        // on the quote that is passed in.
        quote.number = number;
        EXPECT_FALSE(quote.numbered());
        // The exception comes out when the task is awaited. The cast drops a result that is not
        // needed here.
        EXPECT_THROW((void)awaitTask(QuoteDocuments::quotePdf(repo, items, quote)), UnnumberedQuote);
        EXPECT_THROW((void)awaitTask(QuoteDocuments::sketchesPdf(repo, items, quote)), UnnumberedQuote);
        EXPECT_THROW((void)awaitTask(QuoteDocuments::sendEmail(repo, quote, QStringLiteral("a@b.c"), std::nullopt,
                                                               QByteArray("%PDF-1.4"))),
                     UnnumberedQuote);
    }
    // The refusal must come before the backend is called, so not one of the attempts may have left
    // a trace here.
    EXPECT_TRUE(sent.empty());
    // With its number all three go.
    quote.number = "42";
    EXPECT_TRUE(quote.numbered());
    EXPECT_TRUE(awaitTask(QuoteDocuments::quotePdf(repo, items, quote)).startsWith("%PDF"));
    EXPECT_TRUE(awaitTask(QuoteDocuments::sketchesPdf(repo, items, quote)).startsWith("%PDF"));
    EXPECT_EQ(awaitTask(QuoteDocuments::sendEmail(repo, quote, QStringLiteral("a@b.c"), std::nullopt, QByteArray("%PDF-1.4"))),
              Json({{"ok", true}}));
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(QuoteDocsTest, AnOrderMadeAfterTheEditorClosedIsNotOpened) {
    addDocsQuote("accepted");
    int calls = 0;
    backend.onRpc(QStringLiteral("quote_to_order"), [&calls](const Json &, const HttpRequest &) {
        ++calls;
        return Json(idFor("o-2"));
    }, QStringList{"p_quote", "p_order"});
    open();
    backend.fault("POST", "/rest/v1/rpc/quote_to_order", Fault::delay(300));
    press("toProduction");
    screen.reset();
    // Waits until the backend has made the order, then a little longer so that its answer can
    // arrive. Checking at once could find the lists empty merely because the answer was still on
    // its way.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 5000));
    QTest::qWait(100);
    processEvents();
    EXPECT_TRUE(orders.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
}

// "Send to production" whose answer was lost: the repeat that finds the press's own order opens
// it as made, whether the network stack sent the request again or the user pressed once more; a
// quote another press converted opens nothing.
struct HandOffRepeatCase {
    const char *name;
    bool colleagueFirst;  // another press converted the quote after the editor opened it
    int lostAnswers;      // answers of the call lost in a row (-1: every one until the faults stop)
    QStringList toasts;   // after each press
    bool opened;
};

void PrintTo(const HandOffRepeatCase &c, std::ostream *out) { *out << c.name; }

class HandOffRepeat : public QuoteDocsTest, public ::testing::WithParamInterface<HandOffRepeatCase> {};

TEST_P(HandOffRepeat, SaysWhatThePressDid) {
    const HandOffRepeatCase &c = GetParam();
    addDocsQuote("accepted");
    open();
    // Runs after the editor has loaded, so the editor still shows the quote as not converted. The
    // order gets a different id, which lets the press tell it from one of its own.
    if (c.colleagueFirst) awaitTask(repo.quoteToOrder(qidFor("q-1"), qidFor("o-colleague")));
    if (c.lostAnswers != 0) backend.fault("POST", "/rest/v1/rpc/quote_to_order", Fault::lose(c.lostAnswers));
    // Each expected message stands for one press. The faults are lifted before the second press,
    // so its answer gets through.
    for (qsizetype i = 0; i < c.toasts.size(); ++i) {
        if (i > 0) backend.server().clearFaults();
        const qsizetype before = toasts.size();
        press("toProduction");
        waitDone(int(before));
        EXPECT_EQ(toasts.last(), c.toasts[i]) << i;
    }
    // However often the call was repeated, and whoever made it, the quote ends up with a single
    // order.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("orders")).size(), 1u);
    if (c.opened) {
        ASSERT_EQ(orders.size(), 1);
        // The opened id must be that of the stored row, not one the editor made up for a repeat.
        EXPECT_EQ(orders[0].toStdString(), backend.tables().rows(QStringLiteral("orders"))[0]["id"]);
    } else {
        EXPECT_TRUE(orders.isEmpty());
    }
}

// In the second case every answer is lost, so the first press reports being offline although the
// order exists. The second press finds that order and opens it, giving two messages and one order.
// In the last case no answer is lost, but the order belongs to another press, so the user gets the
// error and nothing opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffRepeat,
    ::testing::Values(
        HandOffRepeatCase{"answer_lost_once", false, 1, {QStringLiteral("Order created")}, true},
        HandOffRepeatCase{"answer_lost_until_pressed_again", false, -1,
                          {QStringLiteral("This needs the internet. Try again when you are online."), QStringLiteral("Order created")}, true},
        HandOffRepeatCase{"converted_by_a_colleague", true, 0, {QStringLiteral("Something went wrong. Please try again.")}, false}),
    [](const ::testing::TestParamInfo<HandOffRepeatCase> &info) { return std::string(info.param.name); });

TEST_F(QuoteDocsTest, TheCostButtonAndTheCostLineOpenTheCostViewOfTheLoadedQuote) {
    addDocsQuote("sent", {{"discount_pct", 10}});
    backend.tables().insert(QStringLiteral("quote_item_costs"),
                            Json::array({Json{{"item_id", idFor("i-1")}, {"company_id", cid}, {"unit_cost", 250}, {"bom", Json::array()}},
                                         Json{{"item_id", idFor("i-2")}, {"company_id", cid}, {"unit_cost", 100}, {"bom", Json::array()}}}));
    open();
    // The costs become ready separately from the quote, so the end of loading in open() is not
    // enough.
    ASSERT_TRUE(waitUntil([this] { return page->state()->costsReady(); }, 5000));
    processEvents();
    for (const char *opener : {"cost", "costLine"}) {
        clickByName(page, QString::fromUtf8(opener));
        ASSERT_TRUE(waitUntil([this] { return findByName<CostView>(screen->top(), QStringLiteral("costView")) != nullptr; }, 3000))
            << opener;
        auto *view = findByName<CostView>(screen->top(), QStringLiteral("costView"));
        // 2 × 250 + 100 against (840 + 310.50) less 10 %.
        EXPECT_EQ(view->figures()[0].value, QStringLiteral("600,00 €"));
        EXPECT_EQ(view->figures()[1].value, QStringLiteral("1.035,45 €"));
        // The margin is (1,035.45 − 600) / 1,035.45 = 0.42054, shown with one decimal as 42,1%.
        EXPECT_EQ(view->figures()[3].value, QStringLiteral("42,1%"));
        clickByName(view, QStringLiteral("costClose"));
        // The first view must be gone before the next pass, otherwise the search in the top layer
        // could find the old view and pass without the second opener working.
        ASSERT_TRUE(waitUntil([this] { return screen->layers() == 0; }, 3000));
    }
}

// A number may contain characters that mean something in a path. The leading "../" comes out as a
// single dash, and the colon and the slash become one dash each, so the result is a plain file
// name without folders.
TEST(QuoteDocumentsNames, AStoredNumberCannotSteerWhereTheFileGoes) {
    QuoteRow quote;
    quote.number = "../Q:2026/7";
    EXPECT_EQ(QuoteDocuments::fileName(quote), QStringLiteral("oferta--Q-2026-7.pdf"));
}

} // namespace
} // namespace tesmaro::test
