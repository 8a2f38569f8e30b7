// The visit agenda against the local backend in a zone with DST and at a fixed "now" (Monday
// 14.12.2026, 10:00 in Belgrade): tabs and day headers, cards and their buttons, Start and
// Finish, rights, the editor with its defaults, checks and writes, and grabs in both palettes.
#include "features/field/field_page.h"

#include "app/push.h"
#include "core/clock.h"
#include "features/field/visit_card.h"
#include "shared/loader_base.h"
#include "shared/v_button.h"
#include "shared/v_calendar.h"
#include "shared/v_date_box.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/v_select.h"
#include "shared/v_tabs.h"
#include "shared/v_text_input.h"
#include "shared/overlay_layer.h"
#include "tests/features/field/field_fixture.h"
#include "tests/features/field/zone_scope.h"

#include <set>
#include "tests/shared/dialog_screen.h"
#include "tests/support/double_press.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/pixel_probe.h"
#include "core/v_theme_x.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>

namespace tesmaro::test {
namespace {

// Real elapsed time (animations run), a wall clock that stays where the test puts it.
class AgendaClock final : public Clock {
public:
    // QElapsedTimer gives a meaningful elapsed() only after start(), so it is started together
    // with the clock.
    AgendaClock() { _timer.start(); }
    [[nodiscard]] qint64 elapsedMs() const override { return _timer.elapsed(); }
    // This value moves only when a test assigns _now, so day headers, defaults and completion
    // stamps can be compared with exact values.
    [[nodiscard]] QDateTime now() const override { return _now; }
    QDateTime _now;

private:
    QElapsedTimer _timer;
};

// A stored timestamp as UTC ISO-8601 with milliseconds, whatever offset the backend wrote.
std::string instant(const Json &value) {
    // A null or other non-string value becomes the word none, so a comparison fails with readable
    // text instead of throwing from get.
    if (!value.is_string()) return "none";
    return QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs)
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Reads the date and time in the process's local zone, which the fixture sets to Belgrade.
// 14.12.2026 09:00 gives 2026-12-14T08:00:00.000Z, and a summer date would be two hours back
// instead of one.
std::string utcOf(QDate date, QTime time) {
    return QDateTime(date, time, Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Shows the agenda at a fixed time and gives the tests a vocabulary for it. showPage and chooseTab
// wait until the list has loaded; cards, shown, cardOf and headers then read it. For the editor
// the usual path is openNew or openCard, then typeField or pickLabel, then pressInDialog, and last
// waitToast for a save or formError for a refusal. storedVisit and newestVisit look into the
// backend's table, so a test can compare what the screen says with what was written.
class FieldPageTest : public FieldFixture {
protected:
    void SetUp() override {
        FieldFixture::SetUp();
        // LocalTime already means Belgrade here, because the zone member is built before SetUp
        // runs. 10:00 there is 09:00 UTC in December.
        clock._now = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::LocalTime).toUTC();
        Clock::install(&clock);
    }
    void TearDown() override {
        // The base class takes the window down while the fixed clock is still installed. Only then
        // is the clock uninstalled, and that has to happen before the fixture, and the clock
        // member with it, is destroyed.
        FieldFixture::TearDown();
        Clock::install(nullptr);
    }

    void showPage(const QString &role = QStringLiteral("owner"), QSize size = {760, 1000}, Lang lang = Lang::en) {
        // The role goes to the page alone; the backend still sees the signed-in owner. A test with
        // another role therefore checks what the page offers, not what the backend permits.
        page = new FieldPage(repo, Company(companyId, QStringLiteral("Dritare Sh.p.k."), role, false));
        show(page, size, lang);
        waitLoaded();
    }

    void waitLoaded() {
        processEvents();
        // The loader must be idle and a body must be up, either the list or the empty state,
        // before cards are read. ASSERT_TRUE returns from this helper alone; the calling test
        // carries on after it.
        ASSERT_TRUE(waitUntil([this] {
            return !page->loader()->loading() &&
                   (findByName(page, QStringLiteral("fieldScroll")) != nullptr || findByName(page, QStringLiteral("fieldEmpty")) != nullptr);
        }, 5000));
        processEvents();
    }

    void chooseTab(int tab) {
        // Tab 0 is Upcoming with the open visits, tab 1 holds the closed ones, done or cancelled,
        // and tab 2 holds all of them.
        clickByName(page, QStringLiteral("tab-%1").arg(tab));
        waitLoaded();
    }

    [[nodiscard]] std::vector<VisitCard *> cards() const {
        std::vector<VisitCard *> out;
        // findChildren walks the object tree in child order, and the tests take that as the order
        // on screen. Cards may be replaced when the list loads, so most tests ask again after a
        // change instead of keeping a pointer.
        for (VisitCard *card : page->findChildren<VisitCard *>()) out.push_back(card);
        return out;
    }
    [[nodiscard]] std::vector<std::string> shown() const {
        std::vector<std::string> out;
        // Turns row ids back into the short names given to addVisit, so expected lists can be
        // written as v-old or v-today.
        for (VisitCard *card : cards()) out.push_back(withNames(card->row()["id"].get<std::string>()));
        return out;
    }
    [[nodiscard]] VisitCard *cardOf(const std::string &name) const {
        for (VisitCard *card : cards()) {
            if (card->row()["id"] == idFor(name)) return card;
        }
        // Null is a normal answer: tests use it to see that a visit has left the current tab.
        return nullptr;
    }
    [[nodiscard]] QStringList headers() const {
        QStringList out;
        for (VLabel *label : page->findChildren<VLabel *>(QStringLiteral("fieldDay"))) out << label->text();
        return out;
    }

    Json planned(const std::string &name, QDate day, QTime time, const Json &more = Json::object()) {
        // The visit ends two hours after its start, so 14:00 gives an end of 16:00 on the card.
        Json values{{"status", "planned"}, {"starts_at", utcOf(day, time)}, {"ends_at", utcOf(day, time.addSecs(7200))}};
        // Runs after the defaults, so a key in more replaces them: passing a status of done turns
        // the planned visit into a closed one.
        for (const auto &[key, value] : more.items()) values[key] = value;
        return addVisit(name, values);
    }

    // --- the editor ---
    [[nodiscard]] QWidget *dialog() const {
        // Answers null both when nothing is open and when the top layer holds something other than
        // a dialog frame. Waiting for null is therefore how the tests see that the editor has
        // closed.
        OverlayLayer *top = navigator->topLayer();
        return top != nullptr ? qobject_cast<VDialogFrame *>(top->content()) : nullptr;
    }
    bool waitDialog() {
        return waitUntil([this] { return dialog() != nullptr; }, 5000);
    }
    void typeField(const char *key, const QString &text) const {
        auto *input = requireByName<VTextInput>(dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
        if (input == nullptr) return;
        QWidget *editor = input->editor();
        click(editor);
        // Fields may open with a default such as 09:00, so the old text is selected and deleted
        // first; otherwise the new text would be typed into it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        typeAny(editor, text);
        processEvents();
    }
    [[nodiscard]] VSelect *select(const char *key) const {
        return requireByName<VSelect>(dialog(), QStringLiteral("field-") + QString::fromUtf8(key));
    }
    [[nodiscard]] QString selectedLabel(const char *key) const {
        VSelect *box = select(key);
        // A negative index means that nothing is selected, and it must not be used to index the
        // options. Of each option pair, second is the text shown.
        if (box == nullptr || box->selectedIndex() < 0) return {};
        return box->options()[static_cast<std::size_t>(box->selectedIndex())].second;
    }
    void pickLabel(const char *key, const QString &label) const {
        VSelect *box = select(key);
        ASSERT_NE(box, nullptr);
        // Stays at -1 when no option has the label, which fails the assertion below. The loop does
        // not stop at a match, so among equal labels the last one counts. The position also names
        // the row in the menu: index 2 is clicked as option-2.
        int index = -1;
        for (std::size_t i = 0; i < box->options().size(); ++i) {
            if (box->options()[i].second == label) index = static_cast<int>(i);
        }
        ASSERT_GE(index, 0) << label.toStdString();
        click(box);
        processEvents();
        // The menu opens and closes through the event loop. Waiting for both ends keeps the click
        // from coming before the menu exists, and the next action from meeting a menu that is
        // still open.
        ASSERT_TRUE(waitUntil([this] { return findByName(navigator, QStringLiteral("selectMenu")) != nullptr; }, 3000));
        clickByName(findByName(navigator, QStringLiteral("selectMenu")), QStringLiteral("option-%1").arg(index));
        processEvents();
        ASSERT_TRUE(waitUntil([this] { return findByName(navigator, QStringLiteral("selectMenu")) == nullptr; }, 3000));
        EXPECT_EQ(box->selectedIndex(), index);
    }
    void pressInDialog(const char *name) const {
        clickByName(dialog(), QString::fromUtf8(name));
        processEvents();
    }
    [[nodiscard]] QString formError() const {
        auto *label = findByName<VLabel>(dialog(), QStringLiteral("formError"));
        // A label that exists but is hidden counts as no error, so an empty answer means that the
        // user sees none.
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    bool waitToast(const QString &text) {
        // Looks through all toasts since the list was last cleared. A test that expects the same
        // text twice has to clear toasts in between, or the second wait ends at once on the first
        // toast.
        return waitUntil([&] { return toasts.contains(text); }, 5000);
    }
    void openNew() {
        clickByName(page, QStringLiteral("fieldNewVisit"));
        ASSERT_TRUE(waitDialog());
        processEvents();
    }
    void openCard(const std::string &name) {
        VisitCard *card = cardOf(name);
        ASSERT_NE(card, nullptr) << name;
        // The press goes to a fixed point near the card's top left corner, so that it lands on the
        // card itself and opens the editor instead of pressing Start or Finish.
        click(card, QPoint(80, 12));
        ASSERT_TRUE(waitDialog());
        processEvents();
    }
    // The one visit that was not there before.
    [[nodiscard]] Json newestVisit(const std::set<std::string> &before) {
        for (const Json &row : backend.tables().rows(QStringLiteral("visits"))) {
            // Finds the row by its id and not by its position, so the order of the table does not
            // matter. With nothing new the answer is null, which callers catch with is_object.
            if (!before.contains(row["id"].get<std::string>())) return row;
        }
        return nullptr;
    }
    [[nodiscard]] std::set<std::string> visitIds() {
        std::set<std::string> out;
        for (const Json &row : backend.tables().rows(QStringLiteral("visits"))) out.insert(row["id"].get<std::string>());
        return out;
    }

    // A field worker of the company (the owner stays signed in).
    QString addFieldWorker() {
        const QString worker = auth.addUser(QStringLiteral("besa@example.com"), QString::fromLatin1(kTestPassword));
        addMember(companyId, worker, QStringLiteral("field"));
        return worker;
    }

    // Declared before the clock and built with the fixture, so the zone is in force before SetUp
    // computes the fixed time, and it is released after the members below it.
    ZoneScope zone{"Europe/Belgrade"};
    AgendaClock clock;
    FieldPage *page = nullptr;
};

// Has to stay the date that SetUp gives the clock, since the tests place visits by offsets from it
// and expect the TODAY and TOMORROW headers to match.
const QDate kToday(2026, 12, 14);

TEST_F(FieldPageTest, UpcomingListsOverdueFirstThenTodayAndTomorrowWithTheirHeaders) {
    const Json customer = addCustomer("Arben Hoxha", {{"phone", "+355 69 111"}});
    const QString worker = auth.addUser(QStringLiteral("besa@example.com"), QString::fromLatin1(kTestPassword),
                                        Json{{"full_name", "Besa Kola"}});
    addMember(companyId, worker, QStringLiteral("field"));
    planned("v-old", kToday.addDays(-7), QTime(9, 0), {{"customer_id", customer["id"]}});
    // The second assignee id belongs to no member. The details line expected below names just the
    // real worker, so an unknown id is left out and not shown raw.
    planned("v-today", kToday, QTime(14, 0),
            {{"customer_id", customer["id"]}, {"address", "Rruga Durrësit 5"}, {"assignees", Json::array({worker.toStdString(), idFor("nobody")})},
             {"notes", "Bring the long ladder"}});
    planned("v-late", kToday.addDays(-1), QTime(23, 30)); // UTC 22:30 the day before: still the 13th here
    // 23:30 UTC on the 14th is 00:30 on the 15th in Belgrade, so the card belongs under TOMORROW
    // and shows 00:30. Grouping by the UTC date would put it under today.
    addVisit("v-utc", {{"status", "on_the_way"}, {"kind", "installation"}, {"starts_at", "2026-12-14T23:30:00.000Z"}});
    planned("v-cancelled", kToday, QTime(8, 0), {{"status", "cancelled"}});
    planned("v-done", kToday, QTime(7, 0), {{"status", "done"}});
    // Without starts_at there is no day to sort by; the visit is still listed, last, under a
    // header that is just a dash.
    addVisit("v-undated", {{"status", "planned"}});
    showPage();
    // Seven of the visits above are added but five are shown: the done and the cancelled one are
    // closed and do not belong on Upcoming, although both start today.
    EXPECT_EQ(shown(), (std::vector<std::string>{"v-old", "v-late", "v-today", "v-utc", "v-undated"}));
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("MONDAY, 07.12.2026"), QStringLiteral("SUNDAY, 13.12.2026"),
                                      QStringLiteral("TODAY · MONDAY, 14.12.2026"), QStringLiteral("TOMORROW · TUESDAY, 15.12.2026"),
                                      QStringLiteral("–")}));
    VisitCard *today = cardOf("v-today");
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->title(), QStringLiteral("Measurement · Arben Hoxha"));
    EXPECT_EQ(today->details(), QStringLiteral("Rruga Durrësit 5 · +355 69 111 · Besa Kola"));
    EXPECT_EQ(today->timeText(), QStringLiteral("14:00"));
    EXPECT_EQ(requireByName<VLabel>(today, QStringLiteral("visitEnd"))->text(), QStringLiteral("16:00"));
    EXPECT_EQ(requireByName<VLabel>(today, QStringLiteral("visitNotes"))->text(), QStringLiteral("Bring the long ladder"));
    EXPECT_EQ(today->chip(), QStringLiteral("Planned"));
    EXPECT_EQ(today->action()->label(), QStringLiteral("Start"));
    VisitCard *utc = cardOf("v-utc");
    EXPECT_EQ(utc->title(), QStringLiteral("Installation · –"));
    EXPECT_EQ(utc->timeText(), QStringLiteral("00:30"));
    // No end time is shown without an end.
    EXPECT_FALSE(requireByName<VLabel>(utc, QStringLiteral("visitEnd"))->isVisibleTo(utc));
    EXPECT_TRUE(utc->installation());
    EXPECT_EQ(utc->chip(), QStringLiteral("On the way"));
    EXPECT_EQ(utc->action()->label(), QStringLiteral("Finish")); // not Start
    saveGrab(window.get(), QStringLiteral("field/agenda_upcoming"));
}

struct AgendaTabShown {
    int tab;
    std::vector<std::string> ids;
};

TEST_F(FieldPageTest, DoneRunsBackwardAndCancelledVisitsHaveNoButton) {
    planned("v-open", kToday, QTime(9, 0));
    planned("v-done-old", kToday.addDays(-3), QTime(9, 0), {{"status", "done"}});
    planned("v-cancelled", kToday.addDays(-1), QTime(9, 0), {{"status", "cancelled"}});
    showPage();
    // The page opens on tab 0, so this order makes each choice a real change of tab. Done lists
    // the 13th before the 11th; All runs forward from the 11th to the 14th; Upcoming keeps the
    // open visit alone.
    const AgendaTabShown cases[] = {{1, {"v-cancelled", "v-done-old"}}, {2, {"v-done-old", "v-cancelled", "v-open"}},
                                    {0, {"v-open"}}};
    for (const AgendaTabShown &c : cases) {
        SCOPED_TRACE(c.tab);
        chooseTab(c.tab);
        EXPECT_EQ(page->tab(), c.tab);
        EXPECT_EQ(shown(), c.ids);
        if (c.tab == 1) {
            EXPECT_EQ(cardOf("v-cancelled")->chip(), QStringLiteral("Cancelled"));
            EXPECT_EQ(cardOf("v-cancelled")->action(), nullptr);
            EXPECT_EQ(cardOf("v-done-old")->action(), nullptr);
            saveGrab(window.get(), QStringLiteral("field/agenda_done"));
        }
    }
    // Done is read newest first, filtered on the server to the closed visits; the other tabs
    // read the visits before now backward too, but only the open ones or all of them.
    int closedBackward = 0;
    for (const QByteArray &line : backend.requestLines()) {
        if (line.startsWith("GET /rest/v1/visits") && line.contains("order=starts_at.desc") && line.contains("status=in.")) {
            ++closedBackward;
        }
    }
    // Tab 1 was chosen once, so one such request is expected; a second would mean that another tab
    // filters by closed visits too, or that Done loaded twice.
    EXPECT_EQ(closedBackward, 1);
}

TEST_F(FieldPageTest, AnEmptyTabInvitesToPlanAVisit) {
    // With no visits at all waitLoaded ends on the empty state, so the page is ready here without
    // a single card.
    showPage();
    EXPECT_NE(findByName(page, QStringLiteral("fieldEmpty")), nullptr);
    EXPECT_NE(findByName(page, QStringLiteral("fieldEmptyAdd")), nullptr);
}

TEST_F(FieldPageTest, StartAndFinishWriteTheStatusAndFinishStampsTheTime) {
    planned("v-1", kToday, QTime(9, 0));
    showPage();
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    waitLoaded();
    EXPECT_EQ(storedVisit(idFor("v-1"))["status"], "in_progress");
    EXPECT_TRUE(storedVisit(idFor("v-1"))["completed_at"].is_null());
    ASSERT_TRUE(waitUntil([this] { return cardOf("v-1") != nullptr && cardOf("v-1")->chip() == QStringLiteral("In progress"); }, 5000));
    // Finish ends with the same Saved toast as Start, so the first one is removed before the
    // second is awaited.
    toasts.clear();
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    waitLoaded();
    const Json stored = storedVisit(idFor("v-1"));
    EXPECT_EQ(stored["status"], "done");
    ASSERT_TRUE(stored["completed_at"].is_string());
    // Two QDateTime values are equal when they name the same instant, whatever offset the text
    // carries. Equality with the fixed clock shows that the stamp comes from the app's Clock,
    // 09:00 UTC here, and not from real time.
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(stored["completed_at"].get<std::string>()), Qt::ISODateWithMs),
              clock.now());
    ASSERT_TRUE(waitUntil([this] { return cardOf("v-1") == nullptr; }, 5000)); // gone from Upcoming
}

