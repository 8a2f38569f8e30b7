// The quote editor screen against the local backend, driven with real events: what it shows
// and offers in each status and for each role, positions added and changed through a stand-in
// configurator and saved with their cost and bill of materials (also offline), price, name,
// duplicate and delete, the VAT dialog, the language menu, the design picker, the quote texts
// kept while typed in, and a failed load that can be retried.
#include "features/quotes/editor/quote_editor_page.h"

#include "app/push.h"

#include "core/formatting.h"
#include "features/configurator/page/position_pricer.h"
#include "features/quotes/editor/commit_text.h"
#include "features/quotes/editor/header_pick.h"
#include "features/quotes/editor/item_row.h"
#include "features/quotes/editor/position_editing.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "features/quotes/documents/quote_settings.h"
#include "shared/counting_text.h"
#include "shared/mm_field.h"
#include "shared/overline.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_text_input.h"
#include "shared/v_toggle_switch.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/backend_quiet.h"
#include "tests/support/company_backend_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/quote_backend.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_files.h"
#include "tests/support/rendered_pdf.h"
#include "shared/page_header.h"
#include "shared/v_toast_host.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QScrollBar>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <memory>
#include <ostream>

namespace tesmaro::test {
namespace {

// The two widths lie on either side of the page's breakpoint: the first test below shows that 760
// pixels still gives the wide layout and 759 the narrow one. With 1200 and 700 both layouts keep a
// clear distance from that edge, so a small change of it does not flip the other tests.
constexpr QSize kEditorWide{1200, 900};
constexpr QSize kEditorNarrow{700, 900};

// Builds a quote_items row as the backend stores it, tied to the quote q-1 and the company c-1.
// sort counts from 0 while the position label counts from 1, so sort 0 gives "P1" and sort 1 gives
// "P2". All rows share one design of two columns, 1300 by 1400, and an empty name; tests about the
// automatic name rely on those two fields.
Json editorPageItem(const char *id, int sort, double unitPrice, int qty, bool manual = false) {
    Json design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400).toJson();
    // The meta travels inside the design's JSON rather than in a column of its own. System, glass
    // and colours are left empty, so these positions name nothing from the catalogue; a test that
    // needs such an id takes it from a position the configurator has answered.
    design["meta"] = ItemMeta{.system = "", .glass = "", .colorIn = "", .colorOut = "", .kind = "window"}.toJson();
    return Json{{"id", idFor(id)}, {"quote_id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"kind", "window"},
                {"name", ""},     {"qty", qty},            {"design", design},     {"unit_price", unitPrice},
                {"manual_price", manual}, {"extras", Json::array()}, {"position", "P" + std::to_string(sort + 1)},
                {"sort", sort}};
}

// What the stand-in configurator was asked and answers.
struct EditorConfigurator {
    // One entry per opening, in order, also when the configurator is closed without saving. Its
    // size therefore tells how often the page asked, and asked[0] or asked[1] what a given opening
    // was told.
    std::vector<ConfiguratorRequest> asked;
    // Empty means that the user closed the configurator without saving. A value stays in place
    // after it was given, so several openings in a row get the same position until the test sets
    // another one.
    std::optional<ConfiguredItem> answer;
};

// Both parameters are taken by value on purpose: a coroutine copies them into its own frame, so
// the fake and the request live as long as the task, even if the caller's variables are gone by
// then.
QCoro::Task<std::optional<ConfiguredItem>> editorConfiguratorAnswer(std::shared_ptr<EditorConfigurator> fake,
                                                                    ConfiguratorRequest request) {
    // Recorded before the answer is looked at, so an opening that ends without a position is
    // counted as well.
    fake->asked.push_back(std::move(request));
    std::optional<ConfiguredItem> answer = fake->answer; // the fake keeps its own
    co_return answer;
}

// What the stand-in sketch review answers, and the readings it was given.
struct EditorSketchReview {
    // The outer vector counts the openings; the inner optional says whether a stored reading was
    // handed over. An empty entry means that the page started from a new photo, not that it did
    // not ask.
    std::vector<std::optional<Json>> reads;
    // No value and an empty list are two different answers. Without a value the user has closed
    // the page; with an empty list the import came back with nothing to add, after which the
    // editor loads the quote once more.
    std::optional<std::vector<ConfiguredItem>> answer;
    // The stored reading the drafts came from. With it set, the editor marks that reading as done
    // once the positions are saved; left empty, the import belongs to no stored reading.
    std::optional<QString> readId;
    std::vector<QString> keys;  // the drafts' keys, as the review page answers them
};

// Follows the same pattern as the configurator's coroutine: parameters by value keep the fake
// alive while the task runs, and the call is noted first. The lists are copied into the import, so
// a second opening gets the same drafts under the same keys, which the test of a partly failed
// save needs.
QCoro::Task<std::optional<SketchImport>> editorSketchAnswer(std::shared_ptr<EditorSketchReview> fake,
                                                            std::optional<Json> read) {
    fake->reads.push_back(std::move(read));
    if (!fake->answer.has_value()) co_return std::nullopt;
    co_return SketchImport{.items = *fake->answer, .readId = fake->readId, .keys = fake->keys};
}

// A position as the configurator prices it from the demo catalogue.
ConfiguredItem editorConfigured(const Design &design, std::optional<double> manual = std::nullopt, int qty = 1) {
    // Reads the process-wide catalogue, so it must run after SetUp has put the demo catalogue in
    // place. The expected prices in the tests come from the result computed here, not from fixed
    // numbers, and so follow the demo catalogue when it changes.
    const std::shared_ptr<const Catalog> catalog = Catalog::current();
    // The first system and glass are used, and the first colour both inside and outside. The ids
    // in the returned item are read from the same front() entries; if one side picked another
    // entry, the item would name parts it was not priced with.
    const PositionPricer pricer(catalog, design, catalog->systems().front(), catalog->glasses().front(),
                                catalog->colors().front(), catalog->colors().front(), "window", qty, {});
    const S s(Lang::en);
    // manualPrice is only passed along and does not touch the result, which keeps the catalogue's
    // price. That is what lets a test compare a stored unit price with result.total.
    return ConfiguredItem{.manualPrice = manual,
                          .extras = pricer.extras(s),
                          .design = design,
                          .qty = qty,
                          .result = pricer.result(s),
                          .systemId = catalog->systems().front().id,
                          .glassId = catalog->glasses().front().id,
                          .colorInId = catalog->colors().front().id,
                          .colorOutId = catalog->colors().front().id,
                          .kind = "window",
                          .name = "Kitchen"};
}

// Carries one test from its rows to its checks. A test first writes rows straight into the
// backend's tables, then calls open(), which builds the page with the fakes, drives it by clicks
// and keys, waits with waitQuiet(), and finally compares the widgets with a fresh look into the
// tables. Rows written after open() are not seen until the page reads the quote again.
class QuoteEditorPageTest : public CompanyBackendTest {
protected:
    // The base class goes first, because addCustomer, the company id and the tables used here come
    // from it.
    void SetUp() override {
        CompanyBackendTest::SetUp();
        // The current catalogue is shared by the whole process. The one found here is kept, so
        // that TearDown can put it back and a test that runs later does not price with the demo
        // data.
        _catalogBefore = Catalog::current();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        customer = addCustomer("Arben Krasniqi", {{"city", "Prizren"}});
        // A rate of 18 and standard texts in Albanian and German only. The language tests depend
        // on both: going back to Albanian must bring 18 again, and English must leave the texts as
        // they are because the company has none in that language.
        backend.tables().update(QStringLiteral("companies"), QStringLiteral("id"), cid,
                                Json{{"vat_rate", 18},
                                     {"quote_texts",
                                      {{"sq", {{"intro", "Të nderuar,"}, {"terms", "Oferta vlen 15 ditë."}}},
                                       {"de", {{"intro", "Sehr geehrte Damen und Herren,"}, {"terms", "Gültig 15 Tage."}}}}}});
    }
    // Takes down in the reverse order of SetUp: the screen while the demo catalogue and the
    // backend are still there, then the catalogue, and the base class last.
    void TearDown() override {
        screen.reset();
        Catalog::setCurrent(_catalogBefore);
        CompanyBackendTest::TearDown();
    }

    // Stores the quote q-1 with defaults that more can replace or extend key by key. The id is
    // fixed, so a test has one quote from here. Without more it is an Albanian quote at 18 % VAT
    // with the intro "Hello", the notes "Net 30." and the customer made in SetUp.
    void addEditorQuote(const std::string &status, Json more = Json::object()) {
        Json row{{"id", idFor("q-1")},   {"company_id", cid},       {"number", "Q-0042"},
                 {"status", status},     {"customer_id", customer["id"]}, {"language", "sq"},
                 {"vat_rate", 18},       {"discount_pct", 0},       {"services", Json::array()},
                 {"template", "plan"},   {"public_token", "t-42"},  {"intro_text", "Hello"},
                 {"notes", "Net 30."},   {"created_at", "2026-03-04T10:00:00+00:00"}};
        // A key given with null overwrites the default with null. That is how a test gets a quote
        // without a customer or without texts; leaving the key out would keep the default instead.
        for (const auto &[key, value] : more.items()) row[key] = value;
        backend.tables().insert(QStringLiteral("quotes"), row);
    }
    // Adds two positions with their costs: 2 pieces at 420 and 1 piece at 310.5, the second with
    // its price set by hand. They come to 1150.5, the base of the VAT, discount and total figures
    // in the tests. The quote must have been added before, because it is recalculated at the end.
    void addEditorItems() {
        backend.tables().insert(QStringLiteral("quote_items"),
                                Json::array({editorPageItem("i-1", 0, 420, 2), editorPageItem("i-2", 1, 310.5, 1, true)}));
        backend.tables().insert(QStringLiteral("quote_item_costs"),
                                Json::array({Json{{"item_id", idFor("i-1")}, {"company_id", cid}, {"unit_cost", 250}, {"bom", Json::array()}},
                                             Json{{"item_id", idFor("i-2")}, {"company_id", cid}, {"unit_cost", 200}, {"bom", Json::array()}}}));
        // The rows went into the tables directly, past the procedure that saves a position.
        // Calling the recalculation here brings the amounts on the quote itself into line with
        // them before an editor reads it.
        awaitTask(repo.rpc(QStringLiteral("recalc_quote"), Json{{"p_quote", idFor("q-1")}}));
    }

