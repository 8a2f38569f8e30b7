#include "features/catalog/glass_look.h"

#include <QString>

#include <array>

namespace tesmaro {
namespace {

struct TintWords {
    std::uint32_t tint;
    std::array<const char *, 8> words;  // UTF-8, lower case; unused slots are null
};

// Tried in this order; the names are written in Albanian, English and German.
constexpr std::array<TintWords, 4> tints{{
    {GlassTint::frosted, {"matt", "qumesht", "qumësht", "milch", "milk", "satin", "zall", "ornament"}},
    {GlassTint::grey, {"griz", "grey", "gray", "parsol"}},
    {GlassTint::bronze, {"bronc", "bronz"}},
    {GlassTint::green, {"gjelb", "green"}},
}};

} // namespace

std::optional<std::uint32_t> glassLook(std::optional<std::string_view> name) {
    const auto text = name ? QString::fromUtf8(name->data(), qsizetype(name->size())) : QString();
    // Full Unicode lower-casing: "BRONZË" must meet "bronz", "QUMËSHT" "qumësht".
    const auto lower = text.toLower();
    for (const auto &row : tints) {
        for (const char *word : row.words) {
            if (word != nullptr && lower.contains(QString::fromUtf8(word))) return row.tint;
        }
    }
    return std::nullopt;
}

} // namespace tesmaro
