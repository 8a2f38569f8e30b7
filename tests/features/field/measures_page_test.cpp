// The measurements list against the local backend: which rows the office and the field see
// (filtered on the server), the cards with their counts, drawings, chips and dates, the buttons,
// a failed load with "Try again", opening rows read-only or editable, Create quote with its
// progress bar, and grabs of both views in both palettes.
#include "features/field/measures_page.h"

#include "features/field/measure_card.h"
#include "features/field/measure_editor.h"
#include "features/field/measure_line_card.h"
#include "shared/v_text_input.h"
#include "core/v_theme_x.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_label.h"
#include "tests/features/field/field_fixture.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/quote_backend.h"
#include "tests/support/wait_until.h"

namespace tesmaro::test {
namespace {

// Builds measurement rows for a visit. Usable rows come first and cycle through kinds and sizes;
// incomplete ones follow with zero width and height, which the cards count as positions but do not
// draw. The result is a JSON array, empty for lines(0).
Json lines(int usable, int incomplete = 0) {
    Json out = Json::array();
    for (int i = 0; i < usable; ++i) {
        // The three remainders run at different lengths so that neighbouring rows differ. Row 6,
        // for example, is a balcony, 900 wide (800 + 100 * 1), 1200 high (6 % 3 is 0) and has a
        // shutter because 6 is even.
        static const char *kinds[] = {"window2", "window1", "fixed", "door", "sliding", "shutter", "balcony"};
        out.push_back({{"kind", kinds[i % 7]}, {"width", 800 + 100 * (i % 5)}, {"height", 1200 + 100 * (i % 3)}, {"qty", 1},
                       {"shutter", i % 2 == 0}});
    }
    // The quantity grows with the index so that pieces and positions give different numbers:
    // lines(0, 2) is 2 positions but 1 + 2 = 3 pieces. A card that mixed up the two counts would
    // show it.
    for (int i = 0; i < incomplete; ++i) out.push_back({{"kind", "window2"}, {"width", 0}, {"height", 0}, {"qty", 1 + i}});
    return out;
}

// Shared base of the tests here. A test first puts its rows into the backend, then calls showList,
// then reads the page through list, cardOf and shown. Rows added after that reach the page by a
// reload.
class MeasuresPageTest : public FieldFixture {
protected:
    // Makes the page but does not show it, and points list at it. Leaving out onOpenQuote passes
    // an empty std::function, which is how the case without a handler is tested.
    MeasuresPage *page(bool office, std::function<void(QString)> onOpenQuote = {}) {
        // The catalog is handed over as a function, so the page asks for it when it needs one; the
        // demo catalog keeps the tests free of stored catalog data.
        auto *made = new MeasuresPage({.repo = repo,
                                       .office = office,
                                       .onOpenQuote = std::move(onOpenQuote),
                                       .catalog = [] { return std::make_shared<const Catalog>(Catalog::demo()); }});
        list = made;
        return made;
    }

    // Shows a new page and returns once its first load has ended. It returns void because the
    // ASSERT macros need that; a failed wait leaves this helper but not the calling test.
    void showList(bool office, std::function<void(QString)> onOpenQuote = {}, QSize size = {720, 900}) {
        show(page(office, std::move(onOpenQuote)), size);
        // Waits for the loading face to go rather than for the list face to come, so a failed load
        // ends the wait as well. AFailedLoadOffersTryAgain depends on that.
        ASSERT_TRUE(waitUntil([this] { return list->face() != MeasuresPage::Face::loading; }, 5000));
        processEvents();
    }

    // Finds a card by the short test name, which idFor turns into the row's id. It gives nullptr
    // when the row is not listed. Tests call it again after a reload or a change of language
    // instead of keeping the pointer.
    [[nodiscard]] MeasureCard *cardOf(const std::string &name) {
        for (MeasureCard *card : list->cards()) {
            if (card->row()["id"] == idFor(name)) return card;
        }
        return nullptr;
    }

    // Gives the short names in the order of the cards, so a comparison with a vector checks the
    // sorting as well as which rows are there.
    [[nodiscard]] std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (MeasureCard *card : list->cards()) out.push_back(withNames(card->row()["id"].get<std::string>()));
        return out;
    }

