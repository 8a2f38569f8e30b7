// The PIN screen over the device PIN lock, driven with keypad taps and key presses. (A widget,
// so its tests run with the interface tests.)
#include "app/pin_screen.h"

#include "app/pin_lock.h"
#include "core/v_colors.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;
using test::DialogScreen;
using test::FakePreferences;
using test::waitForTask;

const QString kUser = QStringLiteral("8d0f6a52-3c1e-4e8b-a1d2-000000000007");
const QString kEmail = QStringLiteral("arta@dritarja.example");
// The wrong tries below, 1111, 0000, 1234 and 2511, must all differ from this.
const QString kPin = QStringLiteral("2580");

class PinScreenTest : public ::testing::Test {
protected:
    // PinLock is one object for the whole process, so its failures and its unlocked state would
    // otherwise carry over from one test to the next.
    void SetUp() override { PinLock::instance().reset(); }
    void TearDown() override { PinLock::instance().reset(); }

    // Stores a PIN for the user and locks again, as at a new start of the program.
    void storePin(const QString &pin) {
        // The PIN has to be stored completely before the reset. The record is kept in the
        // preferences, where a later check finds it, while the reset clears what the lock holds in
        // memory.
        waitForTask(PinLock::instance().set(kUser, pin));
        PinLock::instance().reset();
    }

    // Opens the screen as the page of the main window.
    void open(QString email = kEmail, Lang lang = Lang::en) {
        // Stands in for the sign-out. It notes the digits on the entry at the moment it is called,
        // and reads the screen member then, when it has long been assigned.
        screen = new PinScreen(kUser, std::move(email), [this]() -> QCoro::Task<> {
            forgotDigits.push_back(screen->entry().digits());
            // Makes the lambda a coroutine, as its return type requires.
            co_return;
        });
        window = std::make_unique<DialogScreen>(lang, QSize(900, 760), screen);
        // Pending events are delivered first, so the tests start with a screen that is ready for
        // input.
        test::processEvents();
    }

    template <typename T = QWidget>
    [[nodiscard]] T *part(const char *name) const {
        return test::requireByName<T>(screen, QString::fromUtf8(name));
    }
    void tap(const QString &digits) const {
        for (const QChar c : digits) {
            // "<" stands for the back key. The temporary string behind constData() lives until the
            // end of the full expression, so it is still there while part() reads it.
            test::click(part(c == u'<' ? "key-back" : QStringLiteral("key-%1").arg(c).toUtf8().constData()));
        }
    }
    [[nodiscard]] QString errorLine() const { return part<VLabel>("pinError")->text(); }
    // Waits until the running check of four digits has ended.
    bool settled(std::function<bool()> condition) const { return test::waitUntil(std::move(condition), 3000); }

    // Declared before the window, and so destroyed after it. It also still exists when TearDown()
    // resets the lock.
    FakePreferences prefs;
    // A plain pointer to the screen shown in the window. After window.reset() it must not be used
    // until open() has set it again.
    PinScreen *screen = nullptr;
    std::unique_ptr<DialogScreen> window;
    // One entry per call of the forgot action, so the tests can see that it ran, how often, and
    // with which digits.
    std::vector<QString> forgotDigits;
};

TEST_F(PinScreenTest, FourWrongPinsSayWrongPinAndTheFifthSendsTheUserBackToEmailSignIn) {
    storePin(kPin);
    open();
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        tap(QStringLiteral("1111"));
        // The check runs asynchronously, so the next round may start once the error is shown.
        ASSERT_TRUE(settled([this] { return screen->entry().error(); }));
        EXPECT_EQ(errorLine(), QStringLiteral("Wrong PIN"));
        // A wrong PIN empties the entry, so the next round begins with its first digit.
        EXPECT_EQ(screen->entry().digits(), QString());
        EXPECT_EQ(PinLock::instance().failures(), round);
        EXPECT_TRUE(forgotDigits.empty());
        // A new digit clears the error.
        if (round == 2) {
            tap(QStringLiteral("1"));
            EXPECT_EQ(errorLine(), QString());
            // Takes the extra digit back. Otherwise round three would begin with a 1 already
            // entered, and its fourth tap would come after the PIN was complete.
            tap(QStringLiteral("<"));
        }
    }
    tap(QStringLiteral("1111"));
    // Once the user is signed out, the PIN they could not give is forgotten: the next e-mail
    // sign-in does not ask it.
    ASSERT_TRUE(settled([this] { return !forgotDigits.empty() && prefs.values().count(PinLock::keyOf(kUser)) == 0; }));
    EXPECT_EQ(window->toast(), QStringLiteral("Too many tries. Sign in again with e-mail."));
    // The four digits stay on screen while the user is sent back.
    EXPECT_EQ(forgotDigits, std::vector<QString>{QStringLiteral("1111")});
    EXPECT_EQ(screen->entry().digits(), QStringLiteral("1111"));
    EXPECT_FALSE(PinLock::instance().unlocked());
}

