#pragma once

#include "engine/format_error.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tesmaro {

enum class ShutterDrive {
    strap,
    motor,
    remote, // motor with remote control
};

enum class ShutterMount {
    top,    // box on the window
    facade, // box in front of the wall
    wall,   // box built into the wall
};

// The value's name as stored in JSON, e.g. "motor".
[[nodiscard]] std::string_view nameOf(ShutterDrive drive);
[[nodiscard]] std::string_view nameOf(ShutterMount mount);
// The enumeration's name, a dot and the value's name, e.g. "ShutterDrive.motor".
[[nodiscard]] std::string toString(ShutterDrive drive);
[[nodiscard]] std::string toString(ShutterMount mount);
std::ostream &operator<<(std::ostream &out, ShutterDrive drive);
std::ostream &operator<<(std::ostream &out, ShutterMount mount);

class Shutter;

// Named changes for `Shutter::copyWith`; a member left empty keeps the old value.
struct ShutterChanges {
    std::optional<std::string> articleId{};
    std::optional<double> box{};
    std::optional<std::string> colorId{};
    std::optional<ShutterDrive> drive{};
    std::optional<ShutterMount> mount{};
    std::optional<bool> raff{};
    std::optional<std::string> side{};
};

// The roller shutter mounted above a design's frame.
class Shutter {
public:
    static constexpr double defaultBox = 200;

    // A strap-driven, top-mounted roller shutter with its motor on the right and a 200 mm box.
    Shutter() = default;
    Shutter(bool raff, std::string side, ShutterMount mount, double box, ShutterDrive drive,
            std::optional<std::string> articleId = std::nullopt, std::optional<std::string> colorId = std::nullopt);

    // false: a roller shutter; true: the type the configurator labels "Raff store".
    [[nodiscard]] bool raff() const { return _raff; }
    // "left" or "right": the side of the motor or strap.
    [[nodiscard]] const std::string &side() const { return _side; }
    [[nodiscard]] ShutterMount mount() const { return _mount; }
    // Height of the shutter box above the frame, mm.
    [[nodiscard]] double box() const { return _box; }
    [[nodiscard]] ShutterDrive drive() const { return _drive; }
    [[nodiscard]] const std::optional<std::string> &articleId() const { return _articleId; }
    [[nodiscard]] const std::optional<std::string> &colorId() const { return _colorId; }

    [[nodiscard]] Shutter copyWith(const ShutterChanges &changes) const;

    [[nodiscard]] Json toJson() const;
    // Throws FormatError when "box", "article_id" or "color_id" has the wrong type.
    [[nodiscard]] static Shutter fromJson(const Json &json);

    friend bool operator==(const Shutter &, const Shutter &) = default;

private:
    bool _raff = false;
    std::string _side = "right";
    ShutterMount _mount = ShutterMount::top;
    double _box = defaultBox;
    ShutterDrive _drive = ShutterDrive::strap;
    std::optional<std::string> _articleId;
    std::optional<std::string> _colorId;
};

std::ostream &operator<<(std::ostream &out, const Shutter &shutter);

} // namespace tesmaro