    // Builds the page for the given role and waits for it. With quiet set it also waits for the
    // requests that follow the first load; without it the test gets the page as soon as the quote
    // is shown, while other answers may still be on their way. An ASSERT that fails in here leaves
    // this helper, not the calling test.
    void open(QSize size = kEditorWide, const QString &role = QStringLiteral("owner"), bool quiet = true) {
        // The lambdas hold the same shared fakes as the fixture, so a test may set or change an
        // answer after the page was made and the next opening sees it.
        page = new QuoteEditorPage({.repo = repo,
                                    .company = Company(companyId, QStringLiteral("Dritare Sh.p.k."), role, false),
                                    .quoteId = qidFor("q-1"),
                                    .onBack = [this] { ++backs; },
                                    .openConfigurator = [fake = configurator](QWidget *, ConfiguratorRequest request) {
                                        // The lambda is no coroutine itself; it passes its
                                        // captured fake to a free function as an argument. A
                                        // coroutine lambda would read its captures from the lambda
                                        // object when it resumes, and that object may be gone by
                                        // then, while arguments are kept in the coroutine's frame.
                                        return editorConfiguratorAnswer(fake, std::move(request));
                                    },
                                    .reviewSketch = [fake = sketches](QWidget *, QString, Repo, std::optional<Json> read) {
                                        return editorSketchAnswer(fake, std::move(read));
                                    }});
        screen = std::make_unique<DialogScreen>(Lang::en, size, page);
        // Collects the messages when they are shown, not when they are asked for. A message that
        // waits behind another one arrives here later, so a test that expects the second of two
        // has to wait for it.
        QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
        if (quiet) {
            settle();
        } else {
            // Waits for the quote alone. Waiting for a quiet backend here would also wait for a
            // delayed answer and so remove the very moment the late-fill test wants to type in.
            ASSERT_TRUE(waitUntil([this] { return !page->state()->loading(); }, 5000));
            processEvents();
        }
    }
    // Ends on a loaded quote as well as on a failed load; without the second condition the test of
    // the failed load would run into the timeout. The waiting after it covers the requests that
    // start only once the quote is there.
    void settle() {
        ASSERT_TRUE(waitUntil([this] { return !page->state()->loading() || page->state()->error().has_value(); }, 5000));
        waitQuiet();
        processEvents();
    }
    // Waits until the backend has no more to do and the page is no longer busy, then lets the
    // widgets take up the new state. The outcome of the wait is dropped, so a test that needs a
    // certain state must check it itself. It is used after each action that saves or loads.
    void waitQuiet() {
        (void)waitBackendQuiet(backend, [this] { return !page->state()->busy(); });
        processEvents();
    }
    // Gives nullptr when the page holds no button of that name. Tests use this to tell an action
    // that is not offered at all from one that is shown but disabled.
    [[nodiscard]] VButton *button(const char *name) const { return findByName<VButton>(page, QString::fromUtf8(name)); }
    // True only for a button that exists and is enabled, so a false says nothing about which of
    // the two is lacking. Where that matters, the tests compare button() with nullptr instead.
    [[nodiscard]] bool offered(const char *name) const {
        VButton *found = button(name);
        return found != nullptr && found->enabled();
    }
    // Collects the visible position rows anew on each call. Tests ask again after a save rather
    // than keep the pointers, because a reload may change which rows there are: after a deletion,
    // rows()[0] is the former second position.
    [[nodiscard]] std::vector<ItemRow *> rows() const {
        auto found = page->findChildren<ItemRow *>();
        std::vector<ItemRow *> out(found.begin(), found.end());
        std::erase_if(out, [](ItemRow *row) { return !row->isVisible(); });
        return out;
    }
    // The stored row whose key is that id, given as the test's name of it or as the id itself.
    [[nodiscard]] Json stored(const QString &table, const std::string &id, const char *key = "id") {
        // Compares the stored value twice: as it is, for ids read from a row or made by the page,
        // and translated back by withNames, for short names such as "q-1". A row without the key
        // yields null and is passed over. When nothing matches the result is a null Json, which
        // callers test with is_null(). The row is a copy, so a later change needs another call.
        for (const Json &row : backend.tables().rows(table)) {
            const Json value = row.value(key, Json());
            if (value.is_string() && (value == id || withNames(value.get<std::string>()) == id)) return row;
        }
        return {};
    }
    [[nodiscard]] Json storedQuote() { return stored(QStringLiteral("quotes"), "q-1"); }
    // Saves the screen once in each palette, as name_light and name_dark. The events are processed
    // after the palette has changed, so that the widgets have taken it up before the picture is
    // taken; the scope object puts the former palette back at the end of each round.
    void grabBoth(const QString &name) const {
        for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
            PaletteScope scope(*palette);
            processEvents();
            saveGrab(screen->scope.get(),
                     QStringLiteral("quotes/") + name + (palette->dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }
    // Opens a position row's menu and picks one entry.
    void pickFromMenu(ItemRow *row, const QString &entry) {
        // The menu opens as a layer of its own above the page, so its entries are looked for in
        // screen->top() and not in the row. The wait is needed because the layer is not there the
        // moment the click returns.
        clickByName(row, QStringLiteral("itemMenuButton"));
        ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("menu-") + entry) != nullptr; }, 3000));
        clickByName(screen->top(), QStringLiteral("menu-") + entry);
    }

    // Bound to the backend of the base class, which is constructed before this member.
    QuoteBackend quotes{backend};
    // The row as SetUp stored it. Its id is the default customer of the quotes added here.
    Json customer;
    // Shared rather than owned, because the page's callbacks hold it too and a running task may
    // outlast a single call.
    std::shared_ptr<EditorConfigurator> configurator = std::make_shared<EditorConfigurator>();
    std::shared_ptr<EditorSketchReview> sketches = std::make_shared<EditorSketchReview>();
    // A plain pointer to the page inside the screen, null until open() has run. Once the screen is
    // reset it must not be used any more; a test that opens a second time sets it to null in
    // between.
    QuoteEditorPage *page = nullptr;
    std::unique_ptr<DialogScreen> screen;
    int backs = 0;
    QStringList toasts;

private:
    // What SetUp found as the current catalogue, held here so that it stays alive while the demo
    // is in use.
    std::shared_ptr<const Catalog> _catalogBefore;
};

// Walks over the whole page for an owner and a draft: header, picks, rows, texts and totals. Then
// it resizes the same page across the breakpoint, so the change of layout is checked on a living
// page and not on one built at that size.
TEST_F(QuoteEditorPageTest, ADraftShowsItsHeaderPositionsTextsAndTotals) {
    addEditorQuote("draft", {{"valid_until", "2026-04-03"}});
    addEditorItems();
    open();
    auto *title = findByName(page, QStringLiteral("quoteHeader"));
    ASSERT_NE(title, nullptr);
    QStringList texts;
    for (auto *label : title->findChildren<VLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Quote Q-0042"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("04.03.2026")));
    for (const char *name : {"preview", "pdf", "sketches", "cost", "email", "markSent"}) EXPECT_TRUE(offered(name)) << name;
    EXPECT_EQ(button("markAccepted"), nullptr);
    EXPECT_EQ(button("toProduction"), nullptr);
    EXPECT_EQ(button("copyLink"), nullptr);
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("customerPick"))->text(), QStringLiteral("Arben Krasniqi"));
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("designPick"))->text(), QStringLiteral("Plan"));
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("languagePick"))->text(), QStringLiteral("Shqip"));
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("validUntil"))->text(), QStringLiteral("03.04.2026"));
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(page->introField()->initialText(), QStringLiteral("Hello"));
    EXPECT_EQ(page->notesField()->initialText(), QStringLiteral("Net 30."));
    // 2 × 420 + 310.5 = 1150.5, with 18 % VAT.
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("vatAmount"))->text(), QStringLiteral("207,09 €"));
    // The VAT is 1150.5 × 0.18 = 207.09, and 1150.5 + 207.09 gives the total of 1357.59.
    EXPECT_DOUBLE_EQ(requireByName<CountingText>(page, QStringLiteral("totalAmount"))->value(), 1357.59);
    EXPECT_TRUE(requireByName<VToggleSwitch>(page, QStringLiteral("vatSwitch"))->isOn());
    EXPECT_NE(findByName(page, QStringLiteral("costLine")), nullptr);
    EXPECT_NE(findByName(page, QStringLiteral("totalEdit")), nullptr);
    grabBoth(QStringLiteral("editor_wide"));
    // The totals lie further down than the window shows, so the second picture is taken from the
    // end of the page. The bar goes back to the top before the sizes are tried.
    auto *scroll = requireByName<QAbstractScrollArea>(page, QStringLiteral("quoteScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    grabBoth(QStringLiteral("editor_wide_totals"));
    scroll->verticalScrollBar()->setValue(0);
    // Both sides of the limit are tested with one pixel between them: at 760 the page is still
    // wide, at 759 it is narrow. A comparison that included 760 would fail here.
    screen->scope->resize(760, 900);
    processEvents();
    EXPECT_FALSE(page->narrow());
    screen->scope->resize(759, 900);
    processEvents();
    EXPECT_TRUE(page->narrow());
    screen->scope->resize(kEditorNarrow);
    processEvents();
    EXPECT_TRUE(page->narrow());
    EXPECT_TRUE(rows().front()->compact());
    grabBoth(QStringLiteral("editor_narrow"));
}

// One line of the table of statuses. The flags before editable say whether an action is there at
// all; editable stands for the positions, the texts, the discount and the language together,
// because the test expects them to open and close as one.
struct EditorStatusCase {
    const char *status;
    bool markSent, markAccepted, toProduction, copyLink, totalEdit, editable;
};
// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of the struct. It puts the status into the message of a failed case instead of the raw bytes of
// the struct.
void PrintTo(const EditorStatusCase &c, std::ostream *os) { *os << c.status; }

class QuoteEditorStatus : public QuoteEditorPageTest, public ::testing::WithParamInterface<EditorStatusCase> {};

// Opens a quote with positions as its owner, so that neither a lack of positions nor the role
// holds an action back and the status alone decides what is there.
TEST_P(QuoteEditorStatus, OffersTheActionsOfItsStatus) {
    const EditorStatusCase &c = GetParam();
    addEditorQuote(c.status);
    addEditorItems();
    open();
    EXPECT_EQ(button("markSent") != nullptr, c.markSent);
    EXPECT_EQ(button("markAccepted") != nullptr, c.markAccepted);
    EXPECT_EQ(button("toProduction") != nullptr, c.toProduction);
    EXPECT_EQ(button("copyLink") != nullptr, c.copyLink);
    EXPECT_EQ(findByName(page, QStringLiteral("totalEdit")) != nullptr, c.totalEdit);
    EXPECT_EQ(button("addPosition") != nullptr, c.editable);
    EXPECT_EQ(button("saveStandard") != nullptr, c.editable);
    EXPECT_EQ(page->introField()->input()->isEnabled(), c.editable);
    EXPECT_EQ(requireByName<MmField>(page, QStringLiteral("discountField"))->isEnabled(), c.editable);
    for (ItemRow *row : rows()) EXPECT_EQ(row->readOnly(), !c.editable);
    // Documents and the design stay open in every status.
    EXPECT_TRUE(offered("preview"));
    EXPECT_TRUE(offered("email"));
    EXPECT_TRUE(requireByName<HeaderPick>(page, QStringLiteral("designPick"))->state().enabled);
    // Unlike the design, the language follows editable: changing it can also change the VAT rate
    // and the texts, and a converted quote no longer takes that.
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("languagePick"))->state().enabled, c.editable);
}

