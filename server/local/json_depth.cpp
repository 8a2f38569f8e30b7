#include "server/local/json_depth.h"

#include <algorithm>

namespace tesmaro::test {

std::optional<char> JsonDepth::firstTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > kMax) return c;
            break;
        case ']':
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

bool JsonDepth::deeperThan(const Json &value, int levels) {
    // The containers still to look into, each with the levels it stands at.
    std::vector<std::pair<const Json *, int>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [each, level] = open.back();
        open.pop_back();
        if (!each->is_structured()) continue;
        if (level > levels) return true;
        for (const Json &inner : *each) open.emplace_back(&inner, level + 1);
    }
    return false;
}

Json JsonDepth::readStored(std::string_view text, std::vector<std::string> &cut) {
    // Reading and dropping a value do not recurse: only what stays is held to the limit.
    Json row = Json::parse(text, nullptr, false);
    if (!firstTooDeep(text)) return row;
    if (!row.is_object()) return Json(Json::value_t::discarded);
    for (auto &[name, value] : row.items()) {
        if (!deeperThan(value, kMax - 1)) continue;
        value = nullptr;
        cut.push_back(name);
    }
    return row;
}

} // namespace tesmaro::test
