/*
 * Asks the user to confirm, has the session leave the company and reports the result in a toast.
 * confirmLeaving() is a coroutine with two waits, the dialog and the session's call, and after
 * each it checks again what may have been destroyed meanwhile. Cancelling ends quietly with false,
 * a failure shows the error toast and gives false, and success gives true.
 */
#include "features/profile/leave_company.h"

#include "app/app_session.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "data/log_text.h"
#include "l10n/strings_scope.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/v_label.h"
#include "shared/v_text_button.h"

#include <QDebug>

#include <memory>
#include <optional>
#include <vector>

namespace tesmaro {

QString leaveWord(const S &s) {
    return s.t(QStringLiteral("Largohu"), QStringLiteral("Leave"), QStringLiteral("Napusti"));
}

// The strings and the session pointer come by value: they live in the coroutine's frame and so
// outlast the caller's arguments across both waits.
QCoro::Task<bool> confirmLeaving(QWidget *context, QPointer<AppSession> session, QString companyId, QString companyName,
                                 std::function<void()> onConfirmed) {
    QPointer<QWidget> where(context);
    const S s = StringsX::s(context);
    auto *text = new VLabel(s.t(QStringLiteral("Nuk do të keni më qasje në %1. Ofertat dhe matjet që keni bërë mbeten te kompania."),
                                QStringLiteral("You will no longer have access to %1. The quotes and measurements you made stay with the company."),
                                QStringLiteral("Više nećete imati pristup firmi %1. Ponude i merenja koje ste napravili ostaju firmi."))
                                .arg(companyName),
                            VText::body, &VColors::textSecondary);
    text->setObjectName(QStringLiteral("leaveText"));
    // Each button's handler needs the button itself, which does not exist yet while its options
    // are written. The handler holds a shared slot that is filled right after construction; the
    // QPointer in it goes null with the button and owns nothing.
    auto cancelRef = std::make_shared<QPointer<VTextButton>>();
    auto confirmRef = std::make_shared<QPointer<VTextButton>>();
    auto *cancel = new VTextButton({.label = s.cancel(),
                                    .onPressed = [cancelRef] { if (*cancelRef) popVDialog(cancelRef->data(), false); },
                                    .foreground = [] { return VThemeX::v().textSecondary; }});
    cancel->setObjectName(QStringLiteral("cancelLeave"));
    *cancelRef = cancel;
    auto *confirm = new VTextButton({.label = leaveWord(s),
                                     .onPressed = [confirmRef] { if (*confirmRef) popVDialog(confirmRef->data(), true); },
                                     .foreground = [] { return VThemeX::v().danger; }});
    confirm->setObjectName(QStringLiteral("confirmLeave"));
    *confirmRef = confirm;
    std::vector<QWidget *> actions{cancel, confirm};
    const std::optional<bool> answer = co_await showVDialog<bool>(
        context, text,
        s.t(QStringLiteral("Të largoheni nga %1?"), QStringLiteral("Leave %1?"), QStringLiteral("Napustiti %1?")).arg(companyName),
        std::move(actions));
    // An explicit true is needed to go on; false and an empty answer both stop here, as does a
    // screen or session that went away while the dialog was open.
    if (!where || !session || answer != std::optional<bool>(true)) co_return false;
    // The parameter defaults to an empty function, and calling that would throw.
    if (onConfirmed) onConfirmed();
    try {
        co_await session->leaveCompany(companyId);
    } catch (const std::exception &error) {
        qWarning() << "LEAVE_COMPANY:" << LogText::kindOf(error);
        if (where) showVToast(where.data(), s.somethingWrong(), true);
        co_return false;
    }
    // The session has moved on meanwhile: the screen that asked may be gone, its navigator stays.
    if (where) {
        showVToast(where.data(),
                   s.t(QStringLiteral("U larguat nga %1."), QStringLiteral("You left %1."), QStringLiteral("Napustili ste %1."))
                       .arg(companyName));
    }
    // True even when the screen is gone and no toast was shown: the leave itself succeeded.
    co_return true;
}

} // namespace tesmaro
