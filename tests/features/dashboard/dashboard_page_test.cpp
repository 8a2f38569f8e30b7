// The dashboard against the local backend: the actions by role, the measurements banner, the
// figures with their money texts and mark, the eight recent quotes and the empty company.
#include "features/dashboard/dashboard_page.h"

#include "app/company.h"
#include "features/dashboard/figure_tile.h"
#include "features/dashboard/measurements_banner.h"
#include "features/dashboard/onboarding_card.h"
#include "shared/empty_state.h"
#include "shared/loader_base.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "tests/features/dashboard/dashboard_fixture.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/unchecked_value.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace tesmaro::test {
namespace {

// What the page's actions were called with.
struct Calls {
    // Ids go in through withNames(), so tests can compare with the short names they used, such as
    // "q-18".
    QStringList opened;
    int newQuotes = 0;
    int measurements = 0;
    int addStaff = 0;
    QList<int> tabs;
};

// Builds the page with callbacks that note their calls in `calls`, so a test can press something
// and read what came of it. Tests put rows and faults into the backend first, then call
// show(page()), then loaded(). The banner and the onboarding card fill on their own, so tests that
// need them wait for them separately after loaded().
class DashboardPageTest : public DashboardFixture {
protected:
    // The page as the root builds it for `role`: owners and admins get the team and catalogue
    // actions, everyone else neither; a role that makes no quotes has no "New quote" and sees no
    // prices.
    DashboardPage *page(const QString &role = QStringLiteral("owner")) {
        // The callbacks capture the fixture and write to `calls`. The fixture's TearDown() drops
        // the window before `calls` is destroyed, so they are not left pointing at a fixture that
        // is gone.
        DashboardPage::Config config{
            .repo = Repo(kCompany),
            .companyName = QStringLiteral("Dritare Sh.p.k."),
            .onOpenQuote = [this](QString id) { calls.opened << withNames(id); },
            .onNewQuote = [this]() -> QCoro::Task<> {
                ++calls.newQuotes;
                co_return;
            },
            .onMeasurements = [this] { ++calls.measurements; },
        };
        // The other roles keep these two callbacks empty. An empty callback is how the page is
        // told that the role has no such action.
        if (role == QLatin1String("owner") || role == QLatin1String("admin")) {
            config.onAddStaff = [this] { ++calls.addStaff; };
            config.onCatalogTab = [this](int tab) { calls.tabs << tab; };
        }
        // The rights come from Company itself rather than from a second list of roles here, so the
        // page is tested with the same rules.
        const Company company(kCompany, QStringLiteral("Dritare Sh.p.k."), role, false);
        if (!company.canMakeQuotes()) config.onNewQuote = {};
        config.prices = company.seesPrices();
        return new DashboardPage(std::move(config));
    }

    // Waits until the figures and quotes are on screen (or the load failed).
    [[nodiscard]] LoaderBase *loaded() {
        auto *loader = requireByName<LoaderBase>(window.get(), QStringLiteral("dashboard-loader"));
        if (loader == nullptr) return nullptr;
        EXPECT_TRUE(waitUntil([loader] { return loader->face() != LoaderBase::Face::spinner; }, 5000));
        processEvents();
        return loader;
    }

    // The tiles in reading order: top to bottom, then left to right. findChildren() follows the
    // object tree, not the layout, so the list is sorted by position. With prices shown, the order
    // is open quotes, won value, orders in progress, ready to install, customers.
    [[nodiscard]] std::vector<FigureTile *> tiles() const {
        auto found = window->findChildren<FigureTile *>();
        std::vector<FigureTile *> list(found.begin(), found.end());
        std::sort(list.begin(), list.end(), [](FigureTile *a, FigureTile *b) {
            // Comparing (y, x) pairs puts a tile at y 0, x 250 before one at y 120, x 0. The
            // positions are relative to the parent, so this needs tiles that share one.
            return std::make_pair(a->y(), a->x()) < std::make_pair(b->y(), b->x());
        });
        return list;
    }