// Read by columns: marking as sent belongs to the draft, accepting to sent and viewed, production
// to the five statuses from sent to expired, and the link to all but the draft. The total may be
// changed in draft, sent and viewed only, although accepted, rejected and expired can otherwise
// still be edited. The status becomes part of the test's name, where GoogleTest takes letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, QuoteEditorStatus,
    ::testing::Values(EditorStatusCase{"draft", true, false, false, false, true, true},
                      EditorStatusCase{"sent", false, true, true, true, true, true},
                      EditorStatusCase{"viewed", false, true, true, true, true, true},
                      EditorStatusCase{"accepted", false, false, true, true, false, true},
                      EditorStatusCase{"rejected", false, false, true, true, false, true},
                      EditorStatusCase{"expired", false, false, true, true, false, true},
                      EditorStatusCase{"converted", false, false, false, true, false, false}),
    [](const auto &info) { return std::string(info.param.status); });

// Each role is offered only what its procedures and writes take: the partner makes and sends
// quotes but sends none to production; production reads quotes and changes none, so its editor
// is read-only, and, its role having no prices, shows no unit price, total, service or document
// with prices (the quote's PDF and the customer link): only the positions and the sketches.
struct EditorPageRoleCase {
    const char *role;
    // cost, standardTexts and prices are kept apart from editable because the roles mix them:
    // sales edits and sees prices but neither costs nor standard texts, and the accountant sees
    // costs but keeps no standard texts.
    bool email, markAccepted, toProduction, cost, editable, standardTexts, prices;
};
void PrintTo(const EditorPageRoleCase &c, std::ostream *os) { *os << c.role; }

class QuoteEditorRole : public QuoteEditorPageTest, public ::testing::WithParamInterface<EditorPageRoleCase> {};

// The quote is in the status sent, which by itself would offer accepting, production and the link.
// What is absent here is therefore absent because of the role.
TEST_P(QuoteEditorRole, OffersWhatTheRoleMayDo) {
    const EditorPageRoleCase &c = GetParam();
    addEditorQuote("sent");
    addEditorItems();
    open(kEditorWide, QString::fromUtf8(c.role));
    EXPECT_EQ(button("email") != nullptr, c.email);
    EXPECT_EQ(button("markAccepted") != nullptr, c.markAccepted);
    EXPECT_EQ(button("toProduction") != nullptr, c.toProduction);
    EXPECT_EQ(button("cost") != nullptr, c.cost);
    EXPECT_EQ(button("addPosition") != nullptr, c.editable);
    EXPECT_EQ(button("fromPhoto") != nullptr, c.editable);
    // The standard texts are the company's, kept by its owners and admins.
    EXPECT_EQ(button("saveStandard") != nullptr, c.standardTexts);
    EXPECT_EQ(findByName(page, QStringLiteral("totalEdit")) != nullptr, c.editable);
    EXPECT_EQ(page->introField()->input()->isEnabled(), c.editable);
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("designPick"))->state().enabled, c.editable);
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("languagePick"))->state().enabled, c.editable);
    for (ItemRow *row : rows()) EXPECT_EQ(row->readOnly(), !c.editable);
    EXPECT_TRUE(offered("sketches"));
    for (const char *name : {"preview", "pdf", "copyLink"}) EXPECT_EQ(offered(name), c.prices) << name;
    // The two branches cannot be merged: requireByName demands that the discount field exists, and
    // for a role without prices the test expects that there is none.
    if (c.prices) {
        EXPECT_EQ(requireByName<MmField>(page, QStringLiteral("discountField"))->isEnabled(), c.editable);
    } else {
        // Neither the totals nor the services, and not an amount in euro anywhere; each position
        // shows its pieces where the others see its prices.
        for (const char *name : {"discountField", "services", "itemPrice", "itemTotal", "totalLabel"}) {
            EXPECT_EQ(findByName(page, QString::fromLatin1(name)), nullptr) << name;
        }
        // Looks through all visible labels rather than a list of names, so a new label that shows
        // an amount to a role without prices fails the test as well. Hidden labels are left out.
        for (VLabel *label : page->findChildren<VLabel *>()) {
            if (label->isVisible()) EXPECT_FALSE(label->text().contains(QStringLiteral("€"))) << label->text().toStdString();
        }
        ASSERT_FALSE(rows().empty());
        // The two positions have 2 pieces and 1 piece, so both forms are covered: "2 pcs" and "1
        // pc".
        for (ItemRow *row : rows()) {
            auto *qty = findByName<VLabel>(row, QStringLiteral("itemQty"));
            ASSERT_NE(qty, nullptr);
            EXPECT_EQ(qty->text(), row->item().qty == 1 ? QStringLiteral("1 pc") : QStringLiteral("%1 pcs").arg(row->item().qty));
        }
    }
    // The label for the VAT is clicked only where the role sees prices, as it is not on the page
    // otherwise. No layer above the page means that neither click opened a picker or a dialog.
    if (!c.editable) {
        // Neither a tap on the customer nor on the VAT label opens anything.
        clickByName(page, QStringLiteral("customerPick"));
        if (c.prices) clickByName(page, QStringLiteral("vatLabel"));
        processEvents();
        EXPECT_EQ(screen->layers(), 0);
    }
    if (std::string(c.role) == "partner" || std::string(c.role) == "production") {
        grabBoth(QStringLiteral("editor_role_") + QString::fromUtf8(c.role));
    }
}

// Owner and admin have all of it. Sales and partner see no costs, the partner also has no hand-off
// to production, and production has only false flags. Someone who adds a role adds a line here and
// states each right on purpose.
INSTANTIATE_TEST_SUITE_P(Roles, QuoteEditorRole,
                         ::testing::Values(EditorPageRoleCase{"owner", true, true, true, true, true, true, true},
                                           EditorPageRoleCase{"admin", true, true, true, true, true, true, true},
                                           EditorPageRoleCase{"sales", true, true, true, false, true, false, true},
                                           EditorPageRoleCase{"accountant", true, true, true, true, true, false, true},
                                           EditorPageRoleCase{"partner", true, true, false, false, true, false, true},
                                           EditorPageRoleCase{"production", false, false, false, false, false, false, false}),
                         [](const auto &info) { return std::string(info.param.role); });

// Production opens a draft whose texts are empty: nothing is written for it.
TEST_F(QuoteEditorPageTest, AReadOnlyEditorFillsNoStandardTexts) {
    // Texts that are null, not merely empty, are what the editor fills from the company's standard
    // for someone who may edit. The same row opened as owner gets its texts stored, as the test of
    // the late fill shows.
    addEditorQuote("draft", {{"intro_text", nullptr}, {"notes", nullptr}});
    open(kEditorWide, QStringLiteral("production"));
    waitQuiet();
    EXPECT_TRUE(storedQuote()["intro_text"].is_null());
    EXPECT_TRUE(storedQuote()["notes"].is_null());
    EXPECT_EQ(button("markSent"), nullptr);
    EXPECT_EQ(button("emptyAddPosition"), nullptr);
}

// A role changed meanwhile: the backend refuses the hand-off, and the editor says why in words
// rather than asking to try again.
TEST_F(QuoteEditorPageTest, ARefusalOfTheRoleIsSaidInWords) {
    addEditorQuote("accepted");
    addEditorItems();
    open(kEditorWide, QStringLiteral("sales"));
    // Only the membership in the backend changes. The page still works with the role it was opened
    // with, so the button stays on offer and the refusal has to come from the backend's answer.
    backend.tables().update(QStringLiteral("memberships"), QStringLiteral("user_id"), userId.toStdString(), Json{{"role", "production"}});
    click(button("toProduction"));
    // Waits for both the message and the end of the action, so that the tables are looked at when
    // nothing more can be written by it.
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty() && !page->state()->busy(); }));
    EXPECT_EQ(toasts.last(), QStringLiteral("Your role in this company does not allow this."));
    EXPECT_EQ(storedQuote()["status"], "accepted");
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("orders")).empty());
}

TEST_F(QuoteEditorPageTest, WithoutPositionsTheDocumentsWaitAndTheEmptyBoxInvitesTheFirst) {
    // Status sent and role sales are chosen so that accepting and production would be there with
    // positions. Accepting stays possible without them, while the documents, the e-mail and
    // production do not. The absent cost button comes from the role, not from the empty list.
    addEditorQuote("sent", {{"customer_id", nullptr}});
    open({1200, 900}, QStringLiteral("sales"));
    for (const char *name : {"preview", "pdf", "sketches", "email", "toProduction"}) EXPECT_FALSE(offered(name)) << name;
    EXPECT_TRUE(offered("markAccepted"));
    EXPECT_EQ(button("cost"), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("costLine")), nullptr);
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("customerPick"))->text(), QStringLiteral("Choose customer"));
    EXPECT_NE(findByName(page, QStringLiteral("positionsEmpty")), nullptr);
    grabBoth(QStringLiteral("editor_empty"));
}

