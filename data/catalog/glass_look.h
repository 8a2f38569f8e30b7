#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tesmaro {

class Catalog;
class Construction;

// Glass tints for the drawings, read from the glass type's name: the catalogue has no colour
// column for glass. A tint is an opaque ARGB value; none means clear glass, drawn in the
// renderer's own glass colour.
namespace GlassTint {
inline constexpr std::uint32_t frosted = 0xFFF6F7F5;
inline constexpr std::uint32_t grey = 0xFFAEB3B8;
inline constexpr std::uint32_t bronze = 0xFFCDB091;
inline constexpr std::uint32_t green = 0xFFC3DDBE;
} // namespace GlassTint

// The tint of a glass name (none reads as an empty name): the first kind, frosted first, of
// which a word occurs anywhere in the lower-cased name.
[[nodiscard]] std::optional<std::uint32_t> glassLook(std::optional<std::string_view> name);

// Leaf id → tint for every leaf whose glass is tinted. A leaf's glass is its own glass id, else
// the position's; clear glass and ids the catalogue does not know give no entry. Panel leaves are
// treated alike: the renderer decides how a panel is drawn.
[[nodiscard]] std::map<std::string, std::uint32_t, std::less<>> paneLooks(const Construction &construction,
                                                                          const Catalog &catalog,
                                                                          std::string_view glassId);

} // namespace tesmaro
