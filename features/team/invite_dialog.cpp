/*
 * Builds the invitation form, shows it and gives the address and role back as an awaited answer.
 * The chosen role and the submit action live in shared pointers, because the handlers that use
 * them run while the coroutine waits, long after they were set up. Enter and the button both run
 * the same submit action, which normalises the text, checks it and only then closes the dialog
 * with a Choice.
 */
#include "features/team/invite_dialog.h"

#include "app/build_settings.h"
#include "core/v_text.h"
#include "features/catalog/role_labels.h"
#include "features/team/role_hint.h"
#include "features/team/role_tile.h"
#include "shared/show_v_dialog.h"
#include "shared/show_v_toast.h"
#include "shared/strings_of.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace tesmaro {

QString InviteDialog::normalised(const QString &typed) {
    return typed.trimmed().toLower();
}

bool InviteDialog::validAddress(const QString &email) {
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return address.match(email).hasMatch();
}

QString InviteDialog::note(const S &s) {
    const QString host = QUrl(BuildSettings::webAppUrl()).host();
    return s.t(QStringLiteral("I dërgojmë email me lidhjen e regjistrimit. Kur krijon llogarinë me këtë email, hyn vetë në "
                              "kompaninë tuaj, pa asnjë hap tjetër."),
               QStringLiteral("They sign up at ") + host +
                   QStringLiteral(" (or in the app) with this email and join your company automatically."),
               QStringLiteral("Radnik se registruje na ") + host + QStringLiteral(" ovim emailom i sam ulazi u vašu firmu."));
}

QCoro::Task<std::optional<InviteDialog::Choice>> InviteDialog::ask(const QWidget *context) {
    const S s = stringsOf(context);
    // The role returned if no tile is tapped. It has to be one of the keys from roleLabels(), or
    // the dialog would open with no tile marked and still answer with it.
    auto chosen = std::make_shared<QString>(QStringLiteral("field"));
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("inviteDialog"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto inviteRef = std::make_shared<QPointer<VButton>>();
    // Enter in the field does what "Invite" does.
    auto submit = std::make_shared<std::function<void()>>();
    // The field is made before the action it triggers, since that action needs a pointer to the
    // field. Until *submit is filled further down, Enter does nothing.
    auto *input = new VTextInput({.label = s.email(),
                                  .hint = s.t(QStringLiteral("emri@shembull.com"), QStringLiteral("name@example.com"), QStringLiteral("ime@primer.com")),
                                  .inputHints = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase,
                                  .onSubmit = [submit] {
                                      if (*submit) (*submit)();
                                  }});
    input->setObjectName(QStringLiteral("inviteEmail"));
    column->addWidget(input);
    column->addSpacing(4);
    // Each tile's handler holds this list, and the list holds the tiles only weakly, so neither
    // keeps the other alive.
    auto tiles = std::make_shared<std::vector<QPointer<RoleTile>>>();
    for (const auto &[role, label] : roleLabels(s)) {
        if (role == QLatin1String("owner")) continue;
        // The tap handler needs a key of its own, as the list of labels is gone once the loop
        // ends.
        const QString key = role;
        auto *tile = new RoleTile(key, label, roleHint(s, key), key == *chosen, [tiles, chosen, key] {
            // The same tiles show the new choice.
            *chosen = key;
            // Marking one tile unmarks the others: with "field" chosen, a tap on another role
            // gives setSelected(true) to that tile alone and false to the rest.
            for (const QPointer<RoleTile> &each : *tiles) {
                if (each) each->setSelected(each->key() == key);
            }
        });
        tiles->push_back(tile);
        column->addWidget(tile);
    }
    column->addSpacing(4);
    auto *note = new VLabel(InviteDialog::note(s), VText::bodyS, &VColors::textMuted);
    note->setObjectName(QStringLiteral("inviteNote"));
    column->addWidget(note);

    QPointer<VTextInput> typed(input);
    auto *invite = new VButton({.label = s.t(QStringLiteral("Fto"), QStringLiteral("Invite"), QStringLiteral("Pozovi")),
                                .kind = VButtonKind::accent,
                                .icon = VIcon(QStringLiteral(R"(<path d="M22 2 11 13"/><path d="M22 2 15 22l-4-9-9-4z"/>)"))});
    invite->setObjectName(QStringLiteral("inviteSend"));
    *inviteRef = invite;
    *submit = [inviteRef, typed, chosen, s] {
        // Both pointers turn null when their widgets are destroyed, so a late call ends here.
        if (!*inviteRef || !typed) return;
        const QString email = normalised(typed->text());
        if (!validAddress(email)) {
            // The dialog stays with what was typed, ready to be put right.
            showVToast(inviteRef->data(), s.t(QStringLiteral("Shkruani një email të vlefshëm."), QStringLiteral("Enter a valid email."),
                                              QStringLiteral("Upišite ispravan email.")),
                       true);
            typed->focusInput();
            return;
        }
        // The role is read at this moment, so the last tile tapped counts.
        popVDialog(inviteRef->data(), Choice{email, *chosen});
    };
    invite->setOnPressed([submit] { (*submit)(); });

    auto answer = showVDialog<Choice>(context, body, s.t(QStringLiteral("Shto punëtor"), QStringLiteral("Add a team member"),
                                                         QStringLiteral("Dodaj člana tima")),
                                      {invite});
    // The dialog is opened first and awaited afterwards; the focus has to be set between the two,
    // because the code after co_await runs only once there is an answer.
    if (typed) typed->focusInput();
    co_return co_await std::move(answer);
}

} // namespace tesmaro
