/*
 * Pins the JSON form of a design in both directions: the exact text that toJson writes, and what
 * fromJson makes of complete, partial and wrong input. Two tables of cases share one path: each
 * takes a fresh minimal() object, lets the case change it and reads the result. The lenient cases
 * must yield a certain value, the failing ones must throw a FormatError with a certain message.
 * The last tests build very deep trees as text and check where reading stops.
 */
#include "engine/design.h"

#include "design_builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tesmaro {
namespace {

using namespace tesmaro::testing;

// Gives the optional keys values off their defaults, so a key lost in writing or reading shows up
// as a difference. The sizes add up exactly: 600 + 600.25 = 1200.25, twice 1200.25 = 2400.5, and
// 500 + 1600 = 2100. Quarters and halves have an exact binary form, so comparing these doubles
// with == is sound.
Design fullDesign() {
    return Design(2400.5, 2100, columns("S1", {{1200.25, division("S2", SplitAxis::vertical,
                                                                  {{600, leaf("A1", Opening::turnLeft, Fill::glass,
                                                                              std::nullopt, "g2")},
                                                                   {600.25, leaf("A2", Opening::doorInRight, Fill::panel,
                                                                                 "P7")}},
                                                                  true, 1)},
                                               {1200.25, rows("S3", {{500, leaf("A3")}, {1600, leaf("A4", Opening::tilt)}})}}),
                  true, Shutter(true, "left", ShutterMount::facade, 230, ShutterDrive::remote, "art9", "col3"), true, 10,
                  20, 30, 40);
}

// Comparing the dumped text fixes the order of the keys and the form of the numbers as well as the
// values. Lengths are doubles and show a fraction even when whole, as 2100 does in "2100.0", while
// passive stays the integer 1. In a division, adapter and passive come before parts.
TEST(DesignJson, WritesKeysInTheirOrder) {
    const auto json = fullDesign().toJson();
    EXPECT_EQ(json.dump(),
              R"({"width":2400.5,"height":2100.0,"threshold":true,)"
              R"("shutter":{"box":230.0,"drive":"remote","mount":"facade","article_id":"art9","color_id":"col3","side":"left","raff":true},)"
              R"("shutter_only":true,"ext_bottom":10.0,"ext_top":20.0,"ext_left":30.0,"ext_right":40.0,)"
              R"("root":{"type":"split","id":"S1","axis":"vertical","parts":[)"
              R"({"size":1200.25,"field":{"type":"split","id":"S2","axis":"vertical","adapter":true,"passive":1,"parts":[)"
              R"({"size":600.0,"field":{"type":"leaf","id":"A1","opening":"turnLeft","fill":"glass","glass_id":"g2"}},)"
              R"({"size":600.25,"field":{"type":"leaf","id":"A2","opening":"doorInRight","fill":"panel","panel_model":"P7"}}]}},)"
              R"({"size":1200.25,"field":{"type":"split","id":"S3","axis":"horizontal","parts":[)"
              R"({"size":500.0,"field":{"type":"leaf","id":"A3","opening":"fixed","fill":"glass"}},)"
              R"({"size":1600.0,"field":{"type":"leaf","id":"A4","opening":"tilt","fill":"glass"}}]}}]}})");
}

// Not every default is left out. The threshold is written even when false, a shutter keeps its box
// and drive, and a leaf its opening and fill. Side, mount and raff of a default shutter are
// missing from the text, as are its article and colour ids.
TEST(DesignJson, OmitsValuesAtTheirDefaults) {
    const auto json = Design::single(1300, 1400).copyWith({.shutter = Shutter()}).toJson();
    EXPECT_EQ(json.dump(), R"({"width":1300.0,"height":1400.0,"threshold":false,"shutter":{"box":200.0,"drive":"strap"},)"
                           R"("root":{"type":"leaf","id":"A1","opening":"tiltTurnRight","fill":"glass"}})");
    // Passes the defaults explicitly: an extension of 0, a false shutter_only and a division
    // without adapter leave no key behind.
    const auto plain = Design(1000, 1000, rows("S1", {{1000, leaf("A1")}}), false, std::nullopt, false, 0, 0, 0, 0);
    EXPECT_EQ(plain.toJson().dump(),
              R"({"width":1000.0,"height":1000.0,"threshold":false,"root":{"type":"split","id":"S1","axis":"horizontal",)"
              R"("parts":[{"size":1000.0,"field":{"type":"leaf","id":"A1","opening":"fixed","fill":"glass"}}]}})");
}

// The designs cover a full tree, a single leaf, columns, a shutter alone, an extension below 1 and
// a passive index kept without its adapter. The 0.5 extension would be lost if lengths were
// rounded to integers or if only values from 1 up were written.
TEST(DesignJson, RoundTripsToAnEqualDesign) {
    const std::vector<Design> designs{
        fullDesign(),
        Design::single(1300, 1400),
        Design::columns({Opening::fixed, Opening::slideLeft, Opening::slideRight}, 1000, 2200),
        Design::shutterAlone(Shutter().copyWith({.box = 180}), 1200, 1400),
        Design::single(900, 900).copyWith({.shutter = Shutter(), .extBottom = 0.5}),
        // An adapter flag turned off keeps its passive sash for when it is turned on again.
        design(1300, 1400, division("S1", SplitAxis::vertical,
                                    {{650, leaf("A1", Opening::turnLeft)}, {650, leaf("A2", Opening::turnRight)}}, false, 1)),
    };
    for (const auto &d : designs) {
        SCOPED_TRACE(d.toJson().dump());
        // Reads the object in memory first, so a failure here lies in the keys and values, not in
        // the text form.
        EXPECT_EQ(Design::fromJson(d.toJson()), d);
        // The same through text: each length must survive being printed as decimals and parsed
        // again.
        EXPECT_EQ(Design::fromJson(Json::parse(d.toJson().dump())), d);
    }
}

// The passive key is written if the adapter is on or the index is not 0. Of the three pairs, off
// with 1 and on with 0 write it, and only off with 0 leaves it out, which reads back as 0 anyway.
TEST(DesignJson, WritesPassiveWithoutTheAdapterFlagOnlyWhenItIsNot0) {
    const auto pair = std::vector<Part>{{650, leaf("A1", Opening::turnLeft)}, {650, leaf("A2", Opening::turnRight)}};
    EXPECT_EQ(division("S1", SplitAxis::vertical, pair, false, 1)->toJson()["passive"], 1);
    EXPECT_FALSE(division("S1", SplitAxis::vertical, pair, false, 0)->toJson().contains("passive"));
    EXPECT_EQ(division("S1", SplitAxis::vertical, pair, true, 0)->toJson()["passive"], 0);
}

// Each reader also works on a part of the tree without a design around it. The results are
// dereferenced so that values are compared and not addresses. Leaf number 1 is "A2", the one with
// a panel model.
TEST(DesignJson, NodeAndShutterRoundTripOnTheirOwn) {
    const auto d = fullDesign();
    EXPECT_EQ(*Field::fromJson(d.root()->toJson()), *d.root());
    EXPECT_EQ(*Division::fromJson(d.root()->toJson()), *d.root());
    EXPECT_EQ(*Leaf::fromJson(d.leaves()[1]->toJson()), *d.leaves()[1]);
    EXPECT_EQ(Shutter::fromJson(d.shutter()->toJson()), *d.shutter());
}

// The common starting point of the table cases, parsed anew on each call so that no case sees
// another's changes. Type, opening and fill are optional but present, which lets cases erase or
// replace them.
Json minimal() {
    return Json::parse(R"({"width":1300,"height":1400,"root":{"type":"leaf","id":"A1","opening":"turnLeft","fill":"glass"}})");
}

// Design::single names its leaf "A1", so the id in minimal() has to stay "A1" for these
// comparisons to hold.
TEST(DesignJson, ReadsDefaultsForMissingOptionalKeys) {
    const auto d = Design::fromJson(minimal());
    EXPECT_EQ(d, Design::single(1300, 1400, Opening::turnLeft));
}

// Unknown keys are skipped at the top level and inside a node alike, and leave no trace in the
// value that is compared.
TEST(DesignJson, IgnoresUnknownKeysSuchAsMeta) {
    auto json = minimal();
    json["meta"] = {{"name", "Kitchen"}, {"qty", 2}};
    json["root"]["colour"] = "white";
    EXPECT_EQ(Design::fromJson(json), Design::single(1300, 1400, Opening::turnLeft));
}

// Null is the same as a missing key, so "glass_id" does not fail here as a number would. For a
// required key the same rule turns null into a failure; see width_null below.
TEST(DesignJson, NullCountsAsAbsentForOptionalKeys) {
    auto json = minimal();
    json["threshold"] = nullptr;
    json["ext_top"] = nullptr;
    json["root"]["glass_id"] = nullptr;
    json["shutter"] = nullptr;
    EXPECT_EQ(Design::fromJson(json), Design::single(1300, 1400, Opening::turnLeft));
}

// --- values read by comparison never fail --------------------------------------------------------

struct LenientCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and no name twice in a suite.
    const char *name;
    // Edits the JSON in place before it is read.
    std::function<void(Json &)> change;
    // Receives the design that was read; it runs only if reading did not throw.
    std::function<void(const Design &)> check;
};

