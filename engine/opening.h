#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tesmaro {

// The opening kind of a leaf. A class around the enumeration so that the kind carries its derived
// values (`hasHandle`, `family`) and its reading (`parse`); it converts to and from `Opening::Value`,
// so `switch (opening)` and `opening == Opening::fixed` read as with a plain enumeration.
class Opening {
public:
    // Declaration order is the index order of the localized opening names.
    enum Value : std::uint8_t {
        fixed,
        turnLeft,
        turnRight,
        tiltTurnLeft,
        tiltTurnRight,
        tilt,
        topHung,
        slideLeft,
        slideRight,
        doorInLeft,
        doorInRight,
        doorOutLeft,
        doorOutRight,
    };
    static constexpr int count = 13;

    constexpr Opening() = default;
    constexpr Opening(Value value) : _value(value) {} // NOLINT: implicit on purpose
    constexpr operator Value() const { return _value; } // NOLINT: implicit on purpose

    [[nodiscard]] constexpr int index() const { return static_cast<int>(_value); }
    // False for `fixed`, `tilt` and `topHung`.
    [[nodiscard]] bool hasHandle() const;
    // The key by which norm rules select openings: "fixed", "turn", "tilt_turn", "tilt", "top_hung",
    // "sliding", "door".
    [[nodiscard]] std::string_view family() const;
    // The value's name as stored in JSON, e.g. "tiltTurnRight".
    [[nodiscard]] std::string_view name() const;
    // "Opening." followed by the name.
    [[nodiscard]] std::string toString() const;

    // The opening whose name equals the text exactly; anything else is `fixed`.
    [[nodiscard]] static Opening parse(std::string_view text);
    // Every opening in index order.
    [[nodiscard]] static const std::array<Opening, count> &values();

private:
    Value _value = fixed;
};

std::ostream &operator<<(std::ostream &out, Opening opening);

} // namespace tesmaro
