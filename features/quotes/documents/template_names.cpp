/*
 * Gives a design its texts for people, a name and a one-line description, in the language that the
 * passed strings object carries. Both functions only choose among literals, so they can be called
 * on every paint and follow a change of language as soon as they get a new strings object. The
 * names here are for display and may be translated, unlike the stored ones.
 */
#include "features/quotes/documents/template_names.h"

namespace tesmaro {

QString templateName(const S &s, QuoteTemplate design) {
    switch (design) {
    case QuoteTemplate::plan: return QStringLiteral("Plan");
    case QuoteTemplate::klasik:
        // The second argument is the English text, and the order of the three is the same in all
        // calls here.
        return s.t(QStringLiteral("Klasik"), QStringLiteral("Classic"), QStringLiteral("Klasik"));
    case QuoteTemplate::modern: return QStringLiteral("Modern");
    case QuoteTemplate::minimal: return QStringLiteral("Minimal");
    case QuoteTemplate::katalog:
        return s.t(QStringLiteral("Katalog"), QStringLiteral("Catalogue"), QStringLiteral("Katalog"));
    case QuoteTemplate::kompakt:
        return s.t(QStringLiteral("Kompakt"), QStringLiteral("Compact"), QStringLiteral("Kompakt"));
    }
    // Only a value outside the enum gets here.
    return QStringLiteral("Plan");
}

QString _templateHint(const S &s, QuoteTemplate design) {
    switch (design) {
    case QuoteTemplate::plan:
        return s.t(QStringLiteral("Teknik, me vijë në ngjyrën e markës"), QStringLiteral("Technical, with a brand-colour rule"),
                   QStringLiteral("Tehnički, sa linijom u boji brenda"));
    case QuoteTemplate::klasik:
        return s.t(QStringLiteral("Kokë e zezë, tabelë e qartë"), QStringLiteral("Black header, clear table"),
                   QStringLiteral("Crno zaglavlje, jasna tabela"));
    case QuoteTemplate::modern:
        return s.t(QStringLiteral("Kokë dhe total në ngjyrën tuaj"), QStringLiteral("Header and total in your colour"),
                   QStringLiteral("Zaglavlje i ukupno u vašoj boji"));
    case QuoteTemplate::minimal:
        return s.t(QStringLiteral("I pastër, pa ngjyra"), QStringLiteral("Clean, no colour"),
                   QStringLiteral("Čist, bez boja"));
    case QuoteTemplate::katalog:
        return s.t(QStringLiteral("Vizatime të mëdha, një kartë për pozicion"),
                   QStringLiteral("Large drawings, one card per position"),
                   QStringLiteral("Veliki crteži, kartica po poziciji"));
    case QuoteTemplate::kompakt:
        return s.t(QStringLiteral("Pa vizatime, shumë pozicione në një faqe"),
                   QStringLiteral("No drawings, many positions per page"),
                   QStringLiteral("Bez crteža, mnogo pozicija po strani"));
    }
    // A value outside the enum gets a null string, not the hint of plan.
    return {};
}

} // namespace tesmaro
