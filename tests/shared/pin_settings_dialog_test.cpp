// The PIN settings dialog over the device PIN lock, driven with real events. (A widget, so its
// tests run with the interface tests.)
#include "app/show_pin_settings.h"

#include "app/pin_lock.h"
#include "core/v_colors.h"
#include "shared/v_button.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "data/platform/prefs.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;
using test::DialogScreen;
using test::FakePreferences;
using test::waitForTask;

// The record of this user lies in the preferences under PinLock::keyOf(kSettingsUser), which is
// how the tests reach the raw stored value.
const QString kSettingsUser = QStringLiteral("8d0f6a52-3c1e-4e8b-a1d2-000000000011");

// Drives one dialog per test: open() starts it, field(), button() and type() work its controls,
// and finish() waits for its task. The lock is one instance for the whole process, so it is reset
// before and after each test; an unlock left by one test would otherwise decide the next one's
// unlocked() checks.
class PinSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { PinLock::instance().reset(); }
    void TearDown() override { PinLock::instance().reset(); }

    // Writes the PIN through the lock itself, so the record has its real form. The reset
    // afterwards gives the test a locked start while the record stays in the preferences.
    void storePin(const QString &pin) {
        waitForTask(PinLock::instance().set(kSettingsUser, pin));
        PinLock::instance().reset();
    }
    // Opens the dialog from a page of the main window and waits until it shows.
    void open(Lang lang = Lang::en) {
        window = std::make_unique<DialogScreen>(lang);
        // The task starts running at once and is kept in settings, because the dialog lives inside
        // it until finish() takes it. The dialog shows only after the stored record has been
        // looked up, hence the wait below.
        settings.emplace(showPinSettings(window->navigator->page(), kSettingsUser));
        ASSERT_TRUE(test::waitUntil([this] { return window->dialog() != nullptr; }, 3000));
    }
    // Key events have to go to the inner line edit, not to the VTextInput around it.
    [[nodiscard]] QLineEdit *field(const char *name) const {
        auto *input = test::requireByName<VTextInput>(window->dialog(), QString::fromUtf8(name));
        return input != nullptr ? input->lineEdit() : nullptr;
    }
    // Uses the look-up that may find nothing, because a missing button is a valid answer: without
    // a stored PIN there is no "removeCode".
    [[nodiscard]] VButton *button(const char *name) const {
        return test::findByName<VButton>(window->dialog(), QString::fromUtf8(name));
    }
    // Replaces what the field holds. The selection is deleted by a key of its own, so an empty
    // text really empties the field, as the row "1234" / "" needs. keyClicks sends one event per
    // character, so the field filters them one by one.
    void type(const char *name, const QString &text) const {
        QLineEdit *line = field(name);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    }
    // Moves the task out, so it is called once for each open(). An exception from the dialog's
    // task comes out here.
    void finish() { waitForTask(std::move(*settings), 3s); }

    // Declared first and so destroyed last: the window and the task go while the preferences are
    // still served.
    FakePreferences prefs;
    std::unique_ptr<DialogScreen> window;
    std::optional<QCoro::Task<>> settings;
};

struct CodesCase {
    const char *code;
    const char *repeat;
    bool canSave;
};

TEST_F(PinSettingsTest, SaveIsEnabledOnlyForTwoEqualCodesOfFourDigits) {
    open();
    // All rows run in the same dialog, so the button also has to switch back and forth. In "12a34"
    // the letter is dropped and in "12345" the last digit, which leaves 1234 in both; it equals
    // the repeat, so saving is allowed. "0000" shows that a simple code is accepted.
    for (const CodesCase &c : {CodesCase{"123", "123", false}, CodesCase{"1234", "1235", false},
                               CodesCase{"1234", "", false}, CodesCase{"1234", "1234", true},
                               CodesCase{"12a34", "1234", true}, CodesCase{"12345", "1234", true},
                               CodesCase{"0000", "0000", true}}) {
        SCOPED_TRACE(testing::Message() << c.code << " / " << c.repeat);
        type("newCode", QString::fromUtf8(c.code));
        type("repeatCode", QString::fromUtf8(c.repeat));
        EXPECT_EQ(button("save")->enabled(), c.canSave);
    }
    // Letters and a fifth digit never reach the field.
    type("newCode", QStringLiteral("9x8y765"));
    // From 9x8y765 the x and y are dropped, 9, 8, 7 and 6 fill the field, and the 5 finds no room.
    EXPECT_EQ(field("newCode")->text(), QStringLiteral("9876"));
    EXPECT_EQ(field("newCode")->displayText(), QStringLiteral("••••"));
    // Closes the dialog without saving; its task ends only once the dialog is closed.
    QTest::keyClick(field("newCode"), Qt::Key_Escape);
    finish();
}