// A failure that a retry may mend keeps the generic text; one that it cannot is said in words.
struct FailedChange {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores, as GoogleTest demands.
    const char *name;
    bool deleted; // the visit is gone meanwhile, else the backend fails once with this status and code
    // Read only when deleted is false; the deleted case fills it and the code with 0 and an empty
    // text.
    int status;
    const char *code;
    const char *toast;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailedChange. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailedChange &c, std::ostream *os) { *os << c.name; }

class FieldPageFailure : public FieldPageTest, public ::testing::WithParamInterface<FailedChange> {};

TEST_P(FieldPageFailure, AFailedStatusChangeShowsTheErrorAndKeepsTheList) {
    planned("v-1", kToday, QTime(9, 0));
    showPage();
    // This comes after the page has loaded, so the card is still on screen and its button sends an
    // update for a row that no longer exists.
    if (GetParam().deleted) backend.tables().clear(QStringLiteral("visits")); // the update reaches no row
    else backend.fault("PATCH", "/rest/v1/visits", Fault::respond(GetParam().status, {{"code", GetParam().code}, {"message", "refused"}}, 1));
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitToast(QString::fromUtf8(GetParam().toast)));
    EXPECT_FALSE(toasts.contains(QStringLiteral("Saved")));
    ASSERT_NE(cardOf("v-1"), nullptr);
    // The button has to leave its busy state after a failure, or the user could not try again.
    EXPECT_FALSE(cardOf("v-1")->action()->busy());
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldPageFailure,
                         ::testing::Values(FailedChange{"deleted_meanwhile", true, 0, "", "This visit was deleted meanwhile or is no longer yours."},
                                           FailedChange{"backend_fault", false, 500, "57014", "Something went wrong. Please try again."},
                                           FailedChange{"text_too_long", false, 400, "22001", "A text is too long. Shorten it and save again."}),
                         [](const auto &info) { return std::string(info.param.name); });

