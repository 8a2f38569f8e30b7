/*
 * Converts a position's configuration to and from JSON and narrows its kind to the known ones.
 * Neither conversion calls savedKind, so an unknown kind passes through both unchanged unless the
 * caller narrows it.
 */
#include "data/records/item_meta.h"

#include "data/records/row_reader.h"

namespace tesmaro {

ItemMeta ItemMeta::fromJson(const Json &json) {
    if (json.is_null()) return {};
    const RowReader row(json);
    return ItemMeta{
        .system = row.textOr("system", ""),
        .glass = row.textOr("glass", ""),
        .colorIn = row.textOr("color_in", ""),
        .colorOut = row.textOr("color_out", ""),
        .kind = row.textOr("kind", "window"),
    };
}

// The comparison is exact: "sliding" stays, while "Sliding" and an empty kind become "window".
std::string ItemMeta::savedKind(std::string_view kind) {
    static constexpr std::string_view kKinds[] = {"window", "balcony_door", "door", "sliding", "fixed", "shutter"};
    for (const std::string_view known : kKinds) {
        if (kind == known) return std::string(kind);
    }
    return "window";
}

Json ItemMeta::toJson() const {
    return {{"system", system}, {"glass", glass}, {"color_in", colorIn}, {"color_out", colorOut}, {"kind", kind}};
}

} // namespace tesmaro
