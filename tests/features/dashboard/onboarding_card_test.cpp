// The set-up checklist against the local backend: what ticks itself, the current step, marking
// and unmarking, hiding for the whole company, and the rows it cannot read.
#include "features/dashboard/onboarding_card.h"

#include "features/dashboard/step_row.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "tests/features/dashboard/dashboard_fixture.h"
#include "tests/support/wait_until.h"

#include <QBoxLayout>
#include <QTest>

namespace tesmaro::test {
namespace {

// Seeds a company's rows in the backend, shows the set-up card in a window and checks three
// things: the step rows on screen, the callbacks fired by clicks, and the onboarding value left in
// the company row. Seeding has to come before loaded(), which returns once the card's onboarding()
// has a value, even one that hides the card. A click changes the screen first and the PATCH
// follows, so tests run processEvents() before looking at rows and wait on written() before
// reading storedOnboarding(). Steps are found by object name, "step-" plus the key.
class OnboardingCardTest : public DashboardFixture {
protected:
    OnboardingCard *card(bool withTeam = true) {
        OnboardingCard::Config config{
            .companyId = kCompany,
            .onCatalogTab = [this](int tab) { tabs << tab; },
            .onNewQuote = [this]() -> QCoro::Task<> {
                ++newQuotes;
                co_return;
            },
        };
        // Left empty, onTeam takes the team step away altogether: the without_team case counts 7
        // steps instead of 8, and its second member ticks nothing.
        if (withTeam) config.onTeam = [this] { ++team; };
        return new OnboardingCard(std::move(config));
    }

    // Shows the card and waits for its load.
    OnboardingCard *loaded(bool withTeam = true) {
        OnboardingCard *view = card(withTeam);
        show(view, 900, 1000);
        // The card at the top, as on the dashboard, where the figures take the rest.
        static_cast<QBoxLayout *>(window->layout())->addStretch(1);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; a timeout fails the test but the view is still returned. Failed reads end the
        // wait too, because they also give onboarding() a value.
        EXPECT_TRUE(waitUntil([view] { return view->onboarding().has_value(); }, 5000));
        processEvents();
        return view;
    }

    // The row on screen (a rebuilt card drops its old rows a moment later).
    [[nodiscard]] _StepRow *row(const char *key) const {
        // isVisible() is also false while a parent is hidden, so this finds no row at all once the
        // card itself has gone.
        for (auto *r : window->findChildren<_StepRow *>(QStringLiteral("step-") + QString::fromUtf8(key))) {
            if (r->isVisible()) return r;
        }
        // ADD_FAILURE marks the test as failed and lets it run on, hence the null return.
        ADD_FAILURE() << "no row " << key;
        return nullptr;
    }

    [[nodiscard]] QString subtitle() const {
        auto *label = findByName<VLabel>(window.get(), QStringLiteral("onboarding-subtitle"));
        // Without the label the result is empty, so a check on the text fails instead of reading
        // through null.
        return label != nullptr ? label->text() : QString();
    }

    // The keys of the rows on screen, and which are done and current.
    [[nodiscard]] QStringList shownKeys() const {
        QStringList keys;
        for (auto *r : window->findChildren<_StepRow *>()) {
            if (r->isVisible()) keys << r->objectName().mid(5);
        }
        return keys;
    }

    // Gives the first visible row that says it is current, or an empty string when there is none.
    [[nodiscard]] QString currentKey() const {
        for (auto *r : window->findChildren<_StepRow *>()) {
            // Drops the five characters of "step-", so "step-systems" becomes "systems".
            if (r->isVisible() && r->current()) return r->objectName().mid(5);
        }
        return {};
    }

    [[nodiscard]] int doneCount() const {
        int n = 0;
        // && binds tighter than ?:, so a row adds 1 only when it is both visible and done.
        for (auto *r : window->findChildren<_StepRow *>()) n += r->isVisible() && r->done() ? 1 : 0;
        return n;
    }

    // Waits for the write of a mark to reach the backend.
    [[nodiscard]] bool written(int writes) const {
        // The count runs from the start of the test: the second click waits for written(2), not
        // written(1).
        return waitUntil([this, writes] { return companyWrites() >= writes; }, 5000);
    }

