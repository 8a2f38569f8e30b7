// Draft positions: one position of the sketch reading's answer, its clamps, the split of two
// coupled units, the fitting of field widths and the design a draft gives.
#include "features/quotes/editor/draft_position.h"

#include "engine/design_validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace tesmaro {
namespace {

// Feeds small JSON answers to DraftPosition and follows the result through its stages: fromJson
// clamps and defaults the values and notes doubts, splitCoupled separates units drawn side by side
// and fits the field widths, and design turns a draft into what the engine validates. The helpers
// here build the answers, and most rules are tables run by a parameterised test. Tests of splitAt
// and design often fill a DraftPosition by hand, which skips the clamps of fromJson. The expected
// numbers encode three sets of limits: those for reading, for splitting and for building.
Json draftColumn(double width, const char *opening = "tilt_turn", const char *handle = "right") {
    return {{"width_mm", width}, {"opening", opening}, {"handle_side", handle}};
}

// A window of the given size and columns, everything else missing.
Json draftAnswer(double width, double height, Json columns = Json::array()) {
    Json position = {{"width_mm", width}, {"height_mm", height}};
    // An empty list leaves the key out entirely, so the answer looks like one that did not mention
    // columns.
    if (!columns.empty()) position["columns"] = std::move(columns);
    return position;
}

// Gathers the widths into one vector, so that number, order and values of the fields are compared
// in a single check.
std::vector<double> draftWidths(const DraftPosition &draft) {
    std::vector<double> widths;
    for (const DraftColumn &column : draft.columns) widths.push_back(column.width);
    return widths;
}

// One answer with the numbers it must give. Cases leave out the fields they do not mention, which
// tests the defaults along the way.
struct DraftClampCase {
    const char *what;
    Json json;
    int qty;
    double width;
    double height;
    double extBottom;
};

void PrintTo(const DraftClampCase &c, std::ostream *os) { *os << c.what; }

class DraftReadClamps : public ::testing::TestWithParam<DraftClampCase> {};

TEST_P(DraftReadClamps, KeepTheReadingWithinItsLimits) {
    const DraftClampCase &c = GetParam();
    const DraftPosition draft = DraftPosition::fromJson(c.json);
    EXPECT_EQ(draft.qty, c.qty);
    EXPECT_DOUBLE_EQ(draft.width, c.width);
    EXPECT_DOUBLE_EQ(draft.height, c.height);
    EXPECT_DOUBLE_EQ(draft.extBottom, c.extBottom);
    // No case in the table sends a box size, so the default of 220 has to appear in all of them.
    EXPECT_DOUBLE_EQ(draft.box, 220);
}

// Read sizes are held to 200 to 8000 in width and 200 to 4000 in height, the quantity to 1 to 99
// and the extension to 0 to 150. A quantity is cut down to a whole number, so 2.7 gives 2, while
// the card rounds a typed one. The value 1e12 does not fit an int, so it must be limited before it
// is converted. Sizes keep their fractions.
INSTANTIATE_TEST_SUITE_P(
    Answers, DraftReadClamps,
    ::testing::Values(
        DraftClampCase{"width 150 reads as 200", {{"width_mm", 150}, {"height_mm", 1400}}, 1, 200, 1400, 0},
        DraftClampCase{"width 9000 reads as 8000", {{"width_mm", 9000}, {"height_mm", 1400}}, 1, 8000, 1400, 0},
        DraftClampCase{"height 5000 reads as 4000", {{"width_mm", 1200}, {"height_mm", 5000}}, 1, 1200, 4000, 0},
        DraftClampCase{"missing sizes read as the least", Json::object(), 1, 200, 200, 0},
        DraftClampCase{"qty 0 reads as 1", {{"qty", 0}, {"width_mm", 1000}, {"height_mm", 1000}}, 1, 1000, 1000, 0},
        DraftClampCase{"qty 150 reads as 99", {{"qty", 150}, {"width_mm", 1000}, {"height_mm", 1000}}, 99, 1000, 1000, 0},
        DraftClampCase{"qty 2.7 reads as 2", {{"qty", 2.7}, {"width_mm", 1000}, {"height_mm", 1000}}, 2, 1000, 1000, 0},
        DraftClampCase{"qty null reads as 1", {{"qty", nullptr}, {"width_mm", 1000}, {"height_mm", 1000}}, 1, 1000, 1000, 0},
        DraftClampCase{"qty of 1e12 reads as 99", {{"qty", 1e12}, {"width_mm", 1000}, {"height_mm", 1000}}, 99, 1000, 1000, 0},
        DraftClampCase{"real sizes stay real", {{"width_mm", 1234.5}, {"height_mm", 987.25}}, 1, 1234.5, 987.25, 0},
        DraftClampCase{"extension below 0 reads as 0", {{"ext_bottom_mm", -30}, {"width_mm", 1000}, {"height_mm", 1000}}, 1, 1000, 1000, 0},
        DraftClampCase{"extension 60 stays", {{"ext_bottom_mm", 60}, {"width_mm", 1000}, {"height_mm", 1000}}, 1, 1000, 1000, 60},
        DraftClampCase{"extension 900 reads as 150", {{"ext_bottom_mm", 900}, {"width_mm", 1000}, {"height_mm", 1000}}, 1, 1000, 1000, 150}));

TEST(DraftPosition, AnAnswerReadsIntoEveryField) {
    const Json answer = {{"label", "F2"},
                         {"kind", "door"},
                         {"qty", 3},
                         {"width_mm", 1000},
                         {"height_mm", 2100},
                         {"columns", {{{"width_mm", 1000}, {"opening", "door"}, {"handle_side", "left"},
                                       {"fill", "panel"}, {"frosted", true}}}},
                         {"shutter", true},
                         {"motor_side", "left"},
                         {"adapter", true},
                         {"raff", true},
                         {"ext_bottom_mm", 30},
                         {"insect_net", true},
                         {"outer_sill", true},
                         {"uncertain", {"width", 7, "qty", "width"}},
                         {"note", "Dorezë jashtë"}};
    const DraftPosition draft = DraftPosition::fromJson(answer);
    EXPECT_EQ(draft.label, QStringLiteral("F2"));
    EXPECT_EQ(draft.kind, QStringLiteral("door"));
    EXPECT_EQ(draft.note, QStringLiteral("Dorezë jashtë"));
    // The name is not part of an answer; it stays unset until someone enters one.
    EXPECT_FALSE(draft.name.has_value());
    EXPECT_TRUE(draft.adapter && draft.raff && draft.shutter && draft.insectNet && draft.outerSill);
    EXPECT_EQ(draft.motorSide, QStringLiteral("left"));
    EXPECT_EQ(draft.qty, 3);
    ASSERT_EQ(draft.columns.size(), 1u);
    // The handle is on the left, so the hinge is on the right and the door becomes doorInRight.
    // Panel and frosted may both be set by an answer.
    EXPECT_EQ(draft.columns[0], (DraftColumn{.width = 1000, .opening = Opening::doorInRight, .panel = true, .frosted = true}));
    // The number 7 is turned into text, the second "width" is dropped, and the rest keep their
    // order. At 1000 by 2100 the size can be built, so reading adds no doubt of its own.
    EXPECT_EQ(draft.uncertain, (QStringList{"width", "7", "qty"}));
}

struct DraftTextCase {
    const char *what;
    Json json;
    const char *label;
    const char *kind;
    const char *motorSide;
};

void PrintTo(const DraftTextCase &c, std::ostream *os) { *os << c.what; }

class DraftReadTexts : public ::testing::TestWithParam<DraftTextCase> {};

TEST_P(DraftReadTexts, TurnAnyLabelIntoTextAndReadTheKind) {
    const DraftTextCase &c = GetParam();
    const DraftPosition draft = DraftPosition::fromJson(c.json);
    EXPECT_EQ(draft.label, QString::fromUtf8(c.label));
    EXPECT_EQ(draft.kind, QString::fromUtf8(c.kind));
    EXPECT_EQ(draft.motorSide, QString::fromUtf8(c.motorSide));
}

// A label may come as a number and becomes text, while null counts as missing. A kind the program
// does not know is kept as it is instead of being refused; "balcony_door" is the exception and
// becomes a window. A motor side of "none" is read as right in an answer without a shutter.
INSTANTIATE_TEST_SUITE_P(
    Answers, DraftReadTexts,
    ::testing::Values(DraftTextCase{"a number label", {{"label", 3}}, "3", "window", "right"},
                      DraftTextCase{"a null label is missing", {{"label", nullptr}}, "", "window", "right"},
                      DraftTextCase{"no label", Json::object(), "", "window", "right"},
                      DraftTextCase{"balcony door is a window", {{"kind", "balcony_door"}}, "", "window", "right"},
                      DraftTextCase{"an unknown kind stays", {{"kind", "garage"}}, "", "garage", "right"},
                      DraftTextCase{"a null kind is a window", {{"kind", nullptr}}, "", "window", "right"},
                      DraftTextCase{"motor none reads as right", {{"motor_side", "none"}}, "", "window", "right"},
                      DraftTextCase{"motor left", {{"motor_side", "left"}}, "", "window", "left"}));

class DraftUnreadable : public ::testing::TestWithParam<Json> {};

// A missing or null value gets a default, but a value of the wrong type makes the whole answer
// fail with FormatError. Callers of fromJson have to be ready for that.
TEST_P(DraftUnreadable, AWrongTypeMakesTheAnswerUnreadable) {
    EXPECT_THROW((void)DraftPosition::fromJson(GetParam()), FormatError);
}

// Numbers sent as text are refused even where they could be converted, such as "1200". A wrong
// type inside a column counts as much as one at the top, and so does a column that is a bare
// number.
INSTANTIATE_TEST_SUITE_P(Answers, DraftUnreadable,
                         ::testing::Values(Json("a position"), Json({{"width_mm", "1200"}}), Json({{"qty", "2"}}),
                                           Json({{"kind", 4}}), Json({{"columns", "two"}}),
                                           Json({{"columns", {1200}}}), Json({{"columns", {{{"width_mm", true}}}}}),
                                           Json({{"uncertain", "width"}}), Json({{"ext_bottom_mm", "30"}})));

TEST(DraftPosition, WithoutColumnsOneFieldSpansTheWidth) {
    // The null value stands for leaving the key out, the other for an empty list; both have to
    // lead to the same single field.
    for (const Json &columns : {Json(), Json::array()}) {
        Json answer = draftAnswer(1300, 1400);
        if (!columns.is_null()) answer["columns"] = columns;
        const DraftPosition draft = DraftPosition::fromJson(answer);
        ASSERT_EQ(draft.columns.size(), 1u);
        // This default is tiltTurnRight, whereas a column read with a handle on the right becomes
        // tiltTurnLeft. The two paths do not share a default.
        EXPECT_EQ(draft.columns[0], (DraftColumn{.width = 1300, .opening = Opening::tiltTurnRight}));
    }
}

struct DraftOpeningCase {
    const char *kind;
    const char *opening;
    const char *handle;
    Opening expected;
};

void PrintTo(const DraftOpeningCase &c, std::ostream *os) {
    *os << c.kind << '/' << c.opening << '/' << c.handle;
}

class DraftOpenings : public ::testing::TestWithParam<DraftOpeningCase> {};

// An opening is named after its hinge, while an answer states the side of the handle, so left and
// right swap on the way.
TEST_P(DraftOpenings, NameTheHingeOppositeTheHandle) {
    const DraftOpeningCase &c = GetParam();
    EXPECT_EQ(DraftPosition::openingOf(QString::fromUtf8(c.kind), QString::fromUtf8(c.opening), QString::fromUtf8(c.handle)),
              c.expected);
    // The same through a whole answer.
    const Json answer = {{"kind", c.kind}, {"width_mm", 900}, {"height_mm", 1200},
                         {"columns", {{{"width_mm", 900}, {"opening", c.opening}, {"handle_side", c.handle}}}}};
    // fromJson has already turned "balcony_door" into "window" when it derives the opening,
    // whereas the direct call passes the raw kind. Both must agree.
    EXPECT_EQ(DraftPosition::fromJson(answer).columns[0].opening, c.expected);
}

// The swap holds for turn, tilt and turn, and door. Sliding fields keep the stated side, so a
// handle on the left gives slideLeft, and fixed and tilt ignore it. The opening "door" makes a
// door leaf only when the kind is door; in a window or balcony door it becomes a tilt and turn
// sash.
INSTANTIATE_TEST_SUITE_P(
    Table, DraftOpenings,
    ::testing::Values(DraftOpeningCase{"window", "fixed", "left", Opening::fixed},
                      DraftOpeningCase{"window", "fixed", "right", Opening::fixed},
                      DraftOpeningCase{"window", "tilt", "left", Opening::tilt},
                      DraftOpeningCase{"window", "slide", "left", Opening::slideLeft},
                      DraftOpeningCase{"sliding", "slide", "right", Opening::slideRight},
                      DraftOpeningCase{"window", "turn", "left", Opening::turnRight},
                      DraftOpeningCase{"window", "turn", "", Opening::turnLeft},
                      DraftOpeningCase{"door", "door", "left", Opening::doorInRight},
                      DraftOpeningCase{"door", "door", "right", Opening::doorInLeft},
                      DraftOpeningCase{"balcony_door", "door", "left", Opening::tiltTurnRight},
                      DraftOpeningCase{"window", "door", "right", Opening::tiltTurnLeft},
                      DraftOpeningCase{"window", "tilt_turn", "left", Opening::tiltTurnRight},
                      DraftOpeningCase{"window", "", "right", Opening::tiltTurnLeft}));

// The first field ends at 1190, within 30 of the stated width of 1200, yet another 1500 follows.
// The stated width therefore belongs to the first unit alone, and the second field is a unit of
// its own.
TEST(DraftPosition, CoupledUnitsSplitWhereTheFirstPrefixMeetsTheWidth) {
    Json answer = draftAnswer(1200, 1400, {draftColumn(1190), draftColumn(1500, "fixed")});
    answer["label"] = "2";
    answer["uncertain"] = {"qty"};
    answer["qty"] = 2;
    answer["shutter"] = true;
    answer["adapter"] = true;
    answer["insect_net"] = true;
    answer["note"] = "Dy njësi";
    const std::vector<DraftPosition> drafts = DraftPosition::fromJson(answer).splitCoupled();
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_EQ(drafts[0].label, QStringLiteral("2a"));
    EXPECT_EQ(drafts[1].label, QStringLiteral("2b"));
    // The first unit takes the sum of its own fields, 1190, and not the stated 1200.
    EXPECT_DOUBLE_EQ(drafts[0].width, 1190);
    EXPECT_DOUBLE_EQ(drafts[1].width, 1500);
    EXPECT_EQ(draftWidths(drafts[0]), (std::vector<double>{1190}));
    EXPECT_EQ(draftWidths(drafts[1]), (std::vector<double>{1500}));
    EXPECT_EQ(drafts[0].uncertain, (QStringList{"qty"}));
    // The doubt about the quantity goes to both units, as the value does. The second also doubts
    // its height, which was taken over from the first.
    EXPECT_EQ(drafts[1].uncertain, (QStringList{"qty", "height"}));
    // The new unit takes the common values and none of the first unit's own.
    EXPECT_EQ(drafts[1].kind, QStringLiteral("fixed"));
    // A unit whose fields are all fixed becomes the kind "fixed". Quantity, height and shutter are
    // common to both units; adapter, insect screen and note stay with the first.
    EXPECT_EQ(drafts[1].qty, 2);
    EXPECT_DOUBLE_EQ(drafts[1].height, 1400);
    EXPECT_TRUE(drafts[1].shutter);
    EXPECT_FALSE(drafts[1].adapter || drafts[1].insectNet);
    EXPECT_TRUE(drafts[1].note.isEmpty());
    EXPECT_TRUE(drafts[0].adapter && drafts[0].insectNet);
}

struct DraftLabelCase {
    const char *label;
    const char *first;
    const char *second;
};

void PrintTo(const DraftLabelCase &c, std::ostream *os) { *os << '"' << c.label << '"'; }

class DraftSplitLabels : public ::testing::TestWithParam<DraftLabelCase> {};

// Splitting appends "a" to the first label and "b" to the second. A label that already ends in "a"
// is not given another, so "4a" stays, while the second becomes "4ab".
TEST_P(DraftSplitLabels, MarkBothHalves) {
    const DraftLabelCase &c = GetParam();
    Json answer = draftAnswer(1200, 1400, {draftColumn(1190), draftColumn(1500)});
    answer["label"] = c.label;
    const std::vector<DraftPosition> drafts = DraftPosition::fromJson(answer).splitCoupled();
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_EQ(drafts[0].label, QString::fromUtf8(c.first));
    EXPECT_EQ(drafts[1].label, QString::fromUtf8(c.second));
    // The second field is a tilt and turn sash, so the new unit is a window, in contrast to a unit
    // of fixed fields.
    EXPECT_EQ(drafts[1].kind, QStringLiteral("window"));
}

INSTANTIATE_TEST_SUITE_P(Labels, DraftSplitLabels,
                         ::testing::Values(DraftLabelCase{"2", "2a", "2b"}, DraftLabelCase{"", "", ""},
                                           DraftLabelCase{"4a", "4a", "4ab"}));

// The stated width, the field widths as read, and the widths expected after fitting.
struct DraftFitCase {
    double width;
    std::vector<double> read;
    std::vector<double> fitted;
};

void PrintTo(const DraftFitCase &c, std::ostream *os) {
    *os << c.width << " of";
    for (double w : c.read) *os << ' ' << w;
}

class DraftFit : public ::testing::TestWithParam<DraftFitCase> {};

TEST_P(DraftFit, MakesTheFieldsAddUpToTheWidth) {
    const DraftFitCase &c = GetParam();
    Json columns = Json::array();
    for (double w : c.read) columns.push_back(draftColumn(w));
    const std::vector<DraftPosition> drafts = DraftPosition::fromJson(draftAnswer(c.width, 1400, columns)).splitCoupled();
    // A single draft proves that none of these answers was mistaken for coupled units before the
    // widths are compared.
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(draftWidths(drafts[0]), c.fitted);
}

// With 950 and 300 in 1000, the first field ends 50 short of the width, so there is no split, and
// scaling by 1000/1250 gives 760 and 240. With 600 and 100 the factor is 1000/700, rounded to 857
// and 143. Otherwise the earlier fields keep their widths and the last is set to the remainder:
// 1500 less 800 gives 700. A lone field takes the full width.
INSTANTIATE_TEST_SUITE_P(
    Widths, DraftFit,
    ::testing::Values(DraftFitCase{1000, {950, 300}, {760, 240}},          // no prefix within 30: scaled
                      DraftFitCase{1000, {500, 400}, {500, 500}},          // the last takes the rest
                      DraftFitCase{1000, {600, 100}, {857, 143}},          // a narrow field scales all
                      DraftFitCase{1000, {1000}, {1000}},
                      DraftFitCase{900, {1200}, {900}},
                      DraftFitCase{1000, {0, 0}, {500, 500}},              // no widths: equal weights
                      DraftFitCase{1500, {400, 400, 400}, {400, 400, 700}},
                      DraftFitCase{1000, {700, 340}, {700, 300}}));         // within 50: no split

TEST(DraftPosition, SplittingAtAFieldKeepsTheFieldsBefore) {
    DraftPosition draft = DraftPosition::fromJson(
        draftAnswer(2400, 1400, {draftColumn(800), draftColumn(800, "fixed"), draftColumn(800, "fixed")}));
    draft.label = QStringLiteral("F1");
    // The argument is the number of fields that stay. The draft is shortened in place and the rest
    // comes back as a new draft, so both its width and its label change with this call.
    std::optional<DraftPosition> next = draft.splitAt(1);
    ASSERT_TRUE(next.has_value());
    EXPECT_DOUBLE_EQ(draft.width, 800);
    EXPECT_DOUBLE_EQ(next->width, 1600);
    EXPECT_EQ(draftWidths(*next), (std::vector<double>{800, 800}));
    EXPECT_EQ(next->kind, QStringLiteral("fixed"));
    EXPECT_EQ(draft.label, QStringLiteral("F1a"));
    EXPECT_EQ(next->label, QStringLiteral("F1b"));
    // Only from 1 to the count less one.
    EXPECT_FALSE(draft.splitAt(1).has_value());
    // The first draft has one field left and cannot be split at all. The second has two, so 1
    // would be the one valid place and both 0 and 2 are refused.
    EXPECT_FALSE(next->splitAt(0).has_value());
    EXPECT_FALSE(next->splitAt(2).has_value());
}

// Widths and doubts expected on both sides of a split behind the first field.
struct DraftSplitWidthCase {
    const char *what;
    std::vector<double> columns;
    double firstWidth;
    double secondWidth;
    bool firstDoubt;
    bool secondDoubt;
};

void PrintTo(const DraftSplitWidthCase &c, std::ostream *os) { *os << c.what; }

class DraftSplitWidths : public ::testing::TestWithParam<DraftSplitWidthCase> {};

// A split draft is kept within the reading's limits; a clamped or unbuildable width is doubted.
TEST_P(DraftSplitWidths, StayWithinTheReadingsLimits) {
    const DraftSplitWidthCase &c = GetParam();
    DraftPosition draft;
    draft.width = 0;
    for (double w : c.columns) {
        draft.columns.push_back({.width = w});
        // The total is the sum of the fields, so any change of width seen below comes from the
        // split and its limits, not from fitting.
        draft.width += w;
    }
    draft.height = 1400;
    const std::optional<DraftPosition> next = draft.splitAt(1);
    ASSERT_TRUE(next.has_value());
    EXPECT_DOUBLE_EQ(draft.width, c.firstWidth);
    EXPECT_DOUBLE_EQ(next->width, c.secondWidth);
    // The only field of the second unit has to follow a clamped width, or field and unit would no
    // longer match.
    EXPECT_DOUBLE_EQ(next->columns.back().width, c.secondWidth);
    EXPECT_EQ(draft.isUncertain(QStringLiteral("width")), c.firstDoubt);
    EXPECT_EQ(next->isUncertain(QStringLiteral("width")), c.secondDoubt);
}

// Two ranges apply. Outside 200 to 8000 the width is changed and doubted: 120 becomes 200 and 8500
// becomes 8000. Inside that range but beyond what can be built, such as 250 or 6500, it is kept
// and doubted. The doubt goes to the unit concerned and not to its neighbour.
INSTANTIATE_TEST_SUITE_P(
    Splits, DraftSplitWidths,
    ::testing::Values(DraftSplitWidthCase{"both buildable", {900, 1200}, 900, 1200, false, false},
                      DraftSplitWidthCase{"second too narrow", {1000, 120}, 1000, 200, false, true},
                      DraftSplitWidthCase{"second between reading and building", {1000, 250}, 1000, 250, false, true},
                      DraftSplitWidthCase{"second too wide", {1000, 8500}, 1000, 8000, false, true},
                      DraftSplitWidthCase{"second wider than built", {1000, 6500}, 1000, 6500, false, true},
                      DraftSplitWidthCase{"first too narrow", {100, 1000}, 200, 1000, true, false}));

TEST(DraftPosition, ACoupledSplitBeyondTheLimitsIsClampedAndDoubted) {
    // 7990 is within 30 of the width; the rest reads as a unit wider than any reading.
    const std::vector<DraftPosition> drafts =
        DraftPosition::fromJson(draftAnswer(8000, 1400, {draftColumn(7990), draftColumn(9000)})).splitCoupled();
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_DOUBLE_EQ(drafts[1].width, 8000);
    // The clamp from 9000 to 8000 adds "width"; "height" follows because the second unit took its
    // height from the first.
    EXPECT_EQ(drafts[1].uncertain, (QStringList{"width", "height"}));
}

// An answer and the exact list of doubts it must end up with, including any it brought along.
struct DraftBuildCase {
    const char *what;
    Json json;
    QStringList uncertain;
};

void PrintTo(const DraftBuildCase &c, std::ostream *os) { *os << c.what; }

class DraftBeyondBuilding : public ::testing::TestWithParam<DraftBuildCase> {};

// Within the reading's limits but beyond what the engine builds: the card must flag it.
TEST_P(DraftBeyondBuilding, IsDoubted) {
    const DraftBuildCase &c = GetParam();
    const DraftPosition draft = DraftPosition::fromJson(c.json);
    EXPECT_EQ(draft.uncertain, c.uncertain);
    // Whatever is not doubted, the engine accepts.
    const std::vector<std::string> problems = validateDesign(draft.design());
    // Only the two size problems count here; whatever else the validation may report has no
    // bearing on the doubts.
    const bool refused = std::find(problems.begin(), problems.end(), "too_small") != problems.end() ||
                         std::find(problems.begin(), problems.end(), "too_large") != problems.end();
    // This ties the doubts to the engine in both directions: a refused size must be doubted, and a
    // doubted size must be refused. Changing the limits on one side alone breaks the test.
    EXPECT_EQ(refused, !c.uncertain.isEmpty());
}

// The height limit of 4000 covers the whole unit. A height of 3800 with the default box of 220
// makes 4020, and 3900 with an extension of 120 makes 4020 as well, so both are too tall although
// the height alone would pass. In width, 6000 is still accepted and 6001 is not. A doubt the
// answer already had is not added twice.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DraftBeyondBuilding,
    ::testing::Values(
        DraftBuildCase{"buildable", {{"width_mm", 6000}, {"height_mm", 4000}}, {}},
        DraftBuildCase{"too wide", {{"width_mm", 6001}, {"height_mm", 1400}}, {"width"}},
        DraftBuildCase{"too narrow", {{"width_mm", 250}, {"height_mm", 1400}}, {"width"}},
        DraftBuildCase{"too low", {{"width_mm", 1000}, {"height_mm", 200}}, {"height"}},
        DraftBuildCase{"too tall with its box",
                       {{"width_mm", 1000}, {"height_mm", 3800}, {"shutter", true}}, {"height"}},
        DraftBuildCase{"too tall with its extension",
                       {{"width_mm", 1000}, {"height_mm", 3900}, {"ext_bottom_mm", 120}}, {"height"}},
        DraftBuildCase{"doubted already",
                       {{"width_mm", 7000}, {"height_mm", 1400}, {"uncertain", {"width"}}}, {"width"}}));

