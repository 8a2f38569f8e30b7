/*
 * Filters typed text into a code and its repeat and allows saving once they match at full length;
 * each change returns a new form and leaves the old one as it was.
 */
#include "app/pin_settings_form.h"

#include "app/pin_lock.h"

namespace tesmaro {

QString PinSettingsForm::accepted(const QString &typed) {
    QString digits;
    for (const QChar c : typed) {
        if (digits.size() == PinLock::pinLength) {
            break;
        }
        // "1a2-345" gives "1234". QChar::isDigit would also accept digits of other scripts.
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    return digits;
}

PinSettingsForm PinSettingsForm::withCode(const QString &typed) const {
    PinSettingsForm next = *this;
    next._code = accepted(typed);
    return next;
}

PinSettingsForm PinSettingsForm::withRepeat(const QString &typed) const {
    PinSettingsForm next = *this;
    next._repeat = accepted(typed);
    return next;
}

bool PinSettingsForm::canSave() const { return _code.size() == PinLock::pinLength && _code == _repeat; }

} // namespace tesmaro
