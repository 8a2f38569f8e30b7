/*
 * Drives the state behind a PIN screen against the process-wide PinLock and a fake preferences
 * store. Digits go in through press or handleKey; the fourth starts an asynchronous check, whose
 * outcome shows as emptied digits, a signal or a changed lock, so the tests poll with waitUntil.
 * The fixture logs signals and forgot actions in one list, which makes their order testable.
 * PinLock outlives each test and is reset around it, and since setting a PIN also unlocks, tests
 * reset once more after set to stand where a new start would.
 */
#include "app/pin_entry.h"

#include "app/pin_lock.h"
#include "data/platform/channel_error.h"
#include "data/platform/channel_registry.h"
#include "data/platform/prefs.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"
#include "tests/support/wait_until.h"

#include <QCoro/QCoroTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

using test::FakePreferences;
using test::ScopedChannelHandler;
using test::waitForTask;

const QString kUser = QStringLiteral("user-7");
const QString kOtherUser = QStringLiteral("user-8");
const QString kPin = QStringLiteral("2580");

QCoro::Task<> nothing() { co_return; }

// A forgot action whose sign-out failed.
QCoro::Task<> signOutFails() {
    // Suspending first makes the failure arrive later, from the event loop, and not while forgot()
    // is still being called.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("sign-out failed");
}

// Holds every call of the preferences channel until the test opens it.
struct Gate {
    // Open at first, so calls pass until a test closes it. The test and the waiting calls share
    // one Gate through a shared_ptr.
    bool open = true;
};

// Everything is taken by value because a coroutine keeps its parameters in its frame: references
// to the handler's arguments could dangle once the first wait suspends.
QCoro::Task<QJsonValue> afterGate(std::shared_ptr<Gate> gate, ChannelHandler inner, QString method,
                                  QJsonObject arguments) {
    // Each round gives the event loop a turn. A loop without the co_await would block the very
    // thread on which the test opens the gate.
    while (!gate->open) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    co_return co_await inner(method, arguments);
}

class PinEntryTest : public ::testing::Test {
protected:
    void SetUp() override { PinLock::instance().reset(); }
    void TearDown() override { PinLock::instance().reset(); }

    // A PIN screen's state whose forgot action records that it ran.
    std::unique_ptr<PinEntry> entry() {
        // The action captures the fixture, so an entry must not outlive its test.
        auto made = std::make_unique<PinEntry>(kUser, [this]() {
            // Logged before the hook and before the sign-out has any result. Seeing "forgot"
            // therefore does not mean the record is gone; tests that need that wait for hasRecord
            // as well.
            events.push_back("forgot");
            if (duringForgot) {
                duringForgot();
            }
            // The lambda is no coroutine itself: it returns the task of a free function, so no
            // suspended frame depends on the lambda's captures.
            return forgotFails ? signOutFails() : nothing();
        });
        // These connections end with the sender, so an entry that was destroyed logs nothing more.
        QObject::connect(made.get(), &PinEntry::wrongPin, [this] { events.push_back("wrong"); });
        QObject::connect(made.get(), &PinEntry::tooManyTries, [this] { events.push_back("too many"); });
        QObject::connect(made.get(), &PinEntry::checkFailed, [this] { events.push_back("failed"); });
        return made;
    }

    // Turns each character into its number, '7' (55) minus '0' (48) giving 7, so it suits ASCII
    // digits only. All presses happen in one go, with no turn of the event loop between them.
    static void type(PinEntry &e, const QString &digits) {
        for (const QChar c : digits) {
            e.press(c.unicode() - u'0');
        }
    }

    // Looks into the fake store directly and needs no waiting, so it can also be asked in the
    // middle of a forgot action.
    [[nodiscard]] bool hasRecord(const QString &user) { return prefs.values().count(PinLock::keyOf(user)) == 1; }

    FakePreferences prefs;
    std::vector<std::string> events;
    std::function<void()> duringForgot;
    bool forgotFails = false;
};