// A measurement sent from the field still read "Planned" with "Start" on the office's agenda
// until the list loaded again. The notification of the send brings the visit to its card at once,
// in place: the same card, now "Done" without a button; nothing else of the list is loaded again.
TEST_F(FieldPageTest, AMeasurementSentFromTheFieldShowsOnItsCardAtOnce) {
    // This creates the worker and also switches the session to him, while userId still holds the
    // owner's id. The session and Offline are two separate settings, so both are put back to the
    // owner before the page is shown.
    const QString worker = signInField();
    const QString owner = userId;
    signInAs(QStringLiteral("owner@example.com"));
    Offline::instance().setUserId(owner);
    planned("v-1", kToday, QTime(9, 0), {{"assignees", Json::array({worker.toStdString()})}, {"created_by", owner.toStdString()}});
    planned("v-2", kToday, QTime(14, 0));
    showPage();
    VisitCard *card = cardOf("v-1");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->chip(), QStringLiteral("Planned"));
    ASSERT_NE(card->action(), nullptr);
    EXPECT_EQ(card->action()->label(), QStringLiteral("Start"));
    VisitCard *other = cardOf("v-2");
    // The pointer rests on the card's Start while the worker sends the measurement elsewhere.
    hover(card->action(), card->action()->rect().center());

    // The worker exists by now, so this call just signs him in again. The page stays open with the
    // owner's role while the measurement is sent in the worker's name.
    signInField();
    const Json sent{{"contact_name", "Arta Berisha"}, {"status", "done"}, {"sent_at", "2026-12-14T09:30:00.000Z"},
                    {"completed_at", "2026-12-14T09:30:00.000Z"},
                    {"measurements", Json::array({Json{{"kind", "window2"}, {"width", 1200}, {"height", 1400}, {"qty", 1}}})}};
    awaitTask(repo.updateDraftMeasurement(qidFor("v-1"), sent));
    signInAs(QStringLiteral("owner@example.com"));
    Offline::instance().setUserId(owner);
    std::optional<Json> told;
    // The notification is taken from the backend's table and not written by hand, so the test also
    // covers that the send produced one for the owner. Should several match, the last is used.
    for (const Json &row : backend.tables().rows(QStringLiteral("notifications"))) {
        if (row["kind"] == "measurement_sent" && row["user_id"] == owner.toStdString()) told = row;
    }
    ASSERT_TRUE(told.has_value());
    // Drops the requests of the first load and of the send, so that the count below covers just
    // what the notification sets off.
    backend.clearRequests();
    Q_EMIT Push::instance().incoming(AppNotification::fromJson(*told));
    ASSERT_TRUE(waitUntil([this] { return cardOf("v-1") != nullptr && cardOf("v-1")->chip() == QStringLiteral("Done"); }, 5000));
    processEvents();
    // Comparing pointers is the proof that the cards were updated in place: a reloaded list with
    // new cards would show the same texts but fail here.
    EXPECT_EQ(cardOf("v-1"), card);
    EXPECT_EQ(cardOf("v-2"), other);
    EXPECT_EQ(card->action(), nullptr);
    EXPECT_EQ(card->row()["status"], "done");
    EXPECT_EQ(other->chip(), QStringLiteral("Planned"));
    // One read of that visit, no load of the list.
    int reads = 0;
    for (const QByteArray &line : backend.requestLines()) reads += line.startsWith("GET /rest/v1/visits") ? 1 : 0;
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(toasts.isEmpty());
    saveGrab(window.get(), QStringLiteral("field/agenda_sent_in_place"));
    // A press on the card opens the visit as it is now.
    click(card, QPoint(80, 20));
    ASSERT_TRUE(waitDialog());
    EXPECT_EQ(requireByName<VLabel>(dialog(), QStringLiteral("dialogTitle"))->text(), QStringLiteral("Measurement"));
}