TEST_F(QuoteEditorPageTest, APositionFromTheConfiguratorIsSavedWithItsCostAndMaterialsAndShowsPriced) {
    addEditorQuote("draft");
    open();
    // Two columns of 1300 by 1400, the same form as the stored rows use. With a quantity of 1 the
    // subtotal of the quote must equal the price of this single position.
    const Design design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
    configurator->answer = editorConfigured(design);
    clickByName(page, QStringLiteral("emptyAddPosition"));
    waitQuiet();
    ASSERT_EQ(configurator->asked.size(), 1u);
    const ConfiguratorRequest &asked = configurator->asked[0];
    // A new position starts with no design, system or name and with 1 piece. The VAT in the
    // request is the quote's 18, and the costs are shown because the page was opened as owner.
    EXPECT_FALSE(asked.design.has_value());
    EXPECT_EQ(asked.qty, 1);
    EXPECT_FALSE(asked.systemId.has_value());
    EXPECT_FALSE(asked.name.has_value());
    EXPECT_EQ(asked.vatPercent, 18);
    EXPECT_TRUE(asked.showCosts);
    ASSERT_EQ(rows().size(), 1u);
    const QuoteItem &saved = rows()[0]->item();
    const Quote1 &result = configurator->answer->result;
    EXPECT_EQ(saved.position, "P1");
    EXPECT_EQ(saved.name, "Kitchen");
    EXPECT_DOUBLE_EQ(saved.unitPrice, result.total);
    EXPECT_FALSE(saved.manualPrice);
    EXPECT_EQ(saved.meta.system, configurator->answer->systemId);
    const Json cost = stored(QStringLiteral("quote_item_costs"), saved.id, "item_id");
    ASSERT_FALSE(cost.is_null());
    // The price list may give a result without a cost. Then the stored cost has to be null,
    // meaning unknown; a 0 would count as a real cost and make the margin look like the full
    // price.
    if (result.cost.has_value()) {
        EXPECT_DOUBLE_EQ(cost["unit_cost"].get<double>(), *result.cost);
    } else {
        EXPECT_TRUE(cost.value("unit_cost", Json()).is_null());
    }
    EXPECT_EQ(cost["bom"], PositionEditing::billOfMaterials(result));
    EXPECT_FALSE(cost["bom"].empty());
    EXPECT_GT(page->state()->quote()->subtotal, 0);
    EXPECT_DOUBLE_EQ(page->state()->quote()->subtotal, result.total);
    // The total has counted up to its new value.
    QTest::qWait(CountingText::kCountMs + 100);
    EXPECT_EQ(requireByName<CountingText>(page, QStringLiteral("totalAmount"))->shownText(),
              euro(page->state()->quote()->total));
    grabBoth(QStringLiteral("editor_added"));
    // Closing the configurator without saving changes nothing and loads nothing.
    configurator->answer.reset();
    // Taken just before the click, so the comparison covers this one opening. The fake is asked a
    // second time, yet the quote is not read again.
    const int loads = requestsTo("GET /rest/v1/quotes");
    clickByName(page, QStringLiteral("addPosition"));
    waitQuiet();
    EXPECT_EQ(configurator->asked.size(), 2u);
    EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), loads);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(QuoteEditorPageTest, AnEditWhileTheBackendIsUnreachableIsQueuedAndLandsLater) {
    addEditorQuote("draft");
    addEditorItems();
    open();
    // From here on the backend cannot be reached, though the page has already loaded. The save has
    // to go to the outbox instead of failing.
    backend.refuse();
    configurator->answer = editorConfigured(Design::single(900, 1200), std::nullopt, 3);
    pickFromMenu(rows()[0], QStringLiteral("edit"));
    waitQuiet();
    ASSERT_EQ(configurator->asked.size(), 1u);
    // The configurator is given the position as it was, with 2 pieces and its design; the 3 pieces
    // come back in its answer.
    EXPECT_EQ(configurator->asked[0].qty, 2);
    ASSERT_TRUE(configurator->asked[0].design.has_value());
    // Being offline is no error for the user: either there is no message at all or one that is not
    // marked as an error.
    EXPECT_TRUE(screen->toast().isEmpty() || !screen->navigator->messages()->current()->error());
    // The position and its cost wait as one entry, so they reach the backend together and cannot
    // arrive by halves.
    ASSERT_EQ(Offline::instance().outbox().size(), 1u);
    // The local copy shows the edit at once.
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0]->item().qty, 3);
    EXPECT_EQ(rows()[0]->item().position, "P1");
    ASSERT_TRUE(backend.resume());
    // The sync is started by hand after the backend is back, so the test does not depend on when
    // the app would notice the connection. The wait that follows asks for an empty outbox and for
    // a finished sync, since one can be true slightly before the other.
    awaitTask(Offline::instance().sync());
    ASSERT_TRUE(waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 5000));
    const Json row = stored(QStringLiteral("quote_items"), "i-1");
    EXPECT_EQ(row["qty"], 3);
    // The width is stored in a column of its own as well. It must follow the new design of 900 by
    // 1200 and not keep the 1300 of the old one.
    EXPECT_EQ(row["width_mm"], 900);
    const Json cost = stored(QStringLiteral("quote_item_costs"), "i-1", "item_id");
    EXPECT_EQ(cost["bom"], PositionEditing::billOfMaterials(configurator->answer->result));
}

// A quote made offline kept "OFFLINE" as its number in the open editor after the outbox sent it,
// and its PDF was saved as oferta-OFFLINE.pdf. While the number is a placeholder the documents,
// the e-mail and the customer link wait, and the editor says why; once the outbox has sent the
// quote the editor reads it again by itself and shows the backend's number in place, and the
// documents carry that number.
TEST_F(QuoteEditorPageTest, AQuoteMadeOfflineGetsItsNumberInPlaceAndNoDocumentGoesOutBefore) {
    // Takes the place of the system's file dialogs and records what would be saved, with name and
    // contents.
    FakeFiles files;
    // The backend is out of reach before the quote is made, so the quote exists only on this
    // device and in the outbox.
    backend.refuse();
    const QString id = awaitTask(repo.createQuote(QString::fromStdString(customer["id"].get<std::string>())));
    ASSERT_EQ(Offline::instance().outbox().size(), 1u);
    // Built by hand instead of through open(), because the id is the one createQuote gave and not
    // q-1. The waiting after it asks for the loaded quote alone, as the backend is unreachable.
    page = new QuoteEditorPage({.repo = repo,
                                .company = Company(companyId, QStringLiteral("Dritare Sh.p.k."), QStringLiteral("owner"), false),
                                .quoteId = id,
                                .openConfigurator = [fake = configurator](QWidget *, ConfiguratorRequest request) {
                                    return editorConfiguratorAnswer(fake, std::move(request));
                                }});
    screen = std::make_unique<DialogScreen>(Lang::en, kEditorWide, page);
    QObject::connect(screen->navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
    ASSERT_TRUE(waitUntil([this] { return !page->state()->loading(); }, 5000));
    processEvents();
    // A position added while still offline.
    configurator->answer = editorConfigured(Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400));
    clickByName(page, QStringLiteral("emptyAddPosition"));
    ASSERT_TRUE(waitUntil([this] { return !page->state()->busy() && rows().size() == 1; }, 5000));
    processEvents();
    ASSERT_EQ(page->state()->quote()->number, "OFFLINE");
    auto *header = requireByName<PageHeader>(page, QStringLiteral("quoteHeader"));
    // The stored placeholder never reaches the reader: the title says in words that there is no number yet.
    EXPECT_EQ(requireByName<VLabel>(header, QStringLiteral("title"))->text(), QStringLiteral("Quote (no number yet)"));
    const QString why = QStringLiteral("The quote gets its number when it reaches the server.");
    for (const char *name : {"preview", "pdf", "sketches", "email"}) {
        EXPECT_FALSE(offered(name)) << name;
        EXPECT_EQ(button(name)->toolTip(), why) << name;
    }
    auto *note = requireByName<VLabel>(page, QStringLiteral("numberNoteText"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("No number yet. ") + why +
                                QStringLiteral(" Preview, PDF, e-mail and the customer link wait until then."));
    grabBoth(QStringLiteral("editor_unnumbered"));
    // A press on a waiting button makes nothing.
    click(button("pdf"));
    click(button("email"));
    processEvents();
    EXPECT_TRUE(files.requests().empty());
    EXPECT_EQ(screen->layers(), 0);
    EXPECT_FALSE(page->state()->busy());

    // Back online, the outbox sends the quote and its position; the editor follows by itself.
    VButton *pdf = button("pdf");
    ASSERT_TRUE(backend.resume());
    awaitTask(Offline::instance().sync());
    ASSERT_TRUE(waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }, 5000));
    const std::string number = stored(QStringLiteral("quotes"), id.toStdString())["number"].get<std::string>();
    ASSERT_NE(number, "OFFLINE");
    // Nothing is clicked to bring this about; the page has to notice by itself that the outbox has
    // sent its quote. Waiting for the number and for the end of the busy state makes sure that the
    // buttons are in their final state.
    ASSERT_TRUE(waitUntil([&] { return page->state()->quote()->number == number && !page->state()->busy(); }, 5000));
    processEvents();
    // In place: the same header and buttons, the number in the title, the documents offered.
    EXPECT_EQ(requireByName<PageHeader>(page, QStringLiteral("quoteHeader")), header);
    EXPECT_EQ(button("pdf"), pdf);
    EXPECT_EQ(requireByName<VLabel>(header, QStringLiteral("title"))->text(), QStringLiteral("Quote ") + QString::fromStdString(number));
    for (const char *name : {"preview", "pdf", "sketches", "email"}) {
        EXPECT_TRUE(offered(name)) << name;
        EXPECT_TRUE(button(name)->toolTip().isEmpty()) << name;
    }
    // The note may be removed or only hidden, and both are accepted. What counts is that the
    // reader no longer sees it.
    auto *gone = findByName<QWidget>(page, QStringLiteral("numberNote"));
    EXPECT_TRUE(gone == nullptr || !gone->isVisibleTo(page));
    grabBoth(QStringLiteral("editor_numbered"));
    // The answer of the save dialog is set before the click, because the page asks for the path
    // while it handles the action.
    files.choose(QStringLiteral("/tmp/oferta.pdf"));
    click(button("pdf"));
    ASSERT_TRUE(waitUntil([&] { return !files.requests().empty() && !page->state()->busy(); }, 10000));
    EXPECT_EQ(files.requests()[0].name, QStringLiteral("oferta-") + QString::fromStdString(number) + QStringLiteral(".pdf"));
    // The text on the first page of the PDF is read as well as the file's name: the name could be
    // right while the document was still drawn from the old copy of the quote.
    EXPECT_TRUE(RenderedPdf(files.requests()[0].bytes).text(0).contains(QString::fromStdString(number)));
    EXPECT_FALSE(RenderedPdf(files.requests()[0].bytes).text(0).contains(QStringLiteral("OFFLINE")));
}