TEST_F(PinEntryTest, FourWrongPinsEachShowWrongPinAndTheFifthSendsTheUserBackToEmail) {
    // The other user's PIN is the same 1112 that is typed below as the fifth wrong try, so a check
    // against the wrong user's record would be noticed.
    waitForTask(PinLock::instance().set(kOtherUser, QStringLiteral("1112")));
    waitForTask(PinLock::instance().set(kUser, kPin));
    PinLock::instance().reset();
    auto e = entry();

    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        type(*e, QStringLiteral("1111"));
        // Emptied digits mark the end of a refused check. The next attempt has to wait for that,
        // as digits typed during a check are ignored.
        ASSERT_TRUE(test::waitUntil([&] { return e->digits().isEmpty(); }, 5000));
        EXPECT_TRUE(e->error());
        EXPECT_EQ(PinLock::instance().failures(), attempt);
        EXPECT_EQ(events, std::vector<std::string>(attempt, "wrong"));
    }

    // While the user is sent back the four digits stay, and nothing can be typed or taken away;
    // the record goes only once the user is signed out.
    QString shownDuringForgot;
    bool recordDuringForgot = false;
    duringForgot = [&] {
        e->press(3);
        e->back();
        shownDuringForgot = e->digits();
        recordDuringForgot = hasRecord(kUser);
    };
    type(*e, QStringLiteral("1112"));
    // Six events are four "wrong", one "too many" and one "forgot". The record is awaited too,
    // because it is removed only after the forgot action has finished.
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 6 && !hasRecord(kUser); }, 5000));
    EXPECT_EQ(events[4], "too many");
    EXPECT_EQ(events[5], "forgot");
    EXPECT_EQ(shownDuringForgot, QStringLiteral("1112"));
    EXPECT_TRUE(recordDuringForgot);
    EXPECT_EQ(e->digits(), QStringLiteral("1112"));
    EXPECT_FALSE(PinLock::instance().unlocked());
    EXPECT_EQ(PinLock::instance().failures(), 5);
    // Signed in again with e-mail and password, the user is not asked the PIN; another user of
    // this computer still is, with the PIN that user set.
    EXPECT_FALSE(waitForTask(PinLock::instance().needsUnlock(kUser)));
    EXPECT_TRUE(waitForTask(PinLock::instance().needsUnlock(kOtherUser)));
    EXPECT_TRUE(waitForTask(PinLock::instance().check(kOtherUser, QStringLiteral("1112"))));
}

TEST_F(PinEntryTest, ACorrectPinAfterThreeWrongOnesUnlocksAndStartsTheCountAgain) {
    waitForTask(PinLock::instance().set(kUser, kPin));
    PinLock::instance().reset();
    auto e = entry();
    // Created after set and reset, so it counts only what the attempts below cause.
    QSignalSpy unlocked(&PinLock::instance(), &PinLock::changed);

    for (int attempt = 1; attempt <= 3; ++attempt) {
        type(*e, QStringLiteral("0000"));
        ASSERT_TRUE(test::waitUntil([&] { return e->digits().isEmpty(); }, 5000));
    }
    type(*e, kPin);
    ASSERT_TRUE(test::waitUntil([&] { return PinLock::instance().unlocked(); }, 5000));

    EXPECT_EQ(PinLock::instance().failures(), 0);
    // Only the unlocking is announced; the three wrong tries changed the failure count without a
    // signal.
    EXPECT_EQ(unlocked.count(), 1);
    EXPECT_FALSE(e->error());
    EXPECT_EQ(events, std::vector<std::string>(3, "wrong"));
}

struct KeyCase {
    const char *name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
    // What handleKey returns: whether the key was taken.
    bool used;
    const char *digitsAfter;  // starting from "12"
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's bytes.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class PinEntryKeys : public PinEntryTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PinEntryKeys, OnlyKeyDownsOfDigitsAndBackspaceCount) {
    const KeyCase &c = GetParam();
    auto e = entry();
    // Two digits leave room to see both an added and a removed one, and a third still stays below
    // the four that start a check.
    type(*e, QStringLiteral("12"));

