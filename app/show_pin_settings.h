#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace tesmaro {

// The dialog that sets, changes or removes the user's device PIN, over the screen that holds
// `context` (nullptr: the application's navigator). It completes once the dialog has closed and
// the chosen change is written, followed by the toast "PIN saved." or "PIN removed."; a dialog
// closed any other way changes nothing. Errors of the store reach the caller, without a toast.
QCoro::Task<> showPinSettings(const QWidget *context, QString userId);

} // namespace tesmaro
