#pragma once

namespace tesmaro::test {

// Follows a JSON text one character at a time and tells which characters belong to a string
// (its quotes and all between), so that a scan for brackets or digits passes over what strings
// hold, escaped quotes included. It reads text that may be no JSON at all and never fails.
class JsonStrings {
public:
    // Whether `c`, the next character of the text, belongs to a string.
    bool take(char c) {
        if (!_inString) {
            _inString = c == '"';
            return _inString;
        }
        if (_escaped) {
            _escaped = false;
        } else if (c == '\\') {
            _escaped = true;
        } else if (c == '"') {
            _inString = false;
        }
        return true;
    }
    // Whether the last character taken was inside a string, or opened one.
    [[nodiscard]] bool inString() const { return _inString; }

private:
    bool _inString = false;
    bool _escaped = false;
};

} // namespace tesmaro::test
