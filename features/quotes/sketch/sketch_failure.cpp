/*
 * Turns the reading's error codes into failures, and a failure into a message in the user's
 * language. A code goes through sketchFailureOf first and its result then goes to
 * sketchFailureText; a failure found without a code enters at the second step.
 */
#include "features/quotes/sketch/sketch_failure.h"

namespace tesmaro {

SketchFailure sketchFailureOf(const QString &code) {
    if (code == QLatin1String("not_configured")) return SketchFailure::notConfigured;
    if (code == QLatin1String("busy")) return SketchFailure::busy;
    if (code == QLatin1String("too_large")) return SketchFailure::tooLarge;
    // An unknown or empty code ends here, so a code added to the service later still gives the
    // user a message.
    return SketchFailure::unreadable;
}

QString sketchFailureText(const S &s, SketchFailure failure, bool pdf) {
    switch (failure) {
    case SketchFailure::notConfigured:
        return s.t(QStringLiteral("Leximi nga fotoja ende nuk është aktivizuar."),
                   QStringLiteral("Reading from photos is not switched on yet."),
                   QStringLiteral("Čitanje sa fotografije još nije uključeno."));
    case SketchFailure::busy:
        return s.t(QStringLiteral("Shërbimi është i zënë. Provoni përsëri pas pak."),
                   QStringLiteral("The service is busy. Try again shortly."),
                   QStringLiteral("Servis je zauzet. Pokušajte ponovo."));
    case SketchFailure::tooLarge:
        // The flag matters in this case alone: a PDF's message names the limit, a photo's message
        // names none, and the other failures read the same for both.
        if (pdf) {
            return s.t(QStringLiteral("PDF-ja është shumë e madhe (deri 4 MB)."),
                       QStringLiteral("The PDF is too large (up to 4 MB)."), QStringLiteral("PDF je prevelik (do 4 MB)."));
        }
        return s.t(QStringLiteral("Fotoja është shumë e madhe."), QStringLiteral("The photo is too large."),
                   QStringLiteral("Fotografija je prevelika."));
    // Leaves the switch for the general message after it, which also covers a value outside the
    // enumeration. As there is no default label, a compiler that warns about unhandled enumerators
    // can point out a newly added one.
    case SketchFailure::unreadable:
        break;
    case SketchFailure::noPositions:
        return s.t(QStringLiteral("Në foto nuk u gjet asnjë pozicion."),
                   QStringLiteral("No positions were found on the photo."),
                   QStringLiteral("Na fotografiji nije pronađena nijedna pozicija."));
    case SketchFailure::notAPicture:
        return s.t(QStringLiteral("Fotoja nuk u hap. Zgjidhni një foto JPG, PNG ose WEBP, ose një PDF."),
                   QStringLiteral("The photo could not be opened. Choose a JPG, PNG or WEBP picture, or a PDF."),
                   QStringLiteral("Fotografija se ne može otvoriti. Izaberite JPG, PNG ili WEBP sliku, ili PDF."));
    case SketchFailure::pdfNotOpened:
        return s.t(QStringLiteral("PDF-ja nuk u hap."), QStringLiteral("The PDF could not be opened."),
                   QStringLiteral("PDF se ne može otvoriti."));
    }
    return s.t(QStringLiteral("Fotoja nuk u lexua. Provoni një foto më të qartë."),
               QStringLiteral("The photo could not be read. Try a sharper photo."),
               QStringLiteral("Fotografija nije pročitana. Pokušajte jasniju."));
}

} // namespace tesmaro
