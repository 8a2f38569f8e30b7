#pragma once

#include <array>
#include <string_view>

namespace tesmaro {

// The six designs a quote is printed in, in the order the design picker offers them. A quote
// keeps its design by its stored name in the `template` column.
enum class QuoteTemplate { plan, klasik, modern, minimal, katalog, kompakt };

struct QuoteTemplates {
    static constexpr std::array<QuoteTemplate, 6> all{QuoteTemplate::plan,    QuoteTemplate::klasik,
                                                      QuoteTemplate::modern,  QuoteTemplate::minimal,
                                                      QuoteTemplate::katalog, QuoteTemplate::kompakt};

    // The design stored under exactly this name; plan for any other text (case and blanks count,
    // so "Kompakt" and " kompakt" are plan). The stored text itself is never rewritten.
    [[nodiscard]] static QuoteTemplate of(std::string_view stored);
    // The stored name: the value's own name.
    [[nodiscard]] static std::string_view name(QuoteTemplate design);
};

} // namespace tesmaro
