#include "shared/refusal_text.h"

#include "data/backend/backend_error.h"
#include "shared/refusal_words.h"

namespace tesmaro {

std::optional<QString> refusalText(const S &s, const std::exception &failure) {
    const auto *refusal = dynamic_cast<const BackendError *>(&failure);
    if (refusal == nullptr || !refusal->isRefusal()) return std::nullopt;
    static const QStringList valueCodes{QStringLiteral("22001"), QStringLiteral("22003"), QStringLiteral("23514"),
                                        QStringLiteral("22023"), QStringLiteral("22P02")};
    if (!valueCodes.contains(refusal->code())) return std::nullopt;
    return RefusalWords::of(s, refusal->code());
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
