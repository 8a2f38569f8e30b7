#pragma once

#include "engine/json.h"

#include <QtGlobal>

#include <atomic>
#include <exception>
#include <string_view>

namespace tesmaro::test {

// Parses a JSON text counting the memory its value takes as it is built: for each value its slot
// in a list or a member's in an object (with the room a growing list keeps), each object, list
// and string the allocator's block of its own, each long text its characters. A parsed value
// takes from about one to sixteen times its text (a list of empty lists the most), so a large
// body is bounded by what its value takes, not by its bytes. Past `maxBytes` the parse stops
// (TooLarge), nothing more of the value built and what was built freed.
class JsonMemory {
public:
    class TooLarge : public std::exception {
    public:
        [[nodiscard]] const char *what() const noexcept override { return "JSON takes more memory than it may"; }
    };

    // `progress` (when given) follows the count as it grows, for another thread to read.
    explicit JsonMemory(qsizetype maxBytes, std::atomic<qsizetype> *progress = nullptr) : _max(maxBytes), _progress(progress) {}

    // The text's value, discarded when it is no JSON, as Json::parse reads it; raises TooLarge.
    // The count starts from nothing at each parse.
    [[nodiscard]] Json parse(std::string_view text);
    // What the value of the last parse takes (so far, when it stopped).
    [[nodiscard]] qsizetype bytes() const { return _bytes; }

private:
    class Builder;
    void add(qsizetype bytes);

    qsizetype _max;
    std::atomic<qsizetype> *_progress;
    qsizetype _bytes = 0;
};

} // namespace tesmaro::test
