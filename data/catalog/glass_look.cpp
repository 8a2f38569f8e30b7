/*
 * Finds drawing tints by searching glass names for known words. `paneLooks` picks the glass id
 * that applies to each leaf, looks up its name in the catalogue and lets `glassLook` match that
 * name against the word table.
 */
#include "data/catalog/glass_look.h"

#include "engine/construction.h"
#include "data/catalog/catalog.h"

#include <QString>

#include <algorithm>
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
    // Row order settles names that fit several kinds: one with both "MATT" and "GRIZ" is frosted.
    // "Parsoll GREY" is grey, and "Stopsoll (Kaft, Kalter, Gjelbert)" turns green through "gjelb".
    for (const auto &row : tints) {
        for (const char *word : row.words) {
            // The null check matters: a null word would become an empty string, which every name
            // contains, and its row would match anything.
            if (word != nullptr && lower.contains(QString::fromUtf8(word))) return row.tint;
        }
    }
    return std::nullopt;
}

std::map<std::string, std::uint32_t, std::less<>> paneLooks(const Construction &construction, const Catalog &catalog,
                                                            std::string_view glassId) {
    std::map<std::string, std::uint32_t, std::less<>> looks;
    for (const auto &layout : construction.leafLayouts()) {
        const auto &own = layout.leaf->glassId();
        // A leaf's own id that the catalogue lacks does not fall back to `glassId`; the leaf
        // simply gets no tint.
        const std::string_view id = own ? std::string_view(*own) : glassId;
        const auto &glasses = catalog.glasses();
        const auto glass = std::find_if(glasses.begin(), glasses.end(), [&](const GlassRef &g) { return g.id == id; });
        const auto tint = glassLook(glass == glasses.end() ? std::nullopt : std::optional<std::string_view>(glass->name));
        if (tint) looks.insert_or_assign(layout.leaf->id(), *tint);
    }
    return looks;
}

} // namespace tesmaro
