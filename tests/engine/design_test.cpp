/*
 * Exercises a design tree and the values hung on it: factories, derived heights and leaf lists,
 * copyWith, equality and constructor refusals. A Design carries a frame size, extensions, an
 * optional shutter and a root field, which is a Leaf or a Division whose parts pair a size with
 * another field. Tests build one through a factory or the tree builders, then read it back through
 * accessors or compare whole fields by content. Changes go through copyWith, which returns a new
 * object beside the source, and a table of cases drives the adapter rules.
 */
#include "engine/design.h"

#include "design_builders.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using namespace tesmaro::testing;

// The opening falls back to tiltTurnRight and a third argument replaces it. Comparing the
// dereferenced roots checks the leaf as a whole, since field equality looks at content and not at
// addresses.
TEST(DesignFactories, SingleIsOneGlassLeafA1) {
    const auto d = Design::single(1300, 1400);
    EXPECT_EQ(d.width(), 1300);
    EXPECT_EQ(d.height(), 1400);
    EXPECT_EQ(*d.root(), *leaf("A1", Opening::tiltTurnRight));
    EXPECT_FALSE(d.threshold());
    EXPECT_FALSE(d.shutter());
    EXPECT_FALSE(d.shutterOnly());
    EXPECT_EQ(d.extBottom() + d.extTop() + d.extLeft() + d.extRight(), 0);
    EXPECT_EQ(asLeaf(Design::single(900, 900, Opening::tilt).root()).opening(), Opening::tilt);
}

// The width is shared equally, 1300 / 2 = 650, and leaves are numbered from A1 in the order of the
// openings passed in. The adapter flag stays off even though both parts are sashes that open, so a
// caller has to set it explicitly.
TEST(DesignFactories, ColumnsOfTwoOpeningsSplit1300Into650And650) {
    const auto d = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
    const auto &s1 = asDivision(d.root());
    EXPECT_EQ(s1.id(), "S1");
    EXPECT_EQ(s1.axis(), SplitAxis::vertical);
    EXPECT_FALSE(s1.adapter());
    EXPECT_EQ(s1.passive(), 0);
    EXPECT_EQ(sizesOf(d.root()), (std::vector<double>{650, 650}));
    EXPECT_EQ(leafIds(d), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(d.leaves()[0]->opening(), Opening::tiltTurnLeft);
    EXPECT_EQ(d.leaves()[1]->opening(), Opening::tiltTurnRight);
    EXPECT_EQ(d.leaves()[1]->fill(), Fill::glass);
}

TEST(DesignFactories, ColumnsKeepFractionalWidths) {
    const auto d = Design::columns({Opening::fixed, Opening::fixed, Opening::fixed}, 1000, 1400);
    // The comparison is exact, so each part must hold the unrounded result of 1000.0 / 3. Rounding
    // to whole millimetres would give 333 three times and lose 1 of the 1000.
    EXPECT_EQ(sizesOf(d.root()), (std::vector<double>(3, 1000.0 / 3)));
    EXPECT_EQ(leafIds(d), (std::vector<std::string>{"A1", "A2", "A3"}));
}

// The height passed in is the total including the box. With a box of 220 the frame keeps 1400 -
// 220 = 1180, and above() adds the 220 back so that totalHeight() returns 1400 again.
TEST(DesignFactories, ShutterAloneTakesTheBoxOffTheHeight) {
    const auto d = Design::shutterAlone(Shutter().copyWith({.box = 220}), 1200, 1400);
    EXPECT_EQ(d.width(), 1200);
    EXPECT_EQ(d.height(), 1180);
    EXPECT_EQ(d.above(), 220);
    EXPECT_EQ(d.totalHeight(), 1400);
    EXPECT_TRUE(d.shutterOnly());
    EXPECT_FALSE(d.threshold());
    EXPECT_EQ(*d.root(), *leaf("A1", Opening::fixed));
}

TEST(DesignDerived, HeightsAboveAndBelowTheFrame) {
    // The default box is 200, so above() is 200 + 30 = 230. shutterHeight() adds the frame, 1400 +
    // 230 = 1630, but leaves out the bottom extension; only totalHeight() includes it, 1630 + 40 =
    // 1670.
    const auto d = Design::single(1000, 1400).copyWith({.shutter = Shutter(), .extBottom = 40, .extTop = 30});
    EXPECT_EQ(d.above(), 230);
    EXPECT_EQ(d.shutterHeight(), 1630);
    EXPECT_EQ(d.totalHeight(), 1670);
    const auto plain = Design::single(1000, 1400).copyWith({.extTop = 30});
    EXPECT_EQ(plain.above(), 30);
}

// P1 lies deeper than P2 but inside the first part of S1, so a pre-order walk reaches it first; a
// level-by-level walk would swap them. Passive index 1 in P1 selects A3 and index 0 in P2 selects
// A4.
TEST(DesignDerived, LeavesInDrawingOrderAndAdaptersInPreOrder) {
    const auto d = design(2000, 1400,
                          columns("S1", {{800, rows("S2", {{400, leaf("A1")},
                                                           {1000, division("P1", SplitAxis::vertical,
                                                                           {{400, leaf("A2", Opening::turnLeft)},
                                                                            {400, leaf("A3", Opening::turnRight)}},
                                                                           true, 1)}})},
                                         {1200, division("P2", SplitAxis::vertical,
                                                         {{600, leaf("A4", Opening::turnLeft)},
                                                          {600, leaf("A5", Opening::turnRight)}},
                                                         true, 0)}}));
    EXPECT_EQ(leafIds(d), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
    const auto adapters = d.adapters();
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0]->id(), "P1");
    EXPECT_EQ(adapters[1]->id(), "P2");
    EXPECT_EQ(d.passiveLeafIds(), (std::set<std::string>{"A3", "A4"}));
    EXPECT_EQ(asDivision(d.root()).leaves().size(), 5u);
}