// GoogleTest finds this through the namespace of LenientCase, so it must stay beside the type.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const LenientCase &c, std::ostream *out) { *out << c.name; }

class LenientReading : public ::testing::TestWithParam<LenientCase> {};

// There is no try block: an exception from reading leaves the test body, and GoogleTest reports
// that as a failure of the case.
TEST_P(LenientReading, FallsBackToTheDefault) {
    auto json = minimal();
    GetParam().change(json);
    GetParam().check(Design::fromJson(json));
}

// Two columns of 650 fill the 1300 width of minimal(). Adapter and passive start off their
// defaults, so a case that expects false or 0 cannot pass merely because its change had no effect.
Json divisionJson() {
    return Json::parse(R"({"type":"split","id":"S1","axis":"vertical","adapter":true,"passive":1,"parts":[
        {"size":650,"field":{"type":"leaf","id":"A1","opening":"turnLeft"}},
        {"size":650,"field":{"type":"leaf","id":"A2","opening":"turnRight"}}]})");
}

// Throws if the root was read as a leaf, so a wrong type fails the case with the leaf's id. The
// reference is good only while `d` lives.
const Division &rootDivision(const Design &d) { return asDivision(d.root()); }

// Keys whose value is compared with known names fall back when nothing matches, whatever the JSON
// type: the opening 4 reads as fixed just as "door" does. Case counts, so "Split" gives a leaf and
// "Panel" gives glass. Flags such as adapter and shutter_only are on only for a real JSON true,
// not for the text "true". Passive is a number cut toward zero: 1.9 becomes 1 and -1.9 becomes -1,
// so a negative index is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, LenientReading,
    ::testing::Values(
        LenientCase{"opening_door_is_fixed", [](Json &j) { j["root"]["opening"] = "door"; },
                    [](const Design &d) { EXPECT_EQ(d.leaves()[0]->opening(), Opening::fixed); }},
        LenientCase{"opening_number_is_fixed", [](Json &j) { j["root"]["opening"] = 4; },
                    [](const Design &d) { EXPECT_EQ(d.leaves()[0]->opening(), Opening::fixed); }},
        LenientCase{"opening_missing_is_fixed", [](Json &j) { j["root"].erase("opening"); },
                    [](const Design &d) { EXPECT_EQ(d.leaves()[0]->opening(), Opening::fixed); }},
        LenientCase{"no_type_is_leaf", [](Json &j) { j["root"].erase("type"); },
                    [](const Design &d) { EXPECT_TRUE(d.root()->isLeaf()); }},
        LenientCase{"unknown_type_is_leaf", [](Json &j) { j["root"]["type"] = "Split"; },
                    [](const Design &d) { EXPECT_TRUE(d.root()->isLeaf()); }},
        LenientCase{"fill_other_is_glass", [](Json &j) { j["root"]["fill"] = "Panel"; },
                    [](const Design &d) { EXPECT_EQ(d.leaves()[0]->fill(), Fill::glass); }},
        LenientCase{"fill_panel", [](Json &j) { j["root"]["fill"] = "panel"; },
                    [](const Design &d) { EXPECT_EQ(d.leaves()[0]->fill(), Fill::panel); }},
        LenientCase{"adapter_text_is_false",
                    [](Json &j) {
                        // Must come before the next line, since it replaces the whole root and
                        // with it any adapter value set earlier.
                        j["root"] = divisionJson();
                        j["root"]["adapter"] = "true";
                    },
                    [](const Design &d) { EXPECT_FALSE(rootDivision(d).adapter()); }},
        LenientCase{"passive_1_9_is_1", [](Json &j) { j["root"] = divisionJson(), j["root"]["passive"] = 1.9; },
                    [](const Design &d) { EXPECT_EQ(rootDivision(d).passive(), 1); }},
        LenientCase{"passive_minus_1_9_is_minus_1", [](Json &j) { j["root"] = divisionJson(), j["root"]["passive"] = -1.9; },
                    [](const Design &d) { EXPECT_EQ(rootDivision(d).passive(), -1); }},
        LenientCase{"passive_huge_is_clamped", [](Json &j) { j["root"] = divisionJson(), j["root"]["passive"] = 1e300; },
                    [](const Design &d) {
                        // 1e300 does not fit an int, and converting it directly is undefined in
                        // C++, so the value has to be limited before the cast.
                        EXPECT_EQ(rootDivision(d).passive(), std::numeric_limits<int>::max());
                        // An index far beyond the two parts still finds a leaf, namely the last
                        // one.
                        EXPECT_EQ(rootDivision(d).passiveLeafId(), "A2");
                    }},
        LenientCase{"passive_missing_is_0", [](Json &j) { j["root"] = divisionJson(), j["root"].erase("passive"); },
                    [](const Design &d) { EXPECT_EQ(rootDivision(d).passive(), 0); }},
        LenientCase{"axis_other_is_vertical", [](Json &j) { j["root"] = divisionJson(), j["root"]["axis"] = "rows"; },
                    [](const Design &d) { EXPECT_EQ(rootDivision(d).axis(), SplitAxis::vertical); }},
        LenientCase{"axis_horizontal", [](Json &j) { j["root"] = divisionJson(), j["root"]["axis"] = "horizontal"; },
                    [](const Design &d) { EXPECT_EQ(rootDivision(d).axis(), SplitAxis::horizontal); }},
        LenientCase{"shutter_only_without_shutter", [](Json &j) { j["shutter_only"] = true; },
                    [](const Design &d) {
                        // Without a shutter the flag has nothing to apply to and is dropped, so a
                        // design never reads as a shutter alone with no shutter in it.
                        EXPECT_FALSE(d.shutterOnly());
                        EXPECT_FALSE(d.shutter());
                    }},
        LenientCase{"shutter_only_text_is_false",
                    [](Json &j) {
                        // An empty object is enough for a shutter to exist; all its values then
                        // come from the defaults.
                        j["shutter"] = Json::object();
                        j["shutter_only"] = "true";
                    },
                    [](const Design &d) {
                        // Only the flag is lost here. The shutter beside it stays, so the two keys
                        // are judged separately.
                        EXPECT_FALSE(d.shutterOnly());
                        EXPECT_TRUE(d.shutter());
                    }},
        LenientCase{"shutter_only_with_shutter",
                    [](Json &j) {
                        j["shutter"] = Json::object();
                        j["shutter_only"] = true;
                    },
                    [](const Design &d) { EXPECT_TRUE(d.shutterOnly()); }},
        LenientCase{"shutter_not_an_object_is_none", [](Json &j) { j["shutter"] = Json::array({1, 2}); },
                    [](const Design &d) { EXPECT_FALSE(d.shutter()); }},
        LenientCase{"shutter_text_is_none", [](Json &j) { j["shutter"] = "yes"; },
                    [](const Design &d) { EXPECT_FALSE(d.shutter()); }},
        LenientCase{"shutter_box_180_only", [](Json &j) { j["shutter"] = {{"box", 180}}; },
                    [](const Design &d) {
                        // Spells out the defaults that fill the gaps around the one given key: no
                        // raff, side "right", mount at the top and a strap drive.
                        EXPECT_EQ(*d.shutter(), Shutter(false, "right", ShutterMount::top, 180, ShutterDrive::strap));
                    }},
        LenientCase{"shutter_empty_has_box_200", [](Json &j) { j["shutter"] = Json::object(); },
                    [](const Design &d) { EXPECT_EQ(*d.shutter(), Shutter()); }},
        LenientCase{"shutter_unknown_names_fall_back",
                    [](Json &j) {
                        // Mixes the two ways to miss: "Motor" and "LEFT" differ from the known
                        // names in case, while 1 and "true" have the wrong type. The box does not
                        // share this leniency, as shutter_box_text below shows.
                        j["shutter"] = {{"drive", "Motor"}, {"mount", 1}, {"side", "LEFT"}, {"raff", "true"}};
                    },
                    [](const Design &d) { EXPECT_EQ(*d.shutter(), Shutter()); }},
        LenientCase{"shutter_named_values",
                    [](Json &j) {
                        j["shutter"] = {{"drive", "motor"}, {"mount", "wall"}, {"side", "left"}, {"raff", true}};
                    },
                    [](const Design &d) {
                        // The box is 200 because the input has no such key.
                        EXPECT_EQ(*d.shutter(), Shutter(true, "left", ShutterMount::wall, 200, ShutterDrive::motor));
                    }},
        LenientCase{"integers_and_fractions_are_doubles",
                    [](Json &j) {
                        // JSON tells 1300 from 1300.0, but a length does not: both become the same
                        // double.
                        j["width"] = 1300;
                        j["height"] = 1400.75;
                        j["ext_left"] = 12;
                    },
                    [](const Design &d) {
                        EXPECT_EQ(d.width(), 1300);
                        EXPECT_EQ(d.height(), 1400.75);
                        EXPECT_EQ(d.extLeft(), 12);
                    }},
        // The writer leaves out an extension of 0 or below, so one stored below 0 means none.
        LenientCase{"extensions_below_0_are_none",
                    [](Json &j) {
                        j["ext_bottom"] = -30;
                        j["ext_top"] = -0.5;
                        // A negative extension counts as none however large it is, so -1e300
                        // passes although it is far outside the range. On the positive side the
                        // same size fails; see ext_bottom_huge.
                        j["ext_left"] = -1e300;
                        j["ext_right"] = -2;
                    },
                    [](const Design &d) {
                        EXPECT_EQ(d, Design::single(1300, 1400, Opening::turnLeft));
                        // Holds because the value is held as 0. If -30 were kept, writing would
                        // leave it out and the design read back would differ.
                        EXPECT_EQ(Design::fromJson(d.toJson()), d);
                    }},
        LenientCase{"lengths_at_the_ends_of_the_range_read",
                    [](Json &j) {
                        // Both ends of the range belong to it: 100000 reads, while 100000.5 fails
                        // in height_just_beyond.
                        j["width"] = 100000;
                        j["height"] = 0;
                        j["ext_top"] = 100000;
                        j["shutter"] = {{"box", 0}};
                        // The comma puts the two assignments in order: the root is replaced first,
                        // then a part of the new root is changed.
                        j["root"] = divisionJson(), j["root"]["parts"][0]["size"] = 0;
                    },
                    [](const Design &d) {
                        EXPECT_EQ(d.width(), 100000);
                        EXPECT_EQ(d.height(), 0);
                        EXPECT_EQ(d.extTop(), 100000);
                        EXPECT_EQ(d.shutter()->box(), 0);
                        // The parts make 650 in a frame 100000 wide. Reading checks each length by
                        // itself and does not ask whether the parts add up.
                        EXPECT_EQ(sizesOf(d.root()), (std::vector<double>{0, 650}));
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

// --- required keys and wrong types fail, naming the key -------------------------------------------

struct FailureCase {
    const char *name;
    std::function<void(Json &)> change;
    // Compared in full, quotes included, so changing a message of the reader means changing it
    // here as well.
    const char *message;
};

void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

class FailingReading : public ::testing::TestWithParam<FailureCase> {};

// Only FormatError is caught. Any other exception leaves the test body and fails the case, so the
// type is checked along with the text.
TEST_P(FailingReading, ThrowsFormatErrorNamingTheKey) {
    auto json = minimal();
    GetParam().change(json);
    try {
        (void)Design::fromJson(json);
        // By default FAIL records the failure and returns instead of throwing, so the handler
        // below is not entered.
        FAIL() << "read without error: " << json.dump();
    } catch (const FormatError &e) {
        // Both sides are C strings; EXPECT_EQ would compare their addresses.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// Missing and null give "is required", a wrong type gives "must be ...". Optional keys of these
// kinds may be absent but not of the wrong type. The message names only the nearest key and no
// path, so a nested leaf without an id reads like a root without one. Type comes before range:
// infinity is "must be a number", while the finite 1e300 is "must be between 0 and 100000".
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingReading,
    ::testing::Values(
        FailureCase{"width_missing", [](Json &j) { j.erase("width"); }, "\"width\" is required"},
        FailureCase{"width_null", [](Json &j) { j["width"] = nullptr; }, "\"width\" is required"},
        FailureCase{"width_text", [](Json &j) { j["width"] = "1300"; }, "\"width\" must be a number"},
        FailureCase{"width_not_finite", [](Json &j) { j["width"] = std::numeric_limits<double>::infinity(); },
                    "\"width\" must be a number"},
        FailureCase{"height_missing", [](Json &j) { j.erase("height"); }, "\"height\" is required"},
        FailureCase{"height_bool", [](Json &j) { j["height"] = true; }, "\"height\" must be a number"},
        FailureCase{"threshold_text", [](Json &j) { j["threshold"] = "false"; }, "\"threshold\" must be a bool"},
        FailureCase{"threshold_number", [](Json &j) { j["threshold"] = 0; }, "\"threshold\" must be a bool"},
        FailureCase{"ext_bottom_text", [](Json &j) { j["ext_bottom"] = "5"; }, "\"ext_bottom\" must be a number"},
        FailureCase{"ext_top_bool", [](Json &j) { j["ext_top"] = true; }, "\"ext_top\" must be a number"},
        FailureCase{"ext_left_list", [](Json &j) { j["ext_left"] = Json::array(); }, "\"ext_left\" must be a number"},
        FailureCase{"ext_right_object", [](Json &j) { j["ext_right"] = Json::object(); },
                    "\"ext_right\" must be a number"},
        FailureCase{"root_missing", [](Json &j) { j.erase("root"); }, "\"root\" is required"},
        FailureCase{"root_list", [](Json &j) { j["root"] = Json::array(); }, "\"root\" must be an object"},
        FailureCase{"root_text", [](Json &j) { j["root"] = "A1"; }, "\"root\" must be an object"},
        FailureCase{"leaf_without_id", [](Json &j) { j["root"].erase("id"); }, "\"id\" is required"},
        FailureCase{"leaf_id_number", [](Json &j) { j["root"]["id"] = 1; }, "\"id\" must be a text"},
        FailureCase{"glass_id_number", [](Json &j) { j["root"]["glass_id"] = 5; }, "\"glass_id\" must be a text"},
        FailureCase{"panel_model_bool", [](Json &j) { j["root"]["panel_model"] = false; },
                    "\"panel_model\" must be a text"},
        FailureCase{"division_without_id", [](Json &j) { j["root"] = divisionJson(), j["root"].erase("id"); },
                    "\"id\" is required"},
        FailureCase{"parts_missing", [](Json &j) { j["root"] = divisionJson(), j["root"].erase("parts"); },
                    "\"parts\" is required"},
        FailureCase{"parts_object", [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"] = Json::object(); },
                    "\"parts\" must be a list"},
        FailureCase{"part_not_object", [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][1] = 650; },
                    "each of \"parts\" must be an object"},
        FailureCase{"part_size_text", [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][0]["size"] = "650"; },
                    "\"size\" must be a number"},
        FailureCase{"part_size_missing", [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][0].erase("size"); },
                    "\"size\" is required"},
        FailureCase{"part_field_missing",
                    [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][0].erase("field"); },
                    "\"field\" is required"},
        FailureCase{"part_field_text", [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][0]["field"] = "A1"; },
                    "\"field\" must be an object"},
        FailureCase{"nested_leaf_without_id",
                    [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][1]["field"].erase("id"); },
                    "\"id\" is required"},
        FailureCase{"passive_text", [](Json &j) { j["root"] = divisionJson(), j["root"]["passive"] = "1"; },
                    "\"passive\" must be a number"},
        FailureCase{"shutter_box_text", [](Json &j) { j["shutter"] = {{"box", "200"}}; }, "\"box\" must be a number"},
        FailureCase{"shutter_article_number", [](Json &j) { j["shutter"] = {{"article_id", 3}}; },
                    "\"article_id\" must be a text"},
        FailureCase{"shutter_color_list", [](Json &j) { j["shutter"] = {{"color_id", Json::array()}}; },
                    "\"color_id\" must be a text"},
        // Lengths no window can have fail where they are read, before any figure is made of them.
        FailureCase{"width_1e300", [](Json &j) { j["width"] = 1e300; }, "\"width\" must be between 0 and 100000"},
        FailureCase{"width_negative", [](Json &j) { j["width"] = -1300; }, "\"width\" must be between 0 and 100000"},
        FailureCase{"height_just_beyond", [](Json &j) { j["height"] = 100000.5; },
                    "\"height\" must be between 0 and 100000"},
        FailureCase{"part_size_huge", [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][1]["size"] = 1e19; },
                    "\"size\" must be between 0 and 100000"},
        FailureCase{"part_size_negative",
                    [](Json &j) { j["root"] = divisionJson(), j["root"]["parts"][0]["size"] = -650; },
                    "\"size\" must be between 0 and 100000"},
        FailureCase{"shutter_box_huge", [](Json &j) { j["shutter"] = {{"box", 9.2e18}}; },
                    "\"box\" must be between 0 and 100000"},
        FailureCase{"shutter_box_negative", [](Json &j) { j["shutter"] = {{"box", -200}}; },
                    "\"box\" must be between 0 and 100000"},
        FailureCase{"ext_bottom_huge", [](Json &j) { j["ext_bottom"] = 1e300; },
                    "\"ext_bottom\" must be between 0 and 100000"}),
    [](const auto &info) { return std::string(info.param.name); });