TEST_F(QuoteEditorPageTest, APriceSetByHandAndBackToTheCatalogue) {
    addEditorQuote("draft");
    addEditorItems();
    open();
    // A price by hand on the first position.
    clickByName(rows()[0], QStringLiteral("itemPrice"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("priceInput")) != nullptr; }, 3000));
    // The named widget is a wrapper; typing has to go to the line edit inside it. The old price is
    // selected first, so that the typed text replaces it instead of being added to it.
    auto *input = requireByName(screen->top(), QStringLiteral("priceInput"));
    QLineEdit *edit = input->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // The amount is typed with a decimal comma, and "399,90" must be stored as the number 399.9
    // with the mark of a price set by hand.
    typeAny(edit, QStringLiteral("399,90"));
    clickByName(screen->top(), QStringLiteral("save"));
    waitQuiet();
    EXPECT_EQ(stored(QStringLiteral("quote_items"), "i-1")["unit_price"], 399.9);
    EXPECT_EQ(stored(QStringLiteral("quote_items"), "i-1")["manual_price"], true);
    // Edit keeps the price set by hand; a reset opens the configurator without it.
    configurator->answer = editorConfigured(Design::single(1000, 1000));
    pickFromMenu(rows()[1], QStringLiteral("price"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("backToCatalogue")) != nullptr; }, 3000));
    clickByName(screen->top(), QStringLiteral("backToCatalogue"));
    waitQuiet();
    ASSERT_EQ(configurator->asked.size(), 1u);
    EXPECT_FALSE(configurator->asked[0].manualPrice.has_value());
    const Json reset = stored(QStringLiteral("quote_items"), "i-2");
    EXPECT_EQ(reset["manual_price"], false);
    EXPECT_DOUBLE_EQ(reset["unit_price"].get<double>(), configurator->answer->result.total);
    pickFromMenu(rows()[0], QStringLiteral("edit"));
    waitQuiet();
    ASSERT_EQ(configurator->asked.size(), 2u);
    // The other half of the rule: the position i-1 was priced by hand above, and editing it hands
    // exactly that price to the configurator, so changing a design does not silently undo it.
    EXPECT_EQ(configurator->asked[1].manualPrice, std::optional<double>(399.9));
}

TEST_F(QuoteEditorPageTest, RenameDuplicateAndDelete) {
    addEditorQuote("draft");
    addEditorItems();
    open();
    // An empty name stores the automatic one.
    clickByName(rows()[0], QStringLiteral("itemName"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("nameInput")) != nullptr; }, 3000));
    QLineEdit *edit = requireByName(screen->top(), QStringLiteral("nameInput"))->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    // Selecting everything and pressing Backspace leaves an empty field. The name that is then
    // stored is built from the kind and the number of fields: a window of two columns becomes
    // "Window · 2 fields".
    edit->selectAll();
    pressKey(edit, Qt::Key_Backspace);
    clickByName(screen->top(), QStringLiteral("save"));
    waitQuiet();
    EXPECT_EQ(stored(QStringLiteral("quote_items"), "i-1")["name"], "Window · 2 fields");

    // Copies the second position. The copy goes to the end of the list as P3, not directly behind
    // its original.
    pickFromMenu(rows()[1], QStringLiteral("dup"));
    waitQuiet();
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[2]->item().position, "P3");
    // The copy's cost is unknown, not 0, until a role that sees costs prices it (here the
    // company's catalogue is not loaded: the demo stands in for it).
    const Json copyCost = stored(QStringLiteral("quote_item_costs"), rows()[2]->item().id, "item_id");
    EXPECT_TRUE(copyCost["unit_cost"].is_null()) << copyCost.dump();
    EXPECT_EQ(copyCost["bom"], Json::array());

    // Removing the first of three positions closes the gap in the numbering: i-2 moves from P2 to
    // P1 and its copy from P3 to P2.
    pickFromMenu(rows()[0], QStringLiteral("del"));
    waitQuiet();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0]->item().id, idFor("i-2"));
    EXPECT_EQ(rows()[0]->item().position, "P1");
    EXPECT_EQ(rows()[1]->item().position, "P2");
}

TEST_F(QuoteEditorPageTest, TheVatDialogAndTheSwitchChangeTheTotals) {
    // The quote starts without VAT while the company has 18, so that a rate from the quote can be
    // told from one of the company. The dialog's field offers 18 although the quote itself has 0.
    addEditorQuote("draft", {{"vat_rate", 0}});
    addEditorItems();
    open();
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("vatLabel"))->text(), QStringLiteral("Without VAT"));
    clickByName(page, QStringLiteral("vatLabel"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("vatChoice-1")) != nullptr; }, 3000));
    EXPECT_EQ(requireByName<VButton>(screen->top(), QStringLiteral("vatChoice-0"))->label(), QStringLiteral("18% · Kosovë"));
    EXPECT_EQ(requireByName<VButton>(screen->top(), QStringLiteral("vatChoice-2"))->label(), QStringLiteral("8,1% · Zvicër"));
    EXPECT_EQ(requireByName<VButton>(screen->top(), QStringLiteral("vatChoice-5"))->label(), QStringLiteral("No VAT"));
    EXPECT_EQ(requireByName<MmField>(screen->top(), QStringLiteral("vatField"))->value(), 18);
    saveGrab(screen->scope.get(), QStringLiteral("quotes/editor_vat_dialog"));
    // Both counters are read before the choice, so what comes after can be compared as a
    // difference: one more PATCH and no separate recalculation.
    const int patches = requestsTo("PATCH /rest/v1/quotes");
    const int recalcs = requestsTo("POST /rest/v1/rpc/recalc_quote");
    clickByName(screen->top(), QStringLiteral("vatChoice-1"));
    waitQuiet();
    EXPECT_EQ(storedQuote()["vat_rate"], 19);
    // One request: the rate and its amounts together.
    EXPECT_EQ(requestsTo("PATCH /rest/v1/quotes"), patches + 1);
    EXPECT_EQ(requestsTo("POST /rest/v1/rpc/recalc_quote"), recalcs);
    EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("VAT 19%."));
    // 19 % of 1150.5 is 218.595, which is rounded up to 218,60.
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("vatAmount"))->text(), QStringLiteral("218,60 €"));
    // Save with the typed rate.
    clickByName(page, QStringLiteral("vatLabel"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("vatField")) != nullptr; }, 3000));
    QLineEdit *field = requireByName<MmField>(screen->top(), QStringLiteral("vatField"))->editor();
    field->setFocus();
    field->selectAll();
    typeAny(field, QStringLiteral("8,1"));
    clickByName(screen->top(), QStringLiteral("vatSave"));
    waitQuiet();
    EXPECT_DOUBLE_EQ(storedQuote()["vat_rate"].get<double>(), 8.1);
    // Shown once the message before it is gone.
    EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("VAT 8,1%.")); }, 6000)) << toasts.join(u'|').toStdString();
    // The switch: off stores 0, on the company's rate.
    click(requireByName(page, QStringLiteral("vatSwitch")));
    waitQuiet();
    EXPECT_EQ(storedQuote()["vat_rate"], 0);
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("vatAmount"))->text(), QStringLiteral("0,00 €"));
    // Switching on again takes the company's 18 and not the 8.1 used last: switching off stored a
    // 0 over it, and the quote keeps no memory of the former rate.
    click(requireByName(page, QStringLiteral("vatSwitch")));
    waitQuiet();
    EXPECT_EQ(storedQuote()["vat_rate"], 18);
}

TEST_F(QuoteEditorPageTest, TheLanguageMenuSwapsStandardTextsAndSetsTheMarketsVat) {
    // The intro is exactly the company's Albanian standard, the notes are not. Only a text that
    // still equals the standard is replaced with the one of the new language, so the intro changes
    // here and the notes stay.
    addEditorQuote("draft", {{"intro_text", "Të nderuar,"}, {"notes", "My own terms."}});
    addEditorItems();
    // A pointer left over a position row by an earlier test would fade its fill out during the grab.
    parkPointer();
    open();
    clickByName(page, QStringLiteral("languagePick"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("menu-1")) != nullptr; }, 3000));
    saveGrab(screen->scope.get(), QStringLiteral("quotes/editor_language_menu"));
    clickByName(screen->top(), QStringLiteral("menu-1"));
    waitQuiet();
    const Json quote = storedQuote();
    EXPECT_EQ(quote["language"], "de");
    EXPECT_EQ(quote["vat_rate"], 19);
    EXPECT_EQ(quote["intro_text"], "Sehr geehrte Damen und Herren,");
    EXPECT_EQ(quote["notes"], "My own terms.");
    EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("Quote in Deutsch, with 19% VAT."));
    EXPECT_EQ(page->introField()->initialText(), QStringLiteral("Sehr geehrte Damen und Herren,"));
    EXPECT_EQ(requireByName<VButton>(page, QStringLiteral("saveStandard"))->label(), QStringLiteral("Save as standard (DE)"));
    // Back to Albanian: the company's rate again.
    awaitTask(page->settings()->_setLanguage(QuoteSettings::languageEntries()[0]));
    waitQuiet();
    EXPECT_EQ(storedQuote()["vat_rate"], 18);
    EXPECT_EQ(storedQuote()["intro_text"], "Të nderuar,");
    // English on an Albanian quote leaves the VAT alone; the same language writes nothing.
    const int writes = requestsTo("PATCH /rest/v1/quotes");
    awaitTask(page->settings()->_setLanguage(QuoteSettings::languageEntries()[0]));
    EXPECT_EQ(requestsTo("PATCH /rest/v1/quotes"), writes);
    awaitTask(page->settings()->_setLanguage(QuoteSettings::languageEntries()[5]));
    waitQuiet();
    EXPECT_EQ(storedQuote()["language"], "en");
    EXPECT_EQ(storedQuote()["vat_rate"], 18);
}

// The quote before the choice, the entry picked, and the quote after it. The values before and
// after are written out in full even where they are equal, so a case also states what must not
// change.
struct EditorLanguageCase {
    const char *what;
    const char *language;
    double vat;
    const char *intro;
    int entry;           // in the language menu
    // Whether the choice may send a PATCH at all. A false guards against a write that would store
    // the same values again.
    bool writes;
    const char *newLanguage;
    double newVat;
    const char *newIntro;
};
void PrintTo(const EditorLanguageCase &c, std::ostream *os) { *os << c.what; }

class QuoteEditorLanguage : public QuoteEditorPageTest, public ::testing::WithParamInterface<EditorLanguageCase> {};

TEST_P(QuoteEditorLanguage, FollowsTheRulesOfTheMenu) {
    const EditorLanguageCase &c = GetParam();
    // The notes are a text of the user's own in all cases and have to come through each change
    // untouched.
    addEditorQuote("draft", {{"language", c.language}, {"vat_rate", c.vat}, {"intro_text", c.intro}, {"notes", "Own terms"}});
    addEditorItems();
    open();
    const int writes = requestsTo("PATCH /rest/v1/quotes");
    awaitTask(page->settings()->_setLanguage(QuoteSettings::languageEntries()[static_cast<std::size_t>(c.entry)]));
    waitQuiet();
    // Compares as yes or no and not by number: a change may take one request or more, but a case
    // without a change must send none.
    EXPECT_EQ(requestsTo("PATCH /rest/v1/quotes") > writes, c.writes);
    const Json quote = storedQuote();
    EXPECT_EQ(quote["language"], c.newLanguage);
    EXPECT_DOUBLE_EQ(quote["vat_rate"].get<double>(), c.newVat);
    EXPECT_EQ(quote["intro_text"], c.newIntro);
    EXPECT_EQ(quote["notes"], "Own terms");
}

