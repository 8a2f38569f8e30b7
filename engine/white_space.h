#pragma once

#include <cstddef>
#include <string_view>

namespace tesmaro {

// Byte length of the white-space character that starts at `at` in UTF-8 text, or 0: the ASCII
// blanks and line breaks and the Unicode space characters that trimming a text removes.
[[nodiscard]] std::size_t whiteSpaceAt(std::string_view text, std::size_t at);

// Empty, or white space only.
[[nodiscard]] bool isBlank(std::string_view text);

} // namespace tesmaro
