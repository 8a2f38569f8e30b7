#pragma once

#include "l10n/s.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace tesmaro {

class AppSession;

// Leaving a company, as the profile and the field worker's home offer it: a confirmation that
// names the company ("Leave %1?"), then the session's leave, which moves the session to the next
// company or to the company set-up. `onConfirmed` runs once the user confirmed, before the call
// (the pressed button shows it works). Says the outcome in a toast over `context` ("You left
// %1." or the error); answers whether the user left.
// The word of the action, on the button that offers it and on the confirmation's.
[[nodiscard]] QString leaveWord(const S &s);

QCoro::Task<bool> confirmLeaving(QWidget *context, QPointer<AppSession> session, QString companyId, QString companyName,
                                 std::function<void()> onConfirmed = {});

} // namespace tesmaro
