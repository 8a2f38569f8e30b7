/*
 * Fills the start notice for a suspended company with its texts, a sign-out button and a language
 * switch. The constructor makes the choices and refresh() gives them their words, then and
 * whenever the base class calls it.
 */
#include "root/suspended_notice.h"

#include "core/v_theme_x.h"
#include "l10n/strings_scope.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_segmented.h"
#include "shared/v_text_button.h"

#include <QVBoxLayout>

namespace tesmaro {
namespace {

constexpr int kWidth = 380;

} // namespace

SuspendedNotice::SuspendedNotice(QString supportEmail, std::function<QCoro::Task<>()> onSignOut, Lang lang,
                                 std::function<void(Lang)> onLang, QWidget *parent)
    : StartNotice(QStringLiteral("suspended"), VIcons::lock(), kWidth, TextBox::fitted, parent), _supportEmail(std::move(supportEmail)) {
    _signOut = signOutButton(std::move(onSignOut), [] { return VThemeX::v().accentInk; });
    column()->addWidget(_signOut, 0, Qt::AlignHCenter);
    _langSwitch = addLanguageSwitch(QStringLiteral("suspendedLang"), lang, std::move(onLang));
    // This has to come last, since refresh() uses both the button and the switch.
    refresh();
}

void SuspendedNotice::refresh() {
    const S s = StringsX::s(this);
    heading()->setText(s.t(QStringLiteral("Llogaria e kompanisë është pezulluar"),
                          QStringLiteral("The company account is suspended"),
                          QStringLiteral("Nalog firme je suspendovan")));
    // The sentence is joined from two translated halves around the address, with the blanks added
    // here: "Write to", the address, "to reactivate it."
    line()->setText(s.t(QStringLiteral("Na shkruani në"), QStringLiteral("Write to"), QStringLiteral("Pišite na")) +
                   QLatin1Char(' ') + _supportEmail + QLatin1Char(' ') +
                   s.t(QStringLiteral("për ta aktivizuar."), QStringLiteral("to reactivate it."),
                       QStringLiteral("za aktivaciju.")));
    _signOut->setLabel(s.signOut());
    // The switch follows the language the texts were just taken from, which replaces the value it
    // was constructed with.
    _langSwitch->setValue(s.lang());
}

} // namespace tesmaro
