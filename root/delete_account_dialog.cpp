/*
 * Asks the user to type a word before an account is deleted, and reports the answer; the deletion
 * itself is left to the caller. show builds the body and the two buttons, opens the dialog and
 * suspends until it is answered. word supplies the text both for the prompt and for the check in
 * confirms, so the two agree as long as they get the same S.
 */
#include "root/delete_account_dialog.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/navigator.h"
#include "shared/show_v_dialog.h"
#include "shared/strings_of.h"
#include "shared/v_label.h"
#include "shared/v_text_button.h"
#include "shared/v_text_input.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro {

QString DeleteAccountDialog::word(const S &s) {
    return s.t(QStringLiteral("FSHI"), QStringLiteral("DELETE"), QStringLiteral("OBRIŠI"));
}

bool DeleteAccountDialog::confirms(const QString &typed, const S &s) {
    // Surrounding blanks and letter case do not matter: " delete " becomes "DELETE" and matches in
    // English. Since only the typed side is changed, the wordings in word must be in upper case
    // without blanks around them. QString::toUpper does not depend on the system's locale, so
    // "fshi" gives "FSHI" everywhere.
    return typed.trimmed().toUpper() == word(s);
}

QCoro::Task<bool> DeleteAccountDialog::show(const QWidget *context) {
    // Read once and copied into the delete handler, so the word asked for and the word checked
    // stay in one language while the dialog is open.
    const S s = stringsOf(context);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("deleteAccountDialog"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *text = new VLabel(
        s.t(QStringLiteral("Llogaria juaj fshihet përgjithmonë. Nëse jeni i vetmi anëtar i kompanisë, fshihen edhe të "
                           "gjitha të dhënat e saj (oferta, klientë, fatura). Kjo nuk kthehet mbrapsht."),
            QStringLiteral("Your account is deleted for good. If you are the only member of the company, all its data "
                           "(quotes, customers, invoices) is deleted too. This cannot be undone."),
            QStringLiteral("Vaš nalog se trajno briše. Ako ste jedini član firme, brišu se i svi njeni podaci. Ovo se "
                           "ne može poništiti.")),
        VText::body, &VColors::textSecondary);
    column->addWidget(text);
    const QString theWord = word(s);
    auto *input = new VTextInput({.label = s.t(QStringLiteral("Shkruani ") + theWord + QStringLiteral(" për ta konfirmuar"),
                                               QStringLiteral("Type ") + theWord + QStringLiteral(" to confirm"),
                                               QStringLiteral("Upišite ") + theWord + QStringLiteral(" za potvrdu"))});
    input->setObjectName(QStringLiteral("deleteWord"));
    column->addWidget(input);
    // The field goes away with the dialog's body, so the later uses test this pointer first.
    QPointer<VTextInput> typed(input);

    // The buttons answer through the dialog that holds them; pointers to them are needed
    // before they exist.
    auto cancelRef = std::make_shared<QPointer<VTextButton>>();
    // Each handler shares ownership of its holder, which is filled in after the button is built.
    // The QPointer inside becomes null once the button is destroyed, and a handler then answers
    // nothing.
    auto removeRef = std::make_shared<QPointer<VTextButton>>();
    auto *cancel = new VTextButton({.label = s.cancel(),
                                    .onPressed =
                                        [cancelRef] {
                                            if (*cancelRef) {
                                                popVDialog(cancelRef->data(), false);
                                            }
                                        },
                                    .foreground = [] { return VThemeX::v().textSecondary; }});
    cancel->setObjectName(QStringLiteral("cancel"));
    *cancelRef = cancel;
    auto *remove = new VTextButton({.label = s.deleteLabel(),
                                    .onPressed =
                                        [removeRef, typed, s] {
                                            if (*removeRef) {
                                                // The dialog closes whatever was typed; the answer
                                                // is true only if the field still exists and its
                                                // text matches.
                                                popVDialog(removeRef->data(), typed && confirms(typed->text(), s));
                                            }
                                        },
                                    .foreground = [] { return VThemeX::v().danger; }});
    remove->setObjectName(QStringLiteral("delete"));
    *removeRef = remove;

    const QString title =
        s.t(QStringLiteral("Fshi llogarinë"), QStringLiteral("Delete account"), QStringLiteral("Obriši nalog"));
    // The task is kept and not awaited at once, so that the field can get the focus while the
    // dialog is open. Awaiting here would put that off until after the answer.
    auto answer = showVDialog<bool>(context, body, title, {cancel, remove});
    if (typed) {
        typed->focusInput(true);
    }
    const std::optional<bool> chosen = co_await std::move(answer);
    // No value means that the dialog ended without a button's answer, which counts as a refusal.
    co_return chosen.value_or(false);
}

} // namespace tesmaro
