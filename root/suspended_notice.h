#pragma once

#include "l10n/lang.h"
#include "root/start_notice.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tesmaro {

class VTextButton;
template <typename T>
class VSegmented;

// What the users of a suspended company see instead of every other screen: a lock, the notice,
// where to write to reactivate the account, "Sign out", and the interface languages to read it
// in (`onLang` gets the one picked; the screen follows the language of its scope).
class SuspendedNotice : public StartNotice {
    Q_OBJECT
public:
    SuspendedNotice(QString supportEmail, std::function<QCoro::Task<>()> onSignOut, Lang lang = Lang::sq,
                    std::function<void(Lang)> onLang = {}, QWidget *parent = nullptr);

private:
    void refresh() override;

    QString _supportEmail;
    VTextButton *_signOut;
    VSegmented<Lang> *_langSwitch;
};

} // namespace tesmaro
