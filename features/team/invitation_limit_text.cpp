/*
 * Turns a caught exception into a finished sentence for the user, but only when it is the
 * backend's refusal for an invitation limit.
 */
#include "features/team/invitation_limit_text.h"

#include "data/backend/backend_error.h"

namespace tesmaro {

std::optional<QString> invitationLimitText(const S &s, const std::exception &failure) {
    const auto *refusal = dynamic_cast<const BackendError *>(&failure);
    // The tests run left to right, so the null check has to stay first: the later ones read the
    // refusal. A failure of another type, or a refusal with another code, leaves here with nullopt
    // and the caller has to word it.
    if (refusal == nullptr || !refusal->isRefusal() || refusal->code() != QLatin1String("LIMIT")) return std::nullopt;
    // Only details equal to the JSON string "address" choose the text for one address; other
    // details fall through to the daily text below.
    if (refusal->details() == Json("address")) {
        return s.t(QStringLiteral("Kjo adresë ka arritur kufirin e sotëm të ftesave (3). Provoni nesër."),
                   QStringLiteral("This address has reached today's limit of invitations (3). Try again tomorrow."),
                   QStringLiteral("Ova adresa je dostigla današnji limit pozivnica (3). Pokušajte sutra."),
                   QStringLiteral("Diese Adresse hat das heutige Limit an Einladungen erreicht (3). Versuchen Sie es morgen erneut."));
    }
    return s.t(QStringLiteral("U arrit kufiri ditor i ftesave me email (50). Provoni nesër."),
               QStringLiteral("You reached the daily limit of invitation e-mails (50). Try again tomorrow."),
               QStringLiteral("Dostigli ste dnevni limit pozivnica e-mailom (50). Pokušajte sutra."),
               QStringLiteral("Sie haben das Tageslimit für Einladungs-E-Mails erreicht (50). Versuchen Sie es morgen erneut."));
}

} // namespace tesmaro