    // Plain pointer to the page made last. After window.reset() it must not be used until showList
    // has made the next page, which is the order the tests with two views keep.
    MeasuresPage *list = nullptr;
};

// Of the four rows, two have no sent_at, and v-visit has one but is an installation. That last row
// shows that being sent is not enough: the list also goes by the kind of visit.
TEST_F(MeasuresPageTest, TheOfficeSeesOnlySentMeasurements) {
    const QString worker = auth.addUser(QStringLiteral("w@example.com"), QString::fromLatin1(kTestPassword));
    addMember(companyId, worker, QStringLiteral("field"));
    addVisit("v-sent", {{"created_by", worker.toStdString()}, {"sent_at", "2026-03-05T10:00:00.000+00:00"},
                        {"created_at", createdAt(1)}, {"contact_name", "Ana"}});
    addVisit("v-draft", {{"created_by", worker.toStdString()}, {"created_at", createdAt(2)}});
    addVisit("v-planned", {{"created_by", userId.toStdString()}, {"created_at", createdAt(3)}});
    addVisit("v-visit", {{"kind", "installation"}, {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    showList(true);
    EXPECT_EQ(shown(), std::vector<std::string>{"v-sent"});
    MeasureCard *card = cardOf("v-sent");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->chip(), QStringLiteral("Sent to office"));
    ASSERT_NE(card->action(), nullptr);
    EXPECT_EQ(card->action()->label(), QStringLiteral("Create quote"));
    // The cards alone would look the same if the page loaded everything and dropped rows itself.
    // Looking for the sent_at condition in the request line shows that the server filters, and the
    // count of one shows that opening the page loads once.
    int filtered = 0;
    for (const QByteArray &line : backend.requestLines()) {
        if (line.startsWith("GET /rest/v1/visits") && line.contains("sent_at=not.is.null")) ++filtered;
    }
    EXPECT_EQ(filtered, 1);
}

// A field worker measures the visits the office planned for them too: made by them or given to
// them, nobody else's.
TEST_F(MeasuresPageTest, AFieldWorkerSeesTheMeasurementsMadeByOrGivenToThemWithTheirChips) {
    const QString worker = signInField();
    const QString other = auth.addUser(QStringLiteral("o@example.com"), QString::fromLatin1(kTestPassword));
    addMember(companyId, other, QStringLiteral("field"));
    const Json quote = addQuote("Q-0001", "draft");
    addVisit("v-planned", {{"created_by", userId.toStdString()}, {"assignees", Json::array({worker.toStdString()})},
                           {"status", "planned"}, {"created_at", createdAt(5)}});
    addVisit("v-given", {{"created_by", other.toStdString()}, {"assignees", Json::array({worker.toStdString()})},
                         {"created_at", createdAt(4)}});
    addVisit("v-mine-draft", {{"created_by", worker.toStdString()}, {"created_at", createdAt(3)}});
    addVisit("v-mine-sent", {{"created_by", worker.toStdString()}, {"sent_at", "2026-03-05T10:00:00.000+00:00"},
                             {"created_at", createdAt(2)}});
    addVisit("v-mine-quoted", {{"created_by", worker.toStdString()}, {"quote_id", quote["id"]}, {"created_at", createdAt(1)}});
    addVisit("v-theirs", {{"created_by", other.toStdString()}, {"assignees", Json::array({other.toStdString()})}});
    addVisit("v-office", {{"created_by", userId.toStdString()}});
    showList(false);
    EXPECT_EQ(shown(), (std::vector<std::string>{"v-planned", "v-given", "v-mine-draft", "v-mine-sent", "v-mine-quoted"}));
    // The visits given to the worker read as visits, in the agenda's words.
    EXPECT_EQ(cardOf("v-planned")->chip(), QStringLiteral("Planned"));
    EXPECT_EQ(cardOf("v-given")->chip(), QStringLiteral("In progress"));
    EXPECT_EQ(cardOf("v-mine-draft")->chip(), QStringLiteral("Draft"));
    EXPECT_EQ(cardOf("v-mine-sent")->chip(), QStringLiteral("Sent to office"));
    EXPECT_EQ(cardOf("v-mine-quoted")->chip(), QStringLiteral("Quoted")); // even without sent_at
    // The Create quote and Open quote buttons belong to the office view. Even the row that already
    // has a quote gets no button in the field.
    for (MeasureCard *card : list->cards()) EXPECT_EQ(card->action(), nullptr);
    EXPECT_NE(findByName(list, QStringLiteral("measuresNew")), nullptr);
}

// One row and the card text expected for it. The name becomes the test's suffix, thumbs is the
// number of drawings, and more is the text for the drawings left out, empty when there are none.
struct CardCase {
    const char *name;
    Json values;
    const char *title;
    const char *subtitle;
    int thumbs;
    const char *more;
};

class MeasureCardText : public MeasuresPageTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(MeasureCardText, ShowsTheRow) {
    // The parameter is const, so the values are copied before the sent time is added.
    Json values = GetParam().values;
    // The office list shows sent rows, so a case without a sent time gets this one. None of the
    // cases below sets its own, which is why their subtitles end in 5.3.2026.
    values["sent_at"] = values.value("sent_at", Json("2026-03-05T10:00:00.000+00:00"));
    addVisit("v-1", values);
    showList(true);
    MeasureCard *card = cardOf("v-1");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->title(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(card->subtitle(), QString::fromUtf8(GetParam().subtitle));
    EXPECT_EQ(card->thumbs(), GetParam().thumbs);
    EXPECT_EQ(card->more(), QString::fromUtf8(GetParam().more));
}

// The cases trace the counts. Seven usable lines draw five and leave "+2"; two usable and one
// incomplete make 3 positions but 2 drawings; a null measurements value counts as zero; a name of
// blanks reads "No name". lines(0, 2).at(1) picks the row with quantity 2, giving a single
// position with two pieces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureCardText,
    ::testing::Values(
        CardCase{"incomplete", {{"contact_name", "Ana"}, {"measurements", lines(0, 2)}}, "Ana", "2 positions · 3 pcs · 5.3.2026", 0, ""},
        CardCase{"sevenUsable", {{"contact_name", "Ana"}, {"address", "Rruga 1"}, {"measurements", lines(7)}}, "Ana",
                 "Rruga 1 · 7 positions · 7 pcs · 5.3.2026", 5, "+2"},
        CardCase{"blankName", {{"contact_name", "   "}, {"measurements", Json()}}, "No name", "0 positions · 0 pcs · 5.3.2026", 0, ""},
        CardCase{"mixed", {{"contact_name", "Ana"}, {"measurements", lines(2, 1)}}, "Ana", "3 positions · 3 pcs · 5.3.2026", 2, ""},
        // "1 positions", "1 pcs": one is counted in the singular.
        CardCase{"one", {{"contact_name", "Ana"}, {"measurements", Json::array({lines(0, 2).at(1)})}}, "Ana", "1 position · 2 pcs · 5.3.2026", 0, ""},
        CardCase{"onePiece", {{"contact_name", "Ana"}, {"measurements", lines(0, 1)}}, "Ana", "1 position · 1 pc · 5.3.2026", 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Pull-to-refresh had no desktop counterpart: the list could not be reloaded without leaving
// the tab. A button and F5 or Ctrl+R reload it now.
TEST_F(MeasuresPageTest, TheListReloadsByItsButtonAndByF5OrCtrlR) {
    // Stores a sent row straight in the backend, behind the page's back. The page can learn of it
    // only by loading again, so a growing card count proves a reload.
    const auto sent = [this](const std::string &name, int age) {
        addVisit(name, {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", name}, {"created_at", createdAt(age)}});
    };
    sent("v-1", 1);
    showList(true);
    // Qt matches window shortcuts only in the active window, so the test waits for activation
    // before it sends keys.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(list->cards().size(), 1U);
    ASSERT_NE(list->reloadButton(), nullptr);
    EXPECT_EQ(list->reloadButton()->toolTip(), QStringLiteral("Reload (F5)"));
    // Each way to reload gets a row of its own: the button takes the list from 1 to 2, F5 from 2
    // to 3 and Ctrl+R from 3 to 4. Had one of them done nothing, its own wait would time out.
    sent("v-2", 2);
    click(list->reloadButton());
    ASSERT_TRUE(waitUntil([this] { return list->cards().size() == 2; }, 5000));
    sent("v-3", 3);
    QTest::keyClick(list, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([this] { return list->cards().size() == 3; }, 5000));
    sent("v-4", 4);
    QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([this] { return list->cards().size() == 4; }, 5000));
    window->setS(S(Lang::sq));
    processEvents();
    EXPECT_EQ(list->reloadButton()->toolTip(), QStringLiteral("Ringarko (F5)"));
}

// Forty rows are far more than a window 900 high can hold. Row 0 has the largest createdAt
// argument, 100, and so should come first.
TEST_F(MeasuresPageTest, ALongListScrollsAndDrawsOnlyWhatComesIntoView) {
    for (int i = 0; i < 40; ++i) {
        addVisit("v-" + std::to_string(i), {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"measurements", lines(5)},
                                            {"created_at", createdAt(100 - i)}});
    }
    showList(true);
    ASSERT_EQ(list->cards().size(), 40U);
    (void)window->grab();
    // A layout that squeezed the cards into the window would leave them at most 900 / 40 = 22
    // pixels each. Keeping the height of the size hint means the list scrolls instead.
    for (MeasureCard *card : list->cards()) EXPECT_EQ(card->height(), card->sizeHint().height());
    // The grab above made the window paint. The first card is in view and has built its five
    // drawings; the last is far below and has built none, so a long list does not pay for drawings
    // nobody sees.
    EXPECT_EQ(list->cards().front()->built(), 5);
    EXPECT_EQ(list->cards().back()->built(), 0);
}

// Both rows were created on 9 November, so the date shown tells which field it came from: v-1 must
// end in that day, v-2 in its appointment three days later.
TEST_F(MeasuresPageTest, AFieldDraftIsDatedByItsCreationAPlannedVisitByItsAppointment) {
    signInField();
    addVisit("v-1", {{"created_by", auth.userIdOf(QStringLiteral("field@example.com"))->toStdString()},
                     {"created_at", "2026-11-09T09:00:00.000+00:00"}});
    // One the office planned for the worker by its appointment.
    const QString start = QStringLiteral("2026-11-12T08:30:00.000Z");
    addVisit("v-2", {{"created_by", userId.toStdString()}, {"status", "planned"}, {"starts_at", start.toStdString()},
                     {"assignees", Json::array({auth.userIdOf(QStringLiteral("field@example.com"))->toStdString()})},
                     {"created_at", "2026-11-09T10:00:00.000+00:00"}});
    showList(false);
    EXPECT_TRUE(cardOf("v-1")->subtitle().endsWith(QStringLiteral("9.11.2026")));
    // The expected text is worked out in the local time of the machine, so the test holds in
    // whichever time zone it runs. The stored time is UTC.
    const QString appointment = QDateTime::fromString(start, Qt::ISODateWithMs).toLocalTime().toString(QStringLiteral("d.M.yyyy HH:mm"));
    EXPECT_TRUE(cardOf("v-2")->subtitle().endsWith(appointment)) << cardOf("v-2")->subtitle().toStdString();
}

// A measurement the office planned for the worker in the agenda is the visit it is, on the
// worker's home: its appointment (day and hours) and its state as the agenda says it, planned,
// started or done, with no "0 positions · 0 pcs"; the lines it gets are counted once measured.
// Once the office finishes it, it says so, still dated by its appointment.
TEST_F(MeasuresPageTest, AVisitPlannedForTheWorkerShowsItsAppointmentAndItsState) {
    const QString worker = signInField();
    const QString start = QStringLiteral("2026-11-12T08:30:00.000Z");
    const QString end = QStringLiteral("2026-11-12T10:30:00.000Z");
    addVisit("v-planned", {{"created_by", userId.toStdString()}, {"assignees", Json::array({worker.toStdString()})},
                           {"status", "planned"}, {"contact_name", "Arben Hoxha"}, {"address", "Rruga 1"},
                           {"starts_at", start.toStdString()}, {"ends_at", end.toStdString()},
                           {"created_at", "2026-11-09T10:00:00.000+00:00"}});
    addVisit("v-mine", {{"created_by", worker.toStdString()}, {"contact_name", "Besa"}, {"measurements", lines(1)},
                        {"created_at", "2026-11-10T10:00:00.000+00:00"}});
    showList(false);
    // Turns a stored UTC time into local text in the given format, so that the expected
    // appointment follows the machine's time zone.
    const auto local = [](const QString &at, const char *format) {
        return QDateTime::fromString(at, Qt::ISODateWithMs).toLocalTime().toString(QString::fromLatin1(format));
    };
    // The day is written once and the end gives just its hour. On a machine at UTC+1 this reads
    // "12.11.2026 09:30–11:30".
    const QString appointment = local(start, "d.M.yyyy HH:mm") + QStringLiteral("–") + local(end, "HH:mm");
    ASSERT_NE(cardOf("v-planned"), nullptr);
    EXPECT_EQ(cardOf("v-planned")->title(), QStringLiteral("Arben Hoxha"));
    EXPECT_EQ(cardOf("v-planned")->chip(), QStringLiteral("Planned"));
    EXPECT_EQ(cardOf("v-planned")->subtitle(), QStringLiteral("Rruga 1 · ") + appointment);
    // The worker's own measurement stays a draft, dated by its making.
    EXPECT_EQ(cardOf("v-mine")->chip(), QStringLiteral("Draft"));
    EXPECT_EQ(cardOf("v-mine")->subtitle(), QStringLiteral("1 position · 1 pc · 10.11.2026"));
    saveGrab(window.get(), QStringLiteral("field/measures_field_visit_planned"));

    // Started by the worker, with a line measured.
    backend.tables().update(QStringLiteral("visits"), QStringLiteral("id"), Json(idFor("v-planned")),
                            {{"status", "in_progress"}, {"measurements", lines(2)}});
    click(list->reloadButton());
    // The number of cards stays the same across this reload, so the wait looks at the chip. The
    // null check covers moments when the card is not in the list.
    ASSERT_TRUE(waitUntil([&] { return cardOf("v-planned") != nullptr && cardOf("v-planned")->chip() == QStringLiteral("In progress"); }, 5000));
    EXPECT_EQ(cardOf("v-planned")->subtitle(), QStringLiteral("Rruga 1 · 2 positions · 2 pcs · ") + appointment);

    // Finished by the office in the agenda.
    backend.tables().update(QStringLiteral("visits"), QStringLiteral("id"), Json(idFor("v-planned")),
                            {{"status", "done"}, {"measurements", Json::array()}, {"completed_at", "2026-11-12T11:00:00.000Z"}});
    click(list->reloadButton());
    ASSERT_TRUE(waitUntil([&] { return cardOf("v-planned") != nullptr && cardOf("v-planned")->chip() == QStringLiteral("Done"); }, 5000));
    // The lines were emptied along with the change to done, so the counts leave the subtitle
    // again. The completion time, 11:00 UTC, is not shown in place of the appointment.
    EXPECT_EQ(cardOf("v-planned")->subtitle(), QStringLiteral("Rruga 1 · ") + appointment);
    QTest::qWait(300);
    saveGrab(window.get(), QStringLiteral("field/measures_field_visit_done"));
    // In the worker's language too, as the agenda words it.
    window->setS(S(Lang::sq));
    processEvents();
    ASSERT_NE(cardOf("v-planned"), nullptr);
    EXPECT_EQ(cardOf("v-planned")->chip(), QStringLiteral("Kryer"));
}

// The language changes while the page is open, without a reload by the test. The card is looked up
// and checked again afterwards, so a page that builds new cards for the new language passes too.
TEST_F(MeasuresPageTest, TheTextsFollowAChangeOfLanguage) {
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    showList(true);
    EXPECT_EQ(cardOf("v-1")->chip(), QStringLiteral("Sent to office"));
    window->setS(S(Lang::sq));
    processEvents();
    ASSERT_NE(cardOf("v-1"), nullptr);
    EXPECT_EQ(cardOf("v-1")->chip(), QStringLiteral("Dërguar në zyrë"));
    EXPECT_EQ(cardOf("v-1")->action()->label(), QStringLiteral("Krijo ofertë"));
}

// Each side gets its own advice: the office is told to add a field member, the worker to start a
// measurement. The first window is destroyed before the worker signs in, so the second page starts
// under the new user.
TEST_F(MeasuresPageTest, EmptyViewsSayWhatToDo) {
    showList(true);
    EXPECT_EQ(requireByName<VLabel>(list, QStringLiteral("measuresEmpty"))->text(),
              QStringLiteral("No measurements sent from the field yet. Add a team member with the \"Field\" role in Settings → Team."));
    window.reset();
    processEvents();
    signInField();
    showList(false);
    EXPECT_EQ(requireByName<VLabel>(list, QStringLiteral("measuresEmpty"))->text(),
              QStringLiteral("No measurements yet. Tap \"New measurement\"."));
}

TEST_F(MeasuresPageTest, AFailedLoadOffersTryAgain) {
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    // The final 1 limits the fault to one request. The first load fails and the one started by the
    // button gets through.
    backend.fault("GET", "/rest/v1/visits", Fault::respond(500, Json{{"message", "boom"}}, 1));
    showList(true);
    EXPECT_EQ(list->face(), MeasuresPage::Face::error);
    // A failed load must not look like an empty list, or the user would take the measurements for
    // lost.
    EXPECT_EQ(findByName(list, QStringLiteral("measuresEmpty")), nullptr);
    auto *retry = requireByName<VButton>(list, QStringLiteral("measuresRetry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->label(), QStringLiteral("Try again"));
    click(retry);
    ASSERT_TRUE(waitUntil([this] { return list->face() == MeasuresPage::Face::list; }, 5000));
    EXPECT_EQ(shown(), std::vector<std::string>{"v-1"});
}

TEST_F(MeasuresPageTest, OpenQuoteCallsTheHandlerOrNothing) {
    const Json quote = addQuote("Q-0001", "draft");
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"quote_id", quote["id"]}});
    QStringList opened;
    // The handler notes the ids it is given, so the check covers both that it was called once and
    // that it got the id of the linked quote.
    showList(true, [&](QString id) { opened << id; });
    MeasureCard *card = cardOf("v-1");
    ASSERT_NE(card->action(), nullptr);
    EXPECT_EQ(card->action()->label(), QStringLiteral("Open quote"));
    EXPECT_EQ(card->chip(), QStringLiteral("Quoted"));
    click(card->action());
    EXPECT_EQ(opened, QStringList{QString::fromStdString(quote["id"].get<std::string>())});
    window.reset();
    processEvents();
    showList(true);
    click(cardOf("v-1")->action()); // without a handler: nothing happens
    // No layer on the navigator means the page did not open a quote view of its own when it had no
    // handler to call.
    EXPECT_EQ(navigator->layerCount(), 0);
}

// One way of opening a row: who looks, whether it was sent, and whether the editor must then
// refuse changes. An unsent row seen by the office is not a case, because the office list does not
// show it.
struct OpenCase {
    const char *name;
    bool office;
    bool sent;
    bool readOnly;
};

class MeasuresPageOpen : public MeasuresPageTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(MeasuresPageOpen, OpensTheEditorAsTheRowAllows) {
    // The row must be made by the user who looks at it in the field, since a worker's list leaves
    // out other people's rows. For the office the owner's id will do.
    const QString worker = GetParam().office ? userId : signInField();
    Json values{{"created_by", worker.toStdString()}, {"contact_name", "Ana"}};
    if (GetParam().sent) values["sent_at"] = "2026-03-05T10:00:00.000+00:00";
    addVisit("v-1", values);
    showList(GetParam().office);
    MeasureCard *card = cardOf("v-1");
    ASSERT_NE(card, nullptr);
    // Presses a fixed point near the card's top left corner, so the press goes to the card itself
    // and opens the row.
    click(card, QPoint(40, 20));
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 1; }, 3000));
    processEvents();
    auto *editor = navigator->findChild<MeasureEditor *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->readOnly(), GetParam().readOnly);
    clickByName(editor, QStringLiteral("measureBack"));
    // Going back must take the editor off the navigator in the read-only cases as well as in the
    // editable one.
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 0; }, 3000));
}

