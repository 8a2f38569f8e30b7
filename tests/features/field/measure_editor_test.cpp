// The measurement editor driven with real clicks and typing against the local backend: a new
// measurement, its cards (kind tiles, sizes, pieces, shutter, copy, delete, add), Save and Send
// with their checks, the write made once on the editor's id, a stale Save of a draft sent
// meanwhile, read-only rows, and grabs in both palettes.
#include "features/field/measure_editor.h"

#include "features/field/measure_line_card.h"
#include "features/field/measure_stepper.h"
#include "shared/overlay_layer.h"
#include "core/v_theme_x.h"
#include "shared/navigator.h"
#include "shared/v_abstract_button.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "shared/v_toggle_switch.h"
#include "tests/features/field/field_fixture.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLineEdit>

namespace tesmaro::test {
namespace {

// Drives one MeasureEditor through its own widgets and then checks what came of it: the row stored
// in the backend, the toasts shown, and the close flags collected in `closed`. A typical test
// opens the editor with open(), fills it through typeInto() and sizes(), and finishes with
// pressSave(), which waits for the write to end before anything is asserted. The helpers share
// `editor`, so it has to be set before they are used. Faults and table changes are put in the
// backend before the press they are meant to affect.
class MeasureEditorTest : public FieldFixture {
protected:
    // Without `visit` the editor starts a new measurement; with one it edits that row. The close
    // callback only records its flag and deletes nothing, which lets a test go on asking the
    // editor for visitId() after a successful save.
    MeasureEditor *open(std::optional<Json> visit = std::nullopt, bool readOnly = false, QSize size = {720, 1000}) {
        editor = new MeasureEditor({.repo = repo,
                                    .visit = std::move(visit),
                                    .readOnly = readOnly,
                                    .onClose = [this](bool saved) { closed.push_back(saved); }});
        show(editor, size);
        return editor;
    }

    // Asks the editor for its cards on each call, because Add, Copy and Delete change them: after
    // card 0 is deleted, index 0 means the former card 1. An index past the end is recorded with
    // ADD_FAILURE, as gtest's ASSERT macros cannot be used in a function that returns a value.
    [[nodiscard]] MeasureLineCard *card(int index) {
        const auto cards = editor->cards();
        if (index >= static_cast<int>(cards.size())) {
            ADD_FAILURE() << "no card " << index;
            return nullptr;
        }
        return cards[static_cast<std::size_t>(index)];
    }

    // Clicks into the input, selects what it holds and types `text`.
    static void typeInto(VTextInput *input, const QString &text) {
        QWidget *field = input->editor();
        click(field);
        // Selecting first makes the typed text replace the old one, so "250" can be typed over
        // "1200". An editor that is not a QLineEdit gives a null cast and is not selected; there
        // the text joins what the field already holds.
        if (auto *line = qobject_cast<QLineEdit *>(field)) line->selectAll();
        typeText(field, text);
        processEvents();
    }

    // Replaces both sizes of one line, width first. The values are typed as a user would type
    // them, so they pass through the field's own filtering before they reach the line.
    void sizes(int index, const QString &width, const QString &height) {
        typeInto(card(index)->widthInput(), width);
        typeInto(card(index)->heightInput(), height);
    }

    // Presses Send or Save and returns once the editor is no longer busy, giving up after 5
    // seconds. The ASSERT leaves only this helper: after a timeout the failure is recorded but the
    // calling test carries on.
    void pressSave(bool send) {
        clickByName(editor, send ? QStringLiteral("measureSend") : QStringLiteral("measureSave"));
        ASSERT_TRUE(waitUntil([this] { return !editor->busy(); }, 5000));
        processEvents();
    }

    // Counts the POST and PATCH requests for visits, not the rows they made, so a repeated request
    // counts again. A result of 0 therefore shows that a refusal came from the editor before
    // anything went out.
    [[nodiscard]] int visitWrites() const {
        int writes = 0;
        for (const QByteArray &line : backend.requestLines()) {
            if ((line.startsWith("POST /rest/v1/visits") || line.startsWith("PATCH /rest/v1/visits"))) ++writes;
        }
        return writes;
    }

