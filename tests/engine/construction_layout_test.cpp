/*
 * Compares the rectangles and panes that Construction::of derives from a design with worked-out
 * values. A table row holds a factory for the design and the expected lists, and the parameterised
 * test walks them in step with the actual lists, so their order is checked too. The separate tests
 * cover what the table has no column for, such as an adapter flag without effect, glass ids,
 * shutter-only designs and a geometry other than the default.
 */
#include "engine/construction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

// The rectangles are derived from the outside in. With the default geometry a cell 1000 wide loses
// 64 at each frame side, giving a light of 872; the sash laps 8 over the light on each side (888),
// and its glass starts 76 inside it (736). A fixed leaf has no sash, and its glass equals its
// light.
struct LeafExpect {
    const char *id;
    bool passive;
    Box cell;
    Box light;
    std::optional<Box> sash;
    Box glass;
};

// A bar belongs to a division and takes its id plus a suffix, as in "S1.1" for the first bar of
// S1. The box is centred on the boundary between two parts: 84 wide around 650 starts at 608.
struct DividerExpect {
    const char *id;
    SplitAxis axis;
    Box box;
};

// An adapter carries the id of the division itself, without a bar suffix. Its box is 58.8 wide,
// centred on the shared boundary (650 − 29.4 = 620.6), and spans the height of the sashes, not
// that of the lights.
struct AdapterExpect {
    const char *id;
    Box box;
};

// A pane is the glass box less 24 in each direction, so 736 × 936 becomes 712 × 912. The result
// stops at 0 when the glass is narrower than that.
struct PaneExpect {
    const char *leafId;
    double width;
    double height;
};

struct LayoutCase {
    // Free text with spaces, shown through PrintTo. GoogleTest accepts only letters, digits and
    // underscores in a test name, which is why the suite names its cases by index.
    const char *name;
    // Called in the test body, so the design is built when its case runs and not while the suite
    // is being registered.
    std::function<Design()> design;
    std::vector<LeafExpect> leaves;
    std::vector<DividerExpect> dividers;
    std::vector<AdapterExpect> adapters;
    std::vector<PaneExpect> panes;
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

::testing::AssertionResult sameBox(const Box &actual, const Box &expected) {
    // Absolute tolerance for values such as 650 − 0.35 * 84, which need not equal the literal
    // 620.6 bit for bit. A NaN fails as well, because every comparison with it is false.
    const double eps = 1e-9;
    if (std::abs(actual.x - expected.x) < eps && std::abs(actual.y - expected.y) < eps &&
        std::abs(actual.w - expected.w) < eps && std::abs(actual.h - expected.h) < eps) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.toString();
}

// The hero drawing of the sign-in page: a fixed top light over two tilt-and-turn sashes.
Design heroDesign() {
    // The inner division has to exist first, since the outer one holds a pointer to it as its
    // second part. Part sizes add up to the extent they divide: 700 + 700 = 1400 across and 380 +
    // 1120 = 1500 down.
    const auto sashes = std::make_shared<const Division>(
        "S2", SplitAxis::vertical,
        std::vector<Part>{{700, std::make_shared<const Leaf>("A2", Opening::tiltTurnLeft)},
                          {700, std::make_shared<const Leaf>("A3", Opening::tiltTurnRight)}});
    const auto root = std::make_shared<const Division>(
        "S", SplitAxis::horizontal,
        std::vector<Part>{{380, std::make_shared<const Leaf>("A1", Opening::fixed)}, {1120, sashes}});
    return Design(1400, 1500, root);
}

// The same two columns as the plain table case, but with the root division rebuilt as an adapter
// pair whose part 0 is passive. The parts are shared and only the flags change, so any difference
// in layout comes from the coupling.
Design columnsAdapter() {
    const auto d = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
    const auto &s1 = *d.root()->asDivision();
    return d.copyWith({.root = std::make_shared<const Division>(s1.copyWith({.adapter = true, .passive = 0}))});
}

class ConstructionLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ConstructionLayout, MatchesTheTable) {
    const auto &c = GetParam();
    const auto construction = Construction::of(c.design(), SystemGeometry());