// The only editable case is the worker's own draft. Once sent, the same row opens read-only for
// the worker too.
INSTANTIATE_TEST_SUITE_P(Cases, MeasuresPageOpen,
                         ::testing::Values(OpenCase{"officeSent", true, true, true}, OpenCase{"fieldDraft", false, false, false},
                                           OpenCase{"fieldSent", false, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MeasuresPageTest, ANewMeasurementSentFromTheFieldIsListedAfterwards) {
    signInField();
    showList(false);
    clickByName(list, QStringLiteral("measuresNew"));
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 1; }, 3000));
    processEvents();
    auto *editor = navigator->findChild<MeasureEditor *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->readOnly());
    // The editor gets its first position card some time after it opens. Saving waits for that
    // card.
    ASSERT_TRUE(waitUntil([editor] { return !editor->cards().empty(); }, 3000));
    (void)editor->save(false);
    // The result of save is dropped, so success is read from its effects: the editor has closed
    // and the list has loaded the new row. Waiting for both covers the moment when the editor is
    // gone but the list is not yet back.
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 0 && list->cards().size() == 1; }, 5000));
    EXPECT_EQ(list->cards().front()->chip(), QStringLiteral("Draft"));
}

// The back arrow worked during a send: the measurement went to the office, but the list was not
// reloaded and no word came, so a worker might send it twice. Leaving waits for the send, by the
// arrow and by Escape; then the editor closes itself with the word and the list shows the row.
TEST_F(MeasuresPageTest, LeavingDuringASendWaitsForItThenTheListShowsItSent) {
    signInField();
    showList(false);
    clickByName(list, QStringLiteral("measuresNew"));
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 1; }, 3000));
    processEvents();
    auto *editor = navigator->findChild<MeasureEditor *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([editor] { return !editor->cards().empty(); }, 3000));
    auto *width = editor->cards().front()->widthInput();
    auto *height = editor->cards().front()->heightInput();
    click(width->editor());
    typeText(width->editor(), QStringLiteral("1200"));
    click(height->editor());
    typeText(height->editor(), QStringLiteral("1400"));
    // A measurement is sent naming whom it measured.
    auto *contact = requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name"));
    click(contact->editor());
    typeText(contact->editor(), QStringLiteral("Ana"));
    processEvents();
    // The office's answer is held while the worker tries to leave.
    backend.fault("POST", "/rest/v1/visits", Fault::delay(1500, 1));
    clickByName(editor, QStringLiteral("measureSend"));
    // Checked right after the press, with no wait: the editor must be busy from that moment, or
    // there would be a gap in which leaving is still possible.
    ASSERT_TRUE(editor->busy());
    auto *back = requireByName<VIconButton>(editor, QStringLiteral("measureBack"));
    EXPECT_FALSE(back->state().enabled);
    click(back);
    processEvents();
    EXPECT_EQ(navigator->layerCount(), 1);
    // The keyboard is tried apart from the mouse. Space would press the focused button; Escape
    // goes once to the button and once to a text field, because a key event starts at the widget
    // that gets it and climbs to its parents when not taken.
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    QTest::keyClick(back, Qt::Key_Escape);
    QTest::keyClick(height->editor(), Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(navigator->layerCount(), 1);
    EXPECT_TRUE(editor->busy());
    // No word may come while the answer is still held back, since nobody knows yet whether the
    // send worked.
    EXPECT_TRUE(toasts.isEmpty());
    saveGrab(window.get(), QStringLiteral("field/measure_editor_leaving_waits"));
    // The send ends: the editor closes with the word, and the list shows the row as sent.
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 0 && list->cards().size() == 1; }, 8000));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Measurements sent to the office.")});
    EXPECT_EQ(list->cards().front()->chip(), QStringLiteral("Sent to office"));
    EXPECT_EQ(visitRows(), 1);
    // One stored row does not by itself prove a single send, as a repeated request could end in
    // the same row. The requests are therefore counted as well.
    int sends = 0;
    for (const QByteArray &line : backend.requestLines()) sends += line.startsWith("POST /rest/v1/visits") ? 1 : 0;
    EXPECT_EQ(sends, 1);
    // Once the list is laid out and the word has faded in.
    QTest::qWait(400);
    processEvents();
    EXPECT_TRUE(list->cards().front()->isVisible());
    saveGrab(window.get(), QStringLiteral("field/measure_list_after_send"));
}

