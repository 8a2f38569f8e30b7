/*
 * Converts a shutter and its two enumerations to and from their stored form. Names come from
 * arrays indexed by the enumerators' values, and reading searches the same arrays backwards.
 * Writing leaves out values equal to a default, and reading puts those defaults back, so the two
 * halves must agree on them.
 */
#include "engine/shutter.h"

#include "engine/field.h"
#include "engine/json_reader.h"

#include <array>
#include <ostream>

namespace tesmaro {
namespace {

// Entries stand in the order of the enumerators: index 1 is both "motor" and ShutterDrive::motor.
// Reordering one side alone would change the meaning of stored shutters.
constexpr std::array<std::string_view, 3> driveNames{"strap", "motor", "remote"};
constexpr std::array<std::string_view, 3> mountNames{"top", "facade", "wall"};

// Takes the index of the matching entry as the enumerator, so "wall" at index 2 becomes
// ShutterMount::wall. An unknown or empty text gives the fallback instead of an error.
template <typename E, std::size_t N>
E byName(const std::array<std::string_view, N> &names, std::string_view text, E fallback) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return fallback;
}

} // namespace

std::string_view nameOf(ShutterDrive drive) { return driveNames.at(static_cast<std::size_t>(drive)); }
std::string_view nameOf(ShutterMount mount) { return mountNames.at(static_cast<std::size_t>(mount)); }
std::string toString(ShutterDrive drive) { return "ShutterDrive." + std::string(nameOf(drive)); }
std::string toString(ShutterMount mount) { return "ShutterMount." + std::string(nameOf(mount)); }
std::ostream &operator<<(std::ostream &out, ShutterDrive drive) { return out << toString(drive); }
std::ostream &operator<<(std::ostream &out, ShutterMount mount) { return out << toString(mount); }

Shutter::Shutter(bool raff, std::string side, ShutterMount mount, double box, ShutterDrive drive,
                 std::optional<std::string> articleId, std::optional<std::string> colorId)
    : _raff(raff), _side(std::move(side)), _mount(mount), _box(box), _drive(drive), _articleId(std::move(articleId)),
      _colorId(std::move(colorId)) {}

// An empty optional means "unchanged", so an article or colour id can be replaced here but not
// removed.
Shutter Shutter::copyWith(const ShutterChanges &changes) const {
    return Shutter(changes.raff.value_or(_raff), changes.side.value_or(_side), changes.mount.value_or(_mount),
                   changes.box.value_or(_box), changes.drive.value_or(_drive),
                   changes.articleId ? changes.articleId : _articleId, changes.colorId ? changes.colorId : _colorId);
}

Json Shutter::toJson() const {
    Json json = Json::object();
    json["box"] = _box;
    json["drive"] = nameOf(_drive);
    // Box and drive are written even at their defaults; from here on a key appears only when it
    // carries something else.
    if (_mount != ShutterMount::top) json["mount"] = nameOf(_mount);
    if (_articleId) json["article_id"] = *_articleId;
    if (_colorId) json["color_id"] = *_colorId;
    if (_side != "right") json["side"] = _side;
    if (_raff) json["raff"] = true;
    return json;
}

Shutter Shutter::fromJson(const Json &json) {
    const JsonReader read(json, "\"shutter\"");
    const double box = read.numberWithin("box", 0, maxDesignLength, defaultBox);
    auto articleId = read.optionalText("article_id");
    auto colorId = read.optionalText("color_id");
    // Anything but "left" is read as "right", which is why the writer can drop "right".
    return Shutter(read.isTrue("raff"), read.textIs("side", "left") ? "left" : "right",
                   byName(mountNames, read.textOrEmpty("mount"), ShutterMount::top), box,
                   byName(driveNames, read.textOrEmpty("drive"), ShutterDrive::strap), std::move(articleId),
                   std::move(colorId));
}

std::ostream &operator<<(std::ostream &out, const Shutter &shutter) { return out << shutter.toJson().dump(); }

} // namespace tesmaro
