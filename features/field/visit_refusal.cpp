#include "features/field/visit_refusal.h"

#include "data/backend/backend_error.h"
#include "data/no_row_error.h"

namespace tesmaro {

std::optional<QString> visitRefusalText(const S &s, const std::exception &error) {
    if (dynamic_cast<const NoRowError *>(&error) != nullptr) {
        return s.t(QStringLiteral("Kjo vizitë u fshi ndërkohë ose nuk është më e juaja."),
                   QStringLiteral("This visit was deleted meanwhile or is no longer yours."),
                   QStringLiteral("Ova poseta je u međuvremenu obrisana ili više nije vaša."));
    }
    const auto *backend = dynamic_cast<const BackendError *>(&error);
    if (backend == nullptr || !backend->isRefusal()) return std::nullopt;
    if (backend->code() == QLatin1String("23502")) {
        return s.t(QStringLiteral("Zgjidhni klientin: një matje e dërguar në zyrë e mban klientin e saj."),
                   QStringLiteral("Choose the customer: a measurement sent to the office keeps its customer."),
                   QStringLiteral("Izaberite kupca: merenje poslato u kancelariju zadržava svog kupca."));
    }
    if (backend->code() == QLatin1String("42501")) {
        return s.t(QStringLiteral("Ky ndryshim nuk lejohet: një matje e dërguar në zyrë mbetet siç u dërgua, një vizitë emërton "
                                  "vetëm klientët e kompanisë dhe vizitat i ndryshojnë vetëm ata që i planifikojnë."),
                   QStringLiteral("This change is not allowed: a measurement sent to the office stays as it was sent, a visit "
                                  "names only the company's customers, and only those who plan visits change them."),
                   QStringLiteral("Ova izmena nije dozvoljena: merenje poslato u kancelariju ostaje kako je poslato, poseta "
                                  "navodi samo kupce firme, a posete menjaju samo oni koji ih planiraju."));
    }
    return std::nullopt;
}

} // namespace tesmaro