// Base for the tests that create quotes. The member is built on the inherited backend, which C++
// constructs before it and destroys after it, so the reference holds for its whole life.
class MeasuresPageQuote : public MeasuresPageTest {
protected:
    QuoteBackend procedures{backend};
};

// The delay on the quote call keeps the page busy long enough to press twice, look at the other
// card and take a picture of the progress bar.
TEST_F(MeasuresPageQuote, CreateQuoteRunsOnceWithItsProgressBarAndOpensTheQuote) {
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ana"}, {"address", "Rruga 1"},
                     {"measurements", lines(2)}, {"created_at", createdAt(2)}});
    addVisit("v-2", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ben"}, {"created_at", createdAt(1)}});
    QStringList opened;
    showList(true, [&](QString id) { opened << id; });
    backend.fault("POST", "/rest/v1/rpc/create_quote_for_measurement", Fault::delay(600, 1));
    VButton *create = cardOf("v-1")->action();
    click(create);
    click(create); // a second press while it runs does nothing
    ASSERT_TRUE(list->busy());
    // While one quote is being made the buttons of the other cards are off too, so two runs cannot
    // overlap. The last line of the test checks that they come back.
    EXPECT_FALSE(cardOf("v-2")->action()->enabled());
    QWidget *progress = requireByName(list, QStringLiteral("measuresProgress"));
    ASSERT_NE(progress, nullptr);
    QTest::qWait(100);
    saveGrab(window.get(), QStringLiteral("field/measures_create_quote_progress"));
    ASSERT_TRUE(waitUntil([this] { return !list->busy(); }, 8000));
    // The end of the run and the list showing it are two steps. The card turns to "Quoted" once
    // the row has been loaded again, hence a second wait.
    ASSERT_TRUE(waitUntil([this] { return list->cards().size() == 2 && cardOf("v-1")->chip() == QStringLiteral("Quoted"); }, 5000));
    ASSERT_EQ(opened.size(), 1);
    // The stored link must be the very quote that was opened. With one row in quotes, this also
    // shows that the second press made nothing.
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], opened.front().toStdString());
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quotes")).size(), 1U);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Quote created from the measurements. Check openings and prices.")));
    EXPECT_TRUE(cardOf("v-2")->action()->enabled());
}

