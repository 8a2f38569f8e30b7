/*
 * Turns a design into its stored name and back, with the lookup comparing against the names of the
 * forward switch, so both directions share one spelling.
 */
#include "features/quotes/documents/quote_template.h"

namespace tesmaro {

QuoteTemplate QuoteTemplates::of(std::string_view stored) {
    for (const QuoteTemplate design : all) {
        if (name(design) == stored) return design;
    }
    return QuoteTemplate::plan;
}

std::string_view QuoteTemplates::name(QuoteTemplate design) {
    switch (design) {
    case QuoteTemplate::plan: return "plan";
    case QuoteTemplate::klasik: return "klasik";
    case QuoteTemplate::modern: return "modern";
    case QuoteTemplate::minimal: return "minimal";
    case QuoteTemplate::katalog: return "katalog";
    case QuoteTemplate::kompakt: return "kompakt";
    }
    // Reached only by a value outside the enum.
    return "plan";
}

} // namespace tesmaro