TEST(DesignDerived, LeafRootGivesOneLeafAndNoAdapters) {
    const auto d = Design::single(1000, 1000);
    EXPECT_EQ(leafIds(d), (std::vector<std::string>{"A1"}));
    EXPECT_TRUE(d.adapters().empty());
    EXPECT_TRUE(d.passiveLeafIds().empty());
}

// One row of the adapter table. The passive leaf is expected to be empty exactly where isAdapter
// is false.
struct AdapterCase {
    const char *name;
    FieldPtr division;
    bool isAdapter;
    std::optional<std::string> passiveLeafId;
};

// GoogleTest finds this overload by argument type and prints the case name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const AdapterCase &c, std::ostream *out) { *out << c.name; }

class DivisionAdapter : public ::testing::TestWithParam<AdapterCase> {};

// adapter() is the stored flag, while isAdapter() is derived: the flag must be set, the axis
// vertical, and the parts two leaves that open. A flagged division that misses one of these
// reports no passive leaf.
TEST_P(DivisionAdapter, IsAnAdapterOnlyAsAVerticalPairOfOpeningSashes) {
    const auto &d = asDivision(GetParam().division);
    EXPECT_EQ(d.isAdapter(), GetParam().isAdapter);
    EXPECT_EQ(d.passiveLeafId(), GetParam().passiveLeafId);
}

// A pair that qualifies. The cases below reuse it when the flag, the axis or the passive index is
// what varies, and spell out their own parts otherwise.
const auto turnPair = std::vector<Part>{{650, leaf("A1", Opening::turnLeft)}, {650, leaf("A2", Opening::turnRight)}};

