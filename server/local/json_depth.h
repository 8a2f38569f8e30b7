#pragma once

#include "engine/json.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro::test {

class JsonMemory;

// Every JSON text the local backend reads (request bodies, realtime messages, its stored rows)
// is read here, no deeper than kMax nested arrays and objects. Copying, comparing and writing a
// value recurse, one stack frame or more per level, and so does building one (an object's members
// are copied when it grows): a value nested a hundred thousand deep ended the process. Since no
// value deeper than kMax is ever built, none is ever copied or written either.
class JsonDepth {
public:
    // Far above anything the program writes (a position's design nests about 200 deep), and far
    // enough below what the checking build's stack holds when it writes a value (about 1500).
    static constexpr int kMax = 512;

    // A text that nests deeper than kMax; `bracket` is the '[' or '{' that went past it.
    class TooDeep : public std::exception {
    public:
        explicit TooDeep(char bracket) : _bracket(bracket) {}
        [[nodiscard]] char bracket() const { return _bracket; }
        [[nodiscard]] const char *what() const noexcept override { return "JSON nested too deeply"; }

    private:
        char _bracket;
    };

    // The first bracket of the text that opens an array or object deeper than kMax, counting only
    // brackets outside strings; none when it nests no deeper. One pass, whether the text is JSON
    // or not.
    [[nodiscard]] static std::optional<char> firstTooDeep(std::string_view text);
    // The text's value; discarded when it is no JSON. Raises TooDeep first.
    [[nodiscard]] static Json read(std::string_view text);
    // The same, with the memory of the value counted and bounded by `memory` (which may raise).
    [[nodiscard]] static Json read(std::string_view text, JsonMemory &memory);
    // Whether the value nests arrays and objects more than `levels` deep; walks it without
    // recursion.
    [[nodiscard]] static bool deeperThan(const Json &value, int levels);
    // The text with each array or object that opens past `limit` levels written as null, read in
    // one pass without building anything; `topKeys` (when given) gets the names of the top
    // object's members that held one.
    [[nodiscard]] static std::string capped(std::string_view text, std::vector<std::string> *topKeys = nullptr, int limit = kMax);
    // A row the backend stored itself, where a file written before this limit may hold a member
    // nested deeper: each member of the top object that nests deeper than the row may is read as
    // null, and its name added to `cut`. Discarded when the text is no JSON, or no object and too
    // deep.
    [[nodiscard]] static Json readStored(std::string_view text, std::vector<std::string> &cut);
};

} // namespace tesmaro::test