    // Sizes are asserted before the loops because the actual lists are indexed with the expected
    // count. With a mere expectation, a short list would be read past its end.
    ASSERT_EQ(construction.leafLayouts().size(), c.leaves.size());
    for (std::size_t i = 0; i < c.leaves.size(); ++i) {
        const auto &e = c.leaves[i];
        const auto &l = construction.leafLayouts()[i];
        // Adds the leaf id to the failures of this pass, since sameBox reports only the two boxes.
        SCOPED_TRACE(e.id);
        EXPECT_EQ(l.leaf->id(), e.id);
        EXPECT_EQ(l.passive, e.passive);
        EXPECT_TRUE(sameBox(l.cell, e.cell));
        EXPECT_TRUE(sameBox(l.light, e.light));
        // Must stop the test on a mismatch: the next step dereferences the actual sash whenever
        // one is expected.
        ASSERT_EQ(l.sash.has_value(), e.sash.has_value());
        if (e.sash) {
            EXPECT_TRUE(sameBox(*l.sash, *e.sash));
        }
        EXPECT_TRUE(sameBox(l.glass, e.glass));
    }

    ASSERT_EQ(construction.dividers().size(), c.dividers.size());
    for (std::size_t i = 0; i < c.dividers.size(); ++i) {
        const auto &d = construction.dividers()[i];
        SCOPED_TRACE(c.dividers[i].id);
        EXPECT_EQ(d.id, c.dividers[i].id);
        EXPECT_EQ(d.axis, c.dividers[i].axis);
        EXPECT_TRUE(sameBox(d.box, c.dividers[i].box));
    }

    // Ids and boxes are parallel lists, where index i in both means the same adapter, so both
    // sizes are checked before one loop reads them.
    ASSERT_EQ(construction.adapterIds().size(), c.adapters.size());
    ASSERT_EQ(construction.adapterBoxes().size(), c.adapters.size());
    for (std::size_t i = 0; i < c.adapters.size(); ++i) {
        EXPECT_EQ(construction.adapterIds()[i], c.adapters[i].id);
        EXPECT_TRUE(sameBox(construction.adapterBoxes()[i], c.adapters[i].box));
    }

    ASSERT_EQ(construction.panes().size(), c.panes.size());
    for (std::size_t i = 0; i < c.panes.size(); ++i) {
        const auto &p = construction.panes()[i];
        SCOPED_TRACE(c.panes[i].leafId);
        EXPECT_EQ(p.leafId, c.panes[i].leafId);
        EXPECT_DOUBLE_EQ(p.width, c.panes[i].width);
        EXPECT_DOUBLE_EQ(p.height, c.panes[i].height);
    }
}