// An index outside the pair is clamped, not rejected: 5 becomes 1 and gives A2, -1 becomes 0 and
// gives A1. The last argument turns the case name into the test name, so names must be unique and
// use only letters, digits and underscores, hence "minus_1".
INSTANTIATE_TEST_SUITE_P(
    Cases, DivisionAdapter,
    ::testing::Values(
        AdapterCase{"pair_passive_0", division("S", SplitAxis::vertical, turnPair, true, 0), true, "A1"},
        AdapterCase{"pair_passive_1", division("S", SplitAxis::vertical, turnPair, true, 1), true, "A2"},
        AdapterCase{"passive_5_clamps_to_second", division("S", SplitAxis::vertical, turnPair, true, 5), true, "A2"},
        AdapterCase{"passive_minus_1_clamps_to_first", division("S", SplitAxis::vertical, turnPair, true, -1), true,
                    "A1"},
        AdapterCase{"flag_off", division("S", SplitAxis::vertical, turnPair, false, 1), false, std::nullopt},
        AdapterCase{"horizontal", division("S", SplitAxis::horizontal, turnPair, true, 0), false, std::nullopt},
        AdapterCase{"three_parts",
                    division("S", SplitAxis::vertical,
                             {{400, leaf("A1", Opening::turnLeft)},
                              {400, leaf("A2", Opening::turnLeft)},
                              {400, leaf("A3", Opening::turnLeft)}},
                             true, 0),
                    false, std::nullopt},
        AdapterCase{"fixed_leaf",
                    division("S", SplitAxis::vertical,
                             {{650, leaf("A1", Opening::turnLeft)}, {650, leaf("A2", Opening::fixed)}}, true, 0),
                    false, std::nullopt},
        AdapterCase{"part_is_a_division",
                    division("S", SplitAxis::vertical,
                             {{650, leaf("A1", Opening::turnLeft)}, {650, rows("S2", {{700, leaf("A2")}})}}, true, 0),
                    false, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Fields left out of the braces keep their value, also across two copies in a row: extLeft 20 from
// the first survives the second. Comparing root() compares pointers, so a deep copy of the tree
// would fail even with equal content.
TEST(DesignCopyWith, KeepsWhatIsNotNamed) {
    const auto d = Design::single(1000, 1200).copyWith({.threshold = true, .extLeft = 20});
    const auto c = d.copyWith({.width = 1100});
    EXPECT_EQ(c.width(), 1100);
    EXPECT_EQ(c.height(), 1200);
    EXPECT_TRUE(c.threshold());
    EXPECT_EQ(c.extLeft(), 20);
    EXPECT_EQ(c.root(), d.root()); // the tree is shared, not copied
    EXPECT_FALSE(c.isSameAs(d));
}

// Giving a new shutter leaves the shutterOnly flag alone. An empty shutter argument means "keep",
// so removal needs its own flag, which wins when both are passed and also resets shutterOnly.
TEST(DesignCopyWith, ClearShutterDropsShutterAndShutterOnly) {
    const auto alone = Design::shutterAlone(Shutter(), 1000, 1400);
    const auto kept = alone.copyWith({.shutter = Shutter().copyWith({.box = 250})});
    EXPECT_TRUE(kept.shutterOnly());
    EXPECT_EQ(kept.shutter()->box(), 250);
    const auto cleared = alone.copyWith({.shutter = Shutter(), .clearShutter = true});
    EXPECT_FALSE(cleared.shutter());
    EXPECT_FALSE(cleared.shutterOnly());
}

// Switching the fill to glass does not drop the panel model, so P12 is still there if the fill
// goes back to panel. Only clearPanel removes it, and it beats a model named in the same call.
TEST(LeafCopyWith, KeepsIdAndGlassAndClearsThePanelOnlyWhenAsked) {
    const Leaf l("A3", Opening::doorInLeft, Fill::panel, "P12", "g4");
    const auto changed = l.copyWith({.opening = Opening::doorOutLeft, .panelModel = "P20"});
    EXPECT_EQ(changed.id(), "A3");
    EXPECT_EQ(changed.glassId(), "g4");
    EXPECT_EQ(changed.opening(), Opening::doorOutLeft);
    EXPECT_EQ(changed.fill(), Fill::panel);
    EXPECT_EQ(changed.panelModel(), "P20");
    EXPECT_EQ(l.copyWith({.fill = Fill::glass}).panelModel(), "P12");
    EXPECT_EQ(l.copyWith({.panelModel = "P20", .clearPanel = true}).panelModel(), std::nullopt);
}

// The parts list is replaced as a whole, not merged, so two parts become one. An empty argument
// list must yield an equal division.
TEST(DivisionCopyWith, KeepsIdAndAxis) {
    const Division d("S7", SplitAxis::horizontal, {{700, leaf("A1")}, {700, leaf("A2")}});
    const auto c = d.copyWith({.parts = std::vector<Part>{{1400, leaf("A1")}}, .adapter = true, .passive = 1});
    EXPECT_EQ(c.id(), "S7");
    EXPECT_EQ(c.axis(), SplitAxis::horizontal);
    EXPECT_EQ(c.parts().size(), 1u);
    EXPECT_TRUE(c.adapter());
    EXPECT_EQ(c.passive(), 1);
    EXPECT_EQ(d.copyWith({}), d);
}

TEST(ShutterCopyWith, ChangesOnlyTheNamedFields) {
    // Designated initializers must follow the declaration order of the argument struct, which
    // differs from the order of the Shutter constructor used for the comparison below.
    const auto s = Shutter().copyWith({.articleId = "art", .box = 180, .colorId = "c1", .drive = ShutterDrive::remote,
                                       .mount = ShutterMount::wall, .raff = true, .side = "left"});
    EXPECT_EQ(s, Shutter(true, "left", ShutterMount::wall, 180, ShutterDrive::remote, "art", "c1"));
    EXPECT_EQ(s.copyWith({.box = 200}).articleId(), "art");
    EXPECT_EQ(s.copyWith({.box = 200}).box(), 200);
}

// Other expectations build on these defaults, such as the 200 box inside the 230 of the heights
// test, so changing one here shifts results elsewhere.
TEST(ShutterDefaults, StrapTopRightRollerShutterWith200Box) {
    const Shutter s;
    EXPECT_FALSE(s.raff());
    EXPECT_EQ(s.side(), "right");
    EXPECT_EQ(s.mount(), ShutterMount::top);
    EXPECT_EQ(s.box(), 200);
    EXPECT_EQ(s.drive(), ShutterDrive::strap);
    EXPECT_FALSE(s.articleId());
    EXPECT_FALSE(s.colorId());
}

// operator== compares content, so two separately built designs are equal. isSameAs() asks whether
// both handles refer to one object, so it is false for that pair and true after a plain copy.
TEST(DesignEquality, IsStructuralWhileIdentityIsTheSameObject) {
    const auto a = Design::columns({Opening::turnLeft, Opening::turnRight}, 1300, 1400);
    const auto b = Design::columns({Opening::turnLeft, Opening::turnRight}, 1300, 1400);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.isSameAs(b));
    const auto copy = a; // a copy of the handle is the same design
    EXPECT_TRUE(copy.isSameAs(a));
    EXPECT_NE(a, b.copyWith({.threshold = true}));
    EXPECT_NE(a, Design::columns({Opening::turnLeft, Opening::turnLeft}, 1300, 1400));
    EXPECT_NE(a, Design::columns({Opening::turnLeft, Opening::turnRight}, 1300, 1401));
}

// Each inequality changes one thing and keeps the rest: the kind under the same id, the id, the
// glass, the fill, a part size of 700 against 701, or the axis. A field left out of operator==
// would show up here.
TEST(FieldEquality, ComparesKindIdAndEveryField) {
    EXPECT_NE(*leaf("A1"), *rows("A1", {}));
    EXPECT_NE(*leaf("A1"), *leaf("A2"));
    EXPECT_NE(*leaf("A1", Opening::fixed, Fill::glass, std::nullopt, "g"), *leaf("A1"));
    EXPECT_NE(*leaf("A1", Opening::fixed, Fill::panel), *leaf("A1"));
    EXPECT_NE(*rows("S", {{700, leaf("A1")}}), *rows("S", {{701, leaf("A1")}}));
    EXPECT_NE(*rows("S", {{700, leaf("A1")}}), *columns("S", {{700, leaf("A1")}}));
    EXPECT_EQ(*rows("S", {{700, leaf("A1")}}), *rows("S", {{700, leaf("A1")}}));
}

// The text carries the enumeration name as a prefix. Opening is a class with its own toString()
// member, whereas the others go through a free function.
TEST(EnumerationNames, AreTheEnumerationDotTheValue) {
    EXPECT_EQ(toString(SplitAxis::vertical), "SplitAxis.vertical");
    EXPECT_EQ(toString(SplitAxis::horizontal), "SplitAxis.horizontal");
    EXPECT_EQ(toString(Fill::panel), "Fill.panel");
    EXPECT_EQ(toString(ShutterDrive::remote), "ShutterDrive.remote");
    EXPECT_EQ(toString(ShutterMount::facade), "ShutterMount.facade");
    EXPECT_EQ(Opening(Opening::topHung).toString(), "Opening.topHung");
}

// A null root or part is refused at construction, so code walking a finished tree can dereference
// its nodes without checking.
TEST(DesignConstruction, RefusesMissingNodes) {
    EXPECT_THROW(Design(1000, 1000, nullptr), std::invalid_argument);
    EXPECT_THROW(Division("S", SplitAxis::vertical, {{500, nullptr}}), std::invalid_argument);
}

} // namespace
} // namespace tesmaro
