/*
 * Checks how deep a JSON text nests by scanning its characters, so that the limit holds before a
 * parser builds anything. The two reads refuse a text that is too deep by raising TooDeep, while
 * the read of stored rows cuts the deep parts out of the text and parses what remains. The text
 * scans count alike: JsonStrings tells which characters lie in strings, and the brackets outside
 * them move a depth counter.
 */
#include "server/local/json_depth.h"

#include "server/local/json_memory.h"
#include "server/local/json_strings.h"

#include <algorithm>

namespace tesmaro::test {

std::optional<char> JsonDepth::firstTooDeep(std::string_view text) {
    int depth = 0;
    JsonStrings strings;
    for (const char c : text) {
        if (strings.take(c)) continue;
        switch (c) {
        case '[':
        case '{':
            // Counted before it is compared: the bracket that opens level kMax still passes, the
            // next one inside it is returned.
            if (++depth > kMax) return c;
            break;
        case ']':
        // Held at zero, since the text may be no JSON: closing brackets too many at the start
        // would otherwise make room for deeper nesting later.
        case '}': depth = std::max(0, depth - 1); break;
        default: break;
        }
    }
    return std::nullopt;
}

Json JsonDepth::read(std::string_view text) {
    if (const std::optional<char> bracket = firstTooDeep(text)) throw TooDeep(*bracket);
    return Json::parse(text, nullptr, false);
}

Json JsonDepth::read(std::string_view text, JsonMemory &memory) {
    if (const std::optional<char> bracket = firstTooDeep(text)) throw TooDeep(*bracket);
    return memory.parse(text);
}

bool JsonDepth::deeperThan(const Json &value, int levels) {
    // The containers still to look into, each with the levels it stands at.
    std::vector<std::pair<const Json *, int>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [each, level] = open.back();
        // Both values were copied out above, as the pushes below may move the vector's storage.
        open.pop_back();
        // A plain value adds no level: [[1]] is deeper than 1 but not deeper than 2, though the
        // number is pushed with level 3.
        if (!each->is_structured()) continue;
        if (level > levels) return true;
        for (const Json &inner : *each) open.emplace_back(&inner, level + 1);
    }
    return false;
}

std::string JsonDepth::capped(std::string_view text, std::vector<std::string> *topKeys, int limit) {
    std::string out;
    out.reserve(text.size());
    int depth = 0;
    JsonStrings strings;
    std::size_t keyStart = std::string_view::npos; // the last string begun at the top object's level
    std::string_view key;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool wasInString = strings.inString();
        if (strings.take(c)) {
            if (!wasInString) {
                // Strings that begin deeper leave `key` as it is, so inside a member's value it
                // still holds that member's name, quotes included.
                keyStart = depth == 1 ? i : std::string_view::npos;
            } else if (!strings.inString() && keyStart != std::string_view::npos) {
                key = text.substr(keyStart, i + 1 - keyStart);
            }
            out += c;
            continue;
        }
        // With limit 1, {"a":[1,{"b":2}],"c":3} becomes {"a":null,"c":3} and "a" is noted. `depth`
        // stays unchanged, because the closing bracket is skipped too.
        if ((c == '[' || c == '{') && depth + 1 > limit) {
            // Skipped to its closing bracket, strings and all, without building anything.
            int skipped = 0;
            // The outer `strings` misses the skipped characters but stays in step, as the skip
            // starts and stops outside strings.
            JsonStrings skippedStrings;
            for (; i < text.size(); ++i) {
                const char d = text[i];
                if (skippedStrings.take(d)) continue;
                if (d == '[' || d == '{') {
                    ++skipped;
                } else if ((d == ']' || d == '}') && --skipped == 0) {
                    break;
                }
            }
            out += "null";
            if (topKeys != nullptr && !key.empty()) {
                // Parsed to resolve the escapes in the name, so that it equals the key in the
                // parsed row.
                const Json name = Json::parse(key, nullptr, false);
                if (name.is_string() && std::find(topKeys->begin(), topKeys->end(), name.get<std::string>()) == topKeys->end()) {
                    topKeys->push_back(name.get<std::string>());
                }
            }
            continue;
        }
        switch (c) {
        case '[':
        case '{': ++depth; break;
        case ']':
        case '}': depth = std::max(0, depth - 1); break;
        default: break;
        }
        out += c;
    }
    return out;
}

Json JsonDepth::readStored(std::string_view text, std::vector<std::string> &cut) {
    if (!firstTooDeep(text)) return Json::parse(text, nullptr, false);
    // A value is never built past the limit (building one copies it, and a copy recurses): what
    // lies past it is read as null, and the top object's member that held it is cleared whole.
    std::vector<std::string> members;
    Json row = Json::parse(capped(text, &members), nullptr, false);
    // Also turns away a top array, where the noted strings would be no member names.
    if (!row.is_object()) return Json(Json::value_t::discarded);
    for (const std::string &name : members) {
        row[name] = nullptr;
        cut.push_back(name);
    }
    return row;
}

} // namespace tesmaro::test