TEST_F(MeasuresPageQuote, AFailedCreateQuoteSaysSo) {
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ana"}});
    showList(true);
    // This fault has no count, so it holds for as long as the test runs. Storing the customer
    // fails, and the measurement must come out of it without a quote link.
    backend.fault("POST", "/rest/v1/customers", Fault::respond(500, Json{{"message", "boom"}}));
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitUntil([this] { return !list->busy(); }, 8000));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Something went wrong. Please try again.")));
    EXPECT_TRUE(storedVisit(idFor("v-1"))["quote_id"].is_null());
}

// A reseller makes quotes but writes no visits: its Create quote makes the quote and the link in
// one step, and opens it, as the owner's does.
TEST_F(MeasuresPageQuote, APartnersCreateQuoteMakesOneLinkedQuote) {
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ana"}, {"measurements", lines(3)}});
    const QString partner = auth.addUser(QStringLiteral("partner@example.com"), QString::fromLatin1(kTestPassword));
    addMember(companyId, partner, QStringLiteral("partner"));
    // The partner signs in after the visit is stored, and the offline store is told about the new
    // user before the page is made, so that the page works as the partner from its first load.
    Offline::instance().setUserId(signInAs(QStringLiteral("partner@example.com")));
    QStringList opened;
    showList(true, [&](QString id) { opened << id; });
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitUntil([this] { return !list->busy(); }, 8000));
    ASSERT_TRUE(waitUntil([this] { return cardOf("v-1") != nullptr && cardOf("v-1")->chip() == QStringLiteral("Quoted"); }, 5000));
    grabWithToast(QStringLiteral("field/measures_partner_quoted"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], opened.front().toStdString());
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quotes")).size(), 1U);
    // Three measured lines must give three quote items; a quote that was linked but lacked
    // positions would pass the checks above.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quote_items")).size(), 3U);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Quote created from the measurements. Check openings and prices.")));
    // Checked next to the success text because a step refused to the partner late in the run could
    // bring both.
    EXPECT_FALSE(toasts.contains(QStringLiteral("Something went wrong. Please try again.")));
}

