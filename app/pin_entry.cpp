#include "app/pin_entry.h"

#include "app/pin_lock.h"
#include "data/log_text.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPointer>

#include <exception>

namespace tesmaro {

PinEntry::PinEntry(QString userId, ForgotAction onForgot, QObject *parent)
    : QObject(parent), _userId(std::move(userId)), _onForgot(std::move(onForgot)) {}

void PinEntry::press(int digit) {
    if (digit < 0 || digit > 9 || _digits.size() >= PinLock::pinLength || _unusable || _leaving) {
        return;
    }
    _digits.append(QChar(u'0' + digit));
    _error = false;
    Q_EMIT changed();
    if (_digits.size() == PinLock::pinLength) {
        checkDigits(_digits);
    }
}

void PinEntry::back() {
    // While four digits are checked or the user is being sent back, taking one away would let
    // a second check start beside the first.
    if (_digits.isEmpty() || _checking || _leaving) {
        return;
    }
    _digits.chop(1);
    Q_EMIT changed();
}

bool PinEntry::handleKey(const QKeyEvent &event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const QString text = event.text();
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9') {
        press(text[0].unicode() - u'0');
        return true;
    }
    if (event.key() == Qt::Key_Backspace) {
        back();
        return true;
    }
    return false;
}

void PinEntry::forgot() { leave(); }

QCoro::Task<> PinEntry::checkDigits(QString pin) {
    QPointer self(this);
    PinLock &lock = PinLock::instance();
    bool correct = false;
    _checking = true;
    try {
        correct = co_await lock.check(_userId, pin);
        if (self) _checking = false;
    } catch (const PinLock::MalformedRecord &e) {
        // No PIN can open this record; leave the keypad instead of hanging on four digits.
        qWarning().noquote() << "PIN_RECORD:" << LogText::kindOf(e);
        if (!self) co_return;
        _checking = false;
        _digits.clear();
        _unusable = true;
        Q_EMIT changed();
        co_return;
    } catch (const std::exception &e) {
        qWarning().noquote() << "PIN_CHECK:" << LogText::kindOf(e);
        if (!self) co_return;
        _checking = false;
        _digits.clear();
        Q_EMIT changed();
        Q_EMIT checkFailed();
        co_return;
    }
    if (!self || correct) {
        // On success the lock's notification lets the root view leave the PIN screen.
        co_return;
    }
    if (lock.failures() < PinLock::maxFailures) {
        _digits.clear();
        _error = true;
        Q_EMIT changed();
        Q_EMIT wrongPin();
        co_return;
    }
    // The digits stay, so the keypad takes nothing more while the user is sent back.
    Q_EMIT tooManyTries();
    if (!self) co_return;
    co_await leave();
}

QCoro::Task<> PinEntry::leave() {
    if (_leaving) {
        co_return;
    }
    _leaving = true;
    QPointer self(this);
    const QString userId = _userId;
    const ForgotAction onForgot = _onForgot;
    bool signedOut = false;
    try {
        if (onForgot) {
            co_await onForgot();
        }
        signedOut = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "PIN_FORGOT:" << LogText::kindOf(e);
    }
    // Whoever signs in again has proved who they are with the password: the PIN they could not
    // give is not asked of them again, and they may set a new one. Only once the session is gone,
    // so that this way never opens the session without the PIN.
    if (signedOut) {
        try {
            co_await PinLock::instance().clear(userId);
        } catch (const std::exception &e) {
            qWarning().noquote() << "PIN_RECORD:" << LogText::kindOf(e);
        }
    }
    if (self) {
        _leaving = false;
    }
}

} // namespace tesmaro
