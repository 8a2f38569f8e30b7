/*
 * Reads typed values from one JSON object, with nearly every read going through find, which makes
 * a null value look absent. Required reads then throw missing, while reads with a fallback return
 * it only for an absent key and still throw on a wrong type. isTrue, textIs and textOrEmpty
 * instead treat a wrong type like an absent key. The error builders return the exception, and the
 * caller throws it.
 */
#include "engine/json_reader.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace tesmaro {

// Keeps a reference and no copy, so the JSON object must outlive the reader.
JsonReader::JsonReader(const Json &object, std::string_view what) : _object(object) {
    if (!object.is_object()) throw FormatError(std::string(what) + " must be an object");
}

// The pointer leads into the object itself and is valid only while that entry exists.
const Json *JsonReader::find(std::string_view key) const {
    const auto it = _object.find(key);
    if (it == _object.end() || it->is_null()) return nullptr;
    return &*it;
}

FormatError JsonReader::missing(std::string_view key) {
    return FormatError("\"" + std::string(key) + "\" is required");
}

FormatError JsonReader::wrongType(std::string_view key, std::string_view type) {
    return FormatError("\"" + std::string(key) + "\" must be " + std::string(type));
}

// The default precision of 6 digits would print a limit of 1234567 as 1.23457e+06; 15 digits keep
// it readable.
FormatError JsonReader::outOfRange(std::string_view key, double min, double max) {
    std::ostringstream text;
    text.precision(15);
    text << '"' << key << "\" must be between " << min << " and " << max;
    return FormatError(text.str());
}

double JsonReader::number(std::string_view key) const {
    const auto *value = find(key);
    if (!value) throw missing(key);
    // Stored JSON cannot hold NaN or infinity; a value built in memory that does is refused too.
    if (!value->is_number() || !std::isfinite(value->get<double>())) throw wrongType(key, "a number");
    return value->get<double>();
}

// The fallback covers only an absent or null value; a text under the key still throws.
double JsonReader::number(std::string_view key, double fallback) const {
    return find(key) ? number(key) : fallback;
}

double JsonReader::numberWithin(std::string_view key, double min, double max) const {
    const double value = number(key);
    // number has already refused NaN, which would pass both comparisons.
    if (value < min || value > max) throw outOfRange(key, min, max);
    return value;
}

// The fallback is returned unchecked, so it may lie outside min .. max.
double JsonReader::numberWithin(std::string_view key, double min, double max, double fallback) const {
    return find(key) ? numberWithin(key, min, max) : fallback;
}

int JsonReader::integer(std::string_view key, int fallback) const {
    const auto *value = find(key);
    if (!value) return fallback;
    if (!value->is_number()) throw wrongType(key, "a number");
    // True for signed and unsigned integers alike, hence the separate unsigned branch inside.
    if (value->is_number_integer()) {
        // Read as unsigned because a value above the int64 maximum would turn negative in the
        // signed read and clamp to the wrong end.
        if (value->is_number_unsigned()) {
            const auto n = value->get<std::uint64_t>();
            return n > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                  : static_cast<int>(n);
        }
        const auto n = value->get<std::int64_t>();
        if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(n);
    }
    // Converting a double outside int's range is undefined, so clamp before truncating.
    const double d = std::trunc(value->get<double>());
    // NaN compares false with both limits and would reach the cast, so it is handled first.
    if (std::isnan(d)) return fallback;
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    // By now the value is whole and inside int's range: 2.9 has become 2 and -2.9 has become -2.
    return static_cast<int>(d);
}

std::string JsonReader::text(std::string_view key) const {
    const auto *value = find(key);
    if (!value) throw missing(key);
    if (!value->is_string()) throw wrongType(key, "a text");
    return value->get<std::string>();
}

// Only absence gives none; a value that is not a text throws from text.
std::optional<std::string> JsonReader::optionalText(std::string_view key) const {
    if (!find(key)) return std::nullopt;
    return text(key);
}

bool JsonReader::boolean(std::string_view key, bool fallback) const {
    const auto *value = find(key);
    if (!value) return fallback;
    if (!value->is_boolean()) throw wrongType(key, "a bool");
    return value->get<bool>();
}

// Returns a reference into the stored object, as list does, so nested values are read without
// copying.
const Json &JsonReader::object(std::string_view key) const {
    const auto *value = find(key);
    if (!value) throw missing(key);
    if (!value->is_object()) throw wrongType(key, "an object");
    return *value;
}

const Json &JsonReader::list(std::string_view key) const {
    const auto *value = find(key);
    if (!value) throw missing(key);
    if (!value->is_array()) throw wrongType(key, "a list");
    return *value;
}

bool JsonReader::isTrue(std::string_view key) const {
    const auto *value = find(key);
    return value && value->is_boolean() && value->get<bool>();
}

// An absent key or a value of another type reads as empty, and so matches an empty `expected`.
bool JsonReader::textIs(std::string_view key, std::string_view expected) const {
    return textOrEmpty(key) == expected;
}

std::string_view JsonReader::textOrEmpty(std::string_view key) const {
    const auto *value = find(key);
    if (!value || !value->is_string()) return {};
    // get_ref avoids a temporary string, which would leave the returned view dangling.
    return value->get_ref<const std::string &>();
}

} // namespace tesmaro