// Entry 1 is German at 19, entry 2 German at 8.1, entry 0 Albanian and entry 5 English. The two
// Albanian cases differ in the old rate: 19 becomes the company's 18, but 0 stays 0, so a quote
// without VAT does not gain one by its language. A text of two blanks counts as empty and takes
// the standard, while an edited one stays.
INSTANTIATE_TEST_SUITE_P(
    Entries, QuoteEditorLanguage,
    ::testing::Values(
        EditorLanguageCase{"same_language_without_rate", "sq", 18, "Të nderuar,", 0, false, "sq", 18, "Të nderuar,"},
        EditorLanguageCase{"same_rate_of_the_same_language", "de", 19, "Sehr geehrte Damen und Herren,", 1, false, "de", 19,
                     "Sehr geehrte Damen und Herren,"},
        EditorLanguageCase{"only_the_rate", "de", 19, "Sehr geehrte Damen und Herren,", 2, true, "de", 8.1,
                     "Sehr geehrte Damen und Herren,"},
        EditorLanguageCase{"albanian_from_german_with_vat", "de", 19, "Sehr geehrte Damen und Herren,", 0, true, "sq", 18,
                     "Të nderuar,"},
        EditorLanguageCase{"albanian_from_german_without_vat", "de", 0, "Sehr geehrte Damen und Herren,", 0, true, "sq", 0,
                     "Të nderuar,"},
        EditorLanguageCase{"english_keeps_the_rate_and_a_text_without_standard", "sq", 18, "Të nderuar,", 5, true, "en", 18,
                     "Të nderuar,"},
        EditorLanguageCase{"an_edited_text_stays", "sq", 18, "Dear Mr Krasniqi", 1, true, "de", 19, "Dear Mr Krasniqi"},
        EditorLanguageCase{"an_empty_text_takes_the_standard", "sq", 18, "  ", 1, true, "de", 19,
                     "Sehr geehrte Damen und Herren,"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(QuoteEditorPageTest, TheDesignPickerStoresAnotherDesignOnly) {
    // A converted quote is otherwise closed for editing, which makes it the strictest case for the
    // design: it can still be picked and stored.
    addEditorQuote("converted");
    addEditorItems();
    open();
    clickByName(page, QStringLiteral("designPick"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("templateTile-2")) != nullptr; }, 3000));
    saveGrab(screen->scope.get(), QStringLiteral("quotes/editor_design_picker"));
    // Tile 0 is the design the quote already has, so picking it must send nothing. Only the second
    // picture, tile 2, leads to a write.
    const int writes = requestsTo("PATCH /rest/v1/quotes");
    clickByName(screen->top(), QStringLiteral("templateTile-0"));
    waitQuiet();
    EXPECT_EQ(requestsTo("PATCH /rest/v1/quotes"), writes);
    clickByName(page, QStringLiteral("designPick"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("templateTile-2")) != nullptr; }, 3000));
    clickByName(screen->top(), QStringLiteral("templateTile-2"));
    waitQuiet();
    EXPECT_EQ(storedQuote()["template"], "modern");
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("designPick"))->text(), QStringLiteral("Modern"));
}

TEST_F(QuoteEditorPageTest, ALateFillOfTheStandardTextsKeepsWhatTheUserTypes) {
    addEditorQuote("draft", {{"intro_text", nullptr}, {"notes", nullptr}});
    // Holds back the company's profile for 800 milliseconds, once. This opens a gap between the
    // shown quote and the standard texts in which the user can already type.
    backend.fault("GET", "/rest/v1/companies", Fault::delay(800, 1));
    open(kEditorWide, QStringLiteral("owner"), false);
    // Makes sure the gap is really there. Had the profile arrived already, the rest would pass
    // without testing anything.
    ASSERT_FALSE(page->state()->companyProfile().has_value());
    QWidget *editor = page->introField()->editor();
    editor->setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }, 2000));
    typeText(editor, QStringLiteral("Our offer"));
    // The profile arrives and fills the empty texts meanwhile.
    ASSERT_TRUE(waitUntil([&] { return page->state()->companyProfile().has_value(); }, 5000));
    waitQuiet();
    // The intro was typed in, so the late standard may not replace it, neither in the field nor in
    // the table. The notes were left alone and take the Albanian standard, so the fill works text
    // by text.
    EXPECT_EQ(page->introField()->text(), QStringLiteral("Our offer"));
    EXPECT_EQ(storedQuote()["intro_text"], "Our offer");
    EXPECT_EQ(storedQuote()["notes"], "Oferta vlen 15 ditë.");
    EXPECT_EQ(page->notesField()->initialText(), QStringLiteral("Oferta vlen 15 ditë."));
}

TEST_F(QuoteEditorPageTest, AFailedLoadKeepsTheBackArrowAndOffersARetry) {
    addEditorQuote("draft");
    // Answers the first read of the quote with an error and lets later ones through, so the retry
    // succeeds without a change to the backend.
    backend.fault("GET", "/rest/v1/quotes", Fault::respond(500, Json{{"message", "down"}}, 1));
    open();
    ASSERT_NE(findByName(page, QStringLiteral("loadError")), nullptr);
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("loadErrorText"))->text(),
              QStringLiteral("Something went wrong. Please try again."));
    grabBoth(QStringLiteral("editor_failed"));
    clickByName(page, QStringLiteral("retry"));
    settle();
    EXPECT_EQ(findByName(page, QStringLiteral("loadError")), nullptr);
    ASSERT_TRUE(page->state()->quote().has_value());
    clickByName(page, QStringLiteral("back"));
    // The page does not leave by itself; it calls onBack, and the fixture counts how often.
    EXPECT_EQ(backs, 1);
}

TEST_F(QuoteEditorPageTest, TheAnswerBannersAndASketchReadingWaitingForReview) {
    addEditorQuote("rejected", {{"rejected_reason", "Too expensive"}});
    // The reading holds two empty positions. Their contents do not matter to the banner, which
    // only counts them: "2 positions to check".
    backend.tables().insert(QStringLiteral("sketch_reads"),
                            Json{{"id", idFor("r-1")}, {"company_id", cid}, {"quote_id", idFor("q-1")}, {"status", "open"},
                                 {"result", {{"positions", Json::array({Json::object(), Json::object()})}}}, {"photo", "AA=="}});
    open();
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("answerText"))->text(),
              QStringLiteral("The customer declined the quote. Reason: Too expensive"));
    ASSERT_TRUE(waitUntil([&] { return findByName(page, QStringLiteral("sketchText")) != nullptr; }, 3000));
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("sketchText"))->text(),
              QStringLiteral("Sketch read from a photo · 2 positions to check"));
    grabBoth(QStringLiteral("editor_banners"));
    clickByName(page, QStringLiteral("sketchDiscard"));
    // Without the busy mark: the discard and the reload after it are waited for themselves.
    EXPECT_TRUE(waitUntil([&] { return stored(QStringLiteral("sketch_reads"), "r-1")["status"] == "dropped"; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return findByName(page, QStringLiteral("sketchText")) == nullptr; }, 5000));
}

TEST_F(QuoteEditorPageTest, ARoleWithoutCostsWritesTheBillAndKeepsTheStoredCostOfAnUnchangedPosition) {
    addEditorQuote("draft");
    addEditorItems();
    open(kEditorWide, QStringLiteral("sales"));
    EXPECT_EQ(button("cost"), nullptr);
    // A role without costs does not even ask for them, so the amounts do not reach its device
    // unseen.
    EXPECT_EQ(requestsTo("GET /rest/v1/quote_item_costs"), 0);
    ConfiguredItem item = editorConfigured(Design::single(1100, 1300));
    // Priced without costs: the cost is not known.
    item.result.cost.reset();
    configurator->answer = item;
    // A click on the row itself opens the configurator, just as the entry in its menu does.
    click(rows()[0]);
    waitQuiet();
    ASSERT_EQ(configurator->asked.size(), 1u);
    EXPECT_FALSE(configurator->asked[0].showCosts);
    // Another design: the stored cost was the old design's and is dropped.
    Json cost = stored(QStringLiteral("quote_item_costs"), "i-1", "item_id");
    EXPECT_TRUE(cost.value("unit_cost", Json()).is_null()) << cost.dump();
    EXPECT_EQ(cost["bom"], PositionEditing::billOfMaterials(item.result));
    // The same design saved again keeps the cost stored meanwhile.
    backend.tables().update(QStringLiteral("quote_item_costs"), QStringLiteral("item_id"), idFor("i-1"), {{"unit_cost", 250}});
    click(rows()[0]);
    waitQuiet();
    ASSERT_EQ(configurator->asked.size(), 2u);
    cost = stored(QStringLiteral("quote_item_costs"), "i-1", "item_id");
    EXPECT_EQ(cost["unit_cost"], 250);
    EXPECT_EQ(cost["bom"], PositionEditing::billOfMaterials(item.result));
    // A new position of such a role has no cost stored at all rather than a cost of 0.
    clickByName(page, QStringLiteral("addPosition"));
    waitQuiet();
    ASSERT_EQ(rows().size(), 3u);
    const Json added = stored(QStringLiteral("quote_item_costs"), rows()[2]->item().id, "item_id");
    ASSERT_FALSE(added.is_null());
    EXPECT_TRUE(added.value("unit_cost", Json()).is_null());
    EXPECT_FALSE(added["bom"].empty());
}

TEST_F(QuoteEditorPageTest, PositionsReadFromAPhotoAreAddedInTheirOrder) {
    addEditorQuote("draft");
    addEditorItems();
    open();
    // The widths differ by 100 so that the order can be read from the rows: 600, 700 and 800 must
    // become P3, P4 and P5 behind the two positions already there.
    sketches->answer = std::vector<ConfiguredItem>{editorConfigured(Design::single(600, 800)),
                                                   editorConfigured(Design::single(700, 900)),
                                                   editorConfigured(Design::single(800, 1000))};
    clickByName(page, QStringLiteral("fromPhoto"));
    waitQuiet();
    ASSERT_EQ(sketches->reads.size(), 1u);
    EXPECT_FALSE(sketches->reads[0].has_value());
    ASSERT_EQ(rows().size(), 5u);
    // For i = 2 the label is P3 and the width 600 + 100 × 0 = 600; for i = 4 it is P5 and 800.
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(rows()[static_cast<std::size_t>(i)]->item().position, "P" + std::to_string(i + 1));
        EXPECT_EQ(rows()[static_cast<std::size_t>(i)]->item().design.width(), 600 + 100 * (i - 2));
    }
    // An empty answer only loads the quote again.
    sketches->answer = std::vector<ConfiguredItem>{};
    const int loads = requestsTo("GET /rest/v1/quotes");
    clickByName(page, QStringLiteral("fromPhoto"));
    waitQuiet();
    EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), loads + 1);
    EXPECT_EQ(rows().size(), 5u);
}