// The stored design of the field report: a frame 1e300 wide failed only in pricing, if at all.
TEST(DesignJson, AFrameWiderThanAnyWindowFailsToRead) {
    // The root has only an id, which is enough for a fixed glass leaf, and the height is in range.
    // That leaves the width as the one reason to fail.
    EXPECT_THROW((void)Design::fromJson(Json::parse(R"({"width":1e300,"height":1000,"root":{"id":"A1"}})")),
                 FormatError);
}

// The same rule as on reading, here applied by copyWith. The total height shows it: 1000 + 0 + 20
// = 1020, where a kept -30 would give 990.
TEST(DesignJson, AnExtensionBelow0IsHeldAsNoneSoThatSavingDoesNotChangeTheDesign) {
    const auto d = Design::single(1000, 1000).copyWith({.extBottom = -30, .extTop = 20});
    EXPECT_EQ(d.extBottom(), 0);
    EXPECT_EQ(d.extTop(), 20);
    EXPECT_EQ(d.totalHeight(), 1020);
    EXPECT_EQ(Design::fromJson(d.toJson()), d);
}

// Null fails here although it reads as absent under an optional key, because there is no default
// for a whole design.
TEST(DesignJson, ADesignThatIsNoObjectFails) {
    for (const auto &json : {Json::array(), Json("design"), Json(nullptr), Json(3)}) {
        SCOPED_TRACE(json.dump());
        EXPECT_THROW((void)Design::fromJson(json), FormatError);
    }
    EXPECT_THROW((void)Field::fromJson(Json::array()), FormatError);
    // The same kind of value under a design's "shutter" key means no shutter. Read directly as a
    // shutter it is an error.
    EXPECT_THROW((void)Shutter::fromJson(Json("x")), FormatError);
}