    const QKeyEvent event(c.type, c.key, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(e->handleKey(event), c.used);
    EXPECT_EQ(e->digits(), QString::fromUtf8(c.digitsAfter));
}

// Releases are refused so that one stroke of a key counts once. The Arabic-Indic three is a digit
// to QChar::isDigit, yet only 0 to 9 may be typed. The names become part of the test names, which
// allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, PinEntryKeys,
    ::testing::Values(
        KeyCase{"digit_down", QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7", true, "127"},
        KeyCase{"keypad_digit_down", QEvent::KeyPress, Qt::Key_0, Qt::KeypadModifier, "0", true, "120"},
        KeyCase{"digit_up", QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, "7", false, "12"},
        KeyCase{"letter", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", false, "12"},
        KeyCase{"arabic_indic_digit", QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "٣", false, "12"},
        KeyCase{"backspace_down", QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b", true, "1"},
        KeyCase{"backspace_up", QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier, "\b", false, "12"},
        KeyCase{"delete", QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "\x7f", false, "12"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PinEntryTest, AFifthDigitIsIgnoredAndBackspaceOnNothingDoesNothing) {
    auto e = entry();  // this user has no PIN, so four digits pass without a change
    e->back();
    EXPECT_TRUE(e->digits().isEmpty());
    type(*e, QStringLiteral("98765"));
    EXPECT_EQ(e->digits(), QStringLiteral("9876"));
    EXPECT_FALSE(PinLock::instance().unlocked());
}

TEST_F(PinEntryTest, WhileTheCheckRunsFurtherDigitsAndBackspaceAreIgnored) {
    waitForTask(PinLock::instance().set(kUser, kPin));
    PinLock::instance().reset();
    auto gate = std::make_shared<Gate>();
    // Fetched before the gate takes the channel over. Looked up inside the gated handler, it would
    // find the gate itself and never reach the fake store.
    const ChannelHandler inner = ChannelRegistry::instance().handler(Prefs::channel);
    ScopedChannelHandler gated(Prefs::channel, [gate, inner](QString method, QJsonObject arguments) {
        return afterGate(gate, inner, std::move(method), std::move(arguments));
    });
    auto e = entry();

    // Closed only now, since the set above needed the store to answer.
    gate->open = false;
    type(*e, QStringLiteral("0000"));
    e->press(5);
    // With four digits in place the 5 would be refused anyway; it is back() that proves the entry
    // is frozen, as it would leave 000.
    e->back();
    EXPECT_EQ(e->digits(), QStringLiteral("0000"));

    gate->open = true;
    ASSERT_TRUE(test::waitUntil([&] { return e->digits().isEmpty(); }, 5000));
    EXPECT_EQ(PinLock::instance().failures(), 1);
    EXPECT_EQ(events, std::vector<std::string>{"wrong"});
}

TEST_F(PinEntryTest, AScreenThatWentDuringTheCheckIsLeftAlone) {
    waitForTask(PinLock::instance().set(kUser, kPin));
    PinLock::instance().reset();
    auto gate = std::make_shared<Gate>();
    const ChannelHandler inner = ChannelRegistry::instance().handler(Prefs::channel);
    ScopedChannelHandler gated(Prefs::channel, [gate, inner](QString method, QJsonObject arguments) {
        return afterGate(gate, inner, std::move(method), std::move(arguments));
    });
    auto e = entry();

    gate->open = false;
    type(*e, QStringLiteral("0000"));
    // The screen goes while its check still waits at the gate. The check itself runs on and counts
    // its failure in PinLock, but must not touch the destroyed entry.
    e.reset();
    gate->open = true;

    ASSERT_TRUE(test::waitUntil([&] { return PinLock::instance().failures() == 1; }, 5000));
    // The count may rise before the code that awaits the check resumes, so the event loop gets a
    // little longer for a late signal to show up.
    QTest::qWait(5);
    EXPECT_TRUE(events.empty());
}

TEST_F(PinEntryTest, AMalformedRecordLeavesOnlyTheWayBackToEmailAndThatWayRemovesIt) {
    // Written straight into the store, because set only produces well-formed records.
    prefs.values()[PinLock::keyOf(kUser)] = QStringLiteral("not a record");
    auto e = entry();

    type(*e, QStringLiteral("1234"));
    ASSERT_TRUE(test::waitUntil([&] { return e->unusable(); }, 5000));
    EXPECT_TRUE(e->digits().isEmpty());
    EXPECT_EQ(PinLock::instance().failures(), 0);
    // With an unusable record digits are no longer accepted at all, so no further check can start.
    type(*e, QStringLiteral("12"));
    EXPECT_TRUE(e->digits().isEmpty());
    EXPECT_TRUE(events.empty());

    e->forgot();
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty() && !hasRecord(kUser); }, 5000));
    EXPECT_EQ(events, std::vector<std::string>{"forgot"});
    // Signing in again with e-mail then leads past the PIN screen.
    EXPECT_FALSE(waitForTask(PinLock::instance().needsUnlock(kUser)));
}

TEST_F(PinEntryTest, ForgotRemovesOnlyThisUsersRecordOnceSignedOut) {
    waitForTask(PinLock::instance().set(kOtherUser, QStringLiteral("1112")));
    // A copy of the stored text, to compare byte for byte after the first user's record is gone.
    const QString otherRecord = prefs.values()[PinLock::keyOf(kOtherUser)];
    waitForTask(PinLock::instance().set(kUser, kPin));
    PinLock::instance().reset();
    auto e = entry();
    bool recordDuringForgot = false;
    duringForgot = [&] { recordDuringForgot = hasRecord(kUser); };

    e->forgot();
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty() && !hasRecord(kUser); }, 5000));
    EXPECT_EQ(events, std::vector<std::string>{"forgot"});
    EXPECT_TRUE(recordDuringForgot);
    EXPECT_EQ(prefs.values()[PinLock::keyOf(kOtherUser)], otherRecord);
    EXPECT_FALSE(waitForTask(PinLock::instance().has(kUser)));

    // The user may set a PIN again, the usual way, and it is asked at the next start.
    waitForTask(PinLock::instance().set(kUser, QStringLiteral("9731")));
    // set has just unlocked this run; without the reset needsUnlock would be false although the
    // record exists.
    PinLock::instance().reset();
    EXPECT_TRUE(waitForTask(PinLock::instance().needsUnlock(kUser)));
    EXPECT_TRUE(waitForTask(PinLock::instance().check(kUser, QStringLiteral("9731"))));
}