struct DraftAdapterCase {
    std::vector<Opening> openings;
    bool canAdapter;
    int passive;
};

void PrintTo(const DraftAdapterCase &c, std::ostream *os) {
    for (Opening o : c.openings) *os << o.name() << ' ';
}

class DraftAdapter : public ::testing::TestWithParam<DraftAdapterCase> {};

TEST_P(DraftAdapter, NeedsTwoOpeningFieldsAndSetsThePassiveSash) {
    const DraftAdapterCase &c = GetParam();
    DraftPosition draft;
    draft.width = 600.0 * static_cast<double>(c.openings.size());
    draft.height = 1400;
    // The adapter is asked for in every case, so the table shows when the design refuses the wish.
    draft.adapter = true;
    for (Opening opening : c.openings) draft.columns.push_back({.width = 600, .opening = opening});
    EXPECT_EQ(draft.canAdapter(), c.canAdapter);
    const Design design = draft.design();
    const Division *division = design.root()->asDivision();
    ASSERT_NE(division, nullptr);
    // The design carries the adapter only where canAdapter allows it; the flag in the draft is not
    // enough.
    EXPECT_EQ(division->adapter(), c.canAdapter);
    EXPECT_EQ(division->passive(), c.passive);
}

// An adapter needs exactly two fields, and both must open; one fixed field or a third sash rules
// it out. Of a tilt and turn sash beside one that just turns, the latter is passive, wherever it
// stands. If both just turn, it is the second, at index 1. The index is set even when there is no
// adapter.
INSTANTIATE_TEST_SUITE_P(
    Fields, DraftAdapter,
    ::testing::Values(DraftAdapterCase{{Opening::tiltTurnLeft, Opening::turnRight}, true, 1},
                      DraftAdapterCase{{Opening::turnLeft, Opening::tiltTurnRight}, true, 0},
                      DraftAdapterCase{{Opening::turnLeft, Opening::turnRight}, true, 1},
                      DraftAdapterCase{{Opening::fixed, Opening::turnRight}, false, 1},
                      DraftAdapterCase{{Opening::turnLeft, Opening::fixed}, false, 0},
                      DraftAdapterCase{{Opening::turnLeft, Opening::turnLeft, Opening::turnRight}, false, 0}));