    MeasureEditor *editor = nullptr;
    // Gets one entry for each close, true when the editor reports a save. Comparing it with {true}
    // checks both that the editor closed exactly once and that it saved; empty means it is still
    // open.
    std::vector<bool> closed;
};

TEST_F(MeasureEditorTest, ANewMeasurementOpensWithOneTwoSashLine) {
    open();
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureTitle"))->text(), QStringLiteral("Measurement"));
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureSizesTitle"))->text(), QStringLiteral("SIZES · 1"));
    ASSERT_EQ(editor->cards().size(), 1U);
    EXPECT_EQ(editor->lines().front().kind(), QStringLiteral("window2"));
    EXPECT_TRUE(card(0)->tile(QStringLiteral("window2"))->state().checked);
    // The only line has no Delete, so a user cannot bring an editable measurement down to no
    // lines. The button appears once there are two.
    EXPECT_EQ(findByName(card(0), QStringLiteral("measureDelete")), nullptr);
    EXPECT_TRUE(requireByName(card(0), QStringLiteral("measureEnterSizes"))->isVisible());
    // The quantity starts at 1, which is also its lowest value, so minus is off until plus has
    // been pressed.
    EXPECT_FALSE(card(0)->stepper()->minus()->state().enabled);
}

TEST_F(MeasureEditorTest, SendWritesTheWholeRowAndCloses) {
    open();
    // The blanks around the name and its small letters are intended: the stored row must hold "Ana
    // Kola".
    typeInto(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name")), QStringLiteral("  ana kola "));
    typeInto(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_phone")), QStringLiteral("+383 44 123 456"));
    typeInto(card(0)->room(), QStringLiteral("Kitchen"));
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    // One press takes the quantity from 1 to 2, the "qty":2 expected in the stored line.
    click(card(0)->stepper()->plus());
    click(card(0)->shutterSwitch());
    // With both sizes usable the drawing takes the place of the "Enter sizes" label.
    EXPECT_TRUE(card(0)->preview()->isVisible());
    EXPECT_FALSE(requireByName(card(0), QStringLiteral("measureEnterSizes"))->isVisible());
    pressSave(true);
    ASSERT_EQ(closed, std::vector<bool>{true});
    EXPECT_TRUE(toasts.contains(QStringLiteral("Measurements sent to the office.")));
    const Json row = storedVisit(editor->visitId().toStdString());
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row["contact_name"], "Ana Kola"); // words start upper-case while typing, trimmed
    EXPECT_EQ(row["contact_phone"], "+383 44 123 456");
    // Fields nobody touched are written as empty strings, not as null or left out.
    EXPECT_EQ(row["address"], "");
    EXPECT_EQ(row["notes"], "");
    EXPECT_EQ(row["status"], "done");
    EXPECT_EQ(row["kind"], "measurement");
    EXPECT_FALSE(row["sent_at"].is_null());
    // Sending also completes the visit, and both columns must carry the very same moment, not two
    // clock readings.
    EXPECT_EQ(row["completed_at"], row["sent_at"]);
    EXPECT_FALSE(row["starts_at"].is_null());
    EXPECT_EQ(row["created_by"], userId.toStdString());
    // A new measurement is both created by and assigned to the user who makes it.
    EXPECT_EQ(row["assignees"], Json::array({userId.toStdString()}));
    // The lines are compared as text, so this also fixes the order of the keys, the sizes as
    // decimals (1200.0) and the empty notes being written. A harmless-looking reordering in the
    // line's JSON fails here.
    EXPECT_EQ(row["measurements"].dump(),
              R"([{"room":"Kitchen","kind":"window2","width":1200.0,"height":1400.0,"qty":2,"shutter":true,"notes":""}])");
}

// While it sends, the editor takes no keys and no presses: what the user types then would not be
// in the row sent, and would go with the closing editor.
TEST_F(MeasureEditorTest, WhileBusyTheBodyTakesNoKeysAndNoPresses) {
    open();
    auto *name = requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name"));
    typeInto(name, QStringLiteral("Ana"));
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    // The answer is held back for 400 ms, which keeps the editor busy while the keys and presses
    // below are tried. They all have to happen before it arrives.
    backend.fault("POST", "/rest/v1/visits", Fault::delay(400));
    click(name->editor());
    clickByName(editor, QStringLiteral("measureSend"));
    ASSERT_TRUE(editor->busy());
    // Send must not have taken the focus from the name field. Only then does the unchanged text
    // prove that the field refused the keys, and not that they went to some other widget.
    ASSERT_EQ(QApplication::focusWidget(), name->editor());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Kola"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // Sent straight to the width field, which does not have the focus, so a field inside a card is
    // covered as well as one of the customer's fields.
    typeText(card(0)->widthInput()->editor(), QStringLiteral("9"));
    clickByName(editor, QStringLiteral("measureAddSize"));
    processEvents();
    saveGrab(window.get(), QStringLiteral("field/measure_editor_busy"));
    EXPECT_EQ(name->text(), QStringLiteral("Ana"));
    EXPECT_EQ(card(0)->widthInput()->text(), QStringLiteral("1200"));
    EXPECT_EQ(editor->lines().size(), 1U);
    ASSERT_TRUE(waitUntil([this] { return !editor->busy(); }, 5000));
    ASSERT_EQ(closed, std::vector<bool>{true});
    const Json row = storedVisit(editor->visitId().toStdString());
    EXPECT_EQ(row["contact_name"], "Ana");
    // The row agrees with what was on screen when Send was pressed: one line, since the press on
    // Add size was ignored, and a width without the extra 9.
    EXPECT_EQ(row["measurements"].size(), 1U);
    EXPECT_EQ(row["measurements"][0]["width"], 1200.0);
    // Not busy any more, the keys reach the fields again.
    click(name->editor());
    QTest::keyClicks(name->editor(), QStringLiteral("x"));
    EXPECT_EQ(name->text(), QStringLiteral("Anax"));
}

TEST_F(MeasureEditorTest, SendNeedsAUsableLineButKeepsTheUnusableOnes) {
    open();
    typeInto(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name")), QStringLiteral("Ana"));
    // 250 is below the 300 mm minimum, so the only line is unusable and Send is refused, although
    // the customer is named and the height is fine.
    sizes(0, QStringLiteral("250"), QStringLiteral("1200"));
    pressSave(true);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Enter at least one size (width and height, min. 300 mm).")));
    EXPECT_EQ(visitWrites(), 0);
    EXPECT_TRUE(closed.empty());
    clickByName(editor, QStringLiteral("measureAddSize"));
    processEvents();
    // The second line meets the minimum on both sides, and one usable line is enough for Send.
    sizes(1, QStringLiteral("1200"), QStringLiteral("1200"));
    pressSave(true);
    ASSERT_EQ(closed, std::vector<bool>{true});
    const Json row = storedVisit(editor->visitId().toStdString());
    // Both lines are stored in their order, the 250 mm one first. Unusable lines count for nothing
    // in the check but are not dropped from the row.
    ASSERT_EQ(row["measurements"].size(), 2U);
    EXPECT_EQ(row["measurements"][0]["width"], 250.0);
}

// A measurement goes to the office naming whom it measured: the customer's name (with a letter or
// digit) or phone (with a digit), or the customer or quote the office planned it for. Sending one
// that names nobody (blanks, a no-break or zero-width space, a phone of "-") is refused in words
// before anything is written, as the backend would refuse it; a draft may name nobody yet.
TEST_F(MeasureEditorTest, SendNamesWhomItMeasured) {
    open();
    // A usable size comes first, so the missing name is the only thing left that can refuse the
    // Send.
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    auto *name = requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name"));
    auto *phone = requireByName<VTextInput>(editor, QStringLiteral("measure-contact_phone"));
    const QString nobodyNamed = QStringLiteral("Enter the customer's name or phone before sending.");
    // Three ways to look filled in yet name nobody: plain spaces, a no-break space, and a
    // zero-width space together with a phone of "-".
    for (const auto &[typedName, typedPhone] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("   "), QString()}, {QStringLiteral("\u00a0"), QString()}, {QStringLiteral("\u200b"), QStringLiteral("-")}}) {
        typeInto(name, typedName);
        // Skipped for an empty phone, because typing nothing would leave the field as it is. Only
        // the last case has a phone, so the earlier ones run with the field still blank.
        if (!typedPhone.isEmpty()) typeInto(phone, typedPhone);
        pressSave(true);
        // Said (once while it shows), and nothing written.
        EXPECT_TRUE(toasts.contains(nobodyNamed)) << typedName.toStdString() << " " << toasts.join(u'|').toStdString();
        EXPECT_EQ(visitWrites(), 0) << typedName.toStdString();
        EXPECT_TRUE(closed.empty());
    }
    // The name stays blank while the phone "-" is replaced by one with digits, so the phone alone
    // has to carry the Send.
    typeInto(name, QStringLiteral("   "));
    typeInto(phone, QStringLiteral("044 123 456"));
    pressSave(true);
    ASSERT_EQ(closed, std::vector<bool>{true});
    const Json row = storedVisit(editor->visitId().toStdString());
    // The typed spaces are trimmed away before the write, leaving an empty string.
    EXPECT_EQ(row["contact_name"], "");
    EXPECT_EQ(row["contact_phone"], "044 123 456");
    EXPECT_FALSE(row["sent_at"].is_null());
}

TEST_F(MeasureEditorTest, AMeasurementPlannedForACustomerIsSentWithoutANameTyped) {
    backend.tables().insert(QStringLiteral("customers"), {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Arta"}});
    const Json planned = addVisit("v-planned", {{"status", "planned"}, {"customer_id", idFor("k-1")}, {"created_by", userId.toStdString()},
                                                {"assignees", Json::array({userId.toStdString()})}});
    open(planned);
    // Only sizes are typed, no name or phone: the row's customer_id is what names the person
    // measured.
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    pressSave(true);
    ASSERT_EQ(closed, std::vector<bool>{true});
    EXPECT_FALSE(storedVisit(idFor("v-planned"))["sent_at"].is_null());
}

// The customer the office planned it for was taken off the visit meanwhile: the backend refuses
// the send, and the editor says what is missing, keeping everything typed.
TEST_F(MeasureEditorTest, ASendTheBackendFindsNamingNobodySaysWhatIsMissing) {
    backend.tables().insert(QStringLiteral("customers"), {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Arta"}});
    const Json planned = addVisit("v-planned", {{"status", "planned"}, {"customer_id", idFor("k-1")}, {"created_by", userId.toStdString()},
                                                {"assignees", Json::array({userId.toStdString()})}});
    open(planned);
    // Changes the table behind the open editor, which was given `planned` with the customer still
    // on it. Its own check therefore passes and the refusal has to come from the backend's answer.
    backend.tables().update(QStringLiteral("visits"), "id", idFor("v-planned"), {{"customer_id", nullptr}});
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    pressSave(true);
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(toasts.contains(QStringLiteral("Enter the customer's name or phone before sending."))) << toasts.join(u'|').toStdString();
    EXPECT_TRUE(storedVisit(idFor("v-planned"))["sent_at"].is_null());
    // The refused Send leaves the editor open with its fields as typed, so the user can add a name
    // and send again.
    EXPECT_EQ(card(0)->widthInput()->text(), QStringLiteral("1200"));
}

TEST_F(MeasureEditorTest, ADraftMayHoldOnlyIncompleteLines) {
    open();
    // Nothing has been typed: the single line has no sizes and nobody is named. Both would stop a
    // Send, but Save stores the row as in_progress with sent_at null.
    pressSave(false);
    ASSERT_EQ(closed, std::vector<bool>{true});
    EXPECT_TRUE(toasts.contains(QStringLiteral("Saved")));
    const Json row = storedVisit(editor->visitId().toStdString());
    EXPECT_EQ(row["status"], "in_progress");
    EXPECT_TRUE(row["sent_at"].is_null());
}

TEST_F(MeasureEditorTest, SizesTakeSixDigitsAtMost) {
    open();
    // The letter is dropped and the digits stop at six: "12a34567890" becomes "123456", and the
    // line's width follows as 123456.
    typeInto(card(0)->widthInput(), QStringLiteral("12a34567890"));
    EXPECT_EQ(card(0)->widthInput()->text(), QStringLiteral("123456"));
    EXPECT_DOUBLE_EQ(editor->lines().front().width(), 123456);
    // Clearing the field stores 0 and brings back "Enter sizes".
    typeInto(card(0)->heightInput(), QStringLiteral("1400"));
    EXPECT_TRUE(card(0)->preview()->state().enabled);
    // Cleared with Backspace because typeInto() with an empty text would only select the old
    // digits and leave them there.
    QLineEdit *width = qobject_cast<QLineEdit *>(card(0)->widthInput()->editor());
    click(width);
    width->selectAll();
    pressKey(width, Qt::Key_Backspace);
    processEvents();
    EXPECT_DOUBLE_EQ(editor->lines().front().width(), 0);
    EXPECT_TRUE(requireByName(card(0), QStringLiteral("measureEnterSizes"))->isVisible());
}

TEST_F(MeasureEditorTest, AddCopyDeleteAndTheStepper) {
    open();
    click(card(0)->tile(QStringLiteral("door")));
    EXPECT_EQ(editor->lines()[0].kind(), QStringLiteral("door"));
    // A door takes no shutter, so its card hides that row.
    EXPECT_FALSE(card(0)->shutterRow()->isVisible());
    clickByName(editor, QStringLiteral("measureAddSize"));
    processEvents();
    ASSERT_EQ(editor->lines().size(), 2U);
    // The added line starts as a door, the kind of the line already there, and not as the window2
    // of a new measurement.
    EXPECT_EQ(editor->lines()[1].kind(), QStringLiteral("door"));
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureSizesTitle"))->text(), QStringLiteral("SIZES · 2"));
    EXPECT_NE(findByName(card(0), QStringLiteral("measureDelete")), nullptr);
    typeInto(card(1)->room(), QStringLiteral("Hall"));
    clickByName(card(1), QStringLiteral("measureCopy"));
    processEvents();
    ASSERT_EQ(editor->lines().size(), 3U);
    // The copy comes after its original and takes its room along, both in the line and in the
    // field that shows it.
    EXPECT_EQ(editor->lines()[2].room(), QStringLiteral("Hall"));
    EXPECT_EQ(card(2)->room()->text(), QStringLiteral("Hall"));
    clickByName(card(0), QStringLiteral("measureDelete"));
    processEvents();
    ASSERT_EQ(editor->lines().size(), 2U);
    // The former second card has moved up to index 0, with its field still matching its line.
    EXPECT_EQ(card(0)->room()->text(), QStringLiteral("Hall"));
    MeasureStepper *stepper = card(0)->stepper();
    EXPECT_FALSE(stepper->minus()->state().enabled);
    // Three presses take the quantity from 1 to 4, and minus becomes available as soon as it is
    // above 1.
    for (int i = 0; i < 3; ++i) click(stepper->plus());
    EXPECT_EQ(editor->lines()[0].qty(), 4);
    EXPECT_TRUE(stepper->minus()->state().enabled);
}

TEST_F(MeasureEditorTest, SwitchingToADoorKeepsTheShutterFlag) {
    open();
    sizes(0, QStringLiteral("1000"), QStringLiteral("2100"));
    click(card(0)->shutterSwitch());
    click(card(0)->tile(QStringLiteral("door")));
    EXPECT_FALSE(card(0)->shutterRow()->isVisible());
    // The line remembers the switch while the door hides it, so a user who picks a window again
    // does not lose it. The design built from the line leaves the shutter out, because a door has
    // none.
    EXPECT_TRUE(editor->lines()[0].shutter());
    EXPECT_FALSE(editor->lines()[0].design().shutter().has_value());
}

TEST_F(MeasureEditorTest, ASaveWhoseAnswerIsLostMakesOneRow) {
    open();
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    // The answers to two POSTs are lost, so the client cannot tell whether its row was stored.
    backend.fault("POST", "/rest/v1/visits", Fault::lose(2));
    pressSave(false);
    backend.server().clearFaults();
    // The first press may already have ended well through the client's own repeat, or may have
    // left the editor open. Only in the second case is Save pressed again; either way there must
    // be one close and one row.
    if (closed.empty()) pressSave(false);
    ASSERT_EQ(closed, std::vector<bool>{true});
    EXPECT_EQ(visitRows(), 1);
}

TEST_F(MeasureEditorTest, ASecondSaveAfterAFailureWritesTheSameRow) {
    open();
    // A single 503 is enough to end the first Save as a failure; the next POST gets a normal
    // answer.
    backend.fault("POST", "/rest/v1/visits", Fault::respond(503, Json{{"message", "busy"}}, 1));
    pressSave(false);
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(toasts.contains(QStringLiteral("Something went wrong. Please try again.")));
    // Read before the second Save, to show that the retry writes on the id the editor already had
    // and does not draw a new one.
    const QString id = editor->visitId();
    pressSave(false);
    ASSERT_EQ(closed, std::vector<bool>{true});
    EXPECT_EQ(visitRows(), 1);
    EXPECT_TRUE(storedVisit(id.toStdString()).is_object());
}

TEST_F(MeasureEditorTest, ASaveAfterASendWhoseAnswerWasLostKeepsTheSentRow) {
    open();
    typeInto(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_phone")), QStringLiteral("044 123 456"));
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    // Lost twice: the client's own repeat of the send is lost too.
    backend.fault("POST", "/rest/v1/visits", Fault::lose(2));
    pressSave(true);
    // The row is stored as sent, but the editor has no answer to tell it so. It has to stay open
    // and must not report a save.
    ASSERT_TRUE(closed.empty()) << "the lost answer was taken for a failure";
    backend.server().clearFaults();
    const std::string id = editor->visitId().toStdString();
    ASSERT_EQ(storedVisit(id)["status"], "done");
    // A plain Save would put the row back to in_progress. It has to notice that the row is already
    // sent, leave status and sent_at alone and stay open.
    pressSave(false);
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(storedVisit(id)["status"], "done");
    EXPECT_FALSE(storedVisit(id)["sent_at"].is_null());
    EXPECT_EQ(visitRows(), 1);
    // The change to read-only may come after busy() has dropped, so it is waited for.
    ASSERT_TRUE(waitUntil([this] { return editor->readOnly(); }, 5000));
}

TEST_F(MeasureEditorTest, SavingADraftKeepsItsStartAndPeople) {
    // The stored line has no room, quantity, shutter or notes, so this also checks that the editor
    // opens a line with keys left out.
    const Json draft = addVisit("v-draft", {{"contact_name", "Ana"},
                                            {"starts_at", "2026-03-01T08:00:00.000+00:00"},
                                            {"created_by", userId.toStdString()},
                                            {"assignees", Json::array({userId.toStdString()})},
                                            {"measurements", Json::parse(R"([{"kind":"fixed","width":900,"height":900}])")}});
    open(draft);
    EXPECT_EQ(editor->lines().size(), 1U);
    EXPECT_EQ(card(0)->widthInput()->text(), QStringLiteral("900"));
    typeInto(requireByName<VTextInput>(editor, QStringLiteral("measure-address")), QStringLiteral("Rruga 1"));
    pressSave(false);
    ASSERT_EQ(closed, std::vector<bool>{true});
    const Json row = storedVisit(idFor("v-draft"));
    EXPECT_EQ(row["address"], "Rruga 1");
    EXPECT_EQ(row["status"], "in_progress");
    // Saving again must not move the start to the time of the save; it is compared with the value
    // the draft had before it was opened.
    EXPECT_EQ(row["starts_at"], draft["starts_at"]);
    EXPECT_EQ(row["created_by"], userId.toStdString());
    EXPECT_EQ(row["assignees"], Json::array({userId.toStdString()}));
    EXPECT_EQ(visitRows(), 1);
}

TEST_F(MeasureEditorTest, AStaleSaveNeverOverwritesAMeasurementSentMeanwhile) {
    const Json draft = addVisit("v-draft", {{"contact_name", "Ana"}, {"created_by", userId.toStdString()}});
    open(draft);
    // Sent from another device while this editor was open.
    backend.tables().update(QStringLiteral("visits"), "id", idFor("v-draft"),
                            {{"contact_name", "Ana (sent)"}, {"status", "done"}, {"sent_at", "2026-03-02T10:00:00.000+00:00"}});
    // The editor still holds the draft as it was opened, so this Save carries an outdated name and
    // an outdated status.
    typeInto(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name")), QStringLiteral("Stale"));
    pressSave(false);
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(toasts.contains(QStringLiteral("This measurement was sent meanwhile from another device. It opens read-only.")));
    const Json row = storedVisit(idFor("v-draft"));
    EXPECT_EQ(row["contact_name"], "Ana (sent)");
    EXPECT_EQ(row["status"], "done");
    // Waits for both the flag and the missing Save button, since the labels and fields read below
    // belong to the rebuilt, read-only editor.
    ASSERT_TRUE(waitUntil([this] { return editor->readOnly() && findByName(editor, QStringLiteral("measureSave")) == nullptr; }, 5000));
    processEvents();
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureTitle"))->text(), QStringLiteral("Measurements"));
    // The typed "Stale" has given way to the name stored by the other device.
    EXPECT_EQ(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name"))->text(), QStringLiteral("Ana (sent)"));
}

TEST_F(MeasureEditorTest, AReadOnlyRowWithoutLinesShowsNoCard) {
    // Unlike a new measurement, which gets one blank line to fill in, a read-only row shows
    // exactly the lines it has: here none, and a count of 0.
    open(addVisit("v-empty", {{"sent_at", "2026-03-02T10:00:00.000+00:00"}}), true);
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureSizesTitle"))->text(), QStringLiteral("SIZES · 0"));
    EXPECT_TRUE(editor->cards().empty());
    EXPECT_EQ(findByName(editor, QStringLiteral("measureSave")), nullptr);
    EXPECT_EQ(findByName(editor, QStringLiteral("measureAddSize")), nullptr);
}

TEST_F(MeasureEditorTest, AReadOnlyRowOpensThePreviewButChangesNothing) {
    open(addVisit("v-sent", {{"sent_at", "2026-03-02T10:00:00.000+00:00"},
                             {"measurements", Json::parse(R"([{"room":"Kitchen","kind":"window2","width":1200,"height":1400,"qty":2,"shutter":true}])")}}),
         true);
    ASSERT_EQ(editor->cards().size(), 1U);
    // Both presses land on controls that are shown but locked, so the kind stays window2 and the
    // quantity 2.
    click(card(0)->tile(QStringLiteral("door")));
    click(card(0)->stepper()->plus());
    EXPECT_EQ(editor->lines()[0].kind(), QStringLiteral("window2"));
    EXPECT_EQ(editor->lines()[0].qty(), 2);
    EXPECT_EQ(findByName(card(0), QStringLiteral("measureCopy")), nullptr);
    click(card(0)->preview());
    // The preview opens as a layer of the navigator and not inside the editor, so its parts are
    // looked up from the navigator once the layer is there.
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 1; }, 3000));
    processEvents();
    auto *facts = requireByName<VLabel>(navigator, QStringLiteral("measurePreviewFacts"));
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->text(), QStringLiteral("1200 × 1400 mm · 2 pcs · with shutter"));
    clickByName(navigator, QStringLiteral("measurePreviewClose"));
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 0; }, 3000));
}

// The customer's fields lacked their pictures, the room had the box of a form field and no
// capitals, and the notes for the office started three lines tall.
TEST_F(MeasureEditorTest, FieldsShowTheirPicturesTheRoomIsTypedInPlaceAndTheNotesStartAtTwoLines) {
    open();
    const VColors &v = VThemeX::v();
    // Adds up the differences of the three colour channels. Up to 60 counts as the same colour:
    // white against (235, 235, 235) gives exactly 60 and does not differ.
    const auto differs = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
    };
    for (const char *key : {"contact_name", "contact_phone", "address"}) {
        SCOPED_TRACE(key);
        auto *input = requireByName<VTextInput>(editor, QStringLiteral("measure-") + QString::fromLatin1(key));
        ASSERT_NE(input, nullptr);
        EXPECT_FALSE(input->icon().isNull());
        // The picture is drawn before the caption, in the box's left padding.
        const QImage shot = input->grab().toImage();
        const QRect box = input->fieldBox();
        int ink = 0;
        // Looks through a 16 by 16 pixel square, x from 12 to 27 and centred on the box's height,
        // and needs more than 4 pixels that stand out from the surface.
        for (int x = 12; x < 28; ++x) {
            for (int y = box.center().y() - 8; y < box.center().y() + 8; ++y) ink += differs(shot.pixelColor(x, y), v.surface) ? 1 : 0;
        }
        EXPECT_GT(ink, 4);
        // The caption at rest starts after it.
        EXPECT_GE(input->editor()->geometry().left(), 12 + 16);
    }
    EXPECT_FALSE(card(0)->notes()->icon().isNull());
    VTextInput *room = card(0)->room();
    EXPECT_TRUE(room->borderless());
    // No outline: the row along the top of the field is the card's own surface.
    const QImage roomShot = room->grab().toImage();
    // Samples every seventh pixel of the top row, leaving out 4 at each end.
    for (int x = 4; x < roomShot.width() - 4; x += 7) EXPECT_FALSE(differs(roomShot.pixelColor(x, 0), v.surface)) << x;
    // The room gets a capital at the start of each sentence, after "." and "?", while "window"
    // stays small. The customer's name differs: there each word gets one.
    typeInto(room, QStringLiteral("kitchen. small window? yes"));
    EXPECT_EQ(room->text(), QStringLiteral("Kitchen. Small window? Yes"));
    EXPECT_EQ(editor->lines().front().room(), QStringLiteral("Kitchen. Small window? Yes"));
    auto *notes = requireByName<VTextInput>(editor, QStringLiteral("measure-notes"));
    EXPECT_EQ(notes->rows(), 2);
    typeInto(notes, QStringLiteral("one"));
    // Each Return starts a new line, so the third line of text makes the field grow from its two
    // rows to three.
    for (const char *line : {"two", "three"}) {
        pressKey(notes->editor(), Qt::Key_Return);
        typeText(notes->editor(), QString::fromLatin1(line));
    }
    processEvents();
    EXPECT_EQ(notes->rows(), 3);
}

// A change of language while the editor was open left it in the old language.
TEST_F(MeasureEditorTest, TextsFollowALanguageChangeWhileItIsOpenKeepingWhatIsTyped) {
    // This test opens the editor through openMeasureEditor(), which puts it on the navigator, so
    // `editor` is found there and `closed` stays empty.
    auto *host = new QWidget;
    show(host);
    (void)openMeasureEditor(host, repo, std::nullopt, false);
    ASSERT_TRUE(waitUntil([this] { return navigator->findChild<MeasureEditor *>() != nullptr; }, 3000));
    editor = navigator->findChild<MeasureEditor *>();
    processEvents();
    auto *name = requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name"));
    typeInto(name, QStringLiteral("Ana"));
    // Makes sure the caret is in the field before the change; otherwise the same check afterwards
    // would prove nothing.
    ASSERT_TRUE(name->editing());
    window->setS(S(Lang::sq));
    processEvents();
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureTitle"))->text(), QStringLiteral("Matje"));
    EXPECT_EQ(name->label(), QStringLiteral("Emri dhe mbiemri"));
    EXPECT_EQ(requireByName<VTextInput>(editor, QStringLiteral("measure-notes"))->label(),
              QStringLiteral("Shënime për zyrën (ngjyra, xhami, kati, qasja…)"));
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureSizesTitle"))->text(), QStringLiteral("MASAT · 1"));
    EXPECT_EQ(requireByName<VButton>(editor, QStringLiteral("measureSend"))->label(), QStringLiteral("Dërgo në zyrë"));
    MeasureLineCard *first = card(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->widthInput()->label(), QStringLiteral("Gjerësia"));
    EXPECT_EQ(first->room()->hint(), QStringLiteral("Vendi (p.sh. Kuzhina)"));
    EXPECT_EQ(first->kindLabel(QStringLiteral("window2")), QStringLiteral("2 krahë"));
    EXPECT_EQ(requireByName<VLabel>(first, QStringLiteral("measureEnterSizes"))->text(), QStringLiteral("Shkruani masat"));
    // The same fields, the text typed and the caret where they were.
    EXPECT_EQ(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name")), name);
    EXPECT_EQ(name->text(), QStringLiteral("Ana"));
    EXPECT_TRUE(name->editing());
    // A second change shows that the texts keep following, not just the first time.
    window->setS(S(Lang::sr));
    processEvents();
    EXPECT_EQ(name->label(), QStringLiteral("Ime i prezime"));
}

// Adds the palette choice to the helpers above, true for dark. The TEST_F cases belong to the base
// fixture and are not run again for it.
class MeasureEditorGrabs : public MeasureEditorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MeasureEditorGrabs, LookRight) {
    const bool dark = GetParam();
    // Set before open() so the editor is built and painted in this palette, and kept in a local so
    // it lasts for the whole test.
    PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    open();
    saveGrab(window.get(), QStringLiteral("field/measure_editor_new") + suffix);
    const VColors &p = VThemeX::v();
    // The page on the palette's ground, one card, the bar with Save and Send at the bottom.
    EXPECT_TRUE(nearColour(pixelOf(editor, QPoint(2, editor->height() / 2)), p.bg));
    ASSERT_EQ(editor->cards().size(), 1U);
    auto *send = requireByName<QWidget>(editor, QStringLiteral("measureSend"));
    // Both positions are mapped to the editor, because each widget's own coordinates start at its
    // own corner and could not be compared.
    EXPECT_GT(send->mapTo(editor, QPoint(0, 0)).y(), card(0)->mapTo(editor, QPoint(0, 0)).y());
    EXPECT_TRUE(nearColour(pixelOf(send, QPoint(4, send->height() / 2)), p.accentStrong, 40));
    typeInto(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name")), QStringLiteral("Ana Kola"));
    typeInto(card(0)->room(), QStringLiteral("Kitchen"));
    sizes(0, QStringLiteral("1200"), QStringLiteral("1400"));
    click(card(0)->shutterSwitch());
    clickByName(editor, QStringLiteral("measureAddSize"));
    processEvents();
    click(card(1)->tile(QStringLiteral("door")));
    // 250 mm is under the minimum, which makes the door the unusable line whose border and label
    // are checked below; the other two lines are usable.
    sizes(1, QStringLiteral("250"), QStringLiteral("2100"));
    clickByName(editor, QStringLiteral("measureAddSize"));
    processEvents();
    click(card(2)->tile(QStringLiteral("sliding")));
    sizes(2, QStringLiteral("2400"), QStringLiteral("2100"));
    // Made tall enough for the three cards to fit in one grab.
    window->resize(720, 1900);
    processEvents();
    saveGrab(window.get(), QStringLiteral("field/measure_editor_three_lines") + suffix);
    // Three cards; the door has no shutter switch; a line too narrow to be usable has the
    // stronger border and "Enter sizes" instead of its drawing.
    ASSERT_EQ(editor->cards().size(), 3U);
    EXPECT_FALSE(card(1)->shutterRow()->isVisible());
    EXPECT_TRUE(card(0)->shutterRow()->isVisible());
    EXPECT_TRUE(nearColour(pixelOf(card(1), QPoint(card(1)->width() / 2, 0)), p.lineStrong, 40));
    EXPECT_TRUE(nearColour(pixelOf(card(0), QPoint(card(0)->width() / 2, 0)), p.line, 40));
    EXPECT_TRUE(requireByName(card(1), QStringLiteral("measureEnterSizes"))->isVisible());
    EXPECT_TRUE(card(2)->tile(QStringLiteral("sliding"))->state().checked);
    EXPECT_TRUE(nearColour(pixelOf(card(2)->tile(QStringLiteral("sliding")), QPoint(6, 32)), p.primary, 40));
    // Drops the first window before the read-only editor is opened in a new one. `editor` must not
    // be used again until open() has set it.
    window.reset();
    processEvents();
    open(addVisit("v-sent", {{"contact_name", "Ana Kola"},
                             {"address", "Rruga e Durrësit 12"},
                             {"notes", "Kati 3, pa ashensor"},
                             {"sent_at", "2026-03-02T10:00:00.000+00:00"},
                             {"measurements", Json::parse(R"([{"room":"Kitchen","kind":"window2","width":1200,"height":1400,"qty":2,"shutter":true},{"kind":"fixed","width":600,"height":600}])")}}),
         true, {720, 1300});
    saveGrab(window.get(), QStringLiteral("field/measure_editor_read_only") + suffix);
    // Read only: "Measurements", no bar, no Add size, the fields shown but not editable.
    EXPECT_EQ(requireByName<VLabel>(editor, QStringLiteral("measureTitle"))->text(), QStringLiteral("Measurements"));
    EXPECT_EQ(findByName(editor, QStringLiteral("measureSend")), nullptr);
    EXPECT_EQ(findByName(editor, QStringLiteral("measureAddSize")), nullptr);
    EXPECT_FALSE(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name"))->isEnabled());
    EXPECT_EQ(requireByName<VTextInput>(editor, QStringLiteral("measure-contact_name"))->text(), QStringLiteral("Ana Kola"));
    ASSERT_EQ(editor->cards().size(), 2U);
    // The drawing can still be opened from a read-only card, though its fields are locked.
    click(card(0)->preview());
    ASSERT_TRUE(waitUntil([this] { return navigator->layerCount() == 1; }, 3000));
    processEvents();
    saveGrab(window.get(), QStringLiteral("field/measure_preview") + suffix);
    EXPECT_EQ(requireByName<VLabel>(navigator, QStringLiteral("measurePreviewFacts"))->text(),
              QStringLiteral("1200 × 1400 mm · 2 pcs · with shutter"));
    // The drawing is drawn: its area holds more than the dialog's ground.
    QWidget *drawing = requireByName(navigator, QStringLiteral("measurePreviewDrawing"));
    ASSERT_NE(drawing, nullptr);
    EXPECT_GT(inkIn(drawing, drawing->rect(), p.surface, 60), 200);
}

// Bool() gives false and true, so LookRight runs once in light and once in dark, and the suffix
// keeps the two sets of grabs apart.
INSTANTIATE_TEST_SUITE_P(Palettes, MeasureEditorGrabs, ::testing::Bool());

} // namespace
} // namespace tesmaro::test