    // Adds `count` measurements waiting for a quote, plus two that must not be counted. Even with
    // 0 the table is therefore not empty, and the banner has something to leave out. The ids are
    // fixed, so call it once in a test.
    void measurements(int count) {
        for (int i = 0; i < count; ++i) {
            backend.tables().insert("visits", {{"id", idFor("v-" + std::to_string(i))},
                                               {"company_id", cid},
                                               {"kind", "measurement"},
                                               {"sent_at", "2026-12-10T09:00:00Z"},
                                               {"quote_id", nullptr}});
        }
        // Not waiting: not sent yet, or already quoted.
        backend.tables().insert("visits", {{"id", idFor("v-draft")}, {"company_id", cid},
                                           {"kind", "measurement"}, {"sent_at", nullptr}, {"quote_id", nullptr}});
        // The quote goes in before the visit that names it. It also means that a company with
        // measurements has a quote, so its quotes table is not empty.
        backend.tables().insert("quotes", {{"id", idFor("q-measured")}, {"company_id", cid}});
        backend.tables().insert("visits", {{"id", idFor("v-done")}, {"company_id", cid},
                                           {"kind", "measurement"}, {"sent_at", "2026-12-09T09:00:00Z"}, {"quote_id", idFor("q-measured")}});
    }

    // True once any request for visits has left the pending state, a failed one included. That
    // lets the case with the fault wait in the same way as the one without measurements.
    [[nodiscard]] bool visitsAnswered() const {
        for (const LoggedRequest &r : backend.requests()) {
            if (r.request.path().endsWith("/visits") && r.state != LoggedRequest::State::Pending) return true;
        }
        return false;
    }

    // A company that has just started: details filled in, one member, no quote.
    void newCompany() {
        company({{"address", "Rr. Dardania 12"}, {"phone", "+383 44 123 456"}, {"onboarding", nullptr}});
        logo();
        // Adds nobody: members() counts the owner as the first, so its loop from 1 to below 1 does
        // not run.
        members(1);
    }

