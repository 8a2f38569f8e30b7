#pragma once

#include "root/start_notice.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tesmaro {

class VTextButton;

// What the users of a suspended company see instead of every other screen: a lock, the notice,
// where to write to reactivate the account, and "Sign out".
class SuspendedNotice : public StartNotice {
    Q_OBJECT
public:
    SuspendedNotice(QString supportEmail, std::function<QCoro::Task<>()> onSignOut, QWidget *parent = nullptr);

private:
    void refresh() override;

    QString _supportEmail;
    VTextButton *_signOut;
};

} // namespace tesmaro