    // Filled by the card's callbacks. The list keeps the order of the clicks, so a wrong tab or a
    // double call both show up when it is compared.
    QList<int> tabs;
    int newQuotes = 0;
    int team = 0;
};

// --- what ticks itself -------------------------------------------------------------------------

struct LoadCase {
    const char *name;
    Json company; // columns of the company row
    bool logo;
    int members;
    int quotes;
    bool withTeam;
    int done;
    int all;
    // Key of the first step that is still open, which is the one with the primary button.
    const char *current;
    // Starts with a space, so that " 1 of 8 steps." does not also match the end of "11 of 8
    // steps.".
    const char *summary; // the end of the header's line
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of LoadCase; failures
// then print the case's name instead of its raw bytes.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

// The fixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class OnboardingLoad : public OnboardingCardTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(OnboardingLoad, TicksWhatTheDataShowsAndPointsAtTheFirstOpenStep) {
    const LoadCase &c = GetParam();
    company(c.company);
    if (c.logo) logo();
    members(c.members);
    for (int i = 1; i <= c.quotes; ++i) quote(i);
    OnboardingCard *view = loaded(c.withTeam);
    ASSERT_TRUE(view->showing());
    EXPECT_EQ(static_cast<int>(view->steps().size()), c.all);
    EXPECT_EQ(doneCount(), c.done);
    EXPECT_EQ(currentKey(), QString::fromUtf8(c.current));
    EXPECT_TRUE(subtitle().endsWith(QString::fromUtf8(c.summary))) << subtitle().toStdString();
    auto *button = row(c.current)->findChild<VButton *>(QStringLiteral("action"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->kind(), VButtonKind::primary);
    // Every other open step has the secondary button.
    for (auto *r : window->findChildren<_StepRow *>()) {
        // The current row was checked above, and done rows are passed over before the ASSERT that
        // demands a button.
        if (r->done() || r->current()) continue;
        auto *other = r->findChild<VButton *>(QStringLiteral("action"));
        ASSERT_NE(other, nullptr) << r->objectName().toStdString();
        EXPECT_EQ(other->kind(), VButtonKind::secondary) << r->objectName().toStdString();
    }
}

// Fills both text columns that the company step needs. The logo is seeded apart, so no_logo can
// use this row and still leave the step open.
const Json kComplete{{"address", "Rr. Dardania 12"}, {"phone", "+383 44 123 456"}, {"onboarding", nullptr}};

// The company step needs address, phone and logo together, and three spaces count as blank. A
// second member ticks the team step and any number of quotes ticks the quote step once, so
// second_member and first_quote both reach 2 while "systems" stays the first open step. In
// stored_ticks there is no logo, so both ticks come from the stored marks; the false for "glass"
// does not count, which gives 2 of 8 with "articles" next. A null onboarding column means nothing
// is marked yet, and the card shows.
INSTANTIATE_TEST_SUITE_P(
    Companies, OnboardingLoad,
    ::testing::Values(
        LoadCase{"new_company", kComplete, true, 1, 0, true, 1, 8, "systems", " 1 of 8 steps."},
        LoadCase{"blank_address", {{"address", "   "}, {"phone", "+383 44 123 456"}}, true, 1, 0, true, 0, 8, "company",
                 " 0 of 8 steps."},
        LoadCase{"blank_phone", {{"address", "Rr. Dardania 12"}, {"phone", ""}}, true, 1, 0, true, 0, 8, "company",
                 " 0 of 8 steps."},
        LoadCase{"no_logo", kComplete, false, 1, 0, true, 0, 8, "company", " 0 of 8 steps."},
        LoadCase{"second_member", kComplete, true, 2, 0, true, 2, 8, "systems", " 2 of 8 steps."},
        LoadCase{"first_quote", kComplete, true, 1, 3, true, 2, 8, "systems", " 2 of 8 steps."},
        LoadCase{"without_team", kComplete, true, 2, 0, false, 1, 7, "systems", " 1 of 7 steps."},
        LoadCase{"null_onboarding", {{"onboarding", nullptr}}, false, 1, 0, true, 0, 8, "company", " 0 of 8 steps."},
        LoadCase{"stored_ticks", {{"onboarding", {{"company", true}, {"systems", true}, {"glass", false}}}}, false, 1, 0,
                 true, 2, 8, "articles", " 2 of 8 steps."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OnboardingCardTest, TheButtonsOpenTheirPlaces) {
    company({});
    members(1);
    loaded();
    // Two steps share tab 0, "articles" and "shutters", so the tab number alone does not tell
    // which button was pressed.
    const std::vector<std::pair<const char *, int>> tabsOf{{"company", 5}, {"systems", 3}, {"articles", 0},
                                                           {"glass", 1},   {"colors", 2},  {"shutters", 0}};
    QList<int> expected;
    for (const auto &[key, tab] : tabsOf) {
        click(row(key)->findChild<VButton *>(QStringLiteral("action")));
        expected << tab;
    }
    // Comparing the whole list also proves one call per click, in order.
    EXPECT_EQ(tabs, expected);
    click(row("team")->findChild<VButton *>(QStringLiteral("action")));
    EXPECT_EQ(team, 1);
    click(row("quote")->findChild<VButton *>(QStringLiteral("action")));
    EXPECT_EQ(newQuotes, 1);
}

TEST_F(OnboardingCardTest, OnANarrowWindowTheButtonGoesUnderTheTextsAndBackBesideThem) {
    company({});
    members(1);
    loaded();
    // Goes back to 360 at the end, so the change is tested in both directions and not only from
    // the first layout.
    for (const auto &[width, stacked] : {std::pair{360, true}, std::pair{900, false}, std::pair{360, true}}) {
        SCOPED_TRACE(width);
        window->resize(width, 1000);
        processEvents();
        // Looked up again at each width, as a rebuilt card would have replaced the row.
        _StepRow *systems = row("systems");
        ASSERT_NE(systems, nullptr);
        EXPECT_EQ(systems->stacked(), stacked);
        // x() and y() are relative to the parent widget, so the comparisons below rely on the body
        // and the button having the same parent.
        auto *body = systems->findChild<VLabel *>(QStringLiteral("body"));
        auto *button = systems->findChild<VButton *>(QStringLiteral("action"));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(button, nullptr);
        if (stacked) {
            // Under the body, at its left edge; the body has the row's width beside the tick.
            EXPECT_GE(button->y(), body->geometry().bottom());
            EXPECT_EQ(button->x(), body->x());
        } else {
            EXPECT_GE(button->x(), body->geometry().right());
        }
        EXPECT_LE(button->geometry().right(), systems->width());
    }
    // The button has been moved several times by now; a single 3 in tabs shows that it still works
    // and is not connected twice.
    click(row("systems")->findChild<VButton *>(QStringLiteral("action")));
    EXPECT_EQ(tabs, QList<int>({3}));
}

// --- marking -----------------------------------------------------------------------------------

TEST_F(OnboardingCardTest, AnAutoTickHasNoMarkAndCannotBeUntickedWhileAHandTickCan) {
    company(kComplete);
    logo();
    members(1);
    loaded();
    // "company" ticks itself.
    ASSERT_TRUE(row("company")->done());
    EXPECT_EQ(row("company")->findChild<QWidget *>(QStringLiteral("mark-done")), nullptr);
    // Tapping the tick of a step that the data has ticked must change nothing, neither on screen
    // nor in the backend.
    click(row("company")->findChild<QWidget *>(QStringLiteral("tick")));
    processEvents();
    EXPECT_TRUE(row("company")->done());
    EXPECT_EQ(companyWrites(), 0);

    // "systems" is ticked by hand, then unticked by a tap on its tick.
    auto *mark = row("systems")->findChild<QWidget *>(QStringLiteral("mark-done"));
    ASSERT_NE(mark, nullptr);
    click(mark);
    processEvents();
    // The row is fetched anew after each click, because the rebuild drops the old one and pointers
    // into it must not be used again.
    EXPECT_TRUE(row("systems")->done());
    EXPECT_EQ(currentKey(), QStringLiteral("articles"));
    ASSERT_TRUE(written(1));
    // Only the key marked by hand is written; the automatic tick of "company" stays out of the
    // stored object.
    EXPECT_EQ(storedOnboarding(), (Json{{"systems", true}}));

    click(row("systems")->findChild<QWidget *>(QStringLiteral("tick")));
    processEvents();
    EXPECT_FALSE(row("systems")->done());
    EXPECT_EQ(currentKey(), QStringLiteral("systems"));
    ASSERT_TRUE(written(2));
    // Unticking stores false and does not remove the key.
    EXPECT_EQ(storedOnboarding(), (Json{{"systems", false}}));
}

// Seven of the eight steps are stored as done and only "quote" is open. Ticking it makes the card
// hide because nothing is left, which is worked out from the steps and must not be saved as the
// user's choice to hide.
TEST_F(OnboardingCardTest, TickingTheLastOpenStepHidesTheCardWithoutWritingHidden) {
    company({{"onboarding",
              {{"company", true}, {"systems", true}, {"articles", true}, {"glass", true}, {"colors", true},
               {"shutters", true}, {"team", true}}}});
    members(1);
    OnboardingCard *view = loaded();
    ASSERT_TRUE(view->showing());
    EXPECT_EQ(currentKey(), QStringLiteral("quote"));
    // On an open step the tick marks it done, just as "mark-done" does.
    click(row("quote")->findChild<QWidget *>(QStringLiteral("tick")));
    processEvents();
    EXPECT_FALSE(view->showing());
    EXPECT_EQ(view->height(), 0);
    ASSERT_TRUE(written(1));
    const Json stored = storedOnboarding();
    EXPECT_EQ(stored["quote"], true);
    EXPECT_FALSE(stored.contains("hidden"));
}

TEST_F(OnboardingCardTest, HideStoresHiddenForTheWholeCompany) {
    company({{"onboarding", {{"glass", true}}}});
    members(2);
    OnboardingCard *view = loaded();
    ASSERT_TRUE(view->showing());
    clickByName(window.get(), QStringLiteral("onboarding-hide"));
    processEvents();
    EXPECT_FALSE(view->showing());
    ASSERT_TRUE(written(1));
    // "hidden" is added to the marks already stored; losing "glass" here would mean the write
    // replaced the object.
    EXPECT_EQ(storedOnboarding(), (Json{{"glass", true}, {"hidden", true}}));

    // Another member's dashboard afterwards.
    OnboardingCard *other = loaded();
    // This second card has only the stored row to go by, so its being hidden shows that the choice
    // was read back from the backend.
    EXPECT_FALSE(other->showing());
    EXPECT_EQ(other->height(), 0);
}

TEST_F(OnboardingCardTest, AFailedSaveKeepsTheMarkOnScreen) {
    company({});
    members(1);
    OnboardingCard *view = loaded();
    // Set after the load and for PATCH only, so the card has its data and just the save fails.
    backend.fault("PATCH", "/rest/v1/companies", Fault::respond(500, Json{{"message", "boom"}}));
    click(row("glass")->findChild<QWidget *>(QStringLiteral("mark-done")));
    // Waits until the PATCH is no longer pending. Checking the row sooner would pass before the
    // failure had a chance to undo the mark.
    ASSERT_TRUE(waitUntil([this] {
        for (const LoggedRequest &r : backend.requests()) {
            if (r.request.method == "PATCH" && r.state != LoggedRequest::State::Pending) return true;
        }
        return false;
    }, 5000));
    processEvents();
    EXPECT_TRUE(row("glass")->done());
    EXPECT_TRUE(view->showing());
    // The column is still null: the refused write left nothing behind.
    EXPECT_EQ(storedOnboarding(), Json());
}

// --- what it cannot read -----------------------------------------------------------------------

struct UnreadableCase {
    const char *name;
    Json onboarding;
    const char *failingPath; // empty: none
};
void PrintTo(const UnreadableCase &c, std::ostream *os) { *os << c.name; }

class OnboardingUnreadable : public OnboardingCardTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(OnboardingUnreadable, HidesTheCardWithoutWritingAnything) {
    const UnreadableCase &c = GetParam();
    company({{"onboarding", c.onboarding}});
    members(1);
    // Tests the first character, so "" means no fault; the pointer itself must not be null.
    if (*c.failingPath != 0) {
        backend.fault("GET", QByteArray(c.failingPath), Fault::respond(500, Json{{"message", "boom"}}));
    }
    OnboardingCard *view = loaded();
    EXPECT_FALSE(view->showing());
    EXPECT_EQ(view->height(), 0);
    // The card treats what it cannot read as hidden, but only in memory; the checks below make
    // sure this value never replaces the stored one.
    EXPECT_EQ(*view->onboarding(), (Json{{"hidden", true}}));
    // A write that should not happen cannot be waited for, so this gives a stray one 50 ms to
    // arrive before the count.
    QTest::qWait(50);
    EXPECT_EQ(companyWrites(), 0);
    EXPECT_EQ(storedOnboarding(), c.onboarding);
}

// The first three hold JSON that is not an object. The other four store a valid empty object and
// fail one read each, so that read alone is the reason for hiding.
INSTANTIATE_TEST_SUITE_P(
    Rows, OnboardingUnreadable,
    ::testing::Values(UnreadableCase{"text", "done", ""}, UnreadableCase{"list", Json::array({"company"}), ""},
                      UnreadableCase{"number", 3, ""},
                      UnreadableCase{"company_fails", Json::object(), "/rest/v1/companies"},
                      UnreadableCase{"quotes_fail", Json::object(), "/rest/v1/quotes"},
                      UnreadableCase{"members_fail", Json::object(), "/rest/v1/memberships"},
                      UnreadableCase{"logo_fails", Json::object(), "/rest/v1/company_assets"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OnboardingCardTest, AMissingCompanyRowHidesTheCard) {
    // With no row to read, the load must still finish, or loaded() would time out.
    backend.tables().clear("companies");
    OnboardingCard *view = loaded();
    EXPECT_FALSE(view->showing());
    EXPECT_EQ(companyWrites(), 0);
}

TEST_F(OnboardingCardTest, TheFourReadsRunAtTheSameTime) {
    company(kComplete);
    members(1);
    // The company row never comes; the other three reads go out all the same.
    backend.fault("GET", "/rest/v1/companies", Fault::hang());
    // Leaves only the card's own requests in the log, which the count of four depends on.
    backend.clearRequests();
    // Uses card() and not loaded(), because with the company read hanging onboarding() never gets
    // a value.
    OnboardingCard *view = card();
    show(view, 900, 600);
    ASSERT_TRUE(waitUntil([this] { return backend.requests().size() >= 4; }, 5000));
    QStringList tables;
    for (const LoggedRequest &r : backend.requests()) {
        // Split at "/", the path "/rest/v1/companies?..." has an empty part 0 and the table in
        // part 3; the second cut removes the query.
        tables << QString::fromUtf8(r.request.path()).section(QLatin1Char('/'), 3, 3).section(QLatin1Char('?'), 0, 0);
        if (tables.last() == QLatin1String("companies")) {
            EXPECT_NE(r.state, LoggedRequest::State::Answered);
        }
    }
    // Reads sent together may arrive in any order, so the names are sorted before comparing.
    tables.sort();
    EXPECT_EQ(tables, QStringList({"companies", "company_assets", "memberships", "quotes"}));
    EXPECT_FALSE(view->onboarding().has_value());
    EXPECT_FALSE(view->showing());
}

TEST_F(OnboardingCardTest, EveryReadIsScopedByTheCompany) {
    company(kComplete);
    logo();
    members(1);
    backend.clearRequests();
    loaded();
    int reads = 0;
    for (const QByteArray &line : withNames(backend.requestLines())) {
        if (!line.startsWith("GET /rest/v1/")) continue;
        ++reads;
        EXPECT_TRUE(line.contains("company_id=eq.c-1") || line.contains("id=eq.c-1")) << line.toStdString();
    }
    // Keeps the loop from passing on an empty log, and makes a newly added read show up here.
    EXPECT_EQ(reads, 4);
}

} // namespace
} // namespace tesmaro::test