// In plain columns each light ends 42 before the boundary, half of the 84 bar: 650 − 64 − 42 =
// 544. Coupled on an adapter it ends only 10 before it: 650 − 64 − 10 = 576. With a threshold the
// bottom takes 20 in place of 64, so the light is 1200 − 64 − 20 = 1116 high. In the 200 wide case
// the sash is 88 and its two faces need 152, so the glass collapses to width 0 at the middle, 56 +
// 44 = 100.
INSTANTIATE_TEST_SUITE_P(
    DefaultGeometry, ConstructionLayout,
    ::testing::Values(
        LayoutCase{"single 1000 x 1200 tilt-turn right",
                   [] { return Design::single(1000, 1200, Opening::tiltTurnRight); },
                   {{"A1", false, {0, 0, 1000, 1200}, {64, 64, 872, 1072}, Box{56, 56, 888, 1088},
                     {132, 132, 736, 936}}},
                   {},
                   {},
                   {{"A1", 712, 912}}},
        LayoutCase{"single 1000 x 1200 fixed", [] { return Design::single(1000, 1200, Opening::fixed); },
                   {{"A1", false, {0, 0, 1000, 1200}, {64, 64, 872, 1072}, std::nullopt, {64, 64, 872, 1072}}},
                   {},
                   {},
                   {{"A1", 848, 1048}}},
        LayoutCase{"single 1000 x 1200 with threshold",
                   [] { return Design::single(1000, 1200).copyWith({.threshold = true}); },
                   {{"A1", false, {0, 0, 1000, 1200}, {64, 64, 872, 1116}, Box{56, 56, 888, 1132},
                     {132, 132, 736, 980}}},
                   {},
                   {},
                   {{"A1", 712, 956}}},
        LayoutCase{"columns 1300 x 1400",
                   [] { return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400); },
                   {{"A1", false, {0, 0, 650, 1400}, {64, 64, 544, 1272}, Box{56, 56, 560, 1288},
                     {132, 132, 408, 1136}},
                    {"A2", false, {650, 0, 650, 1400}, {692, 64, 544, 1272}, Box{684, 56, 560, 1288},
                     {760, 132, 408, 1136}}},
                   {{"S1.1", SplitAxis::vertical, {608, 64, 84, 1272}}},
                   {},
                   {{"A1", 384, 1112}, {"A2", 384, 1112}}},
        LayoutCase{"columns 1300 x 1400 coupled on an adapter, passive 0", columnsAdapter,
                   {{"A1", true, {0, 0, 650, 1400}, {64, 64, 576, 1272}, Box{56, 56, 592, 1288},
                     {132, 132, 440, 1136}},
                    {"A2", false, {650, 0, 650, 1400}, {660, 64, 576, 1272}, Box{652, 56, 592, 1288},
                     {728, 132, 440, 1136}}},
                   {},
                   {{"S1", {620.6, 56, 58.8, 1288}}},
                   {{"A1", 416, 1112}, {"A2", 416, 1112}}},
        LayoutCase{"top light over two sashes: bars interleave with the parts", heroDesign,
                   {{"A1", false, {0, 0, 1400, 380}, {64, 64, 1272, 274}, std::nullopt, {64, 64, 1272, 274}},
                    {"A2", false, {0, 380, 700, 1120}, {64, 422, 594, 1014}, Box{56, 414, 610, 1030},
                     {132, 490, 458, 878}},
                    {"A3", false, {700, 380, 700, 1120}, {742, 422, 594, 1014}, Box{734, 414, 610, 1030},
                     {810, 490, 458, 878}}},
                   {{"S.1", SplitAxis::horizontal, {64, 338, 1272, 84}},
                    {"S2.1", SplitAxis::vertical, {658, 422, 84, 1014}}},
                   {},
                   {{"A1", 1248, 250}, {"A2", 434, 854}, {"A3", 434, 854}}},
        LayoutCase{"fixed light narrower than twice the clearance",
                   [] { return Design::single(150, 1200, Opening::fixed); },
                   {{"A1", false, {0, 0, 150, 1200}, {64, 64, 22, 1072}, std::nullopt, {64, 64, 22, 1072}}},
                   {},
                   {},
                   {{"A1", 0, 1048}}},
        LayoutCase{"sash narrower than its two faces collapses, never negative",
                   [] { return Design::single(200, 1200, Opening::tiltTurnRight); },
                   {{"A1", false, {0, 0, 200, 1200}, {64, 64, 72, 1072}, Box{56, 56, 88, 1088},
                     {100, 132, 0, 936}}},
                   {},
                   {},
                   {{"A1", 0, 912}}}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(ConstructionLayout, TextsOfTheExampleBoxes) {
    const auto single = Construction::of(Design::single(1000, 1200), SystemGeometry());
    const auto &a1 = single.leafLayouts().at(0);
    EXPECT_EQ(a1.light.toString(), "Box(64.0, 64.0, 872.0 × 1072.0)");
    // Dereferencing relies on Design::single giving a leaf with a sash when no opening is passed.
    EXPECT_EQ(a1.sash->toString(), "Box(56.0, 56.0, 888.0 × 1088.0)");
    EXPECT_EQ(a1.glass.toString(), "Box(132.0, 132.0, 736.0 × 936.0)");

    const auto coupled = Construction::of(columnsAdapter(), SystemGeometry());
    EXPECT_EQ(coupled.adapterBoxes().at(0).toString(), "Box(620.6, 56.0, 58.8 × 1288.0)");
    EXPECT_EQ(coupled.leafLayouts().at(1).light.toString(), "Box(660.0, 64.0, 576.0 × 1272.0)");

    const auto columns =
        Construction::of(Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400), SystemGeometry());
    EXPECT_EQ(columns.dividers().at(0).box.toString(), "Box(608.0, 64.0, 84.0 × 1272.0)");
}

