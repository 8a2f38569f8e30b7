#pragma once

#include "l10n/s.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace tesmaro {

// The confirmation before an account is deleted for good: the user types the localized word
// "DELETE" ("FSHI", "DELETE", "OBRIŠI"). "Cancel" and dismissing answer false; "Delete" answers
// whether the typed text, trimmed and in upper case, is that word, so a wrong word closes the
// dialog without deleting.
struct DeleteAccountDialog {
    [[nodiscard]] static QString word(const S &s);
    [[nodiscard]] static bool confirms(const QString &typed, const S &s);
    // Over the screen that holds `context`; false at once without a navigator.
    [[nodiscard]] static QCoro::Task<bool> show(const QWidget *context);
};

} // namespace tesmaro
