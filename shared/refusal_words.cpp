/*
 * Turns a failure into a sentence for the user in two steps. codeOf reduces an exception to a
 * short code, or to none when it was not a refusal by the backend; of then maps that code to
 * translated words, or to none when it has no sentence for it. The steps are separate so that a
 * code kept from an earlier failure can be worded later, without the exception.
 */
#include "shared/refusal_words.h"

#include "data/backend/backend_error.h"
#include "data/no_row_error.h"

namespace tesmaro {

// The tests run from exact codes to a whole class, and the first match returns, so their order
// decides which sentence a code of class 22 gets.
std::optional<QString> RefusalWords::of(const S &s, const QString &code) {
    if (code == QLatin1String("42501")) {
        return s.t(QStringLiteral("Roli juaj në këtë kompani nuk e lejon këtë."),
                   QStringLiteral("Your role in this company does not allow this."),
                   QStringLiteral("Vaša uloga u ovoj firmi to ne dozvoljava."),
                   QStringLiteral("Ihre Rolle in dieser Firma erlaubt das nicht."));
    }
    if (code == QLatin1String("P0002")) {
        return s.t(QStringLiteral("Ndërkohë është fshirë."), QStringLiteral("It was deleted meanwhile."),
                   QStringLiteral("U međuvremenu je obrisano."), QStringLiteral("Es wurde inzwischen gelöscht."));
    }
    // A change that reached no row: row security hid it, or it is gone.
    if (code == QLatin1String("no_row")) {
        return s.t(QStringLiteral("Asgjë nuk ndryshoi: ndërkohë është fshirë, ose roli juaj nuk e lejon ndryshimin."),
                   QStringLiteral("Nothing was changed: it was deleted meanwhile, or your role does not allow the change."),
                   QStringLiteral("Ništa nije promenjeno: u međuvremenu je obrisano ili vaša uloga ne dozvoljava izmenu."),
                   QStringLiteral("Nichts wurde geändert: Es wurde inzwischen gelöscht, oder Ihre Rolle erlaubt die Änderung nicht."));
    }
    // Unique violation: another row already holds the same key.
    if (code == QLatin1String("23505")) {
        return s.t(QStringLiteral("Ekziston tashmë."), QStringLiteral("It exists already."), QStringLiteral("Već postoji."),
                   QStringLiteral("Es existiert bereits."));
    }
    // Foreign key violation: the row refers to another one that does not exist.
    if (code == QLatin1String("23503")) {
        return s.t(QStringLiteral("Diçka që përmend nuk ekziston më."), QStringLiteral("Something it names is no longer there."),
                   QStringLiteral("Nešto što pominje više ne postoji."), QStringLiteral("Etwas, das es nennt, gibt es nicht mehr."));
    }
    // A value the backend does not take, worded as the screens word it.
    if (code == QLatin1String("22001")) {
        return s.t(QStringLiteral("Një tekst është shumë i gjatë. Shkurtojeni dhe ruajeni përsëri."),
                   QStringLiteral("A text is too long. Shorten it and save again."),
                   QStringLiteral("Tekst je predugačak. Skratite ga i sačuvajte ponovo."),
                   QStringLiteral("Ein Text ist zu lang. Kürzen Sie ihn und speichern Sie erneut."));
    }
    // A number too large for its type and a failed check constraint share one sentence, since the
    // user's remedy is the same: look at the figures.
    if (code == QLatin1String("22003") || code == QLatin1String("23514")) {
        return s.t(QStringLiteral("Një vlerë është jashtë kufijve të lejuar. Kontrolloni sasitë dhe shumat."),
                   QStringLiteral("A value is outside what is allowed. Check the quantities and amounts."),
                   QStringLiteral("Vrednost je van dozvoljenih granica. Proverite količine i iznose."),
                   QStringLiteral("Ein Wert liegt außerhalb des Erlaubten. Prüfen Sie Mengen und Beträge."));
    }
    if (code == QLatin1String("22P02")) {
        return s.t(QStringLiteral("Një vlerë nuk është në formën e duhur. Kontrolloni çfarë keni shkruar."),
                   QStringLiteral("A value is not in the right form. Check what you entered."),
                   QStringLiteral("Vrednost nije u ispravnom obliku. Proverite šta ste uneli."),
                   QStringLiteral("Ein Wert hat nicht die richtige Form. Prüfen Sie Ihre Eingaben."));
    }
    // Must stay below the exact codes of class 22, or this prefix would catch 22001, 22003 and
    // 22P02 first and their more helpful sentences would never show. 22023, for example, has no
    // sentence of its own and ends here, as does 23502, a missing value in a column that requires
    // one.
    if (code.startsWith(QLatin1String("22")) || code == QLatin1String("23502")) {
        return s.t(QStringLiteral("Një vlerë nuk u pranua. Kontrolloni çfarë keni shkruar."),
                   QStringLiteral("A value was not accepted. Check what you entered."),
                   QStringLiteral("Vrednost nije prihvaćena. Proverite šta ste uneli."),
                   QStringLiteral("Ein Wert wurde nicht angenommen. Prüfen Sie Ihre Eingaben."));
    }
    return std::nullopt;
}

// NoRowError is looked for first and gets a code of its own, which cannot clash with an SQLSTATE
// because those are five characters long. A BackendError counts only when it is a refusal and
// carries a code; other exceptions give none.
std::optional<QString> RefusalWords::codeOf(const std::exception &failure) {
    if (dynamic_cast<const NoRowError *>(&failure) != nullptr) return QStringLiteral("no_row");
    const auto *refusal = dynamic_cast<const BackendError *>(&failure);
    if (refusal == nullptr || !refusal->isRefusal() || refusal->code().isEmpty()) return std::nullopt;
    return refusal->code();
}

// The object behind an exception_ptr can only be reached by rethrowing it, so it is thrown and
// caught here and passed to the other overload. Null is tested first because rethrowing a null
// pointer is undefined behaviour. Something thrown that is not a std::exception falls through to
// none.
std::optional<QString> RefusalWords::codeOf(const std::exception_ptr &failure) {
    if (failure == nullptr) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return codeOf(error);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace tesmaro