    Calls calls;
};

// --- actions by role ---------------------------------------------------------------------------

struct RoleCase {
    const char *role;
    // One flag for both, because the button and the checklist come and go together.
    bool staffAndChecklist;
};
void PrintTo(const RoleCase &c, std::ostream *os) { *os << c.role; }

class DashboardRoles : public DashboardPageTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(DashboardRoles, OnlyOwnersAndAdminsSeeAddStaffAndTheChecklist) {
    const RoleCase &c = GetParam();
    newCompany();
    show(page(QString::fromUtf8(c.role)));
    ASSERT_NE(loaded(), nullptr);
    auto *addStaff = findByName<VButton>(window.get(), QStringLiteral("dashboard-add-staff"));
    auto *card = findByName<OnboardingCard>(window.get(), QStringLiteral("dashboard-onboarding"));
    EXPECT_EQ(addStaff != nullptr, c.staffAndChecklist);
    EXPECT_EQ(card != nullptr, c.staffAndChecklist);
    // Checked for each role here: sales lacks the team action but still makes quotes.
    EXPECT_NE(findByName<VButton>(window.get(), QStringLiteral("dashboard-new-quote")), nullptr);
    if (card != nullptr) {
        // The card asks for its data apart from the figures, so it can still be empty when the
        // loader is done.
        ASSERT_TRUE(waitUntil([card] { return card->onboarding().has_value(); }, 5000));
        EXPECT_TRUE(card->showing());
        EXPECT_EQ(card->steps().size(), 8u) << "the team action is the card's team step";
        click(addStaff);
        EXPECT_EQ(calls.addStaff, 1);
    }
}

// The role becomes the end of the test's name, so it has to be unique and made of letters, digits
// or underscores. The same holds for the names of the other case lists.
INSTANTIATE_TEST_SUITE_P(Roles, DashboardRoles,
                         ::testing::Values(RoleCase{"sales", false}, RoleCase{"owner", true}, RoleCase{"admin", true}),
                         [](const auto &info) { return std::string(info.param.role); });

// --- measurements banner -----------------------------------------------------------------------

struct BannerCase {
    const char *name;
    int count;
    Lang lang;
    // Lets the request for visits fail; the banner must then stay hidden although measurements are
    // waiting.
    bool fails;
    const char *text; // empty: no banner
};
void PrintTo(const BannerCase &c, std::ostream *os) { *os << c.name; }

class DashboardBanner : public DashboardPageTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(DashboardBanner, ShowsTheWaitingMeasurementsInTheirNumber) {
    const BannerCase &c = GetParam();
    // Empty values change nothing: the company's row stays as the base fixture made it.
    company({});
    measurements(c.count);
    // No count is given, so the fault also meets any repeated request.
    if (c.fails) backend.fault("GET", "/rest/v1/visits", Fault::respond(500, Json{{"message", "boom"}}));
    show(page(), 1200, 900, c.lang);
    ASSERT_NE(loaded(), nullptr);
    auto *banner = requireByName<MeasurementsBanner>(window.get(), QStringLiteral("dashboard-measurements"));
    ASSERT_NE(banner, nullptr);
    const QString expected = QString::fromUtf8(c.text);
    // A hidden banner looks the same before and after the answer, so checking at once would pass
    // without proving anything.
    if (expected.isEmpty()) {
        // The count is asked alongside the figures: wait for its answer to be sent and read.
        ASSERT_TRUE(waitUntil([this] { return visitsAnswered(); }, 5000));
        QTest::qWait(20);
    } else {
        ASSERT_TRUE(waitUntil([banner] { return banner->isVisible(); }, 5000));
    }
    EXPECT_EQ(banner->isVisible(), !expected.isEmpty());
    EXPECT_EQ(banner->text(), expected);
    if (banner->isVisible()) {
        // Clicks near the right end instead of on the text, since the whole strip has to react.
        // With the side of 24 px that the width test expects here, 30 px from the edge is just
        // inside the contents.
        click(banner, QPoint(banner->width() - 30, banner->height() / 2 + 8));
        EXPECT_EQ(calls.measurements, 1);
    }
}

// One and five need different words: Serbian has "novo merenje" for 1 and "novih merenja" for 5,
// and Albanian changes "pret" to "presin". The error case has five measurements, so its missing
// banner comes from the failure and not from a count of zero.
INSTANTIATE_TEST_SUITE_P(
    Counts, DashboardBanner,
    ::testing::Values(BannerCase{"none", 0, Lang::en, false, ""},
                      BannerCase{"one_en", 1, Lang::en, false, "1 new site measurement is waiting for a quote."},
                      BannerCase{"one_sq", 1, Lang::sq, false, "1 matje e re nga terreni pret ofertë."},
                      BannerCase{"one_sr", 1, Lang::sr, false, "1 novo merenje sa terena čeka ponudu."},
                      BannerCase{"five_en", 5, Lang::en, false, "5 new site measurements are waiting for a quote."},
                      BannerCase{"five_sq", 5, Lang::sq, false, "5 matje të reja nga terreni presin ofertë."},
                      BannerCase{"five_sr", 5, Lang::sr, false, "5 novih merenja sa terena čeka ponudu."},
                      BannerCase{"error", 5, Lang::en, true, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// --- figures -----------------------------------------------------------------------------------

TEST_F(DashboardPageTest, MoneyFiguresAreWholeEurosAndTableTotalsHaveCents) {
    company({});
    // Sent and draft quotes are open: 12000.4 + 499.6 gives 12.500 €. Accepted and converted ones
    // are won: 1234.5 + 765.5 gives 2.000 €. The rejected 99999 belongs to neither, so it would
    // stand out at once in a wrong sum.
    quote(1, {{"status", "sent"}, {"total", 12000.4}});
    quote(2, {{"status", "draft"}, {"total", 499.6}});
    quote(3, {{"status", "accepted"}, {"total", 1234.5}});
    quote(4, {{"status", "converted"}, {"total", 765.5}});
    quote(5, {{"status", "rejected"}, {"total", 99999}});
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}});
    show(page());
    ASSERT_NE(loaded(), nullptr);
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0]->config().label, QStringLiteral("Open quotes"));
    EXPECT_EQ(shown[0]->config().value, QStringLiteral("2"));
    EXPECT_EQ(shown[0]->config().line, QStringLiteral("12.500 €"));
    EXPECT_EQ(shown[1]->config().label, QStringLiteral("Won value"));
    EXPECT_EQ(shown[1]->config().value, QStringLiteral("2.000 €"));
    // The won tile has its amount as the value, so it needs no second line; the open quotes have a
    // count there and the sum below.
    EXPECT_EQ(shown[1]->config().line, QString());
    EXPECT_EQ(shown[4]->config().label, QStringLiteral("Customers"));
    EXPECT_EQ(shown[4]->config().value, QStringLiteral("1"));

    auto *table = requireByName<VTable>(window.get(), QStringLiteral("dashboard-recent"));
    ASSERT_NE(table, nullptr);
    QStringList totals;
    for (int i = 0; i < table->rowCount(); ++i) {
        const auto labels = table->row(i)->findChildren<VLabel *>();
        // The total is the last label of a row. The rows run from the newest quote to the oldest,
        // so the list below starts with quote 5 and ends with quote 1.
        totals << labels.last()->text();
    }
    EXPECT_EQ(totals, QStringList({"99.999,00 €", "765,50 €", "1.234,50 €", "499,60 €", "12.000,40 €"}));
}