TEST_F(PinScreenTest, ACorrectPinTypedOnTheKeyboardUnlocksAfterThreeWrongOnes) {
    storePin(kPin);
    open();
    // The screen must take the focus when it opens, without a click, or a user could not start
    // typing.
    ASSERT_EQ(QApplication::focusWidget(), screen);
    for (int round = 1; round <= 3; ++round) {
        QTest::keyClicks(screen, QStringLiteral("0000"));
        // Waits for this round's own count; a sign such as the error colour could still be there
        // from the round before.
        ASSERT_TRUE(settled([round] { return PinLock::instance().failures() == round; }));
    }
    QTest::keyClicks(screen, kPin);
    ASSERT_TRUE(settled([] { return PinLock::instance().unlocked(); }));
    // Success sets the count back from 3 to 0, so earlier mistakes do not count against the next
    // time.
    EXPECT_EQ(PinLock::instance().failures(), 0);
    EXPECT_FALSE(screen->entry().error());
    EXPECT_TRUE(forgotDigits.empty());
}

TEST_F(PinScreenTest, KeyboardDigitsAndBackspaceActLikeTheKeypadAndNothingElseCounts) {
    // No PIN is stored here, so entering four digits cannot end in an unlocked state.
    open();
    QTest::keyClicks(screen, QStringLiteral("12"));
    EXPECT_EQ(screen->entry().digits(), QStringLiteral("12"));
    QTest::keyClick(screen, Qt::Key_Backspace);
    EXPECT_EQ(screen->entry().digits(), QStringLiteral("1"));
    // Letters, other keys and key-ups do nothing.
    QTest::keyClicks(screen, QStringLiteral("ab"));
    QTest::keyClick(screen, Qt::Key_Space);
    // A key release without a press before it; QTest::keyClick() would send both.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(screen, &up);
    EXPECT_EQ(screen->entry().digits(), QStringLiteral("1"));
    tap(QStringLiteral("<"));
    EXPECT_EQ(screen->entry().digits(), QString());
    // Back on an empty entry changes nothing.
    tap(QStringLiteral("<"));
    EXPECT_EQ(screen->entry().digits(), QString());
    // Digits typed while a keypad key was tapped keep coming: the screen keeps the focus.
    tap(QStringLiteral("98"));
    // Sent to whichever widget has the focus now. If a keypad key had taken it, the digits would
    // not reach the entry.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("76"));
    // This user has no record, so four digits pass without unlocking; a fifth is ignored.
    QTest::keyClicks(screen, QStringLiteral("5"));
    tap(QStringLiteral("4"));
    EXPECT_EQ(screen->entry().digits(), QStringLiteral("9876"));
    EXPECT_FALSE(PinLock::instance().unlocked());
}

TEST_F(PinScreenTest, TheDotsFillForEnteredDigitsAndTurnToTheErrorColourAfterAWrongPin) {
    storePin(kPin);
    open();
    QWidget *dots = part("pinDots");
    // Pixels of about the colour (the rims are thin and smoothed).
    auto countColour = [dots](const QColor &colour) {
        // Grabbed anew on each call, so each count shows the dots as they are at that moment.
        const QImage image = dots->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The differences of the three channels are added up. A pixel off by 15 in each
                // gives 45 and counts; one off by 25 in each gives 75 and does not.
                const int distance = std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                     std::abs(c.blue() - colour.blue());
                n += distance < 60 ? 1 : 0;
            }
        }
        return n;
    };
    const VColors &p = VColors::lightPalette();
    // The rims of empty dots must not come near the text colour, or the later counts would prove
    // nothing.
    EXPECT_EQ(countColour(p.text), 0);
    tap(QStringLiteral("12"));
    const int two = countColour(p.text);
    EXPECT_GT(two, 0);
    tap(QStringLiteral("3"));
    // Compared with the count for two digits instead of a fixed number, so the size of the dots
    // may change.
    EXPECT_GT(countColour(p.text), two);
    EXPECT_EQ(countColour(p.danger), 0);
    // Completes 1234, a wrong PIN, which starts the check.
    tap(QStringLiteral("4"));
    ASSERT_TRUE(settled([this] { return screen->entry().error(); }));
    EXPECT_EQ(countColour(p.text), 0);
    EXPECT_GT(countColour(p.danger), 0);
}

