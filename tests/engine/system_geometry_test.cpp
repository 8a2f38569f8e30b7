/*
 * Checks how SystemGeometry is read from JSON and written back. Reading fills absent or null keys
 * with defaults, ignores unknown keys and fails with a FormatError on a value of the wrong type.
 * The table-driven tests flatten the ten measures into an array through numbers(), so one
 * comparison covers them, and check the welded flag separately. The writing tests fix the key
 * order and show that a geometry survives the round trip.
 */
#include "engine/system_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tesmaro {
namespace {

// The order must match the defaults and the rows of the read cases, which are compared by
// position. It is also the order in which the keys are written.
std::array<double, 10> numbers(const SystemGeometry &g) {
    return {g.frameFace,     g.mullionFace,      g.sashFace,      g.sashOverlap,
            g.thresholdFace, g.weldAllowance,    g.mullionAllowance,
            g.glassGapFixed, g.glassGapSash,     g.reinforcementDeduction};
}

constexpr std::array<double, 10> defaults{64, 84, 76, 8, 20, 3, 2, 12, 12, 25};

struct ReadCase {
    const char *name;
    const char *json;
    std::array<double, 10> numbers;
    bool welded;
};

// GoogleTest finds this overload by the argument's type and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class GeometryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(GeometryRead, GivesTheValues) {
    const auto &c = GetParam();
    const auto g = SystemGeometry::fromJson(Json::parse(c.json));
    EXPECT_EQ(numbers(g), c.numbers);
    EXPECT_EQ(g.welded, c.welded);
}

// The tests are named by index because GoogleTest allows only letters, digits and underscores in
// parameter names, and the case names contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(
    Json, GeometryRead,
    ::testing::Values(
        ReadCase{"none", "null", defaults, true},
        ReadCase{"empty map", "{}", defaults, true},
        ReadCase{"frame face 70, no weld allowance, not welded",
                 R"({"frame_face": 70, "weld_allowance": 0, "welded": false})",
                 {70, 84, 76, 8, 20, 0, 2, 12, 12, 25}, false},
        ReadCase{"null values take defaults",
                 R"({"frame_face": null, "sash_face": null, "welded": null})", defaults, true},
        ReadCase{"fractions are kept", R"({"mullion_face": 84.5, "glass_gap_sash": 11.25})",
                 {64, 84.5, 76, 8, 20, 3, 2, 12, 11.25, 25}, true},
        ReadCase{"every key",
                 R"({"frame_face": 1, "mullion_face": 2, "sash_face": 3, "sash_overlap": 4,
                     "threshold_face": 5, "weld_allowance": 6, "mullion_allowance": 7,
                     "glass_gap_fixed": 8, "glass_gap_sash": 9, "reinforcement_deduction": 10,
                     "welded": true})",
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
        ReadCase{"unknown keys are ignored", R"({"depth": "70 mm", "frame_face": 66})",
                 {66, 84, 76, 8, 20, 3, 2, 12, 12, 25}, true}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(GeometryRead, DefaultConstructedEqualsReadFromNothing) {
    EXPECT_EQ(SystemGeometry::fromJson(Json()), SystemGeometry());
    EXPECT_EQ(numbers(SystemGeometry()), defaults);
}

// Whole numbers in the JSON are stored as doubles and written back as floats, so 70 comes out as
// 70.0.
TEST(GeometryRead, ReadsWholeNumbersAsDoubles) {
    const auto g = SystemGeometry::fromJson(Json::parse(R"({"frame_face": 70, "weld_allowance": 0})"));
    EXPECT_DOUBLE_EQ(g.frameFace, 70.0);
    EXPECT_DOUBLE_EQ(g.weldAllowance, 0.0);
    EXPECT_TRUE(g.toJson()["frame_face"].is_number_float());
}

struct WrongCase {
    const char *json;
    const char *key;
};

void PrintTo(const WrongCase &c, std::ostream *os) { *os << c.json; }

class GeometryWrongType : public ::testing::TestWithParam<WrongCase> {};

TEST_P(GeometryWrongType, FailsNamingTheKey) {
    const auto &c = GetParam();
    // A call that returns normally reaches FAIL, and an exception of another type is not caught
    // here, so the test passes only on a FormatError whose message contains the key.
    try {
        (void)SystemGeometry::fromJson(Json::parse(c.json));
        FAIL() << "no error for " << c.json;
    } catch (const FormatError &e) {
        EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
}

// Nothing is converted: a number in quotes, a bool for a measure or 1 for the flag is an error,
// although null would take the default. Input that is neither a map nor null is reported under the
// name geometry.
INSTANTIATE_TEST_SUITE_P(
    Json, GeometryWrongType,
    ::testing::Values(WrongCase{R"({"frame_face": "64"})", "frame_face"},
                      WrongCase{R"({"reinforcement_deduction": true})", "reinforcement_deduction"},
                      WrongCase{R"({"sash_overlap": [8]})", "sash_overlap"},
                      WrongCase{R"({"welded": 1})", "welded"},
                      WrongCase{R"({"welded": "true"})", "welded"},
                      WrongCase{R"([64, 84])", "geometry"},
                      WrongCase{R"("default")", "geometry"}));

// The expected order is not alphabetical, so the Json type has to keep the order in which keys are
// inserted.
TEST(GeometryWrite, WritesAllKeysInOrder) {
    EXPECT_EQ(SystemGeometry().toJson().dump(),
              R"({"frame_face":64.0,"mullion_face":84.0,"sash_face":76.0,"sash_overlap":8.0,)"
              R"("threshold_face":20.0,"weld_allowance":3.0,"mullion_allowance":2.0,)"
              R"("glass_gap_fixed":12.0,"glass_gap_sash":12.0,"reinforcement_deduction":25.0,)"
              R"("welded":true})");
}

// Each value differs from its default, so a key lost in writing or reading would return as the
// default and break the equality.
TEST(GeometryWrite, RoundTripKeepsAllElevenValues) {
    const SystemGeometry g(70, 80.5, 74, 6, 22, 0, 1.5, 14, 10, 30, false);
    const auto json = g.toJson();
    EXPECT_TRUE(json.contains("threshold_face"));
    EXPECT_TRUE(json.contains("mullion_allowance"));
    EXPECT_EQ(SystemGeometry::fromJson(json), g);
    // Goes through text as well, so that the printed numbers are shown to read back unchanged.
    EXPECT_EQ(SystemGeometry::fromJson(Json::parse(json.dump())), g);
}

} // namespace
} // namespace tesmaro
