#include "engine/glass_weight.h"

#include <charconv>
#include <cstddef>
#include <string>

namespace tesmaro {
namespace {

constexpr double kKgPerM2PerMm = 2.5;
constexpr double kFallbackMm = 8.0;
constexpr double kMostMm = 40.0;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Byte length of the white-space character at `at`, or 0. Names are UTF-8 and may hold
// no-break spaces between a number and its percent sign.
std::size_t whiteSpaceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t left = text.size() - at;
    const unsigned char c = byte(at);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && left >= 2 && (byte(at + 1) == 0xA0 || byte(at + 1) == 0x85)) return 2;
    if (left >= 3) {
        const unsigned char c1 = byte(at + 1);
        const unsigned char c2 = byte(at + 2);
        if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;                          // U+1680
        if (c == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
            return 3;                                                                  // U+2000..200A, 2028, 2029, 202F
        if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;                          // U+205F
        if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;                          // U+3000
        if (c == 0xEF && c1 == 0xBB && c2 == 0xBF) return 3;                          // U+FEFF
    }
    return 0;
}

double sheetMm(double v) {
    if (v > 0 && v < 10) return v;
    if (v >= 33 && v < 34) return 6.4;
    if (v >= 44 && v < 45) return 8.8;
    if (v >= 55 && v < 56) return 10.8;
    return 0;
}

} // namespace

double glassWeightM2(std::string_view name) {
    double total = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        if (!isDigit(name[i])) {
            ++i;
            continue;
        }
        // digits, then optionally "." or "," and more digits; a comma is a decimal point
        std::string number;
        while (i < name.size() && isDigit(name[i])) number += name[i++];
        if (i + 1 < name.size() && (name[i] == '.' || name[i] == ',') && isDigit(name[i + 1])) {
            number += '.';
            ++i;
            while (i < name.size() && isDigit(name[i])) number += name[i++];
        }
        double value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        while (i < name.size()) {
            const std::size_t space = whiteSpaceAt(name, i);
            if (space == 0) break;
            i += space;
        }
        if (i < name.size() && name[i] == '%') {
            ++i; // a gas filling
            continue;
        }
        total += sheetMm(value);
    }
    if (total == 0 || total > kMostMm) total = kFallbackMm;
    return total * kKgPerM2PerMm;
}

} // namespace tesmaro