// --- nesting limit --------------------------------------------------------------------------------

// A design whose tree is `levels` nodes deep: a chain of one-part divisions ending in a leaf.
std::string nestedDesign(int levels) {
    // Written as text in loops and not built as nodes, so even 100000 levels need no recursion
    // here.
    std::string text = R"({"width":1000,"height":1000,"root":)";
    // Runs levels - 1 times, since the leaf is a level too: for 3 levels it opens "S1" and "S2"
    // and the leaf follows. Each round stops right after "field":, where the next node goes.
    for (int i = 1; i < levels; ++i) text += R"({"type":"split","id":"S)" + std::to_string(i) + R"(","parts":[{"size":1000,"field":)";
    text += R"({"type":"leaf","id":"A1"})";
    // Closes the part, the list and the division, once for each division opened above.
    for (int i = 1; i < levels; ++i) text += "}]}";
    return text + "}";
}

// The limit itself is still allowed, and the leaf counts: maxDesignDepth - 1 divisions and one
// leaf.
TEST(DesignJsonDepth, ReadsATreeOfTheDeepestAllowedLevel) {
    const auto d = Design::fromJson(Json::parse(nestedDesign(maxDesignDepth)));
    EXPECT_EQ(leafIds(d), (std::vector<std::string>{"A1"}));
}

TEST(DesignJsonDepth, FailsOneLevelDeeper) {
    try {
        (void)Design::fromJson(Json::parse(nestedDesign(maxDesignDepth + 1)));
        FAIL();
    } catch (const FormatError &e) {
        // The limit stands in this text as a number, so raising maxDesignDepth calls for a look
        // here too. The key named is "field", under which the node too deep was found.
        EXPECT_STREQ(e.what(), "\"field\" is nested deeper than 64 levels");
    }
}

// Reading has to stop on the way down, at the limit. A reader that went through the whole tree
// first and measured it afterwards would already have used up the stack.
TEST(DesignJsonDepth, FailsOnHostileNestingWithoutExhaustingTheStack) {
    EXPECT_THROW((void)Design::fromJson(Json::parse(nestedDesign(100000))), FormatError);
}

} // namespace
} // namespace tesmaro