TEST_F(FieldPageTest, AStartPressedTwiceWritesOnce) {
    planned("v-1", kToday, QTime(9, 0));
    showPage();
    VButton *start = cardOf("v-1")->action();
    // The button must be busy as soon as the click returns, before any answer from the backend,
    // because the second click follows with no event processing asked for in between.
    click(start);
    EXPECT_TRUE(start->busy());
    click(start);
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    waitLoaded();
    EXPECT_EQ(requestsTo("PATCH /rest/v1/visits"), 1);
}

// A double press on Start starts the visit and nothing more: the Finish that takes Start's place
// under the pointer is not pressed by the second press, which began on Start.
TEST_F(FieldPageTest, ADoublePressOnStartDoesNotFinishTheVisit) {
    planned("v-1", kToday, QTime(9, 0));
    showPage();
    VButton *start = cardOf("v-1")->action();
    ASSERT_EQ(start->label(), QStringLiteral("Start"));
    // Taken in window coordinates before the first press, since the Start button may be gone by
    // the second one.
    const QPoint at = start->mapTo(window.get(), start->rect().center());
    // The callback runs between the two presses and holds the second back until Finish is visible
    // and covers the very point being pressed. Without that the second press could hit nothing,
    // and the test would pass without proving anything.
    doublePress(window.get(), at, [&] {
        ASSERT_TRUE(waitUntil([&] {
            VisitCard *card = cardOf("v-1");
            VButton *finish = card != nullptr ? card->action() : nullptr;
            return finish != nullptr && finish->isVisible() && finish->label() == QStringLiteral("Finish") &&
                   QRect(finish->mapTo(window.get(), QPoint(0, 0)), finish->size()).contains(at);
        }, 5000));
    });
    // Leaves time for a wrongly sent second update to reach the backend before the requests are
    // counted.
    QTest::qWait(300);
    waitLoaded();
    EXPECT_EQ(requestsTo("PATCH /rest/v1/visits"), 1);
    EXPECT_EQ(storedVisit(idFor("v-1"))["status"], "in_progress");
    ASSERT_NE(cardOf("v-1"), nullptr);
    EXPECT_EQ(cardOf("v-1")->chip(), QStringLiteral("In progress"));
}

