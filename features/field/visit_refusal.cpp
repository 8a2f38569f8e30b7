/*
 * Turns a failed visit write into a sentence for the user: the refusal code is read out of the
 * exception and matched against three codes that have a wording of their own for visits. Any other
 * code goes on to the shared refusal text, and an error without a code gives no text at all.
 */
#include "features/field/visit_refusal.h"

#include "shared/refusal_text.h"
#include "shared/refusal_words.h"

namespace tesmaro {

std::optional<QString> visitRefusalText(const S &s, const std::exception &error) {
    const std::optional<QString> code = RefusalWords::codeOf(error);
    // Without a code there is nothing to match, and the empty result tells the caller to keep its
    // generic text.
    if (!code) return std::nullopt;
    if (*code == QLatin1String("no_row")) {
        return s.t(QStringLiteral("Kjo vizitë u fshi ndërkohë ose nuk është më e juaja."),
                   QStringLiteral("This visit was deleted meanwhile or is no longer yours."),
                   QStringLiteral("Ova poseta je u međuvremenu obrisana ili više nije vaša."));
    }
    // The code alone picks the sentence. The error's own message is not looked at, so a write
    // refused with this code for another reason would also ask for a customer.
    if (*code == QLatin1String("23502")) {
        return s.t(QStringLiteral("Zgjidhni klientin: një matje e dërguar në zyrë e mban klientin e saj."),
                   QStringLiteral("Choose the customer: a measurement sent to the office keeps its customer."),
                   QStringLiteral("Izaberite kupca: merenje poslato u kancelariju zadržava svog kupca."));
    }
    if (*code == QLatin1String("42501")) {
        return s.t(QStringLiteral("Ky ndryshim nuk lejohet: një matje e dërguar në zyrë mbetet siç u dërgua, një vizitë emërton "
                                  "vetëm klientët e kompanisë dhe vizitat i ndryshojnë vetëm ata që i planifikojnë."),
                   QStringLiteral("This change is not allowed: a measurement sent to the office stays as it was sent, a visit "
                                  "names only the company's customers, and only those who plan visits change them."),
                   QStringLiteral("Ova izmena nije dozvoljena: merenje poslato u kancelariju ostaje kako je poslato, poseta "
                                  "navodi samo kupce firme, a posete menjaju samo oni koji ih planiraju."));
    }
    // A value the backend does not take (a text too long, a number out of range) in the words
    // every screen uses.
    return refusalText(s, error);
}

} // namespace tesmaro