TEST_F(QuoteEditorPageTest, TheReadingIsDoneOnlyAfterItsPositionsAreSaved) {
    addEditorQuote("draft");
    backend.tables().insert(QStringLiteral("sketch_reads"),
                            Json{{"id", idFor("r-1")}, {"company_id", cid}, {"quote_id", idFor("q-1")}, {"status", "open"},
                                 {"result", {{"positions", Json::array({Json::object(), Json::object()})}}}, {"photo", "AA=="}});
    open();
    sketches->answer = std::vector<ConfiguredItem>{editorConfigured(Design::single(600, 800)),
                                                   editorConfigured(Design::single(700, 900))};
    sketches->readId = qidFor("r-1");

    // A refused save ends the saving and leaves the reading open for another review.
    backend.fault("POST", "/rest/v1/rpc/save_quote_item", Fault::respond(400, Json{{"message", "refused"}, {"code", "23514"}}, 1));
    clickByName(page, QStringLiteral("fromPhoto"));
    waitQuiet();
    EXPECT_EQ(stored(QStringLiteral("sketch_reads"), "r-1")["status"], "open");
    EXPECT_TRUE(rows().empty());

    // The second attempt meets no fault. Both positions are saved, and only then does the reading
    // change to done and its banner go.
    clickByName(page, QStringLiteral("fromPhoto"));
    waitQuiet();
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(stored(QStringLiteral("sketch_reads"), "r-1")["status"], "done");
    EXPECT_EQ(findByName(page, QStringLiteral("sketchText")), nullptr);
}

TEST_F(QuoteEditorPageTest, AReviewAfterAPartlyFailedSaveAddsNoPositionTwice) {
    addEditorQuote("draft");
    backend.tables().insert(QStringLiteral("sketch_reads"),
                            Json{{"id", idFor("r-1")}, {"company_id", cid}, {"quote_id", idFor("q-1")}, {"status", "open"},
                                 {"result", {{"positions", Json::array({Json::object(), Json::object()})}}}, {"photo", "AA=="}});
    open();
    sketches->answer = std::vector<ConfiguredItem>{editorConfigured(Design::single(600, 800)),
                                                   editorConfigured(Design::single(700, 900))};
    sketches->readId = qidFor("r-1");
    // One key per draft, in the order of the items. With them the editor can tell on a second
    // attempt which drafts it has saved before, even though the import looks the same.
    sketches->keys = {QStringLiteral("0"), QStringLiteral("1")};

    // The first position is stored, the second refused: the saving ends, the reading stays open.
    backend.fault("POST", "/rest/v1/rpc/save_quote_item",
                  Fault::respond(400, Json{{"message", "refused"}, {"code", "23514"}}, 1).after(1));
    clickByName(page, QStringLiteral("fromPhoto"));
    waitQuiet();
    EXPECT_EQ(stored(QStringLiteral("sketch_reads"), "r-1")["status"], "open");
    ASSERT_EQ(backend.tables().rows(QStringLiteral("quote_items")).size(), 1u);

    // Checked again: the saved one is saved over itself, the other one added.
    clickByName(page, QStringLiteral("fromPhoto"));
    waitQuiet();
    // Two rows and not three: the draft with key "0" went over the position it had already made,
    // and the one with key "1" was added behind it.
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0]->item().design.width(), 600);
    EXPECT_EQ(rows()[1]->item().design.width(), 700);
    EXPECT_EQ(rows()[0]->item().position, "P1");
    EXPECT_EQ(rows()[1]->item().position, "P2");
    EXPECT_EQ(stored(QStringLiteral("sketch_reads"), "r-1")["status"], "done");
}

// A press that lands while the intro still holds an edit: the press commits the edit (the
// editor turns busy), the release comes on the same button, and the button's action still runs
// once, after the edit is saved.
struct PressDuringCommitCase {
    // The button's object name on the page; the case's own name below is the readable ending of
    // the test's name.
    const char *button;
    const char *name;
};
void PrintTo(const PressDuringCommitCase &c, std::ostream *os) { *os << c.name; }

class QuoteEditorPressDuringCommit : public QuoteEditorPageTest,
                                     public ::testing::WithParamInterface<PressDuringCommitCase> {};

TEST_P(QuoteEditorPressDuringCommit, StillCountsOnceTheEditIsSaved) {
    addEditorQuote("draft");
    addEditorItems();
    open();
    configurator->answer.reset();
    QWidget *intro = page->introField()->editor();
    intro->setFocus();
    ASSERT_TRUE(waitUntil([&] { return intro->hasFocus(); }, 1000));
    // Moves to the end of the stored "Hello" first, so that the typed words follow it and the
    // saved text is "Hello and more".
    QTest::keyClick(intro, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(intro, QStringLiteral(" and more"));

    // A QPointer turns null when its widget is deleted. A plain pointer could not show that the
    // button was replaced between press and release.
    QPointer<VButton> pressed = button(GetParam().button);
    ASSERT_NE(pressed, nullptr);
    // Some of these buttons may lie outside the visible part of the page; the press should land on
    // a button the user could see.
    requireByName<VScrollArea>(page, QStringLiteral("quoteScroll"))->ensureWidgetVisible(pressed);
    processEvents();
    const QPoint centre = pressed->rect().center();
    // Press and release are sent one by one instead of as a click, because the case lives in
    // between: leaving the intro starts the save, and the events processed next could rebuild or
    // disable the button before the release arrives.
    QTest::mousePress(pressed, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(page->state()->busy());  // the edit is being saved
    processEvents();
    ASSERT_FALSE(pressed.isNull()) << "the button was made anew under the pointer";
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, centre);
    waitQuiet();
    // A dialog the action opened is answered by the check below, after the save.
    EXPECT_EQ(storedQuote()["intro_text"], "Hello and more");
    // Each button leaves its trace in another place: the company's texts, the openings of the two
    // fakes, or the status. The fakes are checked for exactly 1, so an action that ran for the
    // press and again after the save would fail. The saved standard also holds the new words,
    // which proves that the action ran after the edit.
    const std::string which = GetParam().button;
    if (which == "saveStandard") {
        EXPECT_EQ(stored(QStringLiteral("companies"), "c-1")["quote_texts"]["sq"]["intro"], "Hello and more");
    } else if (which == "addPosition") {
        EXPECT_EQ(configurator->asked.size(), 1u);
    } else if (which == "fromPhoto") {
        EXPECT_EQ(sketches->reads.size(), 1u);
    } else if (which == "markSent") {
        EXPECT_EQ(storedQuote()["status"], "sent");
    }
    EXPECT_FALSE(page->state()->busy());
}

INSTANTIATE_TEST_SUITE_P(Buttons, QuoteEditorPressDuringCommit,
                         ::testing::Values(PressDuringCommitCase{"saveStandard", "save_as_standard"},
                                           PressDuringCommitCase{"addPosition", "add_position"},
                                           PressDuringCommitCase{"fromPhoto", "photo_or_pdf"},
                                           PressDuringCommitCase{"markSent", "header_mark_as_sent"}),
                         [](const ::testing::TestParamInfo<PressDuringCommitCase> &info) {
                             return std::string(info.param.name);
                         });

// Edits further down keep the editor where the user scrolled it.
struct KeepScrollCase {
    const char *name;
    // The page is handed over when the case runs. The cases themselves are built before there is a
    // fixture or a page, so they cannot hold a pointer to one.
    std::function<void(QuoteEditorPageTest &, QuoteEditorPage *)> edit;
};
void PrintTo(const KeepScrollCase &c, std::ostream *os) { *os << c.name; }

class QuoteEditorKeepsScroll : public QuoteEditorPageTest, public ::testing::WithParamInterface<KeepScrollCase> {};

// Replaces the whole content of a field and ends with Return, which commits the value and starts
// the save.
void typeIntoField(QLineEdit *field, const QString &text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

TEST_P(QuoteEditorKeepsScroll, ThroughTheSaveAndTheReload) {
    addEditorQuote("draft", {{"services", Json::array({Json{{"kind", "transport"}, {"name", "Transport"}, {"qty", 1},
                                                            {"unit", "paushall"}, {"price", 50}},
                                                       Json{{"kind", "installation"}, {"name", "Montimi"}, {"qty", 3},
                                                            {"unit", "cope"}, {"price", 40}}})}});
    addEditorItems();
    // A window only 520 high, so that the page has to scroll. The check on the maximum makes sure
    // there is a real distance to lose; without it an unchanged 0 would pass.
    open({1200, 520});
    auto *scroll = requireByName<VScrollArea>(page, QStringLiteral("quoteScroll"));
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(bar->maximum());
    processEvents();
    const int before = bar->value();
    // The edit saves and the page loads the quote again. The position of the bar is compared only
    // after both, since a rebuild during the reload is where it would jump to the top.
    GetParam().edit(*this, page);
    waitQuiet();
    processEvents();
    EXPECT_EQ(bar->value(), before);
    saveGrab(screen->scope.get(), QStringLiteral("quotes/editor_scrolled_after_") + QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, QuoteEditorKeepsScroll,
    ::testing::Values(
        KeepScrollCase{"service_price",
                       [](QuoteEditorPageTest &, QuoteEditorPage *page) {
                           auto *line = requireByName<QWidget>(page, QStringLiteral("serviceLine-1"));
                           typeIntoField(requireByName<MmField>(line, QStringLiteral("servicePrice"))->editor(),
                                         QStringLiteral("45"));
                       }},
        KeepScrollCase{"discount",
                       [](QuoteEditorPageTest &, QuoteEditorPage *page) {
                           typeIntoField(requireByName<MmField>(page, QStringLiteral("discountField"))->editor(),
                                         QStringLiteral("5"));
                       }},
        KeepScrollCase{"service_removed",
                       [](QuoteEditorPageTest &, QuoteEditorPage *page) {
                           auto *line = requireByName<QWidget>(page, QStringLiteral("serviceLine-0"));
                           clickByName(line, QStringLiteral("serviceDelete"));
                       }}),
    [](const ::testing::TestParamInfo<KeepScrollCase> &info) { return std::string(info.param.name); });

TEST_F(QuoteEditorPageTest, CustomerStatusDiscountAndStandardTexts) {
    addEditorQuote("draft", {{"intro_text", "Our intro"}, {"notes", "Our terms"}});
    addEditorItems();
    const Json other = addCustomer("Teuta Lala");
    open();
    clickByName(page, QStringLiteral("customerPick"));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("pickerNoCustomer")) != nullptr; }, 3000));
    clickByName(screen->top(), QStringLiteral("pickerNoCustomer"));
    waitQuiet();
    EXPECT_TRUE(storedQuote()["customer_id"].is_null());
    EXPECT_EQ(requireByName<HeaderPick>(page, QStringLiteral("customerPick"))->text(), QStringLiteral("Choose customer"));

    // The discount as typed; the backend gives the amounts, with the discount's one request.
    const int patches = requestsTo("PATCH /rest/v1/quotes");
    const int recalcs = requestsTo("POST /rest/v1/rpc/recalc_quote");
    QLineEdit *discount = requireByName<MmField>(page, QStringLiteral("discountField"))->editor();
    discount->setFocus();
    discount->selectAll();
    typeAny(discount, QStringLiteral("10"));
    pressKey(discount, Qt::Key_Return);
    waitQuiet();
    EXPECT_EQ(storedQuote()["discount_pct"], 10);
    EXPECT_EQ(requestsTo("PATCH /rest/v1/quotes"), patches + 1);
    EXPECT_EQ(requestsTo("POST /rest/v1/rpc/recalc_quote"), recalcs);
    // 10 % of 1150.5 is 115.05. The amount is shown with the real minus sign U+2212, not with a
    // hyphen, and a comparison with a hyphen would fail.
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("discountAmount"))->text(), QStringLiteral("\u2212115,05 €"));

    clickByName(page, QStringLiteral("saveStandard"));
    waitQuiet();
    const Json company = stored(QStringLiteral("companies"), "c-1");
    // Only the texts under the quote's language are replaced. The German ones must survive,
    // because all languages are stored together in one column.
    EXPECT_EQ(company["quote_texts"]["sq"]["intro"], "Our intro");
    EXPECT_EQ(company["quote_texts"]["sq"]["terms"], "Our terms");
    EXPECT_EQ(company["quote_texts"]["de"]["intro"], "Sehr geehrte Damen und Herren,");
    // The page's own copy of the profile is renewed too, so a later change of language in the same
    // editor compares with the new standard and not with the old one.
    EXPECT_EQ(page->state()->companyProfile()->quoteText("sq", "intro"), std::optional<std::string>("Our intro"));
    EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("Saved as the standard texts for quotes in Shqip."));

    clickByName(page, QStringLiteral("markSent"));
    waitQuiet();
    EXPECT_EQ(storedQuote()["status"], "sent");
    EXPECT_EQ(button("markSent"), nullptr);
    // Continues on the same page: the status just stored took away the first button and brought
    // this one.
    clickByName(page, QStringLiteral("markAccepted"));
    waitQuiet();
    EXPECT_EQ(storedQuote()["status"], "accepted");
    // A quote accepted by hand shows no online acceptance.
    EXPECT_EQ(findByName(page, QStringLiteral("acceptedBanner")), nullptr);
    EXPECT_TRUE(offered("toProduction"));
    (void)other;
}

