#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;

namespace tesmaro {

// What the PIN screen shows and does, without the drawing: up to four entered digits, the
// error flag, and the way back to e-mail sign-in. Digits come from the keypad or the keyboard;
// the fourth digit starts the check against `PinLock`.
class PinEntry : public QObject {
    Q_OBJECT
public:
    using ForgotAction = std::function<QCoro::Task<>()>;

    PinEntry(QString userId, ForgotAction onForgot, QObject *parent = nullptr);

    [[nodiscard]] const QString &userId() const { return _userId; }
    // 0 to 4 digits; the dots show their count.
    [[nodiscard]] const QString &digits() const { return _digits; }
    // Set by a wrong PIN: dots and the "Wrong PIN" line in the error colour. A new digit clears it.
    [[nodiscard]] bool error() const { return _error; }
    // The stored record cannot be checked by any PIN; only the way back to e-mail sign-in is left.
    [[nodiscard]] bool unusable() const { return _unusable; }

    // A digit 0 to 9; ignored once four digits are entered (also while they are being checked).
    void press(int digit);
    // Removes the last digit; the error flag stays. Ignored while a check runs.
    void back();
    // A key-down whose text is one digit presses it; Backspace goes back. Key-ups and other
    // keys do nothing. Gives whether the event was used.
    bool handleKey(const QKeyEvent &event);
    // "Forgot the PIN · sign in with e-mail": runs the forgot action (which signs out) and then
    // removes this user's record, so that signing in again with e-mail and password leads past
    // the PIN screen. The fifth wrong PIN leaves the same way. Other users' records stay.
    void forgot();

Q_SIGNALS:
    // Redraw.
    void changed();
    // A wrong PIN below the limit: the screen gives a heavy haptic pulse where there is one.
    void wrongPin();
    // The last allowed wrong PIN: the screen shows the error toast
    // "Too many tries. Sign in again with e-mail."; the way out of forgot() runs next.
    void tooManyTries();
    // The store failed during a check; the digits are emptied so that the user can try again.
    void checkFailed();

private:
    QCoro::Task<> checkDigits(QString pin);
    QCoro::Task<> leave();

    QString _userId;
    ForgotAction _onForgot;
    QString _digits;
    bool _error = false;
    bool _unusable = false;
    bool _checking = false;
    bool _leaving = false;
};

} // namespace tesmaro