// Production's role has no prices: the open quotes are counted without their sum, the won value
// is left out, and the recent quotes show no totals; no amount in euro anywhere on the page.
TEST_F(DashboardPageTest, ARoleWithoutPricesSeesNoMoney) {
    company({});
    quote(1, {{"status", "sent"}, {"total", 12000.4}});
    quote(2, {{"status", "accepted"}, {"total", 1234.5}});
    backend.tables().insert("orders", {{"id", idFor("o-1")}, {"company_id", cid}, {"status", "ready"}});
    show(page(QStringLiteral("production")));
    ASSERT_NE(loaded(), nullptr);
    const auto shown = tiles();
    // The whole list is compared, so a won value tile would fail the test wherever it stood.
    QStringList labels;
    for (FigureTile *tile : shown) labels << tile->config().label;
    EXPECT_EQ(labels, QStringList({"Open quotes", "Orders in progress", "Ready to install", "Customers"}));
    EXPECT_EQ(shown[0]->config().value, QStringLiteral("1"));
    // With prices this line would hold the sum of the open quotes.
    EXPECT_EQ(shown[0]->config().line, QString());
    auto *table = requireByName<VTable>(window.get(), QStringLiteral("dashboard-recent"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    QStringList headers;
    for (const VCol &column : table->columns()) headers << column.label;
    EXPECT_EQ(headers, QStringList({"Number", "Customer", "Status"}));
    // findChildren() does not ask whether a label is visible, so an amount that is only hidden
    // would be found too.
    for (VLabel *label : window->findChildren<VLabel *>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("€"))) << label->text().toStdString();
    }
    // This role makes no quotes either, so page() left the callback empty and the button must not
    // exist.
    EXPECT_EQ(findByName<VButton>(window.get(), QStringLiteral("dashboard-new-quote")), nullptr);
    saveGrab(window.get(), QStringLiteral("dashboard/production_no_prices"));
}

struct OrdersCase {
    const char *name;
    std::vector<const char *> statuses;
    // The text of the "Orders in progress" tile. Orders that are ready count here as well as in
    // their own tile.
    const char *active;
    const char *ready;
    // Whether the "Orders in progress" tile is marked, which it is for any count above zero.
    bool marked;
};
void PrintTo(const OrdersCase &c, std::ostream *os) { *os << c.name; }

class DashboardOrders : public DashboardPageTest, public ::testing::WithParamInterface<OrdersCase> {};

TEST_P(DashboardOrders, OrdersInProgressCountReadyOnesAndAreMarkedAboveZero) {
    const OrdersCase &c = GetParam();
    company({});
    int n = 0;
    for (const char *status : c.statuses) {
        // The counter goes up before it is used, so the ids are o-1, o-2 and so on, one for each
        // status.
        backend.tables().insert("orders", {{"id", idFor("o-" + std::to_string(++n))}, {"company_id", cid},
                                           {"status", status}});
    }
    show(page());
    ASSERT_NE(loaded(), nullptr);
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[2]->config().label, QStringLiteral("Orders in progress"));
    EXPECT_EQ(shown[2]->config().value, QString::fromUtf8(c.active));
    EXPECT_EQ(shown[2]->config().marked, c.marked);
    EXPECT_EQ(shown[3]->config().label, QStringLiteral("Ready to install"));
    EXPECT_EQ(shown[3]->config().value, QString::fromUtf8(c.ready));
    // The mark belongs to the orders in progress alone: in the case "one_ready" the ready tile
    // also shows 1 and still stays plain.
    for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_FALSE(shown[i]->config().marked) << i;
}

