/*
 * Supplies the message for a backend out of reach and the test that tells when it applies. The two
 * do not call each other: a caller classifies its error with `isUnreachable` and takes the wording
 * from `unreachableText`.
 */
#include "shared/unreachable_text.h"

#include "data/backend/backend_error.h"
#include "data/backend/error_code.h"
#include "data/offline.h"
#include "l10n/s.h"

namespace tesmaro {

// The texts stand by position: Albanian, English, Serbian, German, Italian, French. A new wording
// has to keep that order.
QString unreachableText(const S &s) {
    return s.t(QStringLiteral("Shërbimi nuk arrihet. Kontrolloni lidhjen me internetin; nëse ajo punon, shërbimi mund të jetë "
                              "përkohësisht jashtë funksionit. Provoni përsëri pas pak."),
               QStringLiteral("The service cannot be reached. Check your internet connection; if it works, the service may be down "
                              "for a while. Try again shortly."),
               QStringLiteral("Servis nije dostupan. Proverite internet vezu; ako radi, servis je možda privremeno van funkcije. "
                              "Pokušajte ponovo uskoro."),
               QStringLiteral("Der Dienst ist nicht erreichbar. Prüfen Sie Ihre Internetverbindung; wenn sie funktioniert, ist der "
                              "Dienst vielleicht vorübergehend ausgefallen. Versuchen Sie es bald erneut."),
               QStringLiteral("Il servizio non è raggiungibile. Controlla la connessione a Internet; se funziona, il servizio potrebbe "
                              "essere momentaneamente non disponibile. Riprova tra poco."),
               QStringLiteral("Le service est injoignable. Vérifiez votre connexion Internet ; si elle fonctionne, le service est "
                              "peut-être momentanément indisponible. Réessayez dans un instant."));
}

bool isUnreachable(const std::exception &error) {
    // The pointer form of the cast yields null for other types instead of throwing. A BackendError
    // is judged by its own kind and code alone and never falls through to the network test below,
    // so a refusal from the backend returns false here.
    if (const auto *backend = dynamic_cast<const BackendError *>(&error)) {
        return backend->isTransport() || backend->isTimeout() || ErrorCode::isUnavailable(*backend);
    }
    return Offline::isNetworkError(error);
}

} // namespace tesmaro
