#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tesmaro {

// The colour arithmetic of every drawing (2-D, 3-D, thumbnails, documents): one place, so that
// "dark", "light" and "mixed" mean the same everywhere.
struct ColorMath {
    // WCAG 2.0 relative luminance of the colour's sRGB channels, 0 (black) to 1 (white); alpha is
    // ignored.
    [[nodiscard]] static double luminance(const QColor &color);

    // `color` moved the fraction `amount` (clamped to 0..1) of the way toward `target`, channel by
    // channel, alpha included: 0 keeps `color`, 1 gives `target`.
    [[nodiscard]] static QColor mix(const QColor &color, const QColor &target, double amount);

    // The HSL lightness, 0 to 1.
    [[nodiscard]] static double lightness(const QColor &color);
    // The colour with another HSL lightness (clamped to 0..1); hue, saturation and alpha stay.
    [[nodiscard]] static QColor withLightness(const QColor &color, double lightness);

    // A stored colour value: six hexadecimal digits with any number of "#" among them, read as an
    // opaque colour. Anything else (three or eight digits, other characters, nothing) reads as
    // opaque white, never as a see-through colour; the stored text itself is left as it is.
    [[nodiscard]] static std::uint32_t readArgb(std::string_view stored);
    // The same reading, with none where `readArgb` gives white for a text it cannot read.
    [[nodiscard]] static std::optional<std::uint32_t> parseArgb(std::string_view stored);
    [[nodiscard]] static QColor read(std::string_view stored) { return fromArgb(readArgb(stored)); }

    // A 32-bit ARGB value as a colour.
    [[nodiscard]] static QColor fromArgb(std::uint32_t argb) { return QColor::fromRgba(argb); }
};

} // namespace tesmaro