// In "mixed", new, cutting and ready make 3 in progress, ready alone makes 1, and done counts in
// neither. "finished_only" shows that done and cancelled orders leave both tiles at 0.
INSTANTIATE_TEST_SUITE_P(Orders, DashboardOrders,
                         ::testing::Values(OrdersCase{"none", {}, "0", "0", false},
                                           OrdersCase{"finished_only", {"done", "cancelled"}, "0", "0", false},
                                           OrdersCase{"one_ready", {"ready"}, "1", "1", true},
                                           OrdersCase{"mixed", {"new", "cutting", "ready", "done"}, "3", "1", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- recent quotes -----------------------------------------------------------------------------

TEST_F(DashboardPageTest, TwentyQuotesShowTheEightNewestAndATapOpensThatQuote) {
    company({});
    // Quote i is created i minutes after the fixed start, so the highest number is the newest.
    // Eight rows from Q-0020 down end at Q-0013.
    for (int i = 1; i <= 20; ++i) quote(i);
    show(page());
    ASSERT_NE(loaded(), nullptr);
    auto *table = requireByName<VTable>(window.get(), QStringLiteral("dashboard-recent"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 8);
    QStringList numbers;
    for (int i = 0; i < table->rowCount(); ++i) numbers << table->row(i)->findChildren<VLabel *>().first()->text();
    EXPECT_EQ(numbers, QStringList({"Q-0020", "Q-0019", "Q-0018", "Q-0017", "Q-0016", "Q-0015", "Q-0014", "Q-0013"}));
    // Rows count from 0, so this is the third one, Q-0018, and the page must hand over the id of
    // that quote.
    click(table->row(2));
    EXPECT_EQ(calls.opened, QStringList({"q-18"}));
}

TEST_F(DashboardPageTest, AQuoteWithoutCustomerSaysSoAndItsStatusIsAChip) {
    company({});
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Arben Krasniqi"}});
    quote(1, {{"customer_id", idFor("k-1")}, {"status", "accepted"}});
    // Created a minute after quote 1, so it takes row 0 and the quote with the customer takes row
    // 1.
    quote(2, {{"status", "sent"}});
    show(page());
    ASSERT_NE(loaded(), nullptr);
    auto *table = requireByName<VTable>(window.get(), QStringLiteral("dashboard-recent"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->row(0)->findChildren<VLabel *>().at(1)->text(), QStringLiteral("No customer"));
    EXPECT_EQ(table->row(1)->findChildren<VLabel *>().at(1)->text(), QStringLiteral("Arben Krasniqi"));
    EXPECT_EQ(table->row(0)->findChild<VChip *>()->label(), QStringLiteral("Sent"));
    // The chip shows the words for the user, not the stored status: "accepted" reads "Approved".
    EXPECT_EQ(table->row(1)->findChild<VChip *>()->label(), QStringLiteral("Approved"));
}

// A draft made offline holds a placeholder as its number until the backend numbers it: the
// table says in words that it has none yet, whole in its column.
TEST_F(DashboardPageTest, ADraftNotNumberedYetSaysSoInWords) {
    company({});
    quote(1, {{"status", "sent"}});
    // The extra values are laid over the defaults, so this replaces the "Q-0002" that quote()
    // would have stored.
    quote(2, {{"number", "OFFLINE"}});
    show(page());
    ASSERT_NE(loaded(), nullptr);
    auto *table = requireByName<VTable>(window.get(), QStringLiteral("dashboard-recent"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    VLabel *draft = table->row(0)->findChildren<VLabel *>().first();
    EXPECT_EQ(draft->text(), QStringLiteral("(no number yet)"));
    // A label narrower than its size hint would have its text cut.
    EXPECT_GE(draft->width(), draft->sizeHint().width());
    EXPECT_EQ(table->row(1)->findChildren<VLabel *>().first()->text(), QStringLiteral("Q-0001"));
    saveGrab(table, QStringLiteral("dashboard/recent_not_numbered"));
}

TEST_F(DashboardPageTest, AtFourHundredEightyPixelsTheCustomerNamesStayReadableAndTotalsWhole) {
    company({});
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", kCompany.toStdString()}, {"name", "Arben Krasniqi"}});
    // A long total, so that the name and the amount really compete for the 480 px.
    quote(1, {{"customer_id", idFor("k-1")}, {"status", "converted"}, {"total", 123456.78}});
    quote(2, {{"customer_id", idFor("k-1")}, {"status", "accepted"}, {"total", 950}});
    show(page(), 480, 1400);
    ASSERT_NE(loaded(), nullptr);
    auto *table = requireByName<VTable>(window.get(), QStringLiteral("dashboard-recent"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    for (int i = 0; i < table->rowCount(); ++i) {
        SCOPED_TRACE(i);
        const QList<VLabel *> labels = table->row(i)->findChildren<VLabel *>();
        // Number, customer and total; the status is a chip and is checked on its own below.
        ASSERT_EQ(labels.size(), 3);
        VLabel *customer = labels.at(1);
        VLabel *total = labels.at(2);
        EXPECT_EQ(customer->text(), QStringLiteral("Arben Krasniqi"));
        // The whole name fits: the label is as wide as its text wants.
        EXPECT_GE(customer->width(), customer->sizeHint().width());
        EXPECT_GE(total->width(), total->sizeHint().width());
        EXPECT_GE(table->row(i)->findChild<VChip *>()->width(), table->row(i)->findChild<VChip *>()->sizeHint().width());
    }
    saveGrab(table, QStringLiteral("dashboard/recent_480"));
}

TEST_F(DashboardPageTest, ACompanyWithoutQuotesShowsTheEmptyStateWithNewQuote) {
    company({});
    show(page());
    ASSERT_NE(loaded(), nullptr);
    // The table is left out altogether, not shown without rows.
    EXPECT_EQ(findByName<VTable>(window.get(), QStringLiteral("dashboard-recent")), nullptr);
    auto *empty = requireByName<EmptyState>(window.get(), QStringLiteral("dashboard-no-quotes"));
    ASSERT_NE(empty, nullptr);
    auto *action = empty->findChild<VButton *>();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->label(), QStringLiteral("New quote"));
    EXPECT_EQ(action->kind(), VButtonKind::primary);
    // Both buttons lead to the same callback, so the count goes from 1 to 2. The recording
    // callback finishes at once, so the second press does not fall into a quote still being made.
    click(action);
    EXPECT_EQ(calls.newQuotes, 1);
    click(requireByName<VButton>(window.get(), QStringLiteral("dashboard-new-quote")));
    EXPECT_EQ(calls.newQuotes, 2);
}

// A "New quote" that takes its time (the customer picker, then the backend), failing when asked.
struct DashboardQuoteMaking {
    // Calls that began. While this is above `ended`, a quote is being made.
    int started = 0;
    int ended = 0;
    // Read after the wait, so a test can still change it while a call is running.
    bool fail = false;
};

// Takes the shared pointer by value, so the coroutine keeps its own hold on the counters while it
// sleeps.
QCoro::Task<> dashboardMakeQuote(std::shared_ptr<DashboardQuoteMaking> making) {
    ++making->started;
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    // Counted before the throw, so a failed call ends as far as the test can see.
    ++making->ended;
    if (making->fail) throw std::runtime_error("refused");
}

TEST_F(DashboardPageTest, APressWhileAQuoteIsBeingMadeDoesNothingFromEitherButton) {
    company({});
    auto making = std::make_shared<DashboardQuoteMaking>();
    making->fail = true;
    show(new DashboardPage({.repo = Repo(kCompany),
                            .companyName = QStringLiteral("Dritare Sh.p.k."),
                            .onOpenQuote = {},
                            .onNewQuote = [making] { return dashboardMakeQuote(making); },
                            .onMeasurements = {}}));
    ASSERT_NE(loaded(), nullptr);
    auto *header = requireByName<VButton>(window.get(), QStringLiteral("dashboard-new-quote"));
    auto *empty = requireByName<EmptyState>(window.get(), QStringLiteral("dashboard-no-quotes"))->findChild<VButton *>();
    ASSERT_NE(empty, nullptr);
    // Three presses within the 300 ms of the first call: the same button again, then the other
    // one. Only the first may start anything.
    click(header);
    click(header);
    click(empty);
    EXPECT_EQ(making->started, 1);
    // A failed attempt frees the button again, and so does a finished one.
    ASSERT_TRUE(waitUntil([&] { return making->ended == 1; }, 3000));
    // `ended` goes up just before the task finishes, so the events run once more before the next
    // press.
    processEvents();
    making->fail = false;
    // The other way round this time: the button in the empty state starts and the header must
    // wait, so the two share one lock.
    click(empty);
    click(header);
    EXPECT_EQ(making->started, 2);
    ASSERT_TRUE(waitUntil([&] { return making->ended == 2; }, 3000));
    processEvents();
    click(header);
    EXPECT_EQ(making->started, 3);
    // Waits for the last call as well, so none is still sleeping when the window is taken down.
    ASSERT_TRUE(waitUntil([&] { return making->ended == 3; }, 3000));
}

TEST_F(DashboardPageTest, AFailedLoadShowsTheErrorLineAndLeavesTheHeaderUsable) {
    company({});
    measurements(1);
    // Only the orders fail. The figures need them, so the loader shows its error, while the banner
    // asks for visits and must not be affected.
    backend.fault("GET", "/rest/v1/orders", Fault::respond(500, Json{{"message", "boom"}}));
    show(page());
    LoaderBase *loader = loaded();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->face(), LoaderBase::Face::error);
    // The banner's answer can come after the loader has given up, so it gets its own wait.
    ASSERT_TRUE(waitUntil(
        [this] { return requireByName<QWidget>(window.get(), QStringLiteral("dashboard-measurements"))->isVisible(); },
        3000));
    click(requireByName<VButton>(window.get(), QStringLiteral("dashboard-new-quote")));
    EXPECT_EQ(calls.newQuotes, 1);
}

TEST_F(DashboardPageTest, ANewLanguageRebuildsThePageAndAsksTheBannerAgain) {
    company({});
    measurements(5);
    show(page(), 1200, 900, Lang::en);
    ASSERT_NE(loaded(), nullptr);
    auto *banner = requireByName<MeasurementsBanner>(window.get(), QStringLiteral("dashboard-measurements"));
    ASSERT_TRUE(waitUntil([banner] { return banner->isVisible(); }, 3000));
    // Leaves only the requests of the rebuilt page to be counted.
    backend.clearRequests();
    window->setS(S(Lang::sr));
    processEvents();
    // Turns null by itself if the widget is deleted, so a banner that goes away again is not read
    // through a dangling pointer.
    QPointer<MeasurementsBanner> rebuilt;
    ASSERT_TRUE(waitUntil([&] {
        for (auto *b : window->findChildren<MeasurementsBanner *>()) {
            // The old banner may still be in the tree for a while, so it is left out. Its pointer
            // is only compared here, not followed.
            if (b != banner && b->isVisible()) rebuilt = b;
        }
        return !rebuilt.isNull();
    }, 3000));
    EXPECT_EQ(rebuilt->text(), QStringLiteral("5 novih merenja sa terena čeka ponudu."));
    int visits = 0;
    for (const QByteArray &line : backend.requestLines()) visits += line.startsWith("GET /rest/v1/visits") ? 1 : 0;
    // One question for the rebuilt page: none would leave an old count on screen, and two would
    // mean it was built or asked twice.
    EXPECT_EQ(visits, 1);
    QStringList labels;
    for (auto *button : window->findChildren<VButton *>(QStringLiteral("dashboard-new-quote"))) {
        // Takes only what the user sees, so a button of the old page that is hidden but not yet
        // deleted does not count.
        if (button->isVisible()) labels << button->label();
    }
    EXPECT_EQ(labels, QStringList({"Nova ponuda"}));
}

// --- narrow window -----------------------------------------------------------------------------

struct WidthCase {
    int window;
    int side;      // space left and right of the blocks
    // Below 700 px a tile fills the space between the sides: 600 - 2 * 16 = 568 and 699 - 2 * 16 =
    // 667. From 700 px on it keeps a fixed 230.
    int tileWidth; // each figure tile
};
void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.window << " px"; }

class DashboardWidth : public DashboardPageTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(DashboardWidth, BelowSevenHundredPixelsTheSidesNarrowAndTilesTakeTheFullWidth) {
    const WidthCase &c = GetParam();
    newCompany();
    measurements(1);
    show(page(), c.window, 900);
    ASSERT_NE(loaded(), nullptr);
    auto *banner = requireByName<MeasurementsBanner>(window.get(), QStringLiteral("dashboard-measurements"));
    ASSERT_TRUE(waitUntil([banner] { return banner->isVisible(); }, 3000));
    processEvents();
    EXPECT_EQ(banner->contentsRect().left(), c.side);
    // QRect::right() is the last pixel inside, hence the 1. With a width of 600 and contents from
    // 16 to 583, 600 - 583 - 1 leaves 16.
    EXPECT_EQ(banner->width() - banner->contentsRect().right() - 1, c.side);
    auto *card = findByName<QWidget>(window.get(), QStringLiteral("onboarding-frame"));
    ASSERT_NE(card, nullptr);
    // Mapped to the window, because the position of the frame alone is relative to its parent.
    EXPECT_EQ(card->mapTo(window.get(), QPoint(0, 0)).x(), c.side);
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 5u);
    for (FigureTile *tile : shown) EXPECT_EQ(tile->width(), c.tileWidth);
    // The first tile and the last one, which starts a run of its own, stand at the side.
    EXPECT_EQ(shown.front()->mapTo(window.get(), QPoint(0, 0)).x(), c.side);
    EXPECT_EQ(shown.back()->mapTo(window.get(), QPoint(0, 0)).x(), c.side);
}

// 699 and 700 stand on either side of the switch. At 700 px there are 652 px between the sides,
// enough for two tiles of 230 but not three, so five tiles end with one alone. At 1200 px there
// are 1152, and five tiles would take 1150 before any gap, so the fifth wraps.
INSTANTIATE_TEST_SUITE_P(Widths, DashboardWidth,
                         ::testing::Values(WidthCase{600, 16, 568}, WidthCase{699, 16, 667}, WidthCase{700, 24, 230},
                                           WidthCase{1200, 24, 230}),
                         [](const auto &info) { return std::to_string(info.param.window); });

// --- grabs -------------------------------------------------------------------------------------

struct GrabCase {
    const char *name;
    int width;
    bool dark;
    // Only the new company itself, without customers, quotes, orders or measurements.
    bool empty;
};
void PrintTo(const GrabCase &c, std::ostream *os) { *os << c.name; }

class DashboardGrab : public DashboardPageTest, public ::testing::WithParamInterface<GrabCase> {};

TEST_P(DashboardGrab, Saves) {
    const GrabCase &c = GetParam();
    // Set before the page is built and kept until the grab is saved, so the whole picture is in
    // one palette.
    PaletteScope palette(c.dark ? VColors::darkPalette() : VColors::lightPalette());
    newCompany();
    if (!c.empty) {
        backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Arben Krasniqi"}});
        backend.tables().insert("customers", {{"id", idFor("k-2")}, {"company_id", cid},
                                              {"name", "Ndërtimi Kosova Sh.p.k. – Objekti i ri në Prishtinë, hyrja B"}});
        const char *statuses[] = {"draft", "sent", "viewed", "accepted", "rejected", "expired", "converted", "draft", "sent"};
        for (int i = 1; i <= 9; ++i) {
            // `i` starts at 1 and the array at 0. The totals grow from 1850.75 to 16656.75, so the
            // column shows amounts of different lengths.
            Json more{{"status", statuses[i - 1]}, {"total", 1850.75 * i}};
            // Quotes 1, 4 and 7 go to the short name and 2, 5 and 8 to the long one. 3, 6 and 9
            // have no customer, so the picture shows all three looks.
            if (i % 3 == 1) more["customer_id"] = idFor("k-1");
            if (i % 3 == 2) more["customer_id"] = idFor("k-2");
            quote(i, more);
        }
        // A status of its own, as a store kept from before the statuses were bounded holds one.
        holdUncheckedValue(backend.tables(), QStringLiteral("quotes"), Json(idFor("q-8")), "status", "archived");
        backend.tables().insert("orders", {{"id", idFor("o-1")}, {"company_id", cid}, {"status", "ready"}});
        backend.tables().insert("orders", {{"id", idFor("o-2")}, {"company_id", cid}, {"status", "cutting"}});
        measurements(3);
    }
    // In the narrow window the tiles stand one below the other, so the page needs more height to
    // be grabbed whole.
    show(page(), c.width, c.width > 700 ? 1750 : 2500);
    ASSERT_NE(loaded(), nullptr);
    auto *card = findByName<OnboardingCard>(window.get(), QStringLiteral("dashboard-onboarding"));
    ASSERT_NE(card, nullptr);
    // Without this wait the card could be missing from the picture, since it loads apart from the
    // figures.
    ASSERT_TRUE(waitUntil([card] { return card->onboarding().has_value(); }, 5000));
    QTest::qWait(100);
    processEvents();
    // Checks that a picture was saved, not how it looks; judging it is left to whoever opens the
    // file.
    EXPECT_FALSE(saveGrab(window.get(), QStringLiteral("dashboard/") + QString::fromUtf8(c.name)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Grabs, DashboardGrab,
                         ::testing::Values(GrabCase{"wide_light", 1200, false, false},
                                           GrabCase{"wide_dark", 1200, true, false},
                                           GrabCase{"narrow_light", 600, false, false},
                                           GrabCase{"empty_company", 1200, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro::test