TEST(DraftPosition, TheDesignCarriesEveryFieldAndTheIds) {
    DraftPosition draft;
    draft.width = 1800;
    draft.height = 1500;
    draft.extBottom = 30;
    draft.columns = {{.width = 600, .opening = Opening::fixed, .frosted = true},
                     {.width = 700, .opening = Opening::tiltTurnLeft, .panel = true},
                     {.width = 500, .opening = Opening::tilt, .panel = true, .frosted = true}};
    const Design design = draft.design({.frostedGlass = "g-matt", .shutterArticle = "rol", .shutterColor = "c-1"});
    EXPECT_DOUBLE_EQ(design.width(), 1800);
    EXPECT_DOUBLE_EQ(design.height(), 1500);
    EXPECT_DOUBLE_EQ(design.extBottom(), 30);
    // The draft knows an extension at the bottom only, so the other three sides have to stay at 0.
    EXPECT_DOUBLE_EQ(design.extTop() + design.extLeft() + design.extRight(), 0);
    // Ids for a shutter are passed in, but the draft does not ask for one, and the ids alone must
    // not create it.
    EXPECT_FALSE(design.shutter().has_value());
    EXPECT_FALSE(design.shutterOnly());
    EXPECT_FALSE(design.threshold());
    const Division *division = design.root()->asDivision();
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(division->id(), "S1");
    EXPECT_EQ(division->axis(), SplitAxis::vertical);
    ASSERT_EQ(division->parts().size(), 3u);
    // Checks one field of the division. The ids are "A" with a number from 1 upwards, in the order
    // of the columns, and the widths pass through unchanged because 600, 700 and 500 add up to the
    // 1800 of the draft.
    const auto expectLeaf = [&](std::size_t i, const char *id, Opening opening, Fill fill,
                                std::optional<std::string> glass) {
        SCOPED_TRACE(id);
        EXPECT_DOUBLE_EQ(division->parts()[i].size, draft.columns[i].width);
        const Leaf *leaf = division->parts()[i].field->asLeaf();
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->id(), id);
        EXPECT_EQ(leaf->opening(), opening);
        EXPECT_EQ(leaf->fill(), fill);
        EXPECT_EQ(leaf->glassId(), glass);
        EXPECT_FALSE(leaf->panelModel().has_value());
    };
    expectLeaf(0, "A1", Opening::fixed, Fill::glass, "g-matt");
    // A panel that is not frosted names no glass, even though an id for frosted glass was
    // supplied.
    expectLeaf(1, "A2", Opening::tiltTurnLeft, Fill::panel, std::nullopt);
    // Both set by the answer: a panel that still carries the frosted glass.
    expectLeaf(2, "A3", Opening::tilt, Fill::panel, "g-matt");
    EXPECT_TRUE(validateDesign(design).empty());

    // Without ids (the card's drawing) a frosted field has no glass of its own.
    const Design drawn = draft.design();
    const Leaf *plain = drawn.root()->asDivision()->parts()[0].field->asLeaf();
    EXPECT_FALSE(plain->glassId().has_value());
}