TEST_F(FieldPageTest, ReadOnlyRolesSeeTheListWithoutButtonsAndCardsDoNothing) {
    planned("v-1", kToday, QTime(9, 0));
    planned("v-2", kToday, QTime(11, 0), {{"status", "in_progress"}});
    // For an owner the first visit would offer Start and the second Finish, so the missing buttons
    // come from the role and not from the status.
    showPage(QStringLiteral("production"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"v-1", "v-2"}));
    EXPECT_EQ(findByName(page, QStringLiteral("fieldNewVisit")), nullptr);
    EXPECT_NE(findByName(page, QStringLiteral("fieldTabs")), nullptr);
    for (VisitCard *card : cards()) EXPECT_EQ(card->action(), nullptr);
    click(cardOf("v-1"), QPoint(80, 12));
    processEvents();
    // That something does not open can be seen only after some time, so the dialog gets 100 ms to
    // appear before it is checked for absence.
    QTest::qWait(100);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(FieldPageTest, ANewVisitStartsTomorrowAt9ForTwoHoursAndStoresItsValues) {
    const Json customer = addCustomer("Arben Hoxha", {{"address", "Rruga 1"}, {"city", "Tirana"}, {"phone", "049 111 222"}});
    const QString worker = auth.addUser(QStringLiteral("besa@example.com"), QString::fromLatin1(kTestPassword),
                                        Json{{"full_name", "Besa Kola"}});
    addMember(companyId, worker, QStringLiteral("field"));
    const QString gone = auth.addUser(QStringLiteral("gone@example.com"), QString::fromLatin1(kTestPassword),
                                      Json{{"full_name", "Gone Member"}});
    // Added with false as the last argument, unlike the worker above, and for that reason not
    // expected among the assignees below.
    addMember(companyId, gone, QStringLiteral("field"), false);
    showPage();
    openNew();
    EXPECT_EQ(selectedLabel("kind"), QStringLiteral("Measurement"));
    EXPECT_EQ(requireByName<VDateBox>(dialog(), QStringLiteral("field-date"))->date(), kToday.addDays(1));
    EXPECT_EQ(requireByName<VTextInput>(dialog(), QStringLiteral("field-time"))->text(), QStringLiteral("09:00"));
    EXPECT_EQ(requireByName<VTextInput>(dialog(), QStringLiteral("field-hours"))->text(), QStringLiteral("2"));
    EXPECT_EQ(selectedLabel("assignee"), QStringLiteral("Unassigned"));
    QStringList who;
    for (const auto &option : select("assignee")->options()) who << option.second;
    // The owner has no full name here and is listed by email, while the worker appears by name.
    // Unassigned comes first and is the default.
    EXPECT_EQ(who, (QStringList{QStringLiteral("Unassigned"), QStringLiteral("owner@example.com"), QStringLiteral("Besa Kola")}));
    // A customer is required.
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Customer: is required"));
    pickLabel("customer_id", QStringLiteral("Arben Hoxha"));
    pickLabel("assignee", QStringLiteral("Besa Kola"));
    // A single-digit hour is accepted, and the duration below uses a decimal comma: 1,5 means an
    // hour and a half.
    typeField("time", QStringLiteral("9:05"));
    typeField("hours", QStringLiteral("1,5"));
    typeField("notes", QStringLiteral("Ring twice"));
    saveGrab(window.get(), QStringLiteral("field/agenda_editor_new"));
    const std::set<std::string> before = visitIds();
    pressInDialog("save");
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    const Json stored = newestVisit(before);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["kind"], "measurement");
    EXPECT_EQ(stored["status"], "planned"); // the table's default: Start is offered
    EXPECT_EQ(stored["customer_id"], customer["id"]);
    // 09:05 on the 15th in Belgrade is 08:05 UTC, and 90 minutes later is 09:35 UTC.
    EXPECT_EQ(instant(stored["starts_at"]), "2026-12-15T08:05:00.000Z");
    EXPECT_EQ(instant(stored["ends_at"]), "2026-12-15T09:35:00.000Z");
    // Nobody typed an address, so it is put together from the customer's address and city.
    EXPECT_EQ(stored["address"], "Rruga 1, Tirana");
    EXPECT_EQ(stored["assignees"], Json::array({worker.toStdString()}));
    EXPECT_EQ(stored["notes"], "Ring twice");
    EXPECT_EQ(stored["created_by"], userId.toStdString());
    // The field worker reads no customers: the measurement names whom to measure itself.
    EXPECT_EQ(stored["contact_name"], "Arben Hoxha");
    EXPECT_EQ(stored["contact_phone"], "049 111 222");
    waitLoaded();
    ASSERT_TRUE(waitUntil([this] { return cards().size() == 1; }, 5000));
    EXPECT_EQ(cards()[0]->action()->label(), QStringLiteral("Start"));
}

struct AgendaFormCase {
    const char *name;
    const char *time;
    const char *hours;
    const char *address;
    // With nullopt the customer is created without an address, which is how a case reaches an
    // empty stored address.
    std::optional<std::string> customerAddress;
    const char *error;    // nullptr: saved
    // This and the two fields below are null in the refused cases, where the test returns before
    // it compares them.
    const char *startsAt; // when saved
    const char *endsAt;
    const char *stored;
};

class FieldEditorChecks : public FieldPageTest, public ::testing::WithParamInterface<AgendaFormCase> {};

TEST_P(FieldEditorChecks, RefusesOrStores) {
    const AgendaFormCase &c = GetParam();
    Json more = Json::object();
    if (c.customerAddress) more["address"] = *c.customerAddress;
    addCustomer("Arben Hoxha", more);
    showPage();
    openNew();
    pickLabel("customer_id", QStringLiteral("Arben Hoxha"));
    typeField("time", QString::fromUtf8(c.time));
    typeField("hours", QString::fromUtf8(c.hours));
    typeField("address", QString::fromUtf8(c.address));
    // Taken before the press, so that a refusal can be shown to have written nothing and a save to
    // have added a new row.
    const std::set<std::string> before = visitIds();
    pressInDialog("save");
    if (c.error != nullptr) {
        EXPECT_EQ(formError(), QString::fromUtf8(c.error));
        EXPECT_NE(dialog(), nullptr);
        EXPECT_EQ(visitIds(), before);
        saveGrab(window.get(), QStringLiteral("field/agenda_editor_error_") + QString::fromUtf8(c.name));
        return;
    }
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    const Json stored = newestVisit(before);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(instant(stored["starts_at"]), c.startsAt);
    EXPECT_EQ(instant(stored["ends_at"]), c.endsAt);
    EXPECT_EQ(stored["address"], c.stored);
}

// A blank duration counts as two hours, 08:00 to 10:00 UTC, and 0,25 is 15 minutes, 08:30 to
// 08:45. The upper limit of 1000 hours is itself allowed: that is 41 days and 16 hours, so 15.12.
// 22:59 UTC ends on 26.01. at 14:59, while 1000,5 is refused. A typed address wins over the
// customer's.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldEditorChecks,
    ::testing::Values(
        AgendaFormCase{"blank_duration", "09:00", "", "", std::nullopt, nullptr, "2026-12-15T08:00:00.000Z", "2026-12-15T10:00:00.000Z", ""},
        AgendaFormCase{"address_alone", "9:30", "0,25", "", "Main 2", nullptr, "2026-12-15T08:30:00.000Z", "2026-12-15T08:45:00.000Z", "Main 2"},
        AgendaFormCase{"typed_address", "23:59", "1000", "Rruga 9", "Main 2", nullptr, "2026-12-15T22:59:00.000Z",
                       "2027-01-26T14:59:00.000Z", "Rruga 9"},
        AgendaFormCase{"hour_24", "24:00", "2", "", std::nullopt, "Time must look like 09:30.", nullptr, nullptr, nullptr},
        AgendaFormCase{"dot", "9.30", "2", "", std::nullopt, "Time must look like 09:30.", nullptr, nullptr, nullptr},
        AgendaFormCase{"zero_hours", "09:00", "0", "", std::nullopt, "Duration must be more than 0 and at most 1000 hours.", nullptr,
                       nullptr, nullptr},
        AgendaFormCase{"negative_hours", "09:00", "-2", "", std::nullopt, "Duration must be more than 0 and at most 1000 hours.",
                       nullptr, nullptr, nullptr},
        AgendaFormCase{"too_many_hours", "09:00", "1000,5", "", std::nullopt,
                       "Duration must be more than 0 and at most 1000 hours.", nullptr, nullptr, nullptr},
        // Not a number at all: refused, not taken as a blank two hours.
        AgendaFormCase{"unreadable_hours", "09:00", "1,2,3", "", std::nullopt,
                       "Duration must be more than 0 and at most 1000 hours.", nullptr, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<AgendaFormCase> &info) { return std::string(info.param.name); });