// A refused step is said in words and leaves no quote; the next press makes the one quote, for
// the customer the first press stored.
TEST_F(MeasuresPageQuote, ARefusedQuoteIsSaidInWordsAndTheNextPressMakesOne) {
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ana"}, {"measurements", lines(1)}});
    QStringList opened;
    showList(true, [&](QString id) { opened << id; });
    // 42501 is PostgreSQL's code for a lack of privilege. The page must turn it into the sentence
    // about the role instead of the general failure text. The fault works once, so the next press
    // succeeds.
    backend.fault("POST", "/rest/v1/rpc/create_quote_for_measurement",
                  Fault::respond(403, {{"code", "42501"}, {"message", "not allowed in this company"}}, 1));
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitUntil([this] { return !list->busy(); }, 8000));
    grabWithToast(QStringLiteral("field/measures_quote_refused"));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Your role in this company does not allow this."))) << toasts.join(u'|').toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("quotes")).empty());
    EXPECT_TRUE(storedVisit(idFor("v-1"))["quote_id"].is_null());
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitUntil([&] { return !list->busy() && opened.size() == 1; }, 8000));
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quotes")).size(), 1U);
    // The first press had stored the customer before the quote was refused. The second press must
    // find that customer again, otherwise there would be two rows for Ana.
    EXPECT_EQ(backend.tables().rows(QStringLiteral("customers")).size(), 1U);
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], opened.front().toStdString());
}

