#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <stdexcept>

namespace tesmaro {

// The device PIN lock of the process. Every start begins locked; a correct PIN or setting a PIN
// unlocks it until `reset`. Being unlocked belongs to the process, not to a user. The PIN
// records live in the local key-value store under "pin." + user id; errors of the store are
// not caught here and reach the caller.
class PinLock : public QObject {
    Q_OBJECT
public:
    // A stored value under a user's key that is not a PIN record. No PIN can open it.
    class MalformedRecord : public std::runtime_error {
    public:
        explicit MalformedRecord(const QString &key);
    };

    // Wrong PINs in a row after which the PIN screen sends the user back to e-mail sign-in.
    static constexpr int maxFailures = 5;
    static constexpr int pinLength = 4;

    [[nodiscard]] static PinLock &instance();

    [[nodiscard]] bool unlocked() const { return _unlocked; }
    // Wrong PINs since the last correct PIN or reset.
    [[nodiscard]] int failures() const { return _failures; }

    [[nodiscard]] QCoro::Task<bool> has(QString userId);
    // Replaces the user's record with one of the PIN (exactly four digits, else
    // std::invalid_argument) and unlocks.
    QCoro::Task<> set(QString userId, QString pin);
    // Removes the user's record; unlocked and failures stay.
    QCoro::Task<> clear(QString userId);
    // True without any change when the user has no record. A correct PIN unlocks and sets the
    // failures back to 0; a wrong one counts a failure. A malformed record raises
    // MalformedRecord and counts nothing.
    [[nodiscard]] QCoro::Task<bool> check(QString userId, QString pin);
    [[nodiscard]] QCoro::Task<bool> needsUnlock(QString userId);
    // Locks again and forgets the failures, without notifying; the records stay.
    void reset();

    [[nodiscard]] static QString keyOf(const QString &userId);
    [[nodiscard]] static bool isPin(const QString &text);

Q_SIGNALS:
    // After set, clear and a correct check.
    void changed();

private:
    PinLock() = default;

    bool _unlocked = false;
    int _failures = 0;
};

} // namespace tesmaro