// error and startsAt exclude each other: with an error the stored start must stay at noon, without
// one it must become startsAt.
struct AgendaDstCase {
    const char *name;
    QDate date;
    const char *time;
    const char *error;
    const char *startsAt;
};

class FieldEditorDst : public FieldPageTest, public ::testing::WithParamInterface<AgendaDstCase> {};

TEST_P(FieldEditorDst, TimesOnClockChangeDays) {
    const AgendaDstCase &c = GetParam();
    const Json customer = addCustomer("Arben Hoxha");
    // Starts at noon, well away from the clock change, and lasts one hour. The editor must show
    // that hour, read from the two stored times, and not its default of two.
    addVisit("v-1", {{"status", "planned"}, {"customer_id", customer["id"]}, {"starts_at", utcOf(c.date, QTime(12, 0))},
                     {"ends_at", utcOf(c.date, QTime(13, 0))}});
    showPage(QStringLiteral("owner"));
    chooseTab(2);
    openCard("v-1");
    EXPECT_EQ(requireByName<VDateBox>(dialog(), QStringLiteral("field-date"))->date(), c.date);
    EXPECT_EQ(requireByName<VTextInput>(dialog(), QStringLiteral("field-hours"))->text(), QStringLiteral("1"));
    typeField("time", QString::fromUtf8(c.time));
    pressInDialog("save");
    if (c.error != nullptr) {
        EXPECT_EQ(formError(), QString::fromUtf8(c.error));
        EXPECT_EQ(instant(storedVisit(idFor("v-1"))["starts_at"]), utcOf(c.date, QTime(12, 0)));
        return;
    }
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    EXPECT_EQ(instant(storedVisit(idFor("v-1"))["starts_at"]), c.startsAt);
}

// On 29.03.2026 Belgrade jumps from 2:00 to 3:00, so 2:30 does not exist and is refused, while
// 3:00 is 01:00 UTC. On 25.10.2026 the hour from 2:00 to 3:00 comes twice; 2:30 is taken as the
// first, 00:30 UTC and not 01:30. After the change 4:00 is 03:00 UTC.
INSTANTIATE_TEST_SUITE_P(
    Days, FieldEditorDst,
    ::testing::Values(AgendaDstCase{"spring_gap", QDate(2026, 3, 29), "2:30", "Time must look like 09:30.", nullptr},
                      AgendaDstCase{"spring_after", QDate(2026, 3, 29), "3:00", nullptr, "2026-03-29T01:00:00.000Z"},
                      AgendaDstCase{"autumn_first", QDate(2026, 10, 25), "2:30", nullptr, "2026-10-25T00:30:00.000Z"},
                      AgendaDstCase{"autumn_after", QDate(2026, 10, 25), "4:00", nullptr, "2026-10-25T03:00:00.000Z"}),
    [](const ::testing::TestParamInfo<AgendaDstCase> &info) { return std::string(info.param.name); });

TEST_F(FieldPageTest, EditingKeepsStatusAndLinesAndTheCustomerOlderThanTheNewest500) {
    const Json old = addCustomer("Oldest Customer");
    // 505 later customers push the first one out of the newest 500, so the editor cannot rely on
    // such a list alone to show the visit's own customer.
    for (int i = 0; i < 505; ++i) addCustomer("Customer " + std::to_string(i));
    const Json lines = Json::array({{{"kind", "window2"}, {"width", 900}, {"height", 1200}, {"qty", 1}}});
    addVisit("v-1", {{"status", "in_progress"}, {"customer_id", old["id"]}, {"starts_at", utcOf(kToday, QTime(9, 0))},
                     {"kind", "service"}, {"measurements", lines}, {"created_by", userId.toStdString()}});
    showPage();
    openCard("v-1");
    EXPECT_EQ(selectedLabel("customer_id"), QStringLiteral("Oldest Customer"));
    EXPECT_EQ(selectedLabel("kind"), QStringLiteral("Service"));
    EXPECT_EQ(requireByName<VTextInput>(dialog(), QStringLiteral("field-hours"))->text(), QStringLiteral("2"));
    typeField("notes", QStringLiteral("Hinge"));
    pressInDialog("save");
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    const Json stored = storedVisit(idFor("v-1"));
    EXPECT_EQ(stored["customer_id"], old["id"]);
    EXPECT_EQ(stored["status"], "in_progress");
    EXPECT_EQ(stored["measurements"], lines);
    // The visit had no end, so the editor offered two hours. Saving wrote them: 09:00 in Belgrade
    // is 08:00 UTC, and the end is 10:00 UTC.
    EXPECT_EQ(instant(stored["ends_at"]), "2026-12-14T10:00:00.000Z");
    EXPECT_EQ(stored["notes"], "Hinge");
}

TEST_F(FieldPageTest, ASiteMeasurementNeedsACustomerBeforeItSaves) {
    addCustomer("Arben Hoxha");
    addVisit("v-site", {{"status", "in_progress"}, {"contact_name", "Ana"}, {"created_by", userId.toStdString()},
                        {"starts_at", utcOf(kToday, QTime(8, 0))}});
    showPage();
    VisitCard *card = cardOf("v-site");
    ASSERT_NE(card, nullptr);
    // The card names the linked customer. The contact written down on site does not take its
    // place, so a dash stands there.
    EXPECT_EQ(card->title(), QStringLiteral("Measurement · –"));
    EXPECT_EQ(card->action()->label(), QStringLiteral("Finish"));
    openCard("v-site");
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Customer: is required"));
    // Whom the worker wrote down stays.
    pickLabel("customer_id", QStringLiteral("Arben Hoxha"));
    pressInDialog("save");
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    // A new visit copies its contact from the customer, but here one was already stored, and
    // choosing a customer later must not replace it.
    EXPECT_EQ(storedVisit(idFor("v-site"))["contact_name"], "Ana");
}

// A measurement sent to the office keeps its type, lines and sent state: its editor offers the
// agenda alone, requires the customer, and saving changes nothing else.
TEST_F(FieldPageTest, ASentMeasurementIsPlannedForACustomerAndKeepsItsLines) {
    addCustomer("Arben Hoxha", {{"address", "Rruga 1"}});
    const QString worker = addFieldWorker();
    const Json lines = Json::array({{{"kind", "window2"}, {"width", 1200}, {"height", 1400}, {"qty", 2}}});
    addVisit("v-sent", {{"status", "done"}, {"contact_name", "Ana"}, {"created_by", worker.toStdString()},
                        {"assignees", Json::array({worker.toStdString()})}, {"starts_at", utcOf(kToday, QTime(8, 0))},
                        {"sent_at", "2026-12-14T08:30:00.000Z"}, {"completed_at", "2026-12-14T08:30:00.000Z"}, {"measurements", lines}});
    showPage();
    // The sent measurement has the status done, so it is found on the second tab and not on
    // Upcoming.
    chooseTab(1);
    openCard("v-sent");
    EXPECT_EQ(findByName(dialog(), QStringLiteral("field-kind")), nullptr);
    ASSERT_NE(select("customer_id"), nullptr);
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Customer: is required"));
    saveGrab(window.get(), QStringLiteral("field/agenda_sent_measurement"));
    pickLabel("customer_id", QStringLiteral("Arben Hoxha"));
    typeField("notes", QStringLiteral("Second floor"));
    pressInDialog("save");
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    const Json stored = storedVisit(idFor("v-sent"));
    EXPECT_EQ(stored["measurements"], lines);
    EXPECT_EQ(stored["kind"], "measurement");
    EXPECT_EQ(stored["status"], "done");
    EXPECT_EQ(instant(stored["sent_at"]), "2026-12-14T08:30:00.000Z");
    EXPECT_EQ(stored["contact_name"], "Ana");
    EXPECT_EQ(stored["notes"], "Second floor");
    // The visit had no address of its own, so the chosen customer's is stored even though the
    // measurement was already sent.
    EXPECT_EQ(stored["address"], "Rruga 1");
    EXPECT_FALSE(stored["customer_id"].is_null());
}