// A position refused halfway: the quote is kept with what was saved, and the measurement, not
// linked to a quote missing positions, still offers Create quote after a reload and after the list
// is opened anew (another computer, a restart). That press finishes the same quote and opens it.
TEST_F(MeasuresPageQuote, AQuoteLeftHalfMadeIsFinishedByTheNextPress) {
    addVisit("v-1", {{"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ana"}, {"measurements", lines(3)}});
    QStringList opened;
    showList(true, [&](QString id) { opened << id; });
    // after(1) lets the first item through and the 1 before it limits the fault to one request: P1
    // is saved, the second save is refused, and later saves work again. 23514 is PostgreSQL's code
    // for a broken check constraint.
    backend.fault("POST", "/rest/v1/rpc/save_quote_item",
                  Fault::respond(400, {{"code", "23514"}, {"message", "new row violates check constraint"}}, 1).after(1));
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitUntil([this] { return !list->busy(); }, 8000));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(toasts.contains(QStringLiteral("Quote created from the measurements. Check openings and prices.")));
    ASSERT_EQ(backend.tables().rows(QStringLiteral("quotes")).size(), 1U);
    // Kept as a copy, so the id from the first run can be compared once the second run has changed
    // the tables.
    const Json halfMade = backend.tables().rows(QStringLiteral("quotes")).front();
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quote_items")).size(), 1U);
    EXPECT_TRUE(storedVisit(idFor("v-1"))["quote_id"].is_null());
    click(list->reloadButton());
    ASSERT_TRUE(waitUntil([this] { return !list->cards().empty() && cardOf("v-1") != nullptr; }, 5000));
    // The card being there does not tell a row loaded now from one loaded before, so the pause
    // gives the reload time to finish.
    QTest::qWait(300);
    EXPECT_EQ(cardOf("v-1")->chip(), QStringLiteral("Sent to office"));
    ASSERT_NE(cardOf("v-1")->action(), nullptr);
    EXPECT_EQ(cardOf("v-1")->action()->label(), QStringLiteral("Create quote"));
    saveGrab(window.get(), QStringLiteral("field/measures_quote_half_made"));
    // The list opened anew, as on another computer.
    window.reset();
    processEvents();
    // Texts from the first run are removed, so the success text found at the end must come from
    // the second.
    toasts.clear();
    showList(true, [&](QString id) { opened << id; });
    click(cardOf("v-1")->action());
    ASSERT_TRUE(waitUntil([&] { return !list->busy() && opened.size() == 1; }, 8000));
    EXPECT_EQ(opened.front().toStdString(), halfMade["id"].get<std::string>());
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quotes")).size(), 1U);
    // Works on a sorted copy because the order in the table need not be the order in the quote.
    // P1, P2 and P3 once each show that the second run added the two missing items and did not
    // save the first again.
    std::vector<Json> saved = backend.tables().rows(QStringLiteral("quote_items"));
    std::sort(saved.begin(), saved.end(), [](const Json &a, const Json &b) { return a["sort"] < b["sort"]; });
    ASSERT_EQ(saved.size(), 3U);
    EXPECT_EQ(saved[0]["position"], "P1");
    EXPECT_EQ(saved[1]["position"], "P2");
    EXPECT_EQ(saved[2]["position"], "P3");
    EXPECT_EQ(storedVisit(idFor("v-1"))["quote_id"], halfMade["id"]);
    ASSERT_TRUE(waitUntil([this] { return cardOf("v-1") != nullptr && cardOf("v-1")->chip() == QStringLiteral("Quoted"); }, 5000));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Quote created from the measurements. Check openings and prices.")));
    grabWithToast(QStringLiteral("field/measures_quote_finished"));
}

// Takes true for the dark palette. It needs the same quote procedures as MeasuresPageQuote but
// derives from the plain base, so it declares its own member.
class MeasuresPageGrabs : public MeasuresPageTest, public ::testing::WithParamInterface<bool> {
protected:
    QuoteBackend procedures{backend};
};

