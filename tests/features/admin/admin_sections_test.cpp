/*
 * Checks the admin console's sections for companies, users, sign-ups and contacts, and the company
 * detail dialog. The first tests feed fixed JSON rows straight to the functions that filter rows
 * and make texts. The others build the page in a window over a local backend, find widgets by
 * object name and tap them, then read widget state, stored rows or the server's log of requests.
 * They register their answers first, then call show, then open a section before looking up its
 * widgets. The fixed rows are shared, so many expectations rely on their order.
 */
#include "app/build_settings.h"
#include "app/company.h"
#include "data/backend/backend_error.h"
#include "features/admin/admin_companies.h"
#include "features/admin/admin_company_dialog.h"
#include "features/admin/admin_contacts.h"
#include "features/admin/admin_page.h"
#include "features/admin/admin_people.h"
#include "features/admin/admin_stuck.h"
#include "l10n/strings_scope.h"
#include "server/local/admin_procedures.h"
#include "shared/loader.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_button.h"
#include "shared/v_choice_chips.h"
#include "shared/v_label.h"
#include "shared/v_search_field.h"
#include "shared/v_table.h"
#include "shared/v_text_input.h"
#include "shared/v_toast_host.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/backend_test.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QLineEdit>
#include <QTest>

namespace tesmaro::test {
namespace {

// These have the shape of a UUID because the company procedures refuse other text with 22P02. In
// the fixed rows they stand in this order, as rows 0 to 3.
const char *const kAlfa = "a1a1a1a1-1111-4111-8111-111111111111";
const char *const kBeta = "b2b2b2b2-2222-4222-8222-222222222222";
const char *const kGama = "c3c3c3c3-3333-4333-8333-333333333333";
const char *const kDelta = "d4d4d4d4-4444-4444-8444-444444444444";

// Owner and city are Json and not text so that a caller can pass null. Phone, devices and the two
// last times are null for each company, so the texts for missing values are met with any row.
Json sectionsCompany(const char *id, const char *name, Json owner, Json city, const char *status, int quotes) {
    return {{"id", id},         {"name", name},       {"owner_email", owner},
            {"city", city},     {"phone", nullptr},   {"created_at", "2026-03-05T09:05:00Z"},
            {"status", status}, {"quotes", quotes},   {"quoted", 1234.5},
            {"orders", 2},      {"invoices", 1},      {"customers", 4},
            {"revenue", 1234.5}, {"members", 3},      {"devices", nullptr},
            {"last_sign_in", nullptr}, {"last_activity", nullptr}};
}

// Four companies: two share an owner, one has no owner e-mail, two are suspended.
std::vector<Json> sectionsCompanies() {
    return {sectionsCompany(kAlfa, "Dritare Sh.p.k.", "arta@dritare.com", "Prishtinë", "active", 12),
            sectionsCompany(kBeta, "ABC Alu", "shared@example.com", nullptr, "suspended", 3),
            sectionsCompany(kGama, "Abc Profil", "shared@example.com", "Tiranë", "active", 0),
            sectionsCompany(kDelta, "Nord Dyer", nullptr, "Pejë", "suspended", 1)};
}

// Two of the good rows are changed on purpose: the first gets a quote count of 3.7 and the second
// loses its members key, and the page still has to load. In stuck, the second row has no address
// and no confirmed key. In contacts, the second has no company, phone or kind, and its message
// holds only blanks.
Json sectionsOverview() {
    Json companies = Json::array();
    for (const Json &row : sectionsCompanies()) companies.push_back(row);
    companies[0]["quotes"] = 3.7;
    companies[1].erase("members");
    return {{"companies", companies},
            {"stuck", Json::array({Json{{"email", "new1@example.com"}, {"name", "Besa Krasniqi"}, {"confirmed", false}, {"created_at", "2026-12-01T10:00:00Z"}},
                                   Json{{"email", nullptr}, {"name", nullptr}, {"created_at", "2026-12-02T10:00:00Z"}},
                                   Json{{"email", "ready@example.com"}, {"name", nullptr}, {"confirmed", true}, {"created_at", "2026-12-03T10:00:00Z"}}})},
            {"contacts", Json::array({Json{{"name", "Driton"}, {"company", "Alu Plus"}, {"email", "driton@aluplus.com"}, {"phone", "+383 44 111 222"},
                                           {"kind", "demo"}, {"created_at", "2026-12-01T10:00:00Z"}, {"message", "Dua një prezantim të programit."}},
                                      Json{{"name", "Vesa"}, {"email", "vesa@example.com"}, {"created_at", "2026-12-02T10:00:00Z"}, {"message", "   "}}})},
            {"messages", Json::array()}};
}

// The five people differ where the texts branch: one has neither name, company, role nor cost, one
// has a company but no role, and one has a role code without a translation. The costs cover 12.5,
// 0.0004, 0 and null.
Json sectionsInsights() {
    const auto person = [](const char *name, const char *email, bool confirmed, Json company, Json role, Json cost) {
        // A missing name has to be turned into a null Json by hand, since making a string from a
        // null char pointer is undefined.
        return Json{{"name", name ? Json(name) : Json()}, {"email", email}, {"confirmed", confirmed}, {"company", company}, {"role", role},
                    {"opens", 4}, {"devices", nullptr}, {"ai_calls", 1}, {"ai_cost", cost}, {"last_seen", nullptr}};
    };
    return {{"people", Json::array({person("Arta Berisha", "arta@dritare.com", true, "Dritare Sh.p.k.", "owner", 12.5),
                                    person(nullptr, "solo@example.com", false, nullptr, nullptr, nullptr),
                                    person("Blerim Hoxha", "blerim@dritare.com", true, "Dritare Sh.p.k.", nullptr, 0.0004),
                                    person("Drita Gashi", "drita@dritare.com", true, "Dritare Sh.p.k.", "reseller", 0),
                                    person("Ilir Shala", "ilir@abc.com", false, "ABC Alu", "sales", 0)})}};
}

// What `admin_company_detail` answers for a company with a little of everything.
Json sectionsDetail() {
    // There are four lists here and none for sessions, so the dialog shows its empty text for
    // sessions even with this answer. The second member has a blank name, 2.9 opens and neither
    // is_active nor devices. The AI rows cost 0.004 + 0.005 + 0.0033 = 0.0123 together, and only
    // the first carries an address.
    return {{"members", Json::array({Json{{"name", "Arta Berisha"}, {"email", "arta@dritare.com"}, {"role", "owner"}, {"is_active", true},
                                          {"opens", 7}, {"devices", "iPhone"}, {"ai_cost", 0.0123}, {"last_open", nullptr},
                                          {"last_sign_in_at", nullptr}, {"joined", "2026-03-05T09:05:00Z"}},
                                     Json{{"name", "   "}, {"email", "punetor@dritare.com"}, {"role", "field"}, {"opens", 2.9}}})},
            {"opens", Json::array({Json{{"platform", "macOS"}, {"user_agent", "tesmaro/1.0"}, {"email", "arta@dritare.com"},
                                        {"app_version", "1.2"}, {"created_at", "2026-03-03T14:05:00Z"}}})},
            {"ai", Json::array({Json{{"email", "arta@dritare.com"}, {"cost_usd", 0.004}, {"feature", "read-sketch"}, {"model", "haiku"},
                                     {"input_tokens", 1200}, {"output_tokens", 300}, {"created_at", "2026-03-03T14:05:00Z"}},
                                Json{{"cost_usd", 0.005}}, Json{{"cost_usd", 0.0033}}})},
            {"activity", Json::array({Json{{"entity", "payments"}, {"action", "sent"}, {"email", "arta@dritare.com"}},
                                      Json{{"entity", "visits"}, {"action", "archived"}}})}};
}

struct TargetCase {
    const char *name;
    const char *query;
    bool suspendedOnly;
    // Company ids, not row numbers. They may belong to rows that the search hides, or to no row at
    // all.
    QStringList picked;
    // Indices into the unfiltered rows, as in targets below.
    std::vector<int> visible;
    std::vector<int> targets;
    const char *audience;
    // How many picks count; 0 when none of them is visible.
    int picks;
};

// GoogleTest finds this through the type of its argument and prints the case name. Without it a
// failure would dump the bytes of the struct.
void PrintTo(const TargetCase &c, std::ostream *out) { *out << c.name; }

class CompanyTargets : public ::testing::TestWithParam<TargetCase> {};

// The visible rows are worked out first and handed to targets, so a pick counts only while its row
// is shown. With rows 1 and 2 picked and no query, the audience is picked and the count 2. Once
// the query dritare leaves only row 0, the same two picks count for nothing and the buttons
// address the visible row as filter:all.
TEST_P(CompanyTargets, VisibleRowsAndWhomTheButtonsAddress) {
    const TargetCase &c = GetParam();
    const std::vector<Json> rows = sectionsCompanies();
    // The query is trimmed and matched without regard to case. It may also run across fields: p.k.
    // arta@ starts at the end of the company name, passes a blank and goes on into the owner's
    // address.
    const std::vector<int> visible = AdminCompanies::visibleRows(rows, QString::fromUtf8(c.query), c.suspendedOnly);
    EXPECT_EQ(visible, c.visible);
    const QSet<QString> picked(c.picked.begin(), c.picked.end());
    const AdminCompanies::Targets targets = AdminCompanies::targets(rows, visible, picked, c.suspendedOnly);
    EXPECT_EQ(targets.rows, c.targets);
    EXPECT_EQ(targets.audience, QString::fromUtf8(c.audience));
    EXPECT_EQ(targets.picked, c.picks);
}

// The lambda at the end makes the case names part of the test names, so they must be unique and
// hold only letters, digits and underscores. In picked_under_the_filter, gone-company belongs to
// no row and is passed over, which leaves 1 pick.
INSTANTIATE_TEST_SUITE_P(
    Sections, CompanyTargets,
    ::testing::Values(TargetCase{"blank_query_filters_nothing", "   ", false, {}, {0, 1, 2, 3}, {0, 1, 2, 3}, "filter:all", 0},
                      TargetCase{"capitals", "ABC", false, {}, {1, 2}, {1, 2}, "filter:all", 0},
                      TargetCase{"lower_case", " abc ", false, {}, {1, 2}, {1, 2}, "filter:all", 0},
                      TargetCase{"across_the_blanks", "p.k. arta@", false, {}, {0}, {0}, "filter:all", 0},
                      TargetCase{"city", "pejë", false, {}, {3}, {3}, "filter:all", 0},
                      TargetCase{"picked", "", false, {kBeta, kGama}, {0, 1, 2, 3}, {1, 2}, "picked", 2},
                      TargetCase{"picks_hidden_by_the_search", "dritare", false, {kBeta, kGama}, {0}, {0}, "filter:all", 0},
                      TargetCase{"suspended_filter", "", true, {}, {1, 3}, {1, 3}, "filter:suspended", 0},
                      TargetCase{"suspended_filter_hides_a_pick", "", true, {kGama}, {1, 3}, {1, 3}, "filter:suspended", 0},
                      TargetCase{"picked_under_the_filter", "", true, {kDelta, "gone-company"}, {1, 3}, {3}, "picked", 1},
                      TargetCase{"nothing_matches", "zzz", false, {kAlfa}, {}, {}, "filter:all", 0}),
    [](const ::testing::TestParamInfo<TargetCase> &info) { return std::string(info.param.name); });

// Two dashes are in use: the en dash for a missing role or time, the em dash for no company, no
// devices and no AI cost. A cost of 0.0004 is not zero, so it shows as $0.000 and not as a dash. A
// role code without a translation is shown as it came.
TEST(SectionsTexts, RolesAiAndCells) {
    EXPECT_EQ(AdminPeople::roleName(Json("accountant")), QStringLiteral("Kontabilist"));
    EXPECT_EQ(AdminPeople::roleName(Json("reseller")), QStringLiteral("reseller"));
    EXPECT_EQ(AdminPeople::roleName(Json()), QStringLiteral("–"));
    EXPECT_EQ(AdminPeople::aiText(Json(0)), QStringLiteral("—"));
    EXPECT_EQ(AdminPeople::aiText(Json()), QStringLiteral("—"));
    EXPECT_EQ(AdminPeople::aiText(Json(0.0004)), QStringLiteral("$0.000"));
    EXPECT_EQ(AdminPeople::aiText(Json(12.5)), QStringLiteral("$12.500"));
    const S s(Lang::sq);
    const QDateTime now = QDateTime::currentDateTime();
    const Json people = sectionsInsights()["people"];
    EXPECT_EQ(AdminPeople::cellTexts(s, people[2], now)[0], QStringLiteral("Dritare Sh.p.k. · –"));
    EXPECT_EQ(AdminPeople::cellTexts(s, people[1], now),
              (QStringList{"—", "4", "—", "—", "–"}));
    // A query with capitals and blanks; a user without a company is found by e-mail.
    const std::vector<Json> rows(people.begin(), people.end());
    // The result holds indices into the full list. Rows 0, 2 and 3 have the company searched for;
    // row 1 has no company and row 4 belongs to ABC Alu.
    EXPECT_EQ(AdminPeople::visibleRows(rows, QStringLiteral("  DRITARE ")), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(AdminPeople::visibleRows(rows, QStringLiteral("SOLO")), (std::vector<int>{1}));

    const Json stuck = sectionsOverview()["stuck"];
    const std::vector<Json> signups(stuck.begin(), stuck.end());
    // A missing confirmed key counts as not confirmed. The row without an address stays in the
    // list as an empty string, so the length of the list can be larger than the number of people
    // an e-mail reaches.
    EXPECT_EQ(AdminStuck::unconfirmed(signups), (QStringList{"new1@example.com", ""}));
    EXPECT_EQ(AdminStuck::noCompany(signups), (QStringList{"ready@example.com"}));

    const Json contacts = sectionsOverview()["contacts"];
    EXPECT_EQ(AdminContacts::whoLine(contacts[1]), QStringLiteral("Vesa · "));
    // The first 24 characters are 16 of address and 8 of separators round empty parts. The rest is
    // cut off so that nothing worked out from now has to match.
    EXPECT_EQ(AdminContacts::reachLine(s, contacts[1], now).left(24), QStringLiteral("vesa@example.com ·  ·  ·"));
}

// Codes the dialog has a name for are translated and others pass through as they came, among them
// Created with its capital. Having a name does not mean having an icon of its own: payments shares
// its icon with the unknown visits.
TEST(SectionsTexts, DetailFiguresAndCodes) {
    const Json detail = sectionsDetail();
    const std::vector<Json> ai(detail["ai"].begin(), detail["ai"].end());
    // Count, sum and average. 0.0123 dollars over three calls shows as $0.012, and 0.0123 / 3 =
    // 0.0041 dollars as 0.41 cents. With no calls the average is a dash, as there is nothing to
    // divide by.
    EXPECT_EQ(AdminCompanyDialog::aiFigures(ai), (QStringList{"3", "$0.012", "0.41 ¢"}));
    EXPECT_EQ(AdminCompanyDialog::aiFigures({}), (QStringList{"0", "$0.000", "—"}));
    EXPECT_EQ(AdminCompanyDialog::entityName("payments") + " · " + AdminCompanyDialog::actionName("sent"), QStringLiteral("Pagesë · dërguar"));
    EXPECT_EQ(AdminCompanyDialog::entityName("visits") + " · " + AdminCompanyDialog::actionName("archived"), QStringLiteral("visits · archived"));
    EXPECT_EQ(AdminCompanyDialog::actionName("Created"), QStringLiteral("Created"));
    EXPECT_EQ(AdminCompanyDialog::entityIcon("payments"), AdminCompanyDialog::entityIcon("visits"));
    EXPECT_NE(AdminCompanyDialog::entityIcon("quote"), AdminCompanyDialog::entityIcon("visits"));
    // A name of only blanks counts as no name, so the address becomes the title.
    EXPECT_EQ(AdminCompanyDialog::memberTitle(detail["members"][1]), QStringLiteral("punetor@dritare.com"));
    EXPECT_EQ(AdminCompanyDialog::memberSubtitle(detail["members"][0]), QStringLiteral("Pronar · 7 hapje · iPhone · AI $0.012"));
    // A missing is_active reads as not active, 2.9 opens are cut to 2, and missing devices become
    // pa push. A missing AI cost gets no text at all; its part is left out.
    EXPECT_EQ(AdminCompanyDialog::memberSubtitle(detail["members"][1]), QStringLiteral("Terren · joaktiv · 2 hapje · pa push"));
    // Each line is a label and a value with a tab between them. Row 3 has no owner address, phone
    // or devices, so the first two show a dash and the last a 0.
    const QStringList lines = AdminCompanyDialog::summaryLines(sectionsCompanies()[3], QDateTime::currentDateTime());
    EXPECT_EQ(lines[0], QStringLiteral("Pronari\t–"));
    EXPECT_EQ(lines[1], QStringLiteral("Qyteti · tel.\tPejë · –"));
    EXPECT_EQ(lines[3], QStringLiteral("Njerëz · pajisje\t3 · 0 me push"));
    EXPECT_EQ(AdminCompanyDialog::summaryLines(Json::object(), QDateTime::currentDateTime())[1], QStringLiteral("Qyteti · tel.\t– · –"));
    // At 940 the dialog is 900 wide and centred: (940 - 900) / 2 = 20 and (1000 - 860) / 2 = 70.
    // One pixel less and it takes the full width, while the height stays 860.
    EXPECT_EQ(AdminCompanyDialog::placeIn(QRect(0, 0, 940, 1000)), QRect(20, 70, 900, 860));
    EXPECT_EQ(AdminCompanyDialog::placeIn(QRect(0, 0, 939, 1000)), QRect(0, 70, 939, 860));
}

// The console with its navigator, over the local backend as an operator.
class SectionsTest : public BackendTest {
protected:
    // The base class comes first, as signing in needs the backend. The row in platform_admins is
    // what makes this user an operator to the procedures.
    void SetUp() override {
        BackendTest::SetUp();
        operatorId = signInAs(QStringLiteral("ops@example.com"));
        backend.tables().insert(QStringLiteral("platform_admins"), Json{{"user_id", operatorId.toStdString()}});
    }
    // The window goes first and events are run after it, so that nothing on the page can still
    // reach for the backend while the base class takes it down.
    void TearDown() override {
        window.reset();
        processEvents();
        BackendTest::TearDown();
    }

    // The console's two loads answer fixed data; the companies also exist as rows.
    void stubConsole() {
        // The tables get the same ids, names and statuses as the fixed answers, so a procedure
        // that works on rows finds the companies the page lists. Tests that also use
        // AdminProcedures build it first and register these answers after it.
        for (const Json &row : sectionsCompanies()) {
            addCompany(QString::fromStdString(row["id"].get<std::string>()), {{"name", row["name"]}, {"status", row["status"]}});
        }
        backend.onRpc("admin_overview", [](const Json &, const HttpRequest &) { return sectionsOverview(); }, QStringList{});
        backend.onRpc("admin_insights", [](const Json &, const HttpRequest &) { return sectionsInsights(); }, QStringList{});
    }

    // Each call builds a new navigator, page and window and returns once the console has loaded;
    // widget pointers from an earlier call must not be used any more. Assigning window destroys
    // the old one only after the new one is built, so tests that call this again drop the window
    // themselves first.
    AdminPage *show(int width, int height = 800) {
        navigator = new Navigator;
        page = new AdminPage({.onSignOut = []() -> QCoro::Task<> { co_return; }, .email = QStringLiteral("ops@example.com")});
        navigator->setPage(page);
        // Connected before the window is shown, so that no toast is missed. A text is recorded
        // when its toast appears, not when it joins the queue.
        QObject::connect(navigator->messages(), &VToastHost::toastShown, [this](const QString &text) { toasts << text; });
        window = std::make_unique<StringsScope>(S(Lang::sq), navigator);
        window->resize(width, height);
        showAndWait(window.get());
        waitLoaded();
        return page;
    }

    // The page counts as loaded when the loader shows its view and no reload is running. Widgets
    // given to deleteLater are not removed by processEvents outside a running event loop, so their
    // deletion is sent by hand. Without it, a lookup by name could find a widget that has already
    // been replaced.
    void waitLoaded() {
        EXPECT_TRUE(waitUntil([&] { return page->loader()->face() == LoaderBase::Face::view && !page->reloading(); }, 10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }

    // Forces the pending deletions as waitLoaded does, so that widgets of the section just left
    // cannot answer to their names. The tests use 1 for companies, 2 for users, 5 for sign-ups and
    // 6 for contacts.
    void section(int index) {
        page->setSection(index);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        processEvents();
    }

    // Searches the top overlay layer if one is open and the window otherwise. With a dialog open
    // the page's own widgets are therefore not found, so it must be closed before a table or
    // button of a section is looked up again.
    template <typename T = QWidget>
    T *named(const QString &name) {
        QWidget *top = navigator->topLayer() != nullptr ? static_cast<QWidget *>(navigator->topLayer()) : window.get();
        return requireByName<T>(top, name);
    }

    // Taps a painted row of a table at a column.
    void tapRow(VTable *table, int row, int column = 1) {
        // Painted rows have no widgets, so the place to click has to be searched for. x moves in
        // steps of 4 until columnAt names the wanted column; that first hit lies 0 to 3 past the
        // column's left edge, and 6 more puts the click 6 to 9 inside it. If no step hits, the
        // click goes to the middle of the row.
        const QRect box = table->rowRect(row);
        int x = box.center().x();
        for (int probe = box.left(); probe < box.right(); probe += 4) {
            if (table->columnAt(QPoint(probe, box.center().y())) == column) {
                x = probe + 6;
                break;
            }
        }
        click(table, QPoint(x, box.center().y()));
        processEvents();
    }

    // The bodies of the calls of a procedure, oldest first.
    std::vector<Json> calls(const char *procedure) {
        // Works from the server's log, so it counts what reached the server. Each matching body is
        // parsed, and one that is not JSON would throw.
        std::vector<Json> out;
        const QByteArray path = QByteArray("/rest/v1/rpc/") + procedure;
        for (const LoggedRequest &logged : backend.server().log()) {
            if (logged.request.path() == path) out.push_back(Json::parse(logged.request.body.toStdString()));
        }
        return out;
    }

    // Sends the open message form (a subject typed when it opened without one) and waits for the call.
    Json send(const char *procedure) {
        // Counted before the click, so that the wait below sees this call and not one that an
        // earlier case has sent.
        const std::size_t before = calls(procedure).size();
        OverlayLayer *layer = navigator->topLayer();
        EXPECT_NE(layer, nullptr);
        if (layer == nullptr) return nullptr;
        for (const char *key : {"subject", "title", "body"}) {
            // A field the form does not have is skipped. Text that the form came with is left
            // alone, which lets callers check a preset subject or body; only empty fields get a
            // filler.
            auto *field = findByName<VTextInput>(layer, QStringLiteral("field-") + QLatin1String(key));
            if (field != nullptr && field->text().isEmpty()) field->setText(QStringLiteral("Lajm"));
        }
        // Also read before the click, or a reload that begins early would be missed and the wait
        // would run out.
        const quint64 reloads = page->reloads();
        clickByName(layer, QStringLiteral("save"));
        EXPECT_TRUE(waitUntil([&] { return calls(procedure).size() > before; }, 5000)) << procedure;
        // A successful send reloads the console.
        EXPECT_TRUE(waitUntil([&] { return page->reloads() != reloads; }, 5000));
        waitLoaded();
        // The newest call is the last one. With no call the result is null, which the caller's
        // check for an object catches.
        const std::vector<Json> all = calls(procedure);
        return all.empty() ? Json() : all.back();
    }

    // Opens the detail of a visible company row and waits for its answer.
    AdminCompanyDialog *openDetail(int row, bool waitAnswer = true) {
        // The row number counts visible rows, after search and filter. The tap goes to column 1,
        // because column 0 holds the check box and only picks the row. Pass false for waitAnswer
        // to look at the dialog before its answer, or when none will come.
        section(1);
        tapRow(named<VTable>(QStringLiteral("adminCompanyTable")), row);
        auto *dialog = named<AdminCompanyDialog>(QStringLiteral("companyDetail"));
        if (dialog != nullptr && waitAnswer) EXPECT_TRUE(waitUntil([&] { return dialog->loaded(); }, 5000));
        processEvents();
        return dialog;
    }

    QString operatorId;
    std::unique_ptr<StringsScope> window;
    // Not owned here, and neither is page. Each show sets both anew, and they are good only as
    // long as that window lives.
    Navigator *navigator = nullptr;
    AdminPage *page = nullptr;
    QStringList toasts;
};

// The query belongs to the page and not to the search field: it narrows the users section as well,
// and a field made by a reload shows it again. Picks are kept as company ids, so they survive a
// list that gets shorter and rows that are loaded anew.
TEST_F(SectionsTest, CompaniesFilterInPlaceAndKeepTheirChoicesAcrossAReload) {
    AdminProcedures procedures(backend, auth);
    stubConsole();
    show(1280, 860);
    section(1);
    // Both pointers are kept to compare with later. Filtering has to reuse the widgets, since a
    // new field would lose focus and caret after the first letter.
    auto *search = named<VSearchField>(QStringLiteral("adminCompanySearch"));
    auto *table = named<VTable>(QStringLiteral("adminCompanyTable"));
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminCompanyCount"))->text(),
              QStringLiteral("4 kompani · zgjidh me ☐ për mesazh vetëm te disa"));
    EXPECT_FALSE(named(QStringLiteral("adminCompanyClear"))->isVisible());

    // Typing keeps the field, its caret and the table; the list narrows at each key.
    QLineEdit *editor = search->lineEdit();
    // Real key presses are used here, as setting the text at once would not show a focus lost
    // between two letters.
    click(editor);
    QTest::keyClicks(editor, QStringLiteral("ABC"));
    processEvents();
    EXPECT_EQ(named<VSearchField>(QStringLiteral("adminCompanySearch")), search);
    EXPECT_EQ(named<VTable>(QStringLiteral("adminCompanyTable")), table);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(page->consoleState().query, QStringLiteral("ABC"));

    // Ticking the first visible row (ABC Alu) in its check box does not open the detail.
    tapRow(table, 0, 0);
    EXPECT_EQ(navigator->layerCount(), 0);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminCompanyCount"))->text(), QStringLiteral("1 të zgjedhura"));
    EXPECT_EQ(named<VButton>(QStringLiteral("adminCompanyEmail"))->label(), QStringLiteral("E-mail (1)"));
    EXPECT_TRUE(named(QStringLiteral("adminCompanyClear"))->isVisible());

    // A reload keeps the query (shown in the new field), the pick and the filter.
    click(named(QStringLiteral("choice-suspended")));
    processEvents();
    // Abc Profil is active and drops out. ABC Alu is suspended, so its row is still visible and
    // its pick still counts.
    EXPECT_EQ(table->rowCount(), 1);
    // From here on search and table must not be used, as the reload makes new widgets; the checks
    // look them up again by name.
    page->reload();
    waitLoaded();
    EXPECT_EQ(named<VSearchField>(QStringLiteral("adminCompanySearch"))->text(), QStringLiteral("ABC"));
    EXPECT_EQ(named<VChoiceChips>(QStringLiteral("adminCompanyFilter"))->value(), QStringLiteral("suspended"));
    EXPECT_EQ(named<VTable>(QStringLiteral("adminCompanyTable"))->rowCount(), 1);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminCompanyCount"))->text(), QStringLiteral("1 të zgjedhura"));

    // The search is shared with the users section.
    section(2);
    EXPECT_EQ(named<VSearchField>(QStringLiteral("adminPeopleSearch"))->text(), QStringLiteral("ABC"));
    // Of the five users one matches ABC, through the company ABC Alu.
    EXPECT_EQ(named<VTable>(QStringLiteral("adminPeopleTable"))->rowCount(), 1);

    // Clearing empties every pick.
    section(1);
    click(named(QStringLiteral("choice-all")));
    // With filter and query gone all four rows are back, and row 2 is Abc Profil. The earlier pick
    // of ABC Alu still stands, which makes two.
    named<VSearchField>(QStringLiteral("adminCompanySearch"))->setText(QString());
    processEvents();
    tapRow(named<VTable>(QStringLiteral("adminCompanyTable")), 2, 0);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminCompanyCount"))->text(), QStringLiteral("2 të zgjedhura"));
    click(named(QStringLiteral("adminCompanyClear")));
    processEvents();
    EXPECT_TRUE(page->consoleState().picked.isEmpty());
    EXPECT_FALSE(named(QStringLiteral("adminCompanyClear"))->isVisible());
    window.reset();
    for (const bool dark : {false, true}) {
        // The palette is set before the page is built, and the window is dropped at the end of the
        // round while the palette is still in place.
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        show(1280, 860);
        section(1);
        tapRow(named<VTable>(QStringLiteral("adminCompanyTable")), 1, 0);
        tapRow(named<VTable>(QStringLiteral("adminCompanyTable")), 2, 0);
        saveGrab(window.get(), QStringLiteral("admin_companies_picked") + suffix);
        click(named(QStringLiteral("choice-suspended")));
        processEvents();
        saveGrab(window.get(), QStringLiteral("admin_companies_suspended") + suffix);
        // 899 gives the picture of the compact layout.
        window->resize(899, 860);
        processEvents();
        saveGrab(window.get(), QStringLiteral("admin_companies_compact") + suffix);
        window.reset();
        processEvents();
    }
}

// One way to start a message, what it must send and to whom.
struct AudienceCase {
    const char *name;
    // Goes as far as the open message form; send fills in the rest and submits it.
    std::function<void(SectionsTest &)> start;
    const char *procedure;
    const char *audience;
    Json recipients; // p_emails or p_companies
    // Null leaves the subject unchecked.
    const char *subject = nullptr;
};

// Makes the protected helpers of the fixture public, so that the lambdas in the cases can call
// them. They are handed a SectionsTest and cast it to this class, which holds because the test
// below runs on a fixture derived from it.
class SectionsAudience : public SectionsTest {
public:
    using SectionsTest::calls;
    using SectionsTest::named;
    using SectionsTest::openDetail;
    using SectionsTest::section;
    using SectionsTest::tapRow;
    AdminPage *console() { return page; }
};

// The cases run in order on one page and build on each other. The third clears the picks of the
// second and sets the suspended filter, the fourth sets the filter back to all, and the search
// typed in the users case stays until it is emptied after the loop. Each case also needs the
// layers of the one before to be gone, as named looks there first. Moving or dropping a case can
// change what the next one sees.
TEST_F(SectionsAudience, EveryEntryPointSendsItsAudience) {
    // Declared before the procedures that take its address, so that it is destroyed after them.
    MailOut mail;
    AdminProcedures procedures(backend, auth, &mail);
    stubConsole();
    backend.onRpc("admin_company_detail", [](const Json &, const HttpRequest &) { return sectionsDetail(); }, QStringList{"p_company"});
    show(1280, 860);
    // The cast is needed because the cases get the base type. Events run after the click, so a
    // form that it opens is the top layer when send looks for it.
    const auto clickNamed = [](SectionsTest &t, const char *name) {
        click(static_cast<SectionsAudience &>(t).named(QString::fromLatin1(name)));
        processEvents();
    };
    // For all four companies two addresses are expected: the shared one once, and nothing for the
    // company without an owner address. A push goes by company id instead, so the suspended pair
    // includes the company that no e-mail would reach.
    const AudienceCase cases[] = {
        {"companies_all", [&](SectionsTest &t) { static_cast<SectionsAudience &>(t).section(1); clickNamed(t, "adminCompanyEmail"); },
         "admin_send_email", "filter:all", Json::array({"arta@dritare.com", "shared@example.com"})},
        {"companies_picked_shared_owner",
         [&](SectionsTest &t) {
             // Visible rows 1 and 2 are the companies that share an owner, so two picks lead to
             // one recipient.
             auto &s = static_cast<SectionsAudience &>(t);
             s.section(1);
             auto *table = s.named<VTable>(QStringLiteral("adminCompanyTable"));
             s.tapRow(table, 1, 0);
             s.tapRow(table, 2, 0);
             clickNamed(t, "adminCompanyEmail");
         },
         "admin_send_email", "picked", Json::array({"shared@example.com"})},
        {"companies_push_suspended",
         [&](SectionsTest &t) {
             // The picks of the case before have to go first. ABC Alu is suspended and would stay
             // visible under the filter, and the audience would then be picked and not
             // filter:suspended.
             auto &s = static_cast<SectionsAudience &>(t);
             s.section(1);
             clickNamed(t, "adminCompanyClear");
             clickNamed(t, "choice-suspended");
             clickNamed(t, "adminCompanyPush");
         },
         "admin_send_push", "filter:suspended", Json::array({kBeta, kDelta})},
        {"detail_owner",
         [&](SectionsTest &t) {
             // The filter is still on suspended, where row 0 would be ABC Alu, so it goes back to
             // all before the row is opened.
             auto &s = static_cast<SectionsAudience &>(t);
             s.section(1);
             clickNamed(t, "choice-all");
             s.openDetail(0);
             clickNamed(t, "detailEmailOwner");
         },
         "admin_send_email", "company:Dritare Sh.p.k.", Json::array({"arta@dritare.com"}), "Tesmaro · Dritare Sh.p.k."},
        {"detail_team", [&](SectionsTest &t) { static_cast<SectionsAudience &>(t).openDetail(0); clickNamed(t, "detailPushTeam"); },
         "admin_send_push", "company:Dritare Sh.p.k.", Json::array({kAlfa})},
        {"detail_member",
         [&](SectionsTest &t) {
             // The button sits on the members tab, which has to be the open one before it can be
             // clicked.
             auto &s = static_cast<SectionsAudience &>(t);
             s.openDetail(0);
             s.named<AdminCompanyDialog>(QStringLiteral("companyDetail"))->setTab(1);
             processEvents();
             clickNamed(t, "detailMemberEmail");
         },
         "admin_send_email", "user", Json::array({"arta@dritare.com"})},
        {"users_third_visible_row",
         [&](SectionsTest &t) {
             // The query leaves rows 0, 2 and 3 of the data, so the third visible row is row 3.
             // Code that took the visible number for an index into the data would write to row 2.
             auto &s = static_cast<SectionsAudience &>(t);
             s.section(2);
             s.named<VSearchField>(QStringLiteral("adminPeopleSearch"))->setText(QStringLiteral("dritare"));
             processEvents();
             s.tapRow(s.named<VTable>(QStringLiteral("adminPeopleTable")), 2);
         },
         "admin_send_email", "user", Json::array({"drita@dritare.com"})},
        {"stuck_one", [&](SectionsTest &t) { auto &s = static_cast<SectionsAudience &>(t); s.section(5); s.tapRow(s.named<VTable>(QStringLiteral("adminStuckTable")), 0); },
         "admin_send_email", "stuck:one", Json::array({"new1@example.com"})},
        {"stuck_unconfirmed", [&](SectionsTest &t) { static_cast<SectionsAudience &>(t).section(5); clickNamed(t, "adminStuckUnconfirmed"); },
         "admin_send_email", "stuck:unconfirmed", Json::array({"new1@example.com"}), "Përfundoni regjistrimin në Tesmaro"},
        {"stuck_no_company", [&](SectionsTest &t) { static_cast<SectionsAudience &>(t).section(5); clickNamed(t, "adminStuckNoCompany"); },
         "admin_send_email", "stuck:no_company", Json::array({"ready@example.com"}), "Edhe një hap: krijoni kompaninë në Tesmaro"},
        {"contact_reply", [&](SectionsTest &t) { static_cast<SectionsAudience &>(t).section(6); clickNamed(t, "adminContactReply"); },
         "admin_send_email", "contact", Json::array({"driton@aluplus.com"}), "Tesmaro · kërkesa juaj"},
    };
    for (const AudienceCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.start(*this);
        const Json sent = send(c.procedure);
        // Stops the test here: null has no fields to read, and the later cases build on this one.
        ASSERT_TRUE(sent.is_object());
        EXPECT_EQ(sent["p_audience"], c.audience);
        // An e-mail names addresses and a push names companies, each in its own parameter.
        EXPECT_EQ(sent[std::string(c.procedure) == "admin_send_push" ? "p_companies" : "p_emails"], c.recipients);
        if (c.subject != nullptr) EXPECT_EQ(sent["p_subject"], c.subject);
        if (std::string(c.procedure) == "admin_send_email") {
            // The greeting is sent with its placeholder still in it; the name is not filled in by
            // the page.
            EXPECT_TRUE(sent["p_body"].get<std::string>().starts_with("Përshëndetje {name},")) << sent["p_body"];
        }
        if (std::string(c.name) == "stuck_unconfirmed") {
            EXPECT_EQ(sent["p_button"], "Përfundo regjistrimin");
            EXPECT_EQ(sent["p_link"], BuildSettings::webAppUrl().toStdString());
        }
    }
    // The unconfirmed button counts the row without an address; the form counts one recipient.
    section(5);
    EXPECT_EQ(named<VButton>(QStringLiteral("adminStuckUnconfirmed"))->label(), QStringLiteral("E-mail të pakonfirmuarve (2)"));
    // Owners without an address: the button counts them, the e-mail finds nobody.
    section(1);
    // The users case left its query dritare behind, and the search is shared, so without this the
    // suspended companies would be hidden.
    named<VSearchField>(QStringLiteral("adminCompanySearch"))->setText(QString());
    click(named(QStringLiteral("choice-suspended")));
    processEvents();
    // Under the suspended filter the visible rows are 1 and 3 of the data, so this picks Nord
    // Dyer, which has no owner address.
    tapRow(named<VTable>(QStringLiteral("adminCompanyTable")), 1, 0);
    EXPECT_EQ(named<VButton>(QStringLiteral("adminCompanyEmail"))->label(), QStringLiteral("E-mail (1)"));
    // (The toast waits behind the success toasts of the sends above: it is counted, not read.)
    const int queued = navigator->messages()->queued();
    // The cases above have already sent e-mails, so only a change in the number says something.
    const std::size_t sends = calls("admin_send_email").size();
    click(named(QStringLiteral("adminCompanyEmail")));
    processEvents();
    // With nobody to write to, a toast takes the place of the form and no request goes out.
    EXPECT_EQ(navigator->layerCount(), 0);
    EXPECT_EQ(navigator->messages()->queued(), queued + 1);
    EXPECT_EQ(calls("admin_send_email").size(), sends);
}

// Takes the dialog through a full answer, an answer without lists, one that does not come, a
// refusal and one that comes too late. Each fault is set just before the opening it is meant for,
// and the dialog is closed after each part so that openDetail can find the table again.
TEST_F(SectionsTest, DetailTabsLoadedAtBothWidthsLoadingAndFailed) {
    AdminProcedures procedures(backend, auth);
    stubConsole();
    int detailCalls = 0;
    Json detailAnswer = sectionsDetail();
    // Both captures are by reference: detailCalls counts the calls answered here, and a later
    // change of detailAnswer shows in the next opening.
    backend.onRpc("admin_company_detail", [&](const Json &, const HttpRequest &) {
        ++detailCalls;
        return detailAnswer;
    }, QStringList{"p_company"});
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        show(940, 1000);
        // These are the two sides of the limit in placeIn: 900 wide and centred, or the full 939.
        // The window is resized while no dialog is open.
        for (const int width : {940, 939}) {
            window->resize(width, 1000);
            processEvents();
            AdminCompanyDialog *dialog = openDetail(0);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->width(), width == 940 ? 900 : 939);
            EXPECT_EQ(dialog->height(), 860);
            for (int tab = 0; tab < 5; ++tab) {
                dialog->setTab(tab);
                processEvents();
                saveGrab(window.get(), QStringLiteral("admin_detail_%1_tab%2_%3").arg(width).arg(tab).arg(dark ? "dark" : "light"));
            }
            click(named(QStringLiteral("detailClose")));
            processEvents();
            EXPECT_EQ(navigator->layerCount(), 0);
        }
        window.reset();
        processEvents();
    }
    // Two palettes times two widths. Going through the five tabs must not ask the server again.
    EXPECT_EQ(detailCalls, 4) << "one call per opening";
    show(940, 1000);

    // What the tabs show.
    AdminCompanyDialog *dialog = openDetail(0);
    EXPECT_EQ(named<VLabel>(QStringLiteral("detailTitle"))->text(), QStringLiteral("Dritare Sh.p.k."));
    // The mark exists only for a suspended company; the loading part below finds it for row 3.
    EXPECT_EQ(findByName<QWidget>(dialog, QStringLiteral("detailSuspended")), nullptr);
    QStringList minis;
    // Figures are read from the accessible names. findChildren also reaches tabs that are not
    // showing, so none has to be opened for this.
    for (QWidget *mini : dialog->findChildren<QWidget *>(QStringLiteral("detailMini"))) minis << mini->accessibleName();
    // The same 1234.5 is rounded to whole euros for the quotes and shown with two decimals for the
    // revenue.
    EXPECT_TRUE(minis.contains(QStringLiteral("Vlera e ofertave 1.235 €"))) << minis.join('|').toStdString();
    EXPECT_TRUE(minis.contains(QStringLiteral("Të ardhura 1.234,50 €")));
    EXPECT_TRUE(minis.contains(QStringLiteral("Kosto $0.012")));
    EXPECT_TRUE(minis.contains(QStringLiteral("Mesatarja 0.41 ¢")));
    QStringList lines;
    // An accessible name may have several lines; the first is enough here.
    for (QWidget *line : dialog->findChildren<QWidget *>(QStringLiteral("detailLine"))) lines << line->accessibleName().section('\n', 0, 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("arta@dritare.com · $0.0040")));
    // This is the AI call without an address, which gets a dash in that place. Single calls show
    // four decimals, where the sum above shows three.
    EXPECT_TRUE(lines.contains(QStringLiteral("– · $0.0050")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Pagesë · dërguar")));
    QStringList empties;
    for (VLabel *label : dialog->findChildren<VLabel *>(QStringLiteral("detailEmpty"))) empties << label->text();
    EXPECT_EQ(empties, QStringList{QStringLiteral("Asnjë seancë aktive.")});
    click(named(QStringLiteral("detailClose")));
    processEvents();

    // An answer without any list: all four empty texts.
    detailAnswer = Json::object();
    dialog = openDetail(0);
    empties.clear();
    for (VLabel *label : dialog->findChildren<VLabel *>(QStringLiteral("detailEmpty"))) empties << label->text();
    // One such label was there with the full answer; without its four lists there are five.
    EXPECT_EQ(empties.size(), 5) << empties.join('|').toStdString();
    click(named(QStringLiteral("detailClose")));
    processEvents();

    // Loading: the summary at once, spinners in the other tabs.
    backend.fault("POST", "/rest/v1/rpc/admin_company_detail", Fault::hang(1));
    // Row 3 is Nord Dyer, suspended and without an owner address. Its summary comes from the row
    // already loaded and needs no answer, while the other four of the five tabs wait.
    dialog = openDetail(3, false);
    EXPECT_FALSE(dialog->loaded());
    EXPECT_NE(findByName<QWidget>(dialog, QStringLiteral("detailSummary")), nullptr);
    EXPECT_NE(findByName<QWidget>(dialog, QStringLiteral("detailSuspended")), nullptr);
    EXPECT_EQ(dialog->findChildren<QWidget *>(QStringLiteral("detailPending")).size(), 4);
    // Without an owner e-mail the header's envelope is off and the line under the name is empty.
    EXPECT_FALSE(named<VAbstractButton>(QStringLiteral("detailEmailOwner"))->state().enabled);
    EXPECT_EQ(named<VLabel>(QStringLiteral("detailOwner"))->text(), QString());
    dialog->setTab(1);
    processEvents();
    saveGrab(window.get(), QStringLiteral("admin_detail_loading"));
    click(named(QStringLiteral("detailClose")));
    processEvents();

    // Failed: the error in place of every tab; the header and its actions stay.
    backend.fault("POST", "/rest/v1/rpc/admin_company_detail", Fault::respond(403, {{"code", "42501"}, {"message", "not an operator"}}, 1));
    dialog = openDetail(0, false);
    // The label is looked up without waiting for the answer, so what the wait below checks is
    // whether it becomes visible.
    auto *failure = named<VLabel>(QStringLiteral("detailFailure"));
    EXPECT_TRUE(waitUntil([&] { return failure->isVisible(); }, 5000));
    EXPECT_TRUE(failure->text().contains(QStringLiteral("not an operator"))) << failure->text().toStdString();
    // This company has an owner address, so writing to the owner stays possible even though the
    // detail could not be loaded.
    EXPECT_TRUE(named<VAbstractButton>(QStringLiteral("detailEmailOwner"))->state().enabled);
    saveGrab(window.get(), QStringLiteral("admin_detail_failed"));
    click(named(QStringLiteral("detailClose")));
    processEvents();

    // Closed before its answer: the late answer is dropped.
    backend.fault("POST", "/rest/v1/rpc/admin_company_detail", Fault::delay(150, 1));
    // The stub has already answered the earlier openings, so the late call is measured from here.
    const int before = detailCalls;
    openDetail(0, false);
    click(named(QStringLiteral("detailClose")));
    processEvents();
    EXPECT_TRUE(waitUntil([&] { return detailCalls == before + 1; }, 5000));
    // detailCalls goes up as soon as the stub runs, before its answer has gone out. Waiting until
    // the log holds no pending call of this path gives the answer its chance to reach the closed
    // dialog. Each logged call of the path is looked at, so the one held back above must have
    // ended too.
    const auto answered = [&] {
        for (const LoggedRequest &logged : backend.server().log()) {
            if (logged.state == LoggedRequest::State::Pending && logged.request.path() == "/rest/v1/rpc/admin_company_detail") return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(answered, 5000));
    processEvents();
    EXPECT_EQ(navigator->layerCount(), 0);
    EXPECT_EQ(detailCalls, before + 1);
}

// Works on the procedures without fixed answers, so a change shows in the tables and in what the
// owner may do afterwards. The same menu entry suspends and reactivates, and only suspending opens
// a question.
TEST_F(SectionsTest, SuspendingAsksFirstReactivatingDoesNot) {
    AdminProcedures procedures(backend, auth);
    addCompany(QString::fromLatin1(kAlfa), {{"name", "Dritare Sh.p.k."}});
    // The owner becomes a member so that the lock can be tried with their rights below. The
    // console runs as the operator, who is signed in last.
    const QString owner = auth.addUser(QStringLiteral("owner@dritare.com"), QString::fromLatin1(kTestPassword));
    addMember(QString::fromLatin1(kAlfa), owner);
    signInAs(QStringLiteral("ops@example.com"));
    show(1280, 860);
    // Read from the table and not from the page, so it tells what was stored.
    const auto status = [&] { return backend.tables().rowsWhere("companies", "id", Json(kAlfa))[0]["status"]; };
    // Opens the detail anew each time. openDetail needs the table on the page, so the dialog, menu
    // and question of the round before must be closed by then.
    const auto chooseStatus = [&] {
        openDetail(0);
        click(named(QStringLiteral("detailMenu")));
        processEvents();
        click(named(QStringLiteral("menu-status")));
        processEvents();
    };

    chooseStatus();
    ASSERT_NE(findByName<QWidget>(navigator->topLayer(), QStringLiteral("suspendQuestion")), nullptr);
    saveGrab(window.get(), QStringLiteral("admin_suspend_question"));
    click(named(QStringLiteral("suspendCancel")));
    processEvents();
    EXPECT_TRUE(calls("admin_update_company").empty());
    EXPECT_EQ(status(), "active");

    chooseStatus();
    click(named(QStringLiteral("suspendConfirm")));
    // The toast is awaited before waitLoaded, which would return at once if the reload had not
    // begun yet.
    EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Dritare Sh.p.k. u pezullua")); }, 5000));
    waitLoaded();
    EXPECT_EQ(status(), "suspended");
    ASSERT_EQ(calls("admin_update_company").size(), 1u);
    // The body is compared as a whole: the id and the new status are sent and nothing else about
    // the company.
    EXPECT_EQ(calls("admin_update_company")[0], (Json{{"p_company", kAlfa}, {"p_status", "suspended"}}));

    // The owner is locked out now, as the program's notice says.
    const auto asOwner = [&](const QByteArray &method, const QByteArray &target, const QByteArray &body = {}) {
        HttpRequest request;
        request.method = method;
        request.target = target;
        request.body = body;
        return backend.tables().handle(request, Caller::user(owner));
    };
    // The membership can still be read and carries the company's status. That is how the program
    // can tell a suspended company from having no company at all.
    const HttpResponse memberships = asOwner("GET", "/rest/v1/memberships?select=role,companies(id,name,status)&is_active=eq.true");
    ASSERT_EQ(memberships.status, 200);
    const Json rows = Json::parse(memberships.body.toStdString());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(Company::fromMembership(rows[0]).suspended());
    EXPECT_EQ(Json::parse(asOwner("GET", "/rest/v1/customers?select=*").body.toStdString()), Json::array());
    // The same body is sent again after reactivating and is then accepted with 201, so the refusal
    // here comes from the status.
    const HttpResponse insert = asOwner("POST", "/rest/v1/customers", QByteArray(R"({"company_id":")") + kAlfa + R"(","name":"X"})");
    EXPECT_EQ(insert.status, 403);

    // Reactivating asks nothing.
    chooseStatus();
    EXPECT_EQ(findByName<QWidget>(navigator->topLayer(), QStringLiteral("suspendQuestion")), nullptr);
    // (Its toast waits behind the first one; the reload shows it went through.)
    EXPECT_TRUE(waitUntil([&] { return calls("admin_update_company").size() == 2; }, 5000));
    EXPECT_EQ(calls("admin_update_company")[1]["p_status"], "active");
    waitLoaded();
    EXPECT_EQ(status(), "active");
    EXPECT_EQ(asOwner("POST", "/rest/v1/customers", QByteArray(R"({"company_id":")") + kAlfa + R"(","name":"X"})").status, 201);
}

// The codes are PostgreSQL's: 22023 for a value that is not allowed, P0002 for a row that is not
// found and 22P02 for text that cannot be read as the type. Only kAlfa is added here, so kBeta is
// a well-formed id that still finds nothing.
TEST_F(SectionsTest, CompanyProceduresRefuseOthersAndCheckTheirInput) {
    AdminProcedures procedures(backend, auth);
    addCompany(QString::fromLatin1(kAlfa));
    struct Call {
        const char *procedure;
        Json params;
        const char *code; // nullptr: accepted
    };
    // The order matters at the end: the last call leaves the company suspended, and the final
    // check of the test needs that to show that the outsider's attempt to set it active changed
    // nothing.
    const Call asOperator[] = {
        {"admin_update_company", {{"p_company", kAlfa}, {"p_status", "closed"}}, "22023"},
        {"admin_update_company", {{"p_company", kBeta}, {"p_status", "suspended"}}, "P0002"},
        {"admin_update_company", {{"p_company", "not-an-id"}, {"p_status", "suspended"}}, "22P02"},
        {"admin_company_detail", {{"p_company", kBeta}}, "P0002"},
        {"admin_company_detail", {{"p_company", kAlfa}}, nullptr},
        {"admin_update_company", {{"p_company", kAlfa}, {"p_status", "suspended"}}, nullptr},
    };
    for (const Call &c : asOperator) {
        try {
            awaitTask(client().rpc(QString::fromLatin1(c.procedure), c.params));
            // Reached only when nothing was thrown, so an expected code here means that a bad call
            // went through.
            EXPECT_EQ(c.code, nullptr) << c.procedure << c.params;
        } catch (const BackendError &error) {
            // A call that should pass was refused: stop with the server's text, as there is no
            // code to compare with.
            ASSERT_NE(c.code, nullptr) << error.what();
            EXPECT_EQ(error.code(), QLatin1String(c.code)) << c.procedure << c.params;
        }
    }
    // This user has no row in platform_admins. The session is switched for the client as a whole,
    // so the operator's calls have to come before.
    signInAs(QStringLiteral("someone@example.com"));
    EXPECT_THROW(awaitTask(client().rpc(QStringLiteral("admin_company_detail"), Json{{"p_company", kAlfa}})), std::exception);
    EXPECT_THROW(awaitTask(client().rpc(QStringLiteral("admin_update_company"), Json{{"p_company", kAlfa}, {"p_status", "active"}})),
                 std::exception);
    EXPECT_EQ(backend.tables().rowsWhere("companies", "id", Json(kAlfa))[0]["status"], "suspended");
}

TEST_F(SectionsTest, UsersSignUpsAndContactsInBothPalettes) {
    AdminProcedures procedures(backend, auth);
    stubConsole();
    for (const bool dark : {false, true}) {
        PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // Without this, show would build the second window while the first still stands.
        if (dark) window.reset();
        show(1280, 860);
        section(2);
        EXPECT_EQ(named<VTable>(QStringLiteral("adminPeopleTable"))->rowCount(), 5);
        saveGrab(window.get(), QStringLiteral("admin_users") + suffix);
        section(5);
        saveGrab(window.get(), QStringLiteral("admin_signups") + suffix);
        section(6);
        saveGrab(window.get(), QStringLiteral("admin_contacts") + suffix);
    }
    // A contact whose message holds only blanks shows no message line.
    EXPECT_NE(findByName<QWidget>(named(QStringLiteral("adminContact0")), QStringLiteral("adminContactMessage")), nullptr);
    // Contacts are named by their index, from 0. The check runs on the window of the last round,
    // which is still on section 6.
    EXPECT_EQ(findByName<QWidget>(named(QStringLiteral("adminContact1")), QStringLiteral("adminContactMessage")), nullptr);
}

// The two stubs are enough for the page to load. The insights answer is an object without the key
// people, which has to pass as no users and not as an error.
TEST_F(SectionsTest, EmptySignUpsAndContacts) {
    backend.onRpc("admin_overview", [](const Json &, const HttpRequest &) {
        return Json{{"companies", Json::array()}, {"stuck", Json::array()}, {"contacts", Json::array()}, {"messages", Json::array()}};
    }, QStringList{});
    backend.onRpc("admin_insights", [](const Json &, const HttpRequest &) { return Json::object(); }, QStringList{});
    show(1280, 860);
    section(1);
    EXPECT_EQ(named<VTable>(QStringLiteral("adminCompanyTable"))->rowCount(), 0);
    EXPECT_TRUE(named<VLabel>(QStringLiteral("adminCompanyCount"))->text().startsWith(QStringLiteral("0 kompani")));
    // With nobody to address the button is off, yet the labels still give their count as 0.
    EXPECT_FALSE(named<VButton>(QStringLiteral("adminCompanyEmail"))->enabled());
    EXPECT_EQ(named<VButton>(QStringLiteral("adminCompanyPush"))->label(), QStringLiteral("Push (0)"));
    section(5);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminStuckNone"))->text(), QStringLiteral("Askush i mbetur."));
    EXPECT_FALSE(named<VButton>(QStringLiteral("adminStuckUnconfirmed"))->enabled());
    EXPECT_EQ(named<VButton>(QStringLiteral("adminStuckNoCompany"))->label(), QStringLiteral("E-mail atyre pa kompani (0)"));
    section(6);
    EXPECT_EQ(named<VLabel>(QStringLiteral("adminContactsNone"))->text(), QStringLiteral("Ende asnjë kërkesë nga faqja."));
}

} // namespace
} // namespace tesmaro::test