// The backend keeps a measurement sent to the office as it was sent: it refuses its deletion and
// any change of its status, whatever the status it was sent with. The agenda offers neither;
// its agenda columns stay open, and a visit not sent offers both.
TEST_F(FieldPageTest, ASentMeasurementOffersNeitherDeleteNorAStatusChange) {
    const Json customer = addCustomer("Arben Hoxha");
    const QString worker = addFieldWorker();
    // The status is deliberately an open one: the missing button must then come from sent_at,
    // since an unsent visit in progress would offer Finish.
    addVisit("v-sent", {{"status", "in_progress"}, {"contact_name", "Ana"}, {"customer_id", customer["id"]},
                        {"created_by", worker.toStdString()}, {"assignees", Json::array({worker.toStdString()})},
                        {"starts_at", utcOf(kToday, QTime(8, 0))}, {"sent_at", "2026-12-14T08:30:00.000Z"}});
    planned("v-planned", kToday, QTime(11, 0), {{"customer_id", customer["id"]}});
    showPage();
    ASSERT_NE(cardOf("v-sent"), nullptr);
    ASSERT_NE(cardOf("v-planned"), nullptr);
    EXPECT_EQ(cardOf("v-sent")->action(), nullptr);
    ASSERT_NE(cardOf("v-planned")->action(), nullptr);
    EXPECT_EQ(cardOf("v-planned")->action()->label(), QStringLiteral("Start"));
    openCard("v-sent");
    EXPECT_EQ(findByName(dialog(), QStringLiteral("delete")), nullptr);
    EXPECT_NE(findByName(dialog(), QStringLiteral("save")), nullptr);
    saveGrab(window.get(), QStringLiteral("field/agenda_sent_measurement_no_delete"));
    QTest::keyClick(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }, 3000));
    // The editor's answer reaches the page through the event loop.
    QTest::qWait(50);
    openCard("v-planned");
    EXPECT_NE(findByName(dialog(), QStringLiteral("delete")), nullptr);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }, 3000));
    EXPECT_FALSE(storedVisit(idFor("v-sent")).is_null());
}

// A measurement sent while the agenda's editor was open on it: the new type is refused for good,
// and said so in words.
TEST_F(FieldPageTest, ARefusalThatARetryCannotMendIsSaidInWords) {
    const Json customer = addCustomer("Arben Hoxha");
    addVisit("v-draft", {{"status", "in_progress"}, {"customer_id", customer["id"]}, {"created_by", userId.toStdString()},
                         {"starts_at", utcOf(kToday, QTime(8, 0))}});
    showPage();
    openCard("v-draft");
    // The type has to differ from the stored one, so that the save really carries a change that
    // the backend refuses once the measurement is sent.
    pickLabel("kind", QStringLiteral("Installation"));
    // Written straight into the table behind the page's back, so the open editor still holds the
    // visit as unsent when save is pressed.
    backend.tables().update(QStringLiteral("visits"), QStringLiteral("id"), Json(idFor("v-draft")),
                            {{"sent_at", "2026-12-14T09:00:00.000Z"}, {"status", "done"}});
    pressInDialog("save");
    ASSERT_TRUE(waitToast(QStringLiteral("This change is not allowed: a measurement sent to the office stays as it was sent, a visit "
                                         "names only the company's customers, and only those who plan visits change them.")));
    EXPECT_FALSE(toasts.contains(QStringLiteral("Something went wrong. Please try again.")));
    EXPECT_EQ(storedVisit(idFor("v-draft"))["kind"], "measurement");
}

