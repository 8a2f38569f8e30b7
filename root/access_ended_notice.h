#pragma once

#include "l10n/lang.h"
#include "l10n/s.h"
#include "root/start_notice.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tesmaro {

class VTextButton;
template <typename T>
class VSegmented;

// What a member sees once their access to their only company ended (an owner or admin switched it
// off or took them off the team): that it ended, how to get it back, and what they can do
// meanwhile: set up a company of their own (`onOwnCompany`), or sign out; with the interface
// languages to read it in (`onLang` gets the one picked).
class AccessEndedNotice : public StartNotice {
    Q_OBJECT
public:
    AccessEndedNotice(QString companyName, std::function<void()> onOwnCompany, std::function<QCoro::Task<>()> onSignOut,
                      Lang lang = Lang::sq, std::function<void(Lang)> onLang = {}, QWidget *parent = nullptr);

    // "Your access to <company> has ended.", the line a member of other companies is told too.
    [[nodiscard]] static QString endedText(const S &s, const QString &companyName);

private:
    void refresh() override;

    QString _companyName;
    VTextButton *_ownCompany;
    VTextButton *_signOut;
    VSegmented<Lang> *_langSwitch;
};

} // namespace tesmaro
