#include "shared/error_text.h"

#include "data/offline.h"
#include "l10n/strings_scope.h"
#include "shared/refusal_text.h"
#include "shared/refusal_words.h"

namespace tesmaro {

namespace {

// A refusal about the row or the caller's right, which trying again cannot mend: not allowed
// (42501; a role changed meanwhile), gone meanwhile (P0002), or a change that reached no row.
std::optional<QString> standingRefusal(const S &s, const std::optional<QString> &code) {
    if (!code || (*code != QLatin1String("42501") && *code != QLatin1String("P0002") && *code != QLatin1String("no_row"))) {
        return std::nullopt;
    }
    return RefusalWords::of(s, *code);
}

QString textFor(QWidget *context, bool network, const std::optional<QString> &code) {
    const S s = StringsX::s(context);
    if (network) {
        return s.t(QStringLiteral("Kjo kërkon internet. Provoni kur të keni lidhje."),
                   QStringLiteral("This needs the internet. Try again when you are online."),
                   QStringLiteral("Ovo traži internet. Pokušajte kad budete na mreži."));
    }
    if (std::optional<QString> valueRefused = refusalTextFor(s, code)) return *valueRefused;
    return standingRefusal(s, code).value_or(s.somethingWrong());
}

} // namespace

QString errorText(QWidget *context, const std::exception &error) {
    return textFor(context, Offline::isNetworkError(error), RefusalWords::codeOf(error));
}

QString errorText(QWidget *context, const std::exception_ptr &error) {
    return textFor(context, error != nullptr && Offline::isNetworkError(error), RefusalWords::codeOf(error));
}

} // namespace tesmaro
