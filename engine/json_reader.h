#pragma once

#include "engine/format_error.h"

#include <optional>
#include <string>
#include <string_view>

namespace tesmaro {

// Reads the keys of one stored JSON object. Typed reads throw FormatError naming the key; a null
// value counts as absent. Reads "by comparison" never fail and fall back instead.
class JsonReader {
public:
    // Throws FormatError "<what> must be an object" when the value is not an object.
    JsonReader(const Json &object, std::string_view what);

    // The value under the key; null when absent or null.
    [[nodiscard]] const Json *find(std::string_view key) const;

    [[nodiscard]] double number(std::string_view key) const;
    [[nodiscard]] double number(std::string_view key, double fallback) const;
    // A number that must lie in min .. max (both included); throws FormatError naming the key and
    // the range otherwise, so that values nothing real can have never reach the computations.
    [[nodiscard]] double numberWithin(std::string_view key, double min, double max) const;
    [[nodiscard]] double numberWithin(std::string_view key, double min, double max, double fallback) const;
    // A number truncated towards zero and clamped to the range of int.
    [[nodiscard]] int integer(std::string_view key, int fallback) const;
    [[nodiscard]] std::string text(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> optionalText(std::string_view key) const;
    [[nodiscard]] bool boolean(std::string_view key, bool fallback) const;
    [[nodiscard]] const Json &object(std::string_view key) const;
    [[nodiscard]] const Json &list(std::string_view key) const;

    // True only when the value is exactly true.
    [[nodiscard]] bool isTrue(std::string_view key) const;
    // True only when the value is a text equal to `expected`.
    [[nodiscard]] bool textIs(std::string_view key, std::string_view expected) const;
    // The text under the key, or empty when it is absent or no text.
    [[nodiscard]] std::string_view textOrEmpty(std::string_view key) const;

    [[nodiscard]] static FormatError missing(std::string_view key);
    [[nodiscard]] static FormatError wrongType(std::string_view key, std::string_view type);
    [[nodiscard]] static FormatError outOfRange(std::string_view key, double min, double max);

private:
    const Json &_object;
};

} // namespace tesmaro