// A sign-out that failed leaves a session behind: its PIN stays in front of it.
TEST_F(PinEntryTest, ForgotKeepsTheRecordWhenTheSignOutFails) {
    waitForTask(PinLock::instance().set(kUser, kPin));
    PinLock::instance().reset();
    forgotFails = true;
    auto e = entry();

    e->forgot();
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }, 5000));
    // "forgot" is logged before the sign-out fails about 1 ms later. The wait lets that failure,
    // and any removal wrongly following it, happen before the record is looked for.
    QTest::qWait(20);
    EXPECT_TRUE(hasRecord(kUser));
    EXPECT_TRUE(waitForTask(PinLock::instance().needsUnlock(kUser)));
    // The way out can be taken again.
    forgotFails = false;
    // Reaching a second "forgot" shows that the failed sign-out did not leave the entry stuck.
    e->forgot();
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2 && !hasRecord(kUser); }, 5000));
}

TEST_F(PinEntryTest, AStoreFailureDuringTheCheckEmptiesTheDigitsWithoutCountingAFailure) {
    // Without co_await or co_return this is an ordinary function, so the error is thrown by the
    // call itself and not stored in a task.
    ScopedChannelHandler broken(Prefs::channel, [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
        throw ChannelError(Prefs::channel, ChannelError::Kind::Failed, QStringLiteral("disk I/O error"));
    });
    auto e = entry();

    type(*e, QStringLiteral("1234"));
    ASSERT_TRUE(test::waitUntil([&] { return e->digits().isEmpty(); }, 5000));
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
    EXPECT_EQ(PinLock::instance().failures(), 0);
    EXPECT_FALSE(e->error());
    // A digit is accepted again, so a store failure, unlike a malformed record, leaves the entry
    // usable.
    type(*e, QStringLiteral("1"));
    EXPECT_EQ(e->digits(), QStringLiteral("1"));
}

} // namespace
} // namespace tesmaro