TEST(DraftPosition, OneFieldIsALeafOfItsOwn) {
    DraftPosition draft;
    draft.width = 900;
    draft.height = 1200;
    draft.columns = {{.width = 900, .opening = Opening::turnRight}};
    const Design design = draft.design();
    // With a single field the root is the leaf itself and no division is wrapped around it. Code
    // that walks a design has to handle both forms.
    const Leaf *leaf = design.root()->asLeaf();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->id(), "A1");
    EXPECT_EQ(leaf->opening(), Opening::turnRight);
}

struct DraftThresholdCase {
    const char *kind;
    bool outerSill;
    double height;
    bool threshold;
};

void PrintTo(const DraftThresholdCase &c, std::ostream *os) {
    *os << c.kind << (c.outerSill ? " with sill at " : " at ") << c.height;
}

class DraftThreshold : public ::testing::TestWithParam<DraftThresholdCase> {};

TEST_P(DraftThreshold, ForDoorsAndTallWindowsWithASill) {
    const DraftThresholdCase &c = GetParam();
    DraftPosition draft;
    draft.kind = QString::fromUtf8(c.kind);
    draft.outerSill = c.outerSill;
    draft.width = 1000;
    draft.height = c.height;
    // One field with its default opening is enough, because the threshold follows from the kind,
    // the sill and the height.
    draft.columns = {{.width = 1000}};
    EXPECT_EQ(draft.design().threshold(), c.threshold);
}

