/*
 * Keeps a PIN record per user in the preferences and, in memory, whether the device is unlocked
 * and how many tries have failed. set() stores a record, check() compares typed digits with it,
 * and needsUnlock() tells whether to ask at all. Flag and count belong to the one shared instance,
 * and reset() starts both anew.
 */
#include "app/pin_lock.h"

#include "app/build_settings.h"
#include "app/pin_record.h"
#include "data/platform/prefs.h"


namespace tesmaro {

PinLock::MalformedRecord::MalformedRecord(const QString &key)
    : std::runtime_error(QStringLiteral("the value under \"%1\" is no PIN record").arg(key).toStdString()) {}

PinLock &PinLock::instance() {
    static PinLock *lock = new PinLock();  // lives as long as the process, never destroyed
    return *lock;
}

QString PinLock::keyOf(const QString &userId) { return QStringLiteral("pin.") + userId; }

bool PinLock::isPin(const QString &text) {
    if (text.size() != pinLength) {
        return false;
    }
    // Compared with the plain digits because QChar::isDigit() would also accept digits of other
    // scripts.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

QCoro::Task<bool> PinLock::has(QString userId) {
    const auto stored = co_await Prefs::get(keyOf(userId));
    co_return stored.has_value();
}

QCoro::Task<> PinLock::set(QString userId, QString pin) {
    // A PIN that the keypad cannot type would lock the user out of this device.
    if (!isPin(pin)) {
        throw std::invalid_argument("a device PIN has exactly four digits");
    }
    const PinRecord record = PinRecord::make(pin, BuildSettings::pinPepper());
    co_await Prefs::set(keyOf(userId), record.text());
    // Reached only once the record is stored; whoever has just chosen the PIN is not asked for it
    // until reset().
    _unlocked = true;
    Q_EMIT changed();
}

QCoro::Task<> PinLock::clear(QString userId) {
    co_await Prefs::remove(keyOf(userId));
    Q_EMIT changed();
}

QCoro::Task<bool> PinLock::check(QString userId, QString pin) {
    const QString key = keyOf(userId);
    const auto stored = co_await Prefs::get(key);
    if (!stored) {
        co_return true;
    }
    const auto record = PinRecord::parse(*stored);
    if (!record) {
        // Thrown before the count is raised, so an unreadable record is not taken for a wrong try.
        throw MalformedRecord(key);
    }
    if (record->verifies(pin, BuildSettings::pinPepper())) {
        _unlocked = true;
        _failures = 0;
        Q_EMIT changed();
        co_return true;
    }
    // Raised before the answer, because PinEntry reads failures() after a false one to choose
    // between another try and sending the user back.
    ++_failures;
    co_return false;
}

QCoro::Task<bool> PinLock::needsUnlock(QString userId) {
    if (_unlocked) {
        co_return false;
    }
    co_return co_await has(std::move(userId));
}

void PinLock::reset() {
    _unlocked = false;
    _failures = 0;
}

} // namespace tesmaro
