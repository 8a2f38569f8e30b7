/*
 * Estimates glass weight by scanning a name once from left to right. Each run of digits becomes a
 * number, a following percent sign discards it, and sheetMm turns the rest into millimetres of
 * glass, with 0 for numbers that are not sheets. The sum times 2.5 is the result: "4-16-4" gives 4
 * + 0 + 4 = 8 mm, so 20 kg/m².
 */
#include "engine/glass_weight.h"

#include "engine/white_space.h"

#include <charconv>
#include <cstddef>
#include <string>

namespace tesmaro {
namespace {

constexpr double kKgPerM2PerMm = 2.5;
constexpr double kFallbackMm = 8.0;
constexpr double kMostMm = 40.0;

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Takes the whole number with its decimals, so 44.2 falls in the 44 range and counts as 8.8 mm.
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
        if (!isAsciiDigit(name[i])) {
            ++i;
            continue;
        }
        // digits, then optionally "." or "," and more digits; a comma is a decimal point
        std::string number;
        while (i < name.size() && isAsciiDigit(name[i])) number += name[i++];
        // A separator joins the number only when a digit follows, so "6." stays 6.
        if (i + 1 < name.size() && (name[i] == '.' || name[i] == ',') && isAsciiDigit(name[i + 1])) {
            number += '.';
            ++i;
            while (i < name.size() && isAsciiDigit(name[i])) number += name[i++];
        }
        double value = 0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        // Skips white space so that "90 %" is discarded like "90%".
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
