/*
 * Builds the palette's sections by matching a query as a substring, ignoring case. sections()
 * normalizes the query once and passes it on; the helpers lower only the text they compare it
 * with, so they must be given a query already in lower case. Each helper may return a section
 * without entries, and sections() drops those at the end. An entry's answer carries what was
 * chosen: an action's id, a module's index, or the customer or quote record itself.
 */
#include "features/palette/palette_filter.h"

#include "shared/module_icons.h"
#include "shared/quote_number_text.h"
#include "shared/v_icons.h"

namespace tesmaro {
namespace {

QString newQuoteText(const S &s) {
    return s.t(QStringLiteral("Ofertë e re"), QStringLiteral("New quote"), QStringLiteral("Nova ponuda"));
}

QString lower(const std::string &text) { return QString::fromStdString(text).toLower(); }

bool customerMatches(const Customer &customer, const QString &q) {
    // The phone is compared as stored: digits and signs have no case.
    return lower(customer.name).contains(q) ||
           (customer.phone.has_value() && QString::fromStdString(*customer.phone).contains(q));
}

// By the number as shown: a draft not numbered yet by the words that stand for its number.
bool quoteMatches(const QuoteRow &quote, const QString &q, const S &s) {
    return quoteNumberText(quote.number, s).toLower().contains(q) ||
           (quote.customer.has_value() && lower(quote.customer->name).contains(q));
}

PaletteSection actions(const QString &q, const S &s) {
    PaletteSection section{s.t(QStringLiteral("Veprime"), QStringLiteral("Actions"), QStringLiteral("Akcije")), {}};
    const QString text = newQuoteText(s);
    if (q.isEmpty() || text.toLower().contains(q)) {
        // The answer is a fixed id and not the translated text, so it is the same in every
        // language.
        section.entries.push_back({VIcons::plus(), text, {}, QStringLiteral("new_quote")});
    }
    return section;
}

PaletteSection modules(const QString &q, const S &s, const QSet<int> &hidden) {
    PaletteSection section{s.t(QStringLiteral("Shko te"), QStringLiteral("Go to"), QStringLiteral("Idi na")), {}};
    for (int index = 0; index < PaletteFilter::kModules; ++index) {
        if (hidden.contains(index)) continue;
        const QString text = PaletteFilter::moduleText(index, s);
        if (text.toLower().contains(q)) {
            // The answer is the module's own index, not its place in the list: with module 2
            // hidden, the third entry still answers 3.
            section.entries.push_back({ModuleIcons::of(index), text, {}, index});
        }
    }
    return section;
}

PaletteSection customerSection(const QString &q, const std::vector<Customer> &customers, const S &s) {
    PaletteSection section{s.mCustomers(), {}};
    const QString hint = newQuoteText(s);
    for (const Customer &customer : customers) {
        // The limit counts matches, not records looked at. The search stops after the sixth match,
        // so later ones are reachable only by a narrower query.
        if (static_cast<int>(section.entries.size()) >= PaletteFilter::kLimit) break;
        if (customerMatches(customer, q)) {
            section.entries.push_back({VIcons::person(), QString::fromStdString(customer.name), hint, customer});
        }
    }
    return section;
}

PaletteSection quoteSection(const QString &q, const std::vector<QuoteRow> &quotes, const S &s) {
    PaletteSection section{s.mQuotes(), {}};
    for (const QuoteRow &quote : quotes) {
        if (static_cast<int>(section.entries.size()) >= PaletteFilter::kLimit) break;
        if (quoteMatches(quote, q, s)) {
            // The words for a missing customer are only shown; quoteMatches() looks at real names,
            // so typing those words does not find the quote by them.
            const QString who = quote.customer.has_value() ? QString::fromStdString(quote.customer->name) : s.noCustomer();
            section.entries.push_back({ModuleIcons::of(1), quoteNumberText(quote.number, s) + QStringLiteral(" · ") + who,
                                       s.quoteStatus(QString::fromStdString(quote.status)), quote});
        }
    }
    return section;
}

} // namespace

// The cases and kModules must grow together. An index without a case gives an empty text, which an
// empty query would match and list as a blank entry.
QString PaletteFilter::moduleText(int index, const S &s) {
    switch (index) {
    case 0: return s.mDashboard();
    case 1: return s.mQuotes();
    case 2: return s.mCustomers();
    case 3: return s.mProduction();
    case 4: return s.mStock();
    case 5: return s.mField();
    case 6: return s.mFinance();
    case 7: return s.mCatalog();
    default: return {};
    }
}

std::vector<PaletteSection> PaletteFilter::sections(const QString &query, const std::vector<Customer> &customers,
                                                    const std::vector<QuoteRow> &quotes, const S &s, bool makesQuotes,
                                                    const QSet<int> &hiddenModules) {
    // Blanks around the query do not count: " Ana " searches for "ana", and a query of blanks
    // alone is treated as empty.
    const QString q = query.trimmed().toLower();
    std::vector<PaletteSection> all;
    if (makesQuotes) all.push_back(actions(q, s));
    all.push_back(modules(q, s, hiddenModules));
    // Every string contains the empty one, so without this check an empty query would list the
    // first six customers and quotes.
    if (!q.isEmpty()) {
        if (makesQuotes) all.push_back(customerSection(q, customers, s));
        all.push_back(quoteSection(q, quotes, s));
    }
    std::vector<PaletteSection> shown;
    for (PaletteSection &section : all) {
        if (!section.entries.empty()) shown.push_back(std::move(section));
    }
    return shown;
}

} // namespace tesmaro