// A door gets a threshold without a sill. A window needs both the sill and enough height: 1900 is
// tall enough and 1800 is not, so the limit lies between them. The sliding unit is tested with a
// sill and at 2200 only.
INSTANTIATE_TEST_SUITE_P(Kinds, DraftThreshold,
                         ::testing::Values(DraftThresholdCase{"window", true, 2000, true},
                                           DraftThresholdCase{"window", true, 1900, true},
                                           DraftThresholdCase{"window", true, 1800, false},
                                           DraftThresholdCase{"window", false, 2000, false},
                                           DraftThresholdCase{"door", false, 2100, true},
                                           DraftThresholdCase{"sliding", true, 2200, true}));

// The drive as drawn, followed by the drive, side and box the design must show for it.
struct DraftShutterCase {
    const char *motorSide;
    double box;
    bool raff;
    ShutterDrive drive;
    const char *side;
    double designBox;
};

void PrintTo(const DraftShutterCase &c, std::ostream *os) { *os << "motor " << c.motorSide << " box " << c.box; }

class DraftShutter : public ::testing::TestWithParam<DraftShutterCase> {};

TEST_P(DraftShutter, FollowsTheDrawnDrive) {
    const DraftShutterCase &c = GetParam();
    DraftPosition draft;
    draft.width = 1200;
    draft.height = 1400;
    draft.columns = {{.width = 1200}};
    draft.shutter = true;
    draft.motorSide = QString::fromUtf8(c.motorSide);
    draft.box = c.box;
    draft.raff = c.raff;
    const Design design = draft.design({.shutterArticle = "rol", .shutterColor = "c-anth"});
    ASSERT_TRUE(design.shutter().has_value());
    // Comparing the whole shutter also pins what the table does not vary: the mount is at the top,
    // and article and colour come from the ids passed to design.
    EXPECT_EQ(*design.shutter(), Shutter(c.raff, c.side, ShutterMount::top, c.designBox, c.drive, "rol", "c-anth"));
}

// A motor side of "none" means a strap, which is placed on the right; left and right mean a motor
// on that side. A box of 0 counts as not given and becomes 220, while 250 is kept.
INSTANTIATE_TEST_SUITE_P(Drives, DraftShutter,
                         ::testing::Values(DraftShutterCase{"none", 220, false, ShutterDrive::strap, "right", 220},
                                           DraftShutterCase{"left", 250, true, ShutterDrive::motor, "left", 250},
                                           DraftShutterCase{"right", 0, false, ShutterDrive::motor, "right", 220}));

} // namespace
} // namespace tesmaro
