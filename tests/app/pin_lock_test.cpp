/*
 * Checks how PinLock stores, verifies and clears a PIN per user, and how its unlocked flag and
 * failure count move with that. Records live in the preferences store and survive reset, while the
 * flag and the count belong to the process and are shared by its users. A reset therefore stands
 * for a new start of the application, and the order set, reset, check is the usual path. The
 * fixture's static helpers run each task to its end, so the tests read as plain calls.
 */
#include "app/pin_lock.h"

#include "app/build_settings.h"
#include "data/platform/channel_error.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QCryptographicHash>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using test::FakePreferences;
using test::waitForTask;

// The two ids differ only in their last character, so a key built from a shortened id would mix
// the users up.
const QString kAna = QStringLiteral("6f1c2a7e-0b1d-4a55-9e1f-3c2b1a000001");
const QString kBen = QStringLiteral("6f1c2a7e-0b1d-4a55-9e1f-3c2b1a000002");

class PinLockTest : public ::testing::Test {
protected:
    void SetUp() override { lock().reset(); }
    void TearDown() override { lock().reset(); }

    static PinLock &lock() { return PinLock::instance(); }
    static bool has(const QString &user) { return waitForTask(lock().has(user)); }
    static void set(const QString &user, const QString &pin) { waitForTask(lock().set(user, pin)); }
    static void clear(const QString &user) { waitForTask(lock().clear(user)); }
    // An exception raised in the task comes out of waitForTask, which is what the EXPECT_THROW
    // tests rely on.
    static bool check(const QString &user, const QString &pin) { return waitForTask(lock().check(user, pin)); }
    static bool needsUnlock(const QString &user) { return waitForTask(lock().needsUnlock(user)); }

    FakePreferences prefs;
};

TEST_F(PinLockTest, EveryProcessStartsLocked) {
    EXPECT_FALSE(lock().unlocked());
    EXPECT_EQ(lock().failures(), 0);
}

TEST_F(PinLockTest, SetWritesTheRecordUnderPinDotUserIdAndUnlocks) {
    QSignalSpy changed(&lock(), &PinLock::changed);
    set(kAna, QStringLiteral("2580"));

    EXPECT_TRUE(lock().unlocked());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(prefs.values().count(QStringLiteral("pin.") + kAna), 1u);
    const QString stored = prefs.values().at(QStringLiteral("pin.") + kAna);
    // 16 characters that vary from record to record, one separator and 64 hex digits of SHA-256:
    // 16 + 1 + 64 = 81.
    ASSERT_EQ(stored.size(), 81);
    // The hash covers the record's first 16 characters, a colon, the PIN and then the pepper.
    // Changing the order or the pepper makes stored records stop verifying.
    const QByteArray input = stored.left(16).toUtf8() + ":2580" + BuildSettings::pinPepper().toUtf8();
    EXPECT_EQ(stored.mid(17),
              QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex()));
}

