/*
 * Splits a pattern at its '%' into pieces and fits them to a text: the first at its start, the
 * last at its end, the others in order between. The constructor builds the bit masks that the
 * search for the middle pieces reads, and matching changes nothing in them. Pattern and text are
 * compared as code points, so '_' also takes a character that QString stores as two units.
 */
#include "server/local/like_pattern.h"

namespace tesmaro::test {
namespace {

// The bits in one mask word; must stay the width of std::uint64_t, as the carry between words
// relies on it.
constexpr std::size_t kBits = 64;

std::u32string codePoints(const QString &text) {
    const QList<uint> points = text.toUcs4();
    return std::u32string(points.begin(), points.end());
}

} // namespace

LikePattern::LikePattern(const QString &pattern) {
    const std::u32string points = codePoints(pattern);
    // Even an empty pattern has one piece; "a%" has two, the last of them empty.
    _pieces.emplace_back();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (c == U'%') {
            _pieces.emplace_back();
            continue;
        }
        // A backslash that ends the pattern has nothing to escape and matches itself.
        const bool escaped = c == U'\\' && i + 1 < points.size();
        Piece &piece = _pieces.back();
        piece.chars.push_back(escaped ? points[++i] : c);
        piece.any.push_back(!escaped && c == U'_');
    }
    // The first and the last piece are matched in place, the others searched for.
    for (std::size_t i = 1; i + 1 < _pieces.size(); ++i) _pieces[i].prepareSearch();
}

void LikePattern::Piece::prepareSearch() {
    const std::size_t words = (size() + kBits - 1) / kBits;
    anyMask.assign(words, 0);
    for (std::size_t i = 0; i < size(); ++i) {
        if (any[i]) anyMask[i / kBits] |= std::uint64_t(1) << (i % kBits);
    }
    // Needs `anyMask` complete, as each character's mask starts as a copy of it. For "a_a",
    // `anyMask` is binary 010 and the mask of 'a' 111.
    for (std::size_t i = 0; i < size(); ++i) {
        if (any[i]) continue;
        auto [mask, added] = masks.try_emplace(chars[i], anyMask);
        mask->second[i / kBits] |= std::uint64_t(1) << (i % kBits);
    }
}

bool LikePattern::Piece::matchesAt(const std::u32string &text, std::size_t at) const {
    if (at + size() > text.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if (!any[i] && text[at + i] != chars[i]) return false;
    }
    return true;
}

std::size_t LikePattern::Piece::endOfFirst(const std::u32string &text, std::size_t from, std::size_t to) const {
    // Two '%' in a row leave an empty piece, for which size() - 1 below would wrap around.
    if (size() == 0) return from;
    // Shift-And: bit i of `state` says that the last i + 1 characters read match the piece's first
    // i + 1; the piece is found when bit size() - 1 is set.
    const std::size_t words = anyMask.size();
    const std::size_t last = size() - 1;
    std::vector<std::uint64_t> state(words, 0);
    for (std::size_t at = from; at < to; ++at) {
        const auto found = masks.find(text[at]);
        // A character the piece doesn't name can only stand at a '_'.
        const std::vector<std::uint64_t> &mask = found == masks.end() ? anyMask : found->second;
        // From the highest word down, since each takes the top bit of the word below as it was
        // before this step. The 1 carried into word 0 lets a match begin at any character.
        for (std::size_t w = words; w-- > 0;) {
            const std::uint64_t carry = w == 0 ? 1 : state[w - 1] >> (kBits - 1);
            state[w] = ((state[w] << 1) | carry) & mask[w];
        }
        if ((state[last / kBits] >> (last % kBits)) & 1) return at + 1;
    }
    return std::u32string::npos;
}

bool LikePattern::matches(const QString &text) const {
    return matches(codePoints(text));
}

bool LikePattern::matches(const std::u32string &text) const {
    const Piece &first = _pieces.front();
    if (_pieces.size() == 1) return text.size() == first.size() && first.matchesAt(text, 0);
    const Piece &lastPiece = _pieces.back();
    // The two ends may not share characters: "ab%ba" doesn't match "aba". This also keeps the
    // subtraction below from wrapping.
    if (first.size() + lastPiece.size() > text.size()) return false;
    const std::size_t end = text.size() - lastPiece.size();
    if (!first.matchesAt(text, 0) || !lastPiece.matchesAt(text, end)) return false;
    // Each piece between '%' leftmost after the one before: if any placement of them fits, this one does.
    std::size_t at = first.size();
    for (std::size_t i = 1; i + 1 < _pieces.size(); ++i) {
        // Stops at `end`, so that a middle piece can't use characters of the last one.
        at = _pieces[i].endOfFirst(text, at, end);
        if (at == std::u32string::npos) return false;
    }
    return true;
}

} // namespace tesmaro::test
