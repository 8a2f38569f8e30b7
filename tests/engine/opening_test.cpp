/*
 * Checks the fixed set of openings against a table of index, name, handle and family. Each row is
 * run through two tests, one reading the properties and one parsing the name back into the same
 * opening. Separate tests cover the fallback to fixed for unknown text and for default
 * construction.
 */
#include "engine/opening.h"

#include <gtest/gtest.h>

#include <string>

namespace tesmaro {
namespace {

struct OpeningCase {
    Opening opening;
    // Also the position in Opening::values(), so reordering that list breaks the rows.
    int index;
    const char *name;
    bool hasHandle;
    // Left and right variants share a family, and all four door openings fall under "door".
    const char *family;
};

void PrintTo(const OpeningCase &c, std::ostream *out) { *out << c.name; }

class OpeningTable : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningTable, HasItsIndexNameHandleAndFamily) {
    const auto &c = GetParam();
    EXPECT_EQ(c.opening.index(), c.index);
    // at() throws on an index out of range, which fails the test instead of reading past the end.
    EXPECT_EQ(Opening::values().at(static_cast<std::size_t>(c.index)), c.opening);
    EXPECT_EQ(c.opening.name(), c.name);
    EXPECT_EQ(c.opening.toString(), std::string("Opening.") + c.name);
    EXPECT_EQ(c.opening.hasHandle(), c.hasHandle);
    EXPECT_EQ(c.opening.family(), c.family);
}

TEST_P(OpeningTable, ParsesItsOwnName) { EXPECT_EQ(Opening::parse(GetParam().name), GetParam().opening); }

// The lambda at the end names each test after its opening. GoogleTest requires such names to be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    AllOpenings, OpeningTable,
    ::testing::Values(OpeningCase{Opening::fixed, 0, "fixed", false, "fixed"},
                      OpeningCase{Opening::turnLeft, 1, "turnLeft", true, "turn"},
                      OpeningCase{Opening::turnRight, 2, "turnRight", true, "turn"},
                      OpeningCase{Opening::tiltTurnLeft, 3, "tiltTurnLeft", true, "tilt_turn"},
                      OpeningCase{Opening::tiltTurnRight, 4, "tiltTurnRight", true, "tilt_turn"},
                      OpeningCase{Opening::tilt, 5, "tilt", false, "tilt"},
                      OpeningCase{Opening::topHung, 6, "topHung", false, "top_hung"},
                      OpeningCase{Opening::slideLeft, 7, "slideLeft", true, "sliding"},
                      OpeningCase{Opening::slideRight, 8, "slideRight", true, "sliding"},
                      OpeningCase{Opening::doorInLeft, 9, "doorInLeft", true, "door"},
                      OpeningCase{Opening::doorInRight, 10, "doorInRight", true, "door"},
                      OpeningCase{Opening::doorOutLeft, 11, "doorOutLeft", true, "door"},
                      OpeningCase{Opening::doorOutRight, 12, "doorOutRight", true, "door"}),
    [](const auto &info) { return std::string(info.param.name); });

// Matching is exact: other case, a trailing space, a family name or the "Opening." prefix of
// toString() all yield fixed, without an error.
TEST(OpeningParse, AnythingButAnExactNameIsFixed) {
    for (const char *text : {"door", "", "TiltTurnRight", "tiltTurnRight ", "turn", "Opening.turnLeft"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Opening::parse(text), Opening::fixed);
    }
}

TEST(OpeningParse, DefaultIsFixed) { EXPECT_EQ(Opening(), Opening::fixed); }

} // namespace
} // namespace tesmaro