TEST_F(FieldPageTest, AVisitWithoutAStartGetsNoMadeUpDateButAsksForOne) {
    const Json customer = addCustomer("Arben Hoxha");
    addVisit("v-undated", {{"status", "planned"}, {"customer_id", customer["id"]}, {"kind", "service"}});
    showPage();
    EXPECT_EQ(headers(), QStringList{QStringLiteral("–")});
    openCard("v-undated");
    auto *date = requireByName<VDateBox>(dialog(), QStringLiteral("field-date"));
    ASSERT_NE(date, nullptr);
    // An empty date is the rule here: a default of tomorrow, as for a new visit, would quietly
    // plan a visit that nobody gave a day.
    EXPECT_EQ(date->date(), std::nullopt);
    typeField("time", QStringLiteral("10:00"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Choose a date."));
    EXPECT_NE(dialog(), nullptr);
    // An absent column and a null one both count as no start, and the dump is printed if neither
    // is the case.
    const Json untouched = storedVisit(idFor("v-undated"));
    EXPECT_TRUE(!untouched.contains("starts_at") || untouched["starts_at"].is_null()) << untouched.dump();
    // The day picked in the calendar is the one stored.
    click(date);
    auto *calendar = findByName<VCalendar>(navigator, QStringLiteral("calendar"));
    ASSERT_NE(calendar, nullptr);
    click(calendar, calendar->dayRect(kToday.addDays(2)).center());
    processEvents();
    ASSERT_EQ(date->date(), kToday.addDays(2));
    pressInDialog("save");
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    EXPECT_EQ(instant(storedVisit(idFor("v-undated"))["starts_at"]), utcOf(kToday.addDays(2), QTime(10, 0)));
    // The visit had no end either, so the default two hours apply: 10:00 to 12:00 local time.
    EXPECT_EQ(instant(storedVisit(idFor("v-undated"))["ends_at"]), utcOf(kToday.addDays(2), QTime(12, 0)));
}

TEST_F(FieldPageTest, DeletingFromTheEditorRemovesTheVisitAtOnce) {
    const Json customer = addCustomer("Arben Hoxha");
    planned("v-1", kToday, QTime(9, 0), {{"customer_id", customer["id"]}});
    showPage();
    openCard("v-1");
    pressInDialog("delete");
    // The save toast follows the press on delete directly; no question is asked in between.
    ASSERT_TRUE(waitToast(QStringLiteral("Saved")));
    EXPECT_TRUE(storedVisit(idFor("v-1")).is_null());
    waitLoaded();
    ASSERT_TRUE(waitUntil([this] { return findByName(page, QStringLiteral("fieldEmpty")) != nullptr; }, 5000));
}

// With a thousand older visits (measurements count) the read stopped at the cap before the
// newer ones, so tomorrow's visit was missing and Upcoming said "Nothing planned".
TEST_F(FieldPageTest, AThousandOlderVisitsDoNotHideTomorrowOnAnyTab) {
    Json old = Json::array();
    for (int i = 0; i < 1100; ++i) {
        // Integer division puts four visits on each day, from 400 days back to 126 days back, so
        // all 1100 lie before today. Every third one is open, which leaves 367 overdue visits on
        // Upcoming and 733 closed ones on Done.
        const QDate day = kToday.addDays(-400 + i / 4);
        old.push_back({{"id", idFor("old-" + std::to_string(i))}, {"company_id", cid}, {"kind", "measurement"},
                       {"status", i % 3 == 0 ? "in_progress" : "done"}, {"starts_at", utcOf(day, QTime(9, 0))}});
    }
    backend.tables().insert(QStringLiteral("visits"), old);
    planned("v-tomorrow", kToday.addDays(1), QTime(8, 0), {{"kind", "installation"}});
    // Closed although it lies in the future. It must be absent from Upcoming and yet come first on
    // Done, which runs from the newest start backward.
    planned("v-next-week", kToday.addDays(7), QTime(8, 0), {{"status", "done"}});
    showPage();
    ASSERT_NE(cardOf("v-tomorrow"), nullptr);
    EXPECT_EQ(findByName(page, QStringLiteral("fieldEmpty")), nullptr);
    EXPECT_TRUE(headers().contains(QStringLiteral("TOMORROW · TUESDAY, 15.12.2026")));
    // Overdue open visits still come first, in time order, and every open one shown is open.
    const std::vector<std::string> upcoming = shown();
    // The overdue visits come first, so the latest open one has to be the last card.
    EXPECT_EQ(upcoming.back(), "v-tomorrow");
    for (VisitCard *card : cards()) EXPECT_NE(card->chip(), QStringLiteral("Done"));
    chooseTab(2);
    ASSERT_NE(cardOf("v-tomorrow"), nullptr);
    ASSERT_NE(cardOf("v-next-week"), nullptr);
    chooseTab(1);
    ASSERT_NE(cardOf("v-next-week"), nullptr);
    EXPECT_EQ(shown().front(), "v-next-week");
    for (VisitCard *card : cards()) EXPECT_EQ(card->chip(), QStringLiteral("Done"));
}

// Runs the list and the editor once per palette; the parameter is true for the dark one.
class FieldPageGrabs : public FieldPageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FieldPageGrabs, ListAndEditor) {
    const bool dark = GetParam();
    PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    const Json customer = addCustomer("Arben Hoxha", {{"phone", "+355 69 111"}, {"address", "Rruga 1"}});
    const QString worker = auth.addUser(QStringLiteral("besa@example.com"), QString::fromLatin1(kTestPassword),
                                        Json{{"full_name", "Besa Kola"}});
    addMember(companyId, worker, QStringLiteral("field"));
    planned("v-old", kToday.addDays(-2), QTime(9, 0), {{"customer_id", customer["id"]}, {"address", "Rruga 1"}});
    planned("v-today", kToday, QTime(14, 0),
            {{"customer_id", customer["id"]}, {"status", "in_progress"}, {"assignees", Json::array({worker.toStdString()})},
             {"notes", "Measure the balcony door as well, the customer wants a sliding one if the opening allows it."}});
    planned("v-tomorrow", kToday.addDays(1), QTime(8, 0), {{"customer_id", customer["id"]}, {"kind", "installation"}});
    planned("v-later", kToday.addDays(3), QTime(10, 0), {{"status", "on_the_way"}, {"kind", "service"}});
    planned("v-done", kToday.addDays(-1), QTime(10, 0), {{"status", "done"}, {"customer_id", customer["id"]}});
    showPage();
    saveGrab(window.get(), QStringLiteral("field/agenda_upcoming") + suffix);
    const VColors &p = VThemeX::v();
    EXPECT_EQ(shown(), (std::vector<std::string>{"v-old", "v-today", "v-tomorrow", "v-later"}));
    // Today's header in the accent ink, the others muted; an installation's stripe in the accent.
    for (VLabel *header : page->findChildren<VLabel *>(QStringLiteral("fieldDay"))) {
        // Comparing with today checks both directions: the header of today must show the accent
        // ink and the others must not.
        const bool today = header->text().startsWith(QStringLiteral("TODAY"));
        EXPECT_EQ(showsColour(header, header->rect(), p.accentInk, 30), today) << header->text().toStdString();
    }
    ASSERT_NE(cardOf("v-tomorrow"), nullptr);
    EXPECT_TRUE(cardOf("v-tomorrow")->installation());
    EXPECT_TRUE(showsColour(cardOf("v-tomorrow"), cardOf("v-tomorrow")->rect(), p.accent, 10));
    // A measurement serves as the counter-check, so that the accent found on the installation
    // above cannot be something that every card draws.
    EXPECT_FALSE(showsColour(cardOf("v-old"), cardOf("v-old")->rect(), p.accent, 10));
    chooseTab(1);
    saveGrab(window.get(), QStringLiteral("field/agenda_done") + suffix);
    EXPECT_EQ(shown(), std::vector<std::string>{"v-done"});
    EXPECT_EQ(cardOf("v-done")->chip(), QStringLiteral("Done"));
    EXPECT_TRUE(showsColour(cardOf("v-done"), cardOf("v-done")->rect(), p.success, 40));
    chooseTab(0);
    openNew();
    // Both the customer and the time are wrong at this point, yet one error is shown at a time.
    // The customer is checked first, then the time, and the duration last, which is why the test
    // mends them in that order and saves after each step.
    typeField("time", QStringLiteral("24:00"));
    pressInDialog("save");
    saveGrab(window.get(), QStringLiteral("field/agenda_editor_required") + suffix);
    EXPECT_EQ(formError(), QStringLiteral("Customer: is required"));
    pickLabel("customer_id", QStringLiteral("Arben Hoxha"));
    pressInDialog("save");
    saveGrab(window.get(), QStringLiteral("field/agenda_editor_time") + suffix);
    EXPECT_EQ(formError(), QStringLiteral("Time must look like 09:30."));
    // The time is made valid before the duration is spoiled, since the time's error would
    // otherwise hide the one for the duration.
    typeField("time", QStringLiteral("09:00"));
    typeField("hours", QStringLiteral("0"));
    pressInDialog("save");
    saveGrab(window.get(), QStringLiteral("field/agenda_editor_duration") + suffix);
    EXPECT_EQ(formError(), QStringLiteral("Duration must be more than 0 and at most 1000 hours."));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(showsColour(findByName<VLabel>(dialog(), QStringLiteral("formError")),
                            findByName<VLabel>(dialog(), QStringLiteral("formError"))->rect(), p.danger, 40));
}

INSTANTIATE_TEST_SUITE_P(Palettes, FieldPageGrabs, ::testing::Values(false, true));

} // namespace
} // namespace tesmaro::test