TEST_P(MeasuresPageGrabs, LookRight) {
    const bool dark = GetParam();
    // Set before a page is made and kept to the end of the test, so both views are built and
    // painted in the same palette.
    PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    // This is the address the other tests look up after signInField, so the rows belong to the
    // worker whose view is grabbed at the end.
    const QString worker = auth.addUser(QStringLiteral("field@example.com"), QString::fromLatin1(kTestPassword));
    addMember(companyId, worker, QStringLiteral("field"));
    const Json quote = addQuote("Q-0001", "draft");
    addVisit("v-1", {{"created_by", worker.toStdString()}, {"sent_at", "2026-03-05T10:00:00.000+00:00"}, {"contact_name", "Ana Kola"},
                     {"address", "Rruga e Durrësit 12, Tiranë"}, {"measurements", lines(7)}, {"created_at", createdAt(4)}});
    addVisit("v-2", {{"created_by", worker.toStdString()}, {"sent_at", "2026-03-04T10:00:00.000+00:00"}, {"contact_name", "Besnik Hoxha"},
                     {"measurements", lines(2, 1)}, {"quote_id", quote["id"]}, {"created_at", createdAt(3)}});
    // The one draft among the four. The office grab leaves it out, and the field grab shows it
    // with no name and no drawings.
    addVisit("v-3", {{"created_by", worker.toStdString()}, {"contact_name", ""}, {"measurements", lines(0, 2)},
                     {"created_at", createdAt(2)}});
    addVisit("v-4", {{"created_by", worker.toStdString()}, {"sent_at", "2026-03-01T10:00:00.000+00:00"}, {"contact_name", "Dritan"},
                     {"measurements", lines(3)}, {"created_at", createdAt(1)}});
    showList(true, [](QString) {});
    saveGrab(window.get(), QStringLiteral("field/measures_office") + suffix);
    // Each small drawing reads as a light window on the light card and a dark one on the dark
    // card: its mean is nearer the card than the drawing's ink.
    {
        MeasureCard *card = cardOf("v-1");
        ASSERT_NE(card, nullptr);
        const QImage shot = card->grab().toImage();
        const VColors &v = VThemeX::v();
        // Weighs the channels as the eye does, green the most. The weights add up to 1, so white
        // gives 1 and black 0.
        const auto lightness = [](QColor c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
        // On a scaled screen the grab has more pixels than the widget has units, so positions and
        // sizes below are multiplied by this ratio.
        const double dpr = shot.devicePixelRatio();
        // These sums repeat the card's layout: 75 down to the inside of the first drawing. If the
        // card's spacing changes, they must change with it, or the test measures the wrong spot.
        const int top = 16 + 22 + 4 + 20 + 10 + 3;
        for (int t = 0; t < card->thumbs(); ++t) {
            // Steps one drawing and its gap of 6 to the right each time, then 3 inwards. The edge
            // is 6 shorter for the same reason, 3 on either side, which keeps the frame out of the
            // count.
            const int left = 16 + t * (MeasureCard::kThumb + 6) + 3;
            const int edge = MeasureCard::kThumb - 6;
            // Of the pixels the drawing covers (those that differ from the frame's ground), the
            // share nearer the ink than the card.
            int drawn = 0;
            int inky = 0;
            for (int y = 0; y < edge * dpr; ++y) {
                for (int x = 0; x < edge * dpr; ++x) {
                    const QColor c = shot.pixelColor(int(left * dpr) + x, int(top * dpr) + y);
                    // The ground of the frame is left out. Counted in, its many pixels would
                    // outweigh the drawing and hide one in the wrong colours.
                    if (c.rgb() == v.bg.rgb()) continue;
                    ++drawn;
                    // Compares distances, not plain lightness, so the same test serves both
                    // palettes. With ink at 0.2 and card at 1.0, a pixel of 0.5 is inky: 0.3 from
                    // the ink, 0.5 from the card.
                    if (std::abs(lightness(c) - lightness(v.drawLine)) < std::abs(lightness(c) - lightness(v.surface))) ++inky;
                }
            }
            // With nothing drawn there is no share to judge, so a blank drawing or a missed spot
            // stops the test here.
            ASSERT_GT(drawn, 0);
            // Doubling avoids a division: of 100 drawn pixels 49 inky ones pass (98 < 100), while
            // 50 fail.
            EXPECT_LT(inky * 2, drawn) << "drawing " << t << ": " << inky << " of " << drawn << (dark ? " dark" : " light");
        }
    }
    // The answer is held for 400 ms and the grab comes after 120, so the picture shows the
    // progress bar. v-4 is the row to press, being sent and not yet quoted.
    backend.fault("POST", "/rest/v1/rpc/create_quote_for_measurement", Fault::delay(400, 1));
    click(cardOf("v-4")->action());
    QTest::qWait(120);
    saveGrab(window.get(), QStringLiteral("field/measures_create_quote_progress") + suffix);
    // The run must end before the window goes, so that the page is not destroyed with a quote
    // still being made.
    ASSERT_TRUE(waitUntil([this] { return !list->busy(); }, 8000));
    window.reset();
    processEvents();
    // The worker signs in after the office window is gone and before the new page is made, as the
    // page loads its rows for whoever is signed in.
    signInField();
    showList(false);
    saveGrab(window.get(), QStringLiteral("field/measures_field") + suffix);
}

// Bool() gives false and true, so the test runs once in light and once in dark, and the suffix
// keeps the pictures apart.
INSTANTIATE_TEST_SUITE_P(Palettes, MeasuresPageGrabs, ::testing::Bool());

} // namespace
} // namespace tesmaro::test
