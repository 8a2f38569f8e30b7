// Measured openings: reading and writing their JSON form (with the bounds), the rule that makes a
// line usable, the design each kind stands for, the shutter rule and the labels.
#include "features/field/measure_line.h"

#include "engine/field.h"
#include "l10n/s.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// One row gives the JSON text and the values expected after reading it. Notes have no column here,
// so only the round trip in WritesAllSevenKeysWithRealSizes checks that they are read back.
struct ReadCase {
    const char *name;
    const char *json;
    QString room, kind;
    double width, height;
    int qty;
    bool shutter;
};

class MeasureLineRead : public ::testing::TestWithParam<ReadCase> {};

// The checks are EXPECT rather than ASSERT, so a failing row reports each field that differs
// instead of stopping at the first.
TEST_P(MeasureLineRead, ReadsAsTheRowSays) {
    const ReadCase &c = GetParam();
    const MeasureLine line = MeasureLine::fromJson(Json::parse(c.json));
    EXPECT_EQ(line.room(), c.room);
    EXPECT_EQ(line.kind(), c.kind);
    EXPECT_DOUBLE_EQ(line.width(), c.width);
    EXPECT_DOUBLE_EQ(line.height(), c.height);
    EXPECT_EQ(line.qty(), c.qty);
    EXPECT_EQ(line.shutter(), c.shutter);
}

