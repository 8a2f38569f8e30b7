#include "shared/error_text.h"

#include "data/offline.h"
#include "l10n/strings_scope.h"
#include "shared/refusal_text.h"

namespace tesmaro {

namespace {

QString textFor(QWidget *context, bool network, const std::optional<QString> &refused) {
    const S s = StringsX::s(context);
    if (network) {
        return s.t(QStringLiteral("Kjo kërkon internet. Provoni kur të keni lidhje."),
                   QStringLiteral("This needs the internet. Try again when you are online."),
                   QStringLiteral("Ovo traži internet. Pokušajte kad budete na mreži."));
    }
    return refused.value_or(s.somethingWrong());
}

} // namespace

QString errorText(QWidget *context, const std::exception &error) {
    return textFor(context, Offline::isNetworkError(error), refusalText(StringsX::s(context), error));
}

QString errorText(QWidget *context, const std::exception_ptr &error) {
    return textFor(context, error != nullptr && Offline::isNetworkError(error), refusalText(StringsX::s(context), error));
}

} // namespace tesmaro
