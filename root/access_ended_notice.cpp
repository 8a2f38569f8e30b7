/*
 * Tells a user that their access to a company has ended and offers a company of their own, signing
 * out and a choice of language. The constructor creates the controls and keeps pointers to them;
 * refresh then writes the texts in the language of the scope above. endedText is static, so the
 * same sentence can be used without a notice.
 */
#include "root/access_ended_notice.h"

#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_segmented.h"
#include "shared/v_text_button.h"

#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kEndedWidth = 420;

// A person with a minus: taken off the company.
VIcon accessEndedMark() {
    return VIcon(QStringLiteral(R"(<circle cx="9" cy="8" r="4"/><path d="M2 21v-1a6 6 0 0 1 6-6h2a6 6 0 0 1 6 6v1"/><path d="M16 11h6"/>)"));
}

} // namespace

AccessEndedNotice::AccessEndedNotice(QString companyName, std::function<void()> onOwnCompany, std::function<QCoro::Task<>()> onSignOut,
                                     Lang lang, std::function<void(Lang)> onLang, QWidget *parent)
    : StartNotice(QStringLiteral("accessEnded"), accessEndedMark(), kEndedWidth, TextBox::column, parent),
      _companyName(std::move(companyName)) {
    _ownCompany = new VTextButton({.onPressed = [onOwnCompany = std::move(onOwnCompany)] {
                                       // Calling an empty std::function throws, so without a
                                       // callback the press does nothing.
                                       if (onOwnCompany) onOwnCompany();
                                   },
                                   .foreground = [] { return VThemeX::v().accentInk; },
                                   .height = 36});
    _ownCompany->setObjectName(QStringLiteral("ownCompany"));
    _signOut = signOutButton(std::move(onSignOut), [] { return VThemeX::v().textSecondary; });
    column()->addSpacing(4);
    column()->addWidget(_ownCompany, 0, Qt::AlignHCenter);
    column()->addWidget(_signOut, 0, Qt::AlignHCenter);
    _langSwitch = addLanguageSwitch(QStringLiteral("accessEndedLang"), lang, std::move(onLang));
    // Comes last because refresh writes through _ownCompany, _signOut and _langSwitch, which hold
    // no valid pointer before the lines above.
    refresh();
}

QString AccessEndedNotice::endedText(const S &s, const QString &companyName) {
    // The name goes in after the language is chosen, so each wording needs its own %1: "Acme"
    // gives "Your access to Acme has ended."
    return s.t(QStringLiteral("Qasja juaj në %1 ka përfunduar."), QStringLiteral("Your access to %1 has ended."),
               QStringLiteral("Vaš pristup firmi %1 je prestao."))
        .arg(companyName);
}

void AccessEndedNotice::refresh() {
    // This read also registers the notice with the scope above it, if there is one, so a later
    // change of language reaches it.
    const S s = StringsX::s(this);
    // The heading is the sentence without its full stop.
    QString title = endedText(s, _companyName);
    // Cuts exactly one character, whatever it is, so every wording in endedText must end in a
    // single full stop: "Your access to Acme has ended." becomes "Your access to Acme has ended".
    title.chop(1);
    heading()->setText(title);
    line()->setText(s.t(QStringLiteral("Nuk jeni më anëtar i kompanisë %1, ose qasja juaj është ndalur. Për të punuar përsëri aty, "
                                       "kërkojini pronarit ose një administratori t'jua japë qasjen."),
                        QStringLiteral("You are no longer a member of %1, or your access was switched off. To work in it again, "
                                       "ask its owner or an administrator to give you access."),
                        QStringLiteral("Više niste član firme %1 ili vam je pristup isključen. Da biste ponovo radili u njoj, "
                                       "zamolite vlasnika ili administratora da vam da pristup."))
                        .arg(_companyName));
    _ownCompany->setLabel(s.t(QStringLiteral("Krijoni kompaninë tuaj"), QStringLiteral("Set up your own company"),
                              QStringLiteral("Podesite svoju firmu")));
    _signOut->setLabel(s.signOut());
    // Shows the language the texts were just written in, which need not be the `lang` given to the
    // constructor.
    _langSwitch->setValue(s.lang());
}

} // namespace tesmaro