// A missing or wrongly typed value gives the default (window2, sizes 0, one piece), while a number
// out of range moves to the nearest bound. So a qty of "7" as text reads as 1, but -1e12 reads as
// 0. The bound has to be applied before narrowing to int, because 1e12 does not fit a 32-bit int.
// The lambda turns the row name into the test name, which googletest requires to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureLineRead,
    ::testing::Values(
        ReadCase{"empty", "{}", "", "window2", 0, 0, 1, false},
        ReadCase{"full",
                 R"({"room":"Kitchen","kind":"door","width":1200,"height":2100.5,"qty":3,"shutter":true,"notes":"x"})",
                 "Kitchen", "door", 1200, 2100.5, 3, true},
        ReadCase{"nullTexts", R"({"room":null,"notes":null,"kind":"fixed"})", "", "fixed", 0, 0, 1, false},
        ReadCase{"qtyTruncated", R"({"qty":2.9})", "", "window2", 0, 0, 2, false},
        ReadCase{"shutterAsText", R"({"shutter":"true"})", "", "window2", 0, 0, 1, false},
        ReadCase{"shutterAsOne", R"({"shutter":1})", "", "window2", 0, 0, 1, false},
        ReadCase{"intSizes", R"({"width":800,"height":900})", "", "window2", 800, 900, 1, false},
        // The bounds: sizes 0 .. 999 999 mm, pieces 0 .. 1 000 000.
        ReadCase{"hugeSizes", R"({"width":1e12,"height":1e300,"qty":1e12})", "", "window2", 999999, 999999, 1000000,
                 false},
        ReadCase{"negative", R"({"width":-5,"height":-1e12,"qty":-1e12})", "", "window2", 0, 0, 0, false},
        ReadCase{"sizeAtBound", R"({"width":999999,"height":1000000})", "", "window2", 999999, 999999, 1, false},
        // Numbers of the wrong type read as the defaults.
        ReadCase{"textNumbers", R"({"width":"1200","height":"x","qty":"7","kind":5,"room":3})", "", "window2", 0, 0, 1,
                 false},
        ReadCase{"nullNumbers", R"({"width":null,"height":null,"qty":null})", "", "window2", 0, 0, 1, false},
        ReadCase{"unknownKindKept", R"({"kind":"balcony"})", "", "balcony", 0, 0, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Comparing the dumped text pins more than the values: key order, sizes written as reals (2400.0)
// and qty as an integer (2). Reading the result back must give an equal line.
TEST(MeasureLine, WritesAllSevenKeysWithRealSizes) {
    const MeasureLine line(QStringLiteral("Hall"), QStringLiteral("sliding"), 2400, 2100, 2, true, QStringLiteral("n"));
    const Json json = line.toJson();
    EXPECT_EQ(json.dump(), R"({"room":"Hall","kind":"sliding","width":2400.0,"height":2100.0,"qty":2,"shutter":true,"notes":"n"})");
    EXPECT_EQ(MeasureLine::fromJson(json), line);
    EXPECT_EQ(MeasureLine().toJson().dump(),
              R"({"room":"","kind":"window2","width":0.0,"height":0.0,"qty":1,"shutter":false,"notes":""})");
}

// Null and a JSON object both give an empty list. In an array each element becomes a line, even
// {}, which reads as all defaults, hence the size of 2.
TEST(MeasureLine, ListOfANullColumnIsEmpty) {
    EXPECT_TRUE(MeasureLine::listOf(Json()).empty());
    EXPECT_TRUE(MeasureLine::listOf(Json::object()).empty());
    EXPECT_EQ(MeasureLine::listOf(Json::parse(R"([{},{"kind":"door"}])")).size(), 2U);
}

// Fields left out of the braces keep the values of the source line; here only kind and qty change.
TEST(MeasureLine, CopyWithReplacesOnlyTheGiven) {
    const MeasureLine line(QStringLiteral("A"), QStringLiteral("door"), 900, 2000, 1, true, QStringLiteral("n"));
    const MeasureLine copy = line.copyWith({.kind = QStringLiteral("fixed"), .qty = 4});
    EXPECT_EQ(copy, MeasureLine(QStringLiteral("A"), QStringLiteral("fixed"), 900, 2000, 4, true, QStringLiteral("n")));
    // The size bound holds on this path too, not just when reading JSON: 5e9 ends at kMaxSize.
    EXPECT_EQ(line.copyWith({.width = 5e9}).width(), MeasureLine::kMaxSize);
}

// These rows have no name, so googletest numbers them by position; inserting a row in the middle
// renumbers the ones after it.
struct UsableCase {
    double width, height;
    int qty;
    bool usable;
};

class MeasureLineUsable : public ::testing::TestWithParam<UsableCase> {};

// Both limits are inclusive, and sizes are compared unrounded: 299.5 would pass as 300 if it were
// rounded first.
TEST_P(MeasureLineUsable, NeedsThreeHundredByThreeHundredAndAPiece) {
    const UsableCase &c = GetParam();
    EXPECT_EQ(MeasureLine({}, QStringLiteral("window2"), c.width, c.height, c.qty, false, {}).usable(), c.usable);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasureLineUsable,
                         ::testing::Values(UsableCase{300, 300, 1, true}, UsableCase{299.5, 300, 1, false},
                                           UsableCase{300, 299.5, 1, false}, UsableCase{300, 300, 0, false},
                                           UsableCase{0, 0, 1, false}, UsableCase{999999, 999999, 1000000, true}));

// Width and height are the measured opening; frameWidth and frameHeight are what is left for the
// window once a shutter box has taken its share of the height.
struct DesignCase {
    const char *name;
    const char *kind;
    double width, height;
    // Only a request: a door or a low opening drops it, so hasShutter can differ from it.
    bool shutterFlag;
    // Expected:
    double frameWidth, frameHeight;
    bool hasShutter;
    bool shutterOnly;
    bool threshold;
    // In the order design.leaves() returns them. For a shutter-only row neither this nor fill is
    // compared.
    std::vector<Opening> openings;
    Fill fill;
};

class MeasureLineDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P(MeasureLineDesign, BuildsTheKindsWindow) {
    const DesignCase &c = GetParam();
    const MeasureLine line({}, QString::fromLatin1(c.kind), c.width, c.height, 1, c.shutterFlag, {});
    const Design design = line.design(std::string("art-sh"));
    EXPECT_DOUBLE_EQ(design.width(), c.frameWidth);
    EXPECT_DOUBLE_EQ(design.height(), c.frameHeight);
    EXPECT_EQ(design.shutter().has_value(), c.hasShutter);
    EXPECT_EQ(design.shutterOnly(), c.shutterOnly);
    EXPECT_EQ(design.threshold(), c.threshold);
    // If an expected shutter is missing, the has_value check above has already failed; this guard
    // only keeps the optional from being dereferenced empty.
    if (design.shutter()) {
        EXPECT_DOUBLE_EQ(design.shutter()->box(), 220);
        EXPECT_EQ(design.shutter()->drive(), ShutterDrive::motor);
        EXPECT_EQ(design.shutter()->mount(), ShutterMount::top);
        EXPECT_EQ(design.shutter()->side(), "right");
        EXPECT_FALSE(design.shutter()->raff());
        EXPECT_EQ(design.shutter()->articleId(), std::optional<std::string>("art-sh"));
        EXPECT_FALSE(design.shutter()->colorId().has_value());
        // Frame and box together keep the measured height.
        EXPECT_DOUBLE_EQ(design.totalHeight(), c.height < 300 ? 1400 : c.height);
    }
    // Vectors compare element by element, so the leaves must match in number and in order.
    if (!c.shutterOnly) {
        std::vector<Opening> openings;
        for (const LeafPtr &leaf : design.leaves()) {
            openings.push_back(leaf->opening());
            EXPECT_EQ(leaf->fill(), c.fill);
            EXPECT_FALSE(leaf->panelModel().has_value());
        }
        EXPECT_EQ(openings, c.openings);
    }
}

// Expected for window2 and also for a kind that is not recognised, such as "garage".
const std::vector<Opening> kTwoSashes{Opening::tiltTurnLeft, Opening::tiltTurnRight};

// The box takes 220 of the height, and the shutter stays only if more than 300 remains. At 520
// exactly 300 would be left, so there is no shutter and the frame keeps 520; at 521 the frame gets
// 301. Unset sizes become 1300 by 1400, which with a shutter leaves 1400 - 220 = 1180. A door
// ignores the flag even at 2100.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureLineDesign,
    ::testing::Values(
        DesignCase{"unsetSizes", "window2", 0, 0, false, 1300, 1400, false, false, false, kTwoSashes, Fill::glass},
        DesignCase{"unsetWithShutter", "window2", 0, 0, true, 1300, 1180, true, false, false, kTwoSashes, Fill::glass},
        DesignCase{"shutterAt500", "window2", 1000, 500, true, 1000, 500, false, false, false, kTwoSashes, Fill::glass},
        DesignCase{"shutterAt520", "window2", 1000, 520, true, 1000, 520, false, false, false, kTwoSashes, Fill::glass},
        DesignCase{"shutterAt521", "window2", 1000, 521, true, 1000, 301, true, false, false, kTwoSashes, Fill::glass},
        DesignCase{"window1", "window1", 800, 1200, false, 800, 1200, false, false, false, {Opening::tiltTurnRight},
                   Fill::glass},
        DesignCase{"balcony", "balcony", 900, 2200, false, 900, 2200, false, false, false, {Opening::tiltTurnRight},
                   Fill::glass},
        DesignCase{"fixed", "fixed", 1000, 1000, true, 1000, 780, true, false, false, {Opening::fixed}, Fill::glass},
        DesignCase{"doorNoShutter", "door", 1000, 2100, true, 1000, 2100, false, false, true, {Opening::doorInLeft},
                   Fill::panel},
        DesignCase{"sliding", "sliding", 2400, 2100, false, 2400, 2100, false, false, false,
                   {Opening::fixed, Opening::slideLeft}, Fill::glass},
        DesignCase{"shutterOnce", "shutter", 1200, 1500, true, 1200, 1280, true, true, false, {}, Fill::glass},
        DesignCase{"unknownKind", "garage", 1000, 1000, false, 1000, 1000, false, false, false, kTwoSashes,
                   Fill::glass},
        // The largest measured size is held at the largest length a design may hold.
        DesignCase{"hugeSize", "fixed", 999999, 999999, false, maxDesignLength, maxDesignLength, false, false, false,
                   {Opening::fixed}, Fill::glass}),
    [](const auto &info) { return std::string(info.param.name); });

// The odd width shows that the split is not rounded: 2401 / 2 = 1200.5, where integer division
// would give 1200.
TEST(MeasureLine, SlidingSplitsIntoEqualHalves) {
    const Design design = MeasureLine({}, QStringLiteral("sliding"), 2401, 2000, 1, false, {}).design();
    const auto division = std::dynamic_pointer_cast<const Division>(design.root());
    // The cast gives null if the root is not a Division, so this must stop the test before the
    // pointer is used; the size check below protects parts()[0] likewise.
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->id(), "S1");
    ASSERT_EQ(division->parts().size(), 2U);
    EXPECT_DOUBLE_EQ(division->parts()[0].size, 1200.5);
    EXPECT_FALSE(MeasureLine().design().shutter().has_value());
}

