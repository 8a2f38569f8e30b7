#pragma once

#include <QString>

namespace tesmaro {

// The inputs of the PIN settings dialog and what they allow: a new code, the code repeated,
// "Save" once both are the same four digits, "Remove the code" only for a user who has a PIN.
class PinSettingsForm {
public:
    explicit PinSettingsForm(bool hadPin) : _hadPin(hadPin) {}

    // What a code field keeps of a typed or pasted text: its digits 0 to 9, at most four.
    [[nodiscard]] static QString accepted(const QString &typed);

    [[nodiscard]] PinSettingsForm withCode(const QString &typed) const;
    [[nodiscard]] PinSettingsForm withRepeat(const QString &typed) const;

    [[nodiscard]] const QString &code() const { return _code; }
    [[nodiscard]] const QString &repeat() const { return _repeat; }
    [[nodiscard]] bool hadPin() const { return _hadPin; }
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] bool offersRemove() const { return _hadPin; }

private:
    bool _hadPin;
    QString _code;
    QString _repeat;
};

} // namespace tesmaro
