#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tesmaro {

// The unit in which an article is counted; the catalogue stores the value's name.
enum class Unit { m, bar, pcs, m2, kg, set, l, pack };

// The stored name: "m", "bar", "pcs", ...
[[nodiscard]] std::string_view unitName(Unit unit);

// The unit whose stored name equals the text exactly (case-sensitive), or none.
[[nodiscard]] std::optional<Unit> unitFromName(std::string_view name);

// The text form: "Unit.m", "Unit.bar", ...
[[nodiscard]] std::string toString(Unit unit);

} // namespace tesmaro
