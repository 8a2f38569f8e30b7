#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmaro::test {

// A LIKE pattern ('%' any run of characters, '_' one character, a backslash before a character
// that should match itself), read once and matched against many texts in time linear in the
// text: the pieces between the '%' are found in turn, each leftmost after the one before, by a
// bit-parallel search that steps once per character of the text. Characters are Unicode code
// points.
class LikePattern {
public:
    // The longest pattern a filter may give, in characters; far beyond any search typed, and it
    // keeps a search's step to a few machine words.
    static constexpr int kMaxCharacters = 1000;

    explicit LikePattern(const QString &pattern);

    [[nodiscard]] bool matches(const QString &text) const;
    [[nodiscard]] bool matches(const std::u32string &text) const;

private:
    // The part of the pattern between two '%'; `any` marks its '_'.
    struct Piece {
        std::u32string chars;
        std::vector<bool> any;
        // For the search: the positions each character may stand at, and those of the '_'.
        std::unordered_map<char32_t, std::vector<std::uint64_t>> masks;
        std::vector<std::uint64_t> anyMask;

        [[nodiscard]] std::size_t size() const { return chars.size(); }
        [[nodiscard]] bool matchesAt(const std::u32string &text, std::size_t at) const;
        // Where the first match in [from, to) of the text ends; npos when there is none.
        [[nodiscard]] std::size_t endOfFirst(const std::u32string &text, std::size_t from, std::size_t to) const;
        void prepareSearch();
    };

    std::vector<Piece> _pieces; // at least one; more than one when the pattern has a '%'
};

} // namespace tesmaro::test