// The flag is false here, so the shutter comes from the kind alone. Calling design() without an
// argument leaves its article id empty.
TEST(MeasureLine, DrawingsCarryNoShutterArticle) {
    const Design design = MeasureLine({}, QStringLiteral("shutter"), 1000, 1000, 1, false, {}).design();
    ASSERT_TRUE(design.shutter().has_value());
    EXPECT_FALSE(design.shutter()->articleId().has_value());
}

// The two label texts depend on lang; itemKind does not, as its lookup takes no S.
struct LabelCase {
    const char *kind;
    Lang lang;
    const char *name;
    const char *shortName;
    const char *itemKind;
};

class MeasureLineLabel : public ::testing::TestWithParam<LabelCase> {};

// Labels need fromUtf8 because some hold letters such as ë, which fromLatin1 would split into two
// characters. The kinds are plain ASCII, so either would do for them.
TEST_P(MeasureLineLabel, NamesTheKind) {
    const LabelCase &c = GetParam();
    const S s(c.lang);
    EXPECT_EQ(MeasureLine::kindName(s, QString::fromLatin1(c.kind)), QString::fromUtf8(c.name));
    EXPECT_EQ(MeasureLine::kindShort(s, QString::fromLatin1(c.kind)), QString::fromUtf8(c.shortName));
    EXPECT_EQ(MeasureLine::itemKind(QString::fromLatin1(c.kind)), QString::fromLatin1(c.itemKind));
}

// The last row pins the fallbacks for an unknown kind, and they differ: the labels are those of
// the shutter, while itemKind gives "window".
INSTANTIATE_TEST_SUITE_P(Cases, MeasureLineLabel,
                         ::testing::Values(LabelCase{"window1", Lang::en, "Window, 1 sash", "1 sash", "window"},
                                           LabelCase{"window2", Lang::sq, "Dritare 2 krahë", "2 krahë", "window"},
                                           LabelCase{"fixed", Lang::sr, "Fiksni prozor", "Fiksni", "fixed"},
                                           LabelCase{"balcony", Lang::en, "Balcony door", "Balcony", "balcony_door"},
                                           LabelCase{"door", Lang::en, "Entrance door", "Door", "door"},
                                           LabelCase{"sliding", Lang::sq, "Rrëshqitëse", "Rrëshqitëse", "sliding"},
                                           LabelCase{"shutter", Lang::sr, "Samo roletna", "Roletna", "shutter"},
                                           LabelCase{"other", Lang::en, "Shutter only", "Shutter", "window"}));

} // namespace
} // namespace tesmaro::test