TEST_F(PinSettingsTest, SavingWritesAnewRecordUnlocksAndSaysSo) {
    open();
    EXPECT_EQ(button("removeCode"), nullptr);
    // The first code can be typed straight away, without a click into the field.
    EXPECT_EQ(QApplication::focusWidget(), field("newCode"));
    QTest::keyClicks(field("newCode"), QStringLiteral("4826"));
    QTest::keyClicks(field("repeatCode"), QStringLiteral("4826"));
    test::click(button("save"));
    finish();
    EXPECT_EQ(window->layers(), 0);
    EXPECT_TRUE(PinLock::instance().unlocked());
    EXPECT_EQ(window->toast(), QStringLiteral("PIN saved."));
    ASSERT_EQ(prefs.values().count(PinLock::keyOf(kSettingsUser)), 1u);
    // The save has left the lock open. Locking it again first makes the two checks start from the
    // stored record: 4827, one digit off, fails and 4826 passes.
    PinLock::instance().reset();
    EXPECT_FALSE(waitForTask(PinLock::instance().check(kSettingsUser, QStringLiteral("4827"))));
    EXPECT_TRUE(waitForTask(PinLock::instance().check(kSettingsUser, QStringLiteral("4826"))));
}

TEST_F(PinSettingsTest, RemovingIsOfferedForAnExistingPinAndTakesItAway) {
    storePin(QStringLiteral("2580"));
    open();
    ASSERT_NE(button("removeCode"), nullptr);
    EXPECT_EQ(button("removeCode")->label(), QStringLiteral("Remove the code"));
    test::click(button("removeCode"));
    finish();
    EXPECT_FALSE(waitForTask(PinLock::instance().has(kSettingsUser)));
    EXPECT_EQ(window->toast(), QStringLiteral("PIN removed."));
    // Removing does not unlock.
    EXPECT_FALSE(PinLock::instance().unlocked());
}

TEST_F(PinSettingsTest, ADialogClosedAnyOtherWayChangesNothing) {
    storePin(QStringLiteral("2580"));
    const QString before = prefs.values().at(PinLock::keyOf(kSettingsUser));
    open();
    // Two equal codes of four digits would be accepted by the save button, so only the way of
    // closing keeps the old record.
    QTest::keyClicks(field("newCode"), QStringLiteral("1111"));
    QTest::keyClicks(field("repeatCode"), QStringLiteral("1111"));
    window->tapOutside();
    finish();
    EXPECT_EQ(prefs.values().at(PinLock::keyOf(kSettingsUser)), before);
    EXPECT_EQ(window->toast(), QString());
    EXPECT_FALSE(PinLock::instance().unlocked());
}

TEST_F(PinSettingsTest, AFailedWriteReachesTheCallerWithoutAToast) {
    open();
    QTest::keyClicks(field("newCode"), QStringLiteral("4826"));
    QTest::keyClicks(field("repeatCode"), QStringLiteral("4826"));
    // Switched on only after the dialog is open, so the failure falls on the write that the click
    // starts.
    prefs.setFailingWrites(true);
    test::click(button("save"));
    EXPECT_ANY_THROW(finish());
    EXPECT_EQ(window->toast(), QString());
    EXPECT_FALSE(PinLock::instance().unlocked());
}

TEST_F(PinSettingsTest, ACallerGoneBeforeTheDialogOpensShowsNothing) {
    // A store that takes its time to answer that there is no record.
    test::ScopedChannelHandler slow(Prefs::channel, [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        // The delay keeps the look-up pending long enough for the caller to be deleted below. The
        // null reply means that no record exists.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        co_return QJsonValue();
    });
    window = std::make_unique<DialogScreen>();
    // A child of the page, yet deleted by hand: the widget takes itself off its parent, so the
    // page does not delete it a second time.
    auto *caller = new QWidget(window->navigator->page());
    auto task = showPinSettings(caller, kSettingsUser);
    // The look-up of the record is on its way; the calling view goes meanwhile.
    delete caller;
    // The task still has to end by itself, although the widget it was started for is gone.
    waitForTask(std::move(task), 3s);
    EXPECT_EQ(window->layers(), 0);
}

class PinSettingsGrab : public PinSettingsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PinSettingsGrab, SavesTheDialog) {
    const bool dark = GetParam();
    test::ManualAnimationDriver driver;
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    storePin(QStringLiteral("2580"));
    open();
    QTest::keyClicks(field("newCode"), QStringLiteral("4826"));
    // One digit short on purpose: 482 differs from 4826, so the picture shows the dialog with a
    // code being repeated and saving not yet possible.
    QTest::keyClicks(field("repeatCode"), QStringLiteral("482"));
    // Brings the animations to their end before the grab, so the picture does not depend on
    // timing.
    driver.finish();
    test::processEvents();
    EXPECT_FALSE(test::saveGrab(window->scope.get(), dark ? QStringLiteral("forms/pin_settings_dark")
                                                          : QStringLiteral("forms/pin_settings_light"))
                     .isEmpty());
    window->tapOutside();
    finish();
}

// The generator turns the flag into the test name's ending, such as SavesTheDialog/dark.
INSTANTIATE_TEST_SUITE_P(Palettes, PinSettingsGrab, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace tesmaro