TEST_F(PinLockTest, AUserWithoutARecordNeedsNoUnlockAndAnyPinPassesWithoutUnlocking) {
    QSignalSpy changed(&lock(), &PinLock::changed);

    EXPECT_FALSE(has(kAna));
    EXPECT_FALSE(needsUnlock(kAna));
    EXPECT_TRUE(check(kAna, QStringLiteral("9999")));
    // A passing check is not the same as an unlock: with no record to compare, check returns true
    // but leaves the lock as it was.
    EXPECT_FALSE(lock().unlocked());
    EXPECT_EQ(lock().failures(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PinLockTest, SettingAPinLeavesThisRunUnlockedAndTheNextStartAsksForIt) {
    set(kAna, QStringLiteral("2580"));
    EXPECT_FALSE(needsUnlock(kAna));

    lock().reset();  // as a new start of the application finds it
    EXPECT_TRUE(needsUnlock(kAna));
    EXPECT_TRUE(has(kAna));
}

TEST_F(PinLockTest, WrongPinsCountUntilACorrectOneUnlocksAndClearsTheCount) {
    set(kAna, QStringLiteral("2580"));
    lock().reset();
    QSignalSpy changed(&lock(), &PinLock::changed);

    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(check(kAna, QStringLiteral("0000")));
        EXPECT_EQ(lock().failures(), i);
        EXPECT_FALSE(lock().unlocked());
    }
    EXPECT_EQ(changed.count(), 0);

    EXPECT_TRUE(check(kAna, QStringLiteral("2580")));
    EXPECT_TRUE(lock().unlocked());
    EXPECT_EQ(lock().failures(), 0);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PinLockTest, TheSamePinSetTwiceWritesTwoDifferentRecordsThatBothVerify) {
    set(kAna, QStringLiteral("1111"));
    const QString first = prefs.values().at(PinLock::keyOf(kAna));
    set(kAna, QStringLiteral("1111"));
    const QString second = prefs.values().at(PinLock::keyOf(kAna));
    // The first 16 characters are new on each set and go into the hash, so equal PINs cannot be
    // told from equal records.
    EXPECT_NE(first.left(16), second.left(16));
    EXPECT_NE(first.mid(17), second.mid(17));

    lock().reset();
    EXPECT_TRUE(check(kAna, QStringLiteral("1111")));
    // There is one record per user, so the second set replaced the first; it is put back to show
    // that it still verifies.
    prefs.values()[PinLock::keyOf(kAna)] = first;
    lock().reset();
    EXPECT_TRUE(check(kAna, QStringLiteral("1111")));
}

TEST_F(PinLockTest, UnlockingBelongsToTheProcessNotToTheUser) {
    set(kAna, QStringLiteral("1234"));
    set(kBen, QStringLiteral("5678"));
    lock().reset();

    EXPECT_TRUE(check(kAna, QStringLiteral("1234")));
    // Ben has a record, but Ana's PIN has already unlocked the process, and that is enough.
    EXPECT_FALSE(needsUnlock(kBen));

    lock().reset();
    EXPECT_TRUE(needsUnlock(kBen));
    // Each user's record opens only with that user's PIN.
    EXPECT_FALSE(check(kBen, QStringLiteral("1234")));
    EXPECT_TRUE(check(kBen, QStringLiteral("5678")));
}

TEST_F(PinLockTest, ResetLocksAndForgetsFailuresWithoutNotifyingAndKeepsTheRecord) {
    set(kAna, QStringLiteral("1234"));
    // A wrong PIN counts even while unlocked, which gives reset both a flag and a count to clear.
    EXPECT_FALSE(check(kAna, QStringLiteral("4321")));
    QSignalSpy changed(&lock(), &PinLock::changed);

    lock().reset();

    EXPECT_FALSE(lock().unlocked());
    EXPECT_EQ(lock().failures(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(has(kAna));
}

TEST_F(PinLockTest, ClearRemovesTheRecordAtOnceAndLeavesUnlockedAndFailures) {
    set(kAna, QStringLiteral("1234"));
    EXPECT_FALSE(check(kAna, QStringLiteral("4321")));
    QSignalSpy changed(&lock(), &PinLock::changed);

    clear(kAna);

    EXPECT_FALSE(has(kAna));
    // Removing the record is announced although the lock stays unlocked and the earlier failure
    // stays counted.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(lock().unlocked());
    EXPECT_EQ(lock().failures(), 1);
}

TEST_F(PinLockTest, AMalformedRecordRaisesAndCountsNoFailure) {
    // No separator, too many parts, an empty value, and one with the right lengths (16 + 1 + 64)
    // but in upper case, where set writes lower-case hex.
    for (const QString &stored : {QStringLiteral("garbage"), QStringLiteral("a|b|c"), QString(),
                                  QString(16, u'A') + u'|' + QString(64, u'F')}) {
        SCOPED_TRACE(stored.toStdString());
        prefs.values()[PinLock::keyOf(kAna)] = stored;
        // has asks only whether a record exists, so even an empty one counts; the form is judged
        // by check.
        EXPECT_TRUE(has(kAna));
        EXPECT_THROW(check(kAna, QStringLiteral("1234")), PinLock::MalformedRecord);
        EXPECT_EQ(lock().failures(), 0);
        EXPECT_FALSE(lock().unlocked());
    }
}

TEST_F(PinLockTest, APinThatIsNotFourDigitsIsRefusedAndNothingIsWritten) {
    // The last one is four characters that Unicode calls digits, so a test of length and
    // QChar::isDigit alone would let it through.
    for (const QString &pin : {QString(), QStringLiteral("123"), QStringLiteral("12345"), QStringLiteral("12a4"),
                               QStringLiteral("١٢٣٤")}) {
        SCOPED_TRACE(pin.toStdString());
        EXPECT_THROW(set(kAna, pin), std::invalid_argument);
    }
    EXPECT_TRUE(prefs.values().empty());
    EXPECT_FALSE(lock().unlocked());
}

TEST_F(PinLockTest, AStoreFailureReachesTheCallerAndLeavesTheLockLocked) {
    // The write fails before the lock may open: unlocking first would leave this run open with no
    // PIN stored.
    prefs.setFailingWrites(true);
    EXPECT_THROW(set(kAna, QStringLiteral("1234")), ChannelError);
    EXPECT_FALSE(lock().unlocked());
}

} // namespace
} // namespace tesmaro
