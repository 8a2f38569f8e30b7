/*
 * Recognises white space directly in UTF-8 bytes, without decoding the text. The blank check
 * advances by the length each match reports, so it moves from character to character.
 */
#include "engine/white_space.h"

namespace tesmaro {

std::size_t whiteSpaceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    // Plain char may be signed, and a byte such as 0xC2 would then be negative and match none of
    // the constants below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t left = text.size() - at;
    const unsigned char c = byte(at);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && left >= 2 && (byte(at + 1) == 0xA0 || byte(at + 1) == 0x85)) return 2; // U+00A0, U+0085
    // The remaining characters take three bytes; a sequence cut off by the end counts as no white
    // space.
    if (left < 3) return 0;
    const unsigned char c1 = byte(at + 1);
    const unsigned char c2 = byte(at + 2);
    if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3; // U+1680
    if (c == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
        return 3;                                        // U+2000..U+200A, U+2028, U+2029, U+202F
    if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3; // U+205F
    if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3; // U+3000
    if (c == 0xEF && c1 == 0xBB && c2 == 0xBF) return 3; // U+FEFF
    return 0;
}

bool isBlank(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t space = whiteSpaceAt(text, i);
        if (space == 0) return false;
        i += space;
    }
    return true;
}

} // namespace tesmaro
