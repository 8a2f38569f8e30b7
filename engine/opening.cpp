/*
 * Derives the properties of an opening from one constant table, indexed by the enumeration value.
 * name, family and hasHandle each look up their row through infoOf, and toString and parse build
 * on name. The enumeration, the table and the list in values must therefore keep the same order
 * and length.
 */
#include "engine/opening.h"

#include <ostream>

namespace tesmaro {
namespace {

struct OpeningInfo {
    std::string_view name;
    std::string_view family;
    bool hasHandle;
};

// Rows follow the order of Opening::Value; a swapped row would give an opening another's name and
// handle. A missing row would compile as empty texts and no handle.
constexpr std::array<OpeningInfo, Opening::count> infos{{
    {"fixed", "fixed", false},
    {"turnLeft", "turn", true},
    {"turnRight", "turn", true},
    {"tiltTurnLeft", "tilt_turn", true},
    {"tiltTurnRight", "tilt_turn", true},
    {"tilt", "tilt", false},
    {"topHung", "top_hung", false},
    {"slideLeft", "sliding", true},
    {"slideRight", "sliding", true},
    {"doorInLeft", "door", true},
    {"doorInRight", "door", true},
    {"doorOutLeft", "door", true},
    {"doorOutRight", "door", true},
}};

// at() throws for an index beyond the table instead of reading past it.
const OpeningInfo &infoOf(Opening opening) { return infos.at(static_cast<std::size_t>(opening.index())); }

} // namespace

bool Opening::hasHandle() const { return infoOf(*this).hasHandle; }

std::string_view Opening::family() const { return infoOf(*this).family; }

std::string_view Opening::name() const { return infoOf(*this).name; }

std::string Opening::toString() const { return "Opening." + std::string(name()); }

// Case matters and the toString form is not accepted: both "Tilt" and "Opening.tilt" give `fixed`.
Opening Opening::parse(std::string_view text) {
    for (const auto opening : values()) {
        if (opening.name() == text) return opening;
    }
    return fixed;
}

const std::array<Opening, Opening::count> &Opening::values() {
    // An entry left out here would silently become a second `fixed` at the end.
    static const std::array<Opening, count> all{fixed,       turnLeft,    turnRight,   tiltTurnLeft, tiltTurnRight,
                                                tilt,        topHung,     slideLeft,   slideRight,   doorInLeft,
                                                doorInRight, doorOutLeft, doorOutRight};
    return all;
}

std::ostream &operator<<(std::ostream &out, Opening opening) { return out << opening.toString(); }

} // namespace tesmaro