// Mirrors the coupled table case with passive 1. Only the passive flag moves to the second leaf;
// the adapter stays on the boundary at the same 620.6, so its box does not depend on which sash is
// passive.
TEST(ConstructionLayout, PassiveSashOnTheRightMeetsOnItsLeftEdge) {
    const auto d = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
    const auto coupled = d.copyWith(
        {.root = std::make_shared<const Division>(d.root()->asDivision()->copyWith({.adapter = true, .passive = 1}))});
    const auto c = Construction::of(coupled, SystemGeometry());
    EXPECT_FALSE(c.leafLayouts().at(0).passive);
    EXPECT_TRUE(c.leafLayouts().at(1).passive);
    ASSERT_EQ(c.adapterBoxes().size(), 1u);
    EXPECT_TRUE(sameBox(c.adapterBoxes()[0], {620.6, 56, 58.8, 1288}));
    EXPECT_EQ(c.adapterIds()[0], "S1");
}

TEST(ConstructionLayout, AdapterFlagThatDoesNotApplyKeepsTheMullion) {
    // A fixed second leaf makes the pair no adapter: the division is laid out with its bar.
    const auto d = Design::columns({Opening::tiltTurnLeft, Opening::fixed}, 1300, 1400);
    // Only the flag is set here, while the openings stay as they are. The layout has to look at
    // both leaves and not trust the flag alone.
    const auto flagged = d.copyWith(
        {.root = std::make_shared<const Division>(d.root()->asDivision()->copyWith({.adapter = true}))});
    const auto c = Construction::of(flagged, SystemGeometry());
    ASSERT_EQ(c.dividers().size(), 1u);
    EXPECT_EQ(c.dividers()[0].id, "S1.1");
    EXPECT_TRUE(c.adapterBoxes().empty());
    EXPECT_FALSE(c.leafLayouts()[0].passive);
}

TEST(ConstructionLayout, GlassIdAndPanelReachThePanes) {
    // The first leaf is a panel without a glass id, the second is glass with "g-7". The pair shows
    // that fill and id are taken per leaf and that a missing id stays empty.
    const auto root = std::make_shared<const Division>(
        "S1", SplitAxis::vertical,
        std::vector<Part>{{500, std::make_shared<const Leaf>("A1", Opening::doorInLeft, Fill::panel, "P12")},
                          {500, std::make_shared<const Leaf>("A2", Opening::fixed, Fill::glass, std::nullopt, "g-7")}});
    const auto c = Construction::of(Design(1000, 2100, root), SystemGeometry());
    ASSERT_EQ(c.panes().size(), 2u);
    EXPECT_TRUE(c.panes()[0].panel);
    EXPECT_EQ(c.panes()[0].glassId, std::nullopt);
    EXPECT_FALSE(c.panes()[1].panel);
    EXPECT_EQ(c.panes()[1].glassId, "g-7");
}

TEST(ConstructionLayout, ShutterOnlyGivesSixEmptyLists) {
    const auto design = Design::shutterAlone(Shutter(), 1200, 1400);
    const auto c = Construction::of(design, SystemGeometry());
    EXPECT_TRUE(c.adapterIds().empty());
    EXPECT_TRUE(c.adapterBoxes().empty());
    EXPECT_TRUE(c.leafLayouts().empty());
    EXPECT_TRUE(c.dividers().empty());
    EXPECT_TRUE(c.pieces().empty());
    EXPECT_TRUE(c.panes().empty());
    // Even with no layout to compute, the construction still hands back the design and geometry it
    // was made from.
    EXPECT_TRUE(c.design().isSameAs(design));
    EXPECT_EQ(c.geometry(), SystemGeometry());
}

TEST(ConstructionLayout, KeepsDesignAndGeometry) {
    const auto design = Design::single(1000, 1200);
    // These values differ from the defaults, so a result that ignored the argument would show. The
    // light is 1000 − 2 * 70 = 860 wide.
    const SystemGeometry geometry(70, 80, 74, 6, 22, 0, 1, 10, 11, 20, false);
    const auto c = Construction::of(design, geometry);
    EXPECT_TRUE(c.design().isSameAs(design));
    EXPECT_EQ(c.geometry(), geometry);
    EXPECT_TRUE(sameBox(c.leafLayouts()[0].light, {70, 70, 860, 1060}));
    // Light plus two overlaps of 6, less two sash faces of 74, less the pane deduction of 22,
    // which gives 702.
    EXPECT_DOUBLE_EQ(c.panes()[0].width, 860 + 12 - 148 - 22);
}

} // namespace
} // namespace tesmaro