TEST_F(PinScreenTest, ForgotThePinRunsTheForgotAction) {
    storePin(kPin);
    open();
    // Two digits are not enough for a check, so it is the button alone that runs the action. The
    // digits are still there when it does.
    tap(QStringLiteral("12"));
    auto *forgot = part<VButton>("forgot");
    EXPECT_EQ(forgot->label(), QStringLiteral("Forgot the PIN · sign in with e-mail"));
    test::click(forgot);
    // Waits for both effects, the call and the removal of the stored record, since neither needs
    // to be done when the click returns.
    ASSERT_TRUE(settled([this] { return !forgotDigits.empty() && prefs.values().count(PinLock::keyOf(kUser)) == 0; }));
    EXPECT_EQ(forgotDigits, std::vector<QString>{QStringLiteral("12")});
}

TEST_F(PinScreenTest, AnUnreadableRecordLeavesOnlyTheWayBackToEmailSignIn) {
    // Written straight into the preferences, because PinLock::set() would store a proper record.
    prefs.values()[PinLock::keyOf(kUser)] = QStringLiteral("not a record");
    open();
    // The record is not judged on opening; the message appears after four digits have been checked
    // against it.
    EXPECT_FALSE(part("pinUnusable")->isVisible());
    tap(QStringLiteral("2580"));
    ASSERT_TRUE(settled([this] { return screen->entry().unusable(); }));
    EXPECT_TRUE(part("pinUnusable")->isVisible());
    EXPECT_FALSE(part("keypad")->isVisible());
    EXPECT_FALSE(part("pinDots")->isVisible());
    EXPECT_FALSE(part("forgot")->isVisible());
    // Nothing typed counts any more.
    QTest::keyClicks(screen, QStringLiteral("12"));
    EXPECT_EQ(screen->entry().digits(), QString());
    auto *signIn = part<VButton>("signInWithEmail");
    ASSERT_TRUE(signIn->isVisible());
    test::click(signIn);
    // The record that no PIN opens is removed, so that e-mail sign-in does not lead back here.
    ASSERT_TRUE(settled([this] { return !forgotDigits.empty() && prefs.values().count(PinLock::keyOf(kUser)) == 0; }));
}

TEST_F(PinScreenTest, ShowsTheEmailUnderTheHeadingOnlyWhenThereIsOne) {
    open(kEmail, Lang::sq);
    EXPECT_EQ(part<VLabel>("pinHeading")->text(), QStringLiteral("Shkruani kodin PIN"));
    EXPECT_EQ(part<VLabel>("pinEmail")->text(), kEmail);
    // The old window goes first, because open() replaces the screen pointer.
    window.reset();
    open(QString());
    // findByName() gives null for a missing widget, where part() demands one. The line is
    // therefore left out altogether, not just hidden.
    EXPECT_EQ(test::findByName(screen, QStringLiteral("pinEmail")), nullptr);
}

TEST_F(PinScreenTest, FollowsALanguageChange) {
    storePin(kPin);
    open();
    tap(QStringLiteral("0000"));
    ASSERT_TRUE(settled([this] { return screen->entry().error(); }));
    // Changed while the error is showing, so the open screen has to translate the error line as
    // well as its fixed texts.
    window->scope->setS(S(Lang::sr));
    EXPECT_EQ(part<VLabel>("pinHeading")->text(), QStringLiteral("Unesite PIN"));
    EXPECT_EQ(errorLine(), QStringLiteral("Pogrešan PIN"));
    EXPECT_EQ(part<VButton>("forgot")->label(), QStringLiteral("Zaboravio sam PIN · prijava e-mailom"));
}

// The parameter chooses the palette: true for dark, false for light.
class PinScreenGrab : public PinScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PinScreenGrab, SavesTheScreenInItsStates) {
    const bool dark = GetParam();
    test::ManualAnimationDriver driver;
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    storePin(kPin);
    open();
    tap(QStringLiteral("25"));
    // Animations are brought to their end before each picture, so it does not catch them halfway.
    driver.finish();
    EXPECT_FALSE(test::saveGrab(window->scope.get(), QStringLiteral("forms/pin_screen") + suffix).isEmpty());
    // Completes 2511, which is wrong, for the picture with the error.
    tap(QStringLiteral("11"));
    ASSERT_TRUE(settled([this] { return screen->entry().error(); }));
    driver.finish();
    EXPECT_FALSE(test::saveGrab(window->scope.get(), QStringLiteral("forms/pin_screen_wrong") + suffix).isEmpty());

    window.reset();
    // Overwrites the record made by storePin(), so the new screen meets one that cannot be read.
    prefs.values()[PinLock::keyOf(kUser)] = QStringLiteral("broken|record");
    open();
    tap(QStringLiteral("1234"));
    ASSERT_TRUE(settled([this] { return screen->entry().unusable(); }));
    driver.finish();
    EXPECT_FALSE(test::saveGrab(window->scope.get(), QStringLiteral("forms/pin_screen_unreadable") + suffix).isEmpty());
}

// The function names the two runs "light" and "dark", so that a failure shows its palette instead
// of an index.
INSTANTIATE_TEST_SUITE_P(Palettes, PinScreenGrab, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace tesmaro
