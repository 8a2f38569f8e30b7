#pragma once

#include "l10n/s.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace tesmaro {

// Asks for the address and role of a new member: an e-mail field, a tile per role but the
// owner's ("field" at first) and a note on how the person joins. "Invite" closes it only with
// an address that looks like one; otherwise it says so and the dialog stays as typed.
class InviteDialog {
public:
    struct Choice {
        QString email; // trimmed, lower case
        QString role;
    };

    [[nodiscard]] static QCoro::Task<std::optional<Choice>> ask(const QWidget *context);

    // The address as it is sent: trimmed and in lower case.
    [[nodiscard]] static QString normalised(const QString &typed);
    // Something, an "@", something with a "." inside it, and no blank or second "@".
    [[nodiscard]] static bool validAddress(const QString &email);
    // How the invited person joins, with the web-app's host name in English and Serbian.
    [[nodiscard]] static QString note(const S &s);
};

} // namespace tesmaro
