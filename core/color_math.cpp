/*
 * Computes on colours after converting them to the model each step needs, sRGB for luminance and
 * mixing, HSL for lightness, so a QColor in another spec works too. Stored texts go through one
 * parser, parseArgb; readArgb only adds the white fallback.
 */
#include "core/color_math.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// One sRGB channel (0..1) to linear light, as the contrast ratio defines it.
double colorMathLinear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

int colorMathHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

double ColorMath::luminance(const QColor &color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * colorMathLinear(rgb.redF()) + 0.7152 * colorMathLinear(rgb.greenF()) +
           0.0722 * colorMathLinear(rgb.blueF());
}

QColor ColorMath::mix(const QColor &color, const QColor &target, double amount) {
    const double t = std::clamp(amount, 0.0, 1.0);
    const QColor a = color.toRgb();
    const QColor b = target.toRgb();
    const auto lerp = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

double ColorMath::lightness(const QColor &color) { return color.toHsl().lightnessF(); }

QColor ColorMath::withLightness(const QColor &color, double lightness) {
    const QColor hsl = color.toHsl();
    // A grey has hue -1, which fromHslF accepts, so greys stay grey.
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(std::clamp(lightness, 0.0, 1.0)),
                            hsl.alphaF());
}

std::uint32_t ColorMath::readArgb(std::string_view stored) {
    return parseArgb(stored).value_or(0xFFFFFFFFu);
}

std::optional<std::uint32_t> ColorMath::parseArgb(std::string_view stored) {
    std::uint32_t rgb = 0;
    int digits = 0;
    for (const char c : stored) {
        if (c == '#') continue;
        const int value = colorMathHexDigit(c);
        // A seventh digit fails at once, so a long text can neither overflow the count nor push
        // digits out of the value.
        if (value < 0 || ++digits > 6) return std::nullopt;
        rgb = rgb << 4 | static_cast<std::uint32_t>(value);
    }
    if (digits != 6) return std::nullopt;
    // Six digits fill the low 24 bits and the top byte makes them opaque: "#1F6B45" gives
    // 0xFF1F6B45, while "#123" stopped above with three digits.
    return 0xFF000000u | rgb;
}

} // namespace tesmaro
