#include "shared/refusal_text.h"

#include "data/backend/backend_error.h"

namespace tesmaro {

std::optional<QString> refusalText(const S &s, const std::exception &failure) {
    const auto *refusal = dynamic_cast<const BackendError *>(&failure);
    if (refusal == nullptr || !refusal->isRefusal()) return std::nullopt;
    const QString &code = refusal->code();
    if (code == QLatin1String("22001")) {
        return s.t(QStringLiteral("Një tekst është shumë i gjatë. Shkurtojeni dhe ruajeni përsëri."),
                   QStringLiteral("A text is too long. Shorten it and save again."),
                   QStringLiteral("Tekst je predugačak. Skratite ga i sačuvajte ponovo."),
                   QStringLiteral("Ein Text ist zu lang. Kürzen Sie ihn und speichern Sie erneut."));
    }
    if (code == QLatin1String("22003") || code == QLatin1String("23514")) {
        return s.t(QStringLiteral("Një vlerë është jashtë kufijve të lejuar. Kontrolloni sasitë dhe shumat."),
                   QStringLiteral("A value is outside what is allowed. Check the quantities and amounts."),
                   QStringLiteral("Vrednost je van dozvoljenih granica. Proverite količine i iznose."),
                   QStringLiteral("Ein Wert liegt außerhalb des Erlaubten. Prüfen Sie Mengen und Beträge."));
    }
    if (code == QLatin1String("22023")) {
        return s.t(QStringLiteral("Një vlerë nuk u pranua. Kontrolloni çfarë keni shkruar."),
                   QStringLiteral("A value was not accepted. Check what you entered."),
                   QStringLiteral("Vrednost nije prihvaćena. Proverite šta ste uneli."),
                   QStringLiteral("Ein Wert wurde nicht angenommen. Prüfen Sie Ihre Eingaben."));
    }
    if (code == QLatin1String("22P02")) {
        return s.t(QStringLiteral("Një vlerë nuk është në formën e duhur. Kontrolloni çfarë keni shkruar."),
                   QStringLiteral("A value is not in the right form. Check what you entered."),
                   QStringLiteral("Vrednost nije u ispravnom obliku. Proverite šta ste uneli."),
                   QStringLiteral("Ein Wert hat nicht die richtige Form. Prüfen Sie Ihre Eingaben."));
    }
    return std::nullopt;
}

std::optional<QString> refusalText(const S &s, const std::exception_ptr &failure) {
    if (failure == nullptr) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return refusalText(s, error);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace tesmaro