TEST_F(QuoteEditorPageTest, ATapOnTheTotalOpensChangeTheTotalOnlyWhenItMayChange) {
    addEditorQuote("draft");
    open();
    // Nothing to spread: the total is inert.
    click(requireByName(page, QStringLiteral("totalAmount")));
    processEvents();
    EXPECT_EQ(screen->layers(), 0);
    // The positions are written straight into the tables, which an open page does not notice. The
    // screen is therefore closed and the page opened again; the pointer is cleared in between
    // because the old page is gone.
    screen.reset();
    page = nullptr;
    addEditorItems();
    open();
    click(requireByName(page, QStringLiteral("totalAmount")));
    ASSERT_TRUE(waitUntil([&] { return findByName(screen->top(), QStringLiteral("totalField")) != nullptr; }, 3000));
}

TEST_F(QuoteEditorPageTest, AtFourHundredPixelsThePositionsHeadingShowsWhole) {
    addEditorQuote("draft");
    addEditorItems();
    // Far below the breakpoint, where the heading shares its row with two buttons and the room is
    // tightest.
    open(QSize(400, 900));
    auto *heading = requireByName<Overline>(page, QStringLiteral("positionsHeading"));
    EXPECT_EQ(heading->shownText(), QStringLiteral("POSITIONS · 2"));
    EXPECT_FALSE(heading->cut());
    for (const char *name : {"fromPhoto", "addPosition"}) {
        SCOPED_TRACE(name);
        QWidget *button = requireByName(page, QString::fromUtf8(name));
        // The button's corner is translated into the heading's coordinates, so the check holds
        // wherever the heading lies on the page. The whole button has to be inside, not only its
        // corner.
        EXPECT_TRUE(heading->rect().contains(QRect(button->mapTo(heading, QPoint(0, 0)), button->size())));
    }
    grabBoth(QStringLiteral("editor_400"));
}

TEST_F(QuoteEditorPageTest, AnAcceptanceWithoutDateEndsAfterTheName) {
    // No date and no signature are stored. The sentence must then close after the name, without a
    // dangling "on", and no empty space for a signature is made.
    addEditorQuote("accepted", {{"accepted_name", "Arben Krasniqi"}});
    open();
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("answerText"))->text(), QStringLiteral("Accepted online by Arben Krasniqi."));
    EXPECT_EQ(findByName(page, QStringLiteral("signature")), nullptr);
}

TEST_F(QuoteEditorPageTest, AnAcceptanceOnlineShowsTheNameTheDateAndTheSignature) {
    QImage signature(240, 96, QImage::Format_ARGB32);
    signature.fill(Qt::transparent);
    QPainter painter(&signature);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawLine(20, 70, 220, 30);
    // The painter has to finish before the image is saved; while it is active the image is still
    // being drawn on.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    signature.save(&buffer, "PNG");
    // The signature is stored as text, the PNG in Base64, which is the form the page has to decode
    // to show it.
    addEditorQuote("accepted", {{"accepted_name", "Arben Krasniqi"},
                                {"accepted_at", "2026-03-06T09:00:00+00:00"},
                                {"signature_data", png.toBase64().toStdString()}});
    addEditorItems();
    open();
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("answerText"))->text(),
              QStringLiteral("Accepted online by Arben Krasniqi on 06.03.2026."));
    EXPECT_NE(findByName(page, QStringLiteral("signature")), nullptr);
    grabBoth(QStringLiteral("editor_accepted"));
}

// The customer answers in the portal while the editor is open on the quote: the notification
// about it reloads the editor in place (Sent becomes Approved, with the banner of the answer),
// and so does "Open" on the message; the notification of another quote reads nothing.
TEST_F(QuoteEditorPageTest, TheCustomersAnswerReachesAnOpenEditor) {
    addEditorQuote("sent");
    addEditorItems();
    open();
    EXPECT_EQ(page->state()->quote()->status, "sent");
    EXPECT_EQ(findByName(page, QStringLiteral("answerText")), nullptr);
    // Kept to be compared after the reload: the same pointer shows that the page was filled anew
    // in place and not built again.
    QWidget *positions = findByName(page, QStringLiteral("answerHolder"));
    ASSERT_NE(positions, nullptr);
    // Makes a notification as the backend would send it. The quote_id in its data is what ties it
    // to an editor; title and body are the same for all.
    const auto notification = [](const char *kind, const std::string &quote) {
        return AppNotification::fromJson(Json{{"id", "n-" + quote + kind},
                                              {"kind", kind},
                                              {"title", "Quote Q-0042"},
                                              {"body", "Arben Krasniqi"},
                                              {"created_at", "2026-03-06T09:00:00+00:00"},
                                              {"data", {{"quote_id", quote}}}});
    };
    // The portal's acceptance, then its notification arrives.
    backend.tables().update(QStringLiteral("quotes"), QStringLiteral("id"), idFor("q-1"),
                            Json{{"status", "accepted"}, {"accepted_name", "Arben Krasniqi"}, {"accepted_at", "2026-03-06T09:00:00+00:00"}});
    // Clears the record, so that the 0 below counts only what the foreign notification causes and
    // not the loading of the page.
    backend.clearRequests();
    Q_EMIT Push::instance().incoming(notification("quote_accepted", idFor("q-other")));
    processEvents();
    waitQuiet();
    EXPECT_EQ(requestsTo("GET /rest/v1/quotes"), 0);
    // The table was changed before this signal, so the reload it causes finds the acceptance. The
    // page takes the answer from the quote it reads again, not from the notification.
    Q_EMIT Push::instance().incoming(notification("quote_accepted", idFor("q-1")));
    ASSERT_TRUE(waitUntil([this] { return page->state()->quote()->status == "accepted"; }, 5000));
    waitQuiet();
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("answerText"))->text(),
              QStringLiteral("Accepted online by Arben Krasniqi on 06.03.2026."));
    // In place: the same holders, now with the banner.
    EXPECT_EQ(findByName(page, QStringLiteral("answerHolder")), positions);
    // A decline after the message came; the user presses its "Open".
    backend.tables().update(QStringLiteral("quotes"), QStringLiteral("id"), idFor("q-1"),
                            Json{{"status", "rejected"}, {"rejected_reason", "Too dear"}});
    // Takes the other way in, the press on the message, and leads to the same reload. The answer
    // turns from accepted to rejected, so a banner that was merely left standing would show the
    // wrong text.
    Push::instance().open(notification("quote_declined", idFor("q-1")));
    ASSERT_TRUE(waitUntil([this] { return page->state()->quote()->status == "rejected"; }, 5000));
    waitQuiet();
    EXPECT_EQ(requireByName<VLabel>(page, QStringLiteral("answerText"))->text(),
              QStringLiteral("The customer declined the quote. Reason: Too dear"));
    // A reload that fails on the way leaves the editor as it is.
    backend.fault("GET", "/rest/v1/quotes", Fault::respond(503, Json{{"message", "down"}}, 1));
    Q_EMIT Push::instance().incoming(notification("quote_declined", idFor("q-1")));
    processEvents();
    waitQuiet();
    EXPECT_FALSE(page->state()->error().has_value());
    EXPECT_NE(findByName(page, QStringLiteral("answerText")), nullptr);
}

} // namespace
} // namespace tesmaro::test
