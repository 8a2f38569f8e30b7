/*
 * Lets through the words of RefusalWords for five codes only. Both refusalText overloads take the
 * code out of the failure and hand it to refusalTextFor, which filters it.
 */
#include "shared/refusal_text.h"

#include "shared/refusal_words.h"

namespace tesmaro {

// Words for a refused value only; RefusalWords has those of the other codes.
std::optional<QString> refusalTextFor(const S &s, const std::optional<QString> &code) {
    static const QStringList valueCodes{QStringLiteral("22001"), QStringLiteral("22003"), QStringLiteral("23514"),
                                        QStringLiteral("22023"), QStringLiteral("22P02")};
    // Codes outside the list give none even where RefusalWords has words for them, such as 42501
    // or 23505.
    if (!code || !valueCodes.contains(*code)) return std::nullopt;
    return RefusalWords::of(s, *code);
}

std::optional<QString> refusalText(const S &s, const std::exception &failure) {
    return refusalTextFor(s, RefusalWords::codeOf(failure));
}

std::optional<QString> refusalText(const S &s, const std::exception_ptr &failure) {
    return refusalTextFor(s, RefusalWords::codeOf(failure));
}

} // namespace tesmaro
