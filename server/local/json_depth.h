#pragma once

#include "engine/json.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro::test {

// Every JSON text the local backend reads (request bodies, realtime messages, its stored rows)
// is read here, no deeper than kMax nested arrays and objects. Reading itself does not recurse,
// but copying, comparing and writing a value do, one stack frame or more per level: a value
// nested a hundred thousand deep ended the process. Since no value deeper than kMax is ever
// taken in, none is ever copied or written either.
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
    // Whether the value nests arrays and objects more than `levels` deep; walks it without
    // recursion, so it may be asked of any value, even one read past the limit.
    [[nodiscard]] static bool deeperThan(const Json &value, int levels);
    // A row the backend stored itself, where a file written before this limit may hold a member
    // nested deeper: each member of the top object that nests deeper than the row may is read as
    // null, and its name added to `cut`. Discarded when the text is no JSON, or no object and too
    // deep.
    [[nodiscard]] static Json readStored(std::string_view text, std::vector<std::string> &cut);
};

} // namespace tesmaro::test
