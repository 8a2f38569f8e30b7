/*
 * Checks the figures that summarise a construction: the variable map with its 21 entries, the
 * areas and counts behind some of them, and metres per piece role. A table builds designs through
 * factories and compares the whole map by position, so names, order, values and integer flags are
 * all fixed. Sizes go in as millimetres, while lengths come out in metres and areas in square
 * metres. Later tests cross-check variables against the direct accessors and show that extending a
 * map leaves the source as it was.
 */
#include "engine/construction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

// One design with its complete variable map. The list has to be complete because the test compares
// sizes before it compares entries.
struct VariableCase {
    const char *name;
    std::function<Design()> design;
    // Comes back as Q only. The areas and lengths are for one unit: the first case has quantity 3
    // and still an A of 1.2.
    int qty;
    // Every variable in its place: name, value, integer or not.
    std::vector<Variable> expected;
};

void PrintTo(const VariableCase &c, std::ostream *os) { *os << c.name; }

// Both leaves are sashes, which the pair needs to count as an adapter. The table then expects AD 1
// and AL 1.288, the height of the sashes, while M and ML are 0 because no bar is left.
Design coupled() {
    const auto d = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
    return d.copyWith(
        {.root = std::make_shared<const Division>(d.root()->asDivision()->copyWith({.adapter = true, .passive = 0}))});
}

// Fixes the box height so that RB and RA can be worked out by hand; the other shutter settings
// keep their defaults.
Shutter shutterOfBox(double box) { return Shutter().copyWith({.box = box}); }

class ConstructionVariables : public ::testing::TestWithParam<VariableCase> {};

TEST_P(ConstructionVariables, MatchTheTable) {
    const auto &c = GetParam();
    const auto variables = Construction::of(c.design(), SystemGeometry()).variables(c.qty);
    // The fixed number 21 is separate from the table size, so adding a variable means updating
    // this line, the table rows and the list of names further down.
    ASSERT_EQ(variables.size(), 21u);
    ASSERT_EQ(variables.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const auto &actual = variables.entries()[i];
        const auto &expected = c.expected[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(actual.name, expected.name);
        // Small tolerance because the values are sums and products of converted lengths, which may
        // differ from the decimal literals in the last bits.
        EXPECT_NEAR(actual.value, expected.value, 1e-12);
        EXPECT_EQ(actual.integer, expected.integer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DefaultGeometry, ConstructionVariables,
    ::testing::Values(
        VariableCase{"single 1000 x 1200 tilt-turn right, qty 3",
                     [] { return Design::single(1000, 1200, Opening::tiltTurnRight); },
                     3,
                     {{"W", 1000, false}, {"H", 1200, false}, {"P", 4.4, false},    {"A", 1.2, false},
                      {"S", 1, true},     {"F", 0, true},     {"M", 0, true},       {"HN", 1, true},
                      {"G", 0.649344, false}, {"PA", 0, false}, {"FL", 4.424, false}, {"SL", 3.976, false},
                      {"ML", 0, false},   {"BL", 3.344, false}, {"AD", 0, true},    {"AL", 0, false},
                      {"RL", 7.952, false}, {"TH", 0, true},  {"RB", 0, false},     {"RA", 0, false},
                      {"Q", 3, true}}},
        VariableCase{"two sashes coupled as an adapter pair", coupled, 1,
                     {{"W", 1300, false}, {"H", 1400, false}, {"P", 5.4, false},    {"A", 1.82, false},
                      {"S", 2, true},     {"F", 0, true},     {"M", 0, true},       {"HN", 1, true},
                      {"G", 2 * 0.416 * 1.112, false}, {"PA", 0, false}, {"FL", 5.424, false},
                      {"SL", 7.568, false}, {"ML", 0, false}, {"BL", 6.304, false}, {"AD", 1, true},
                      {"AL", 1.288, false}, {"RL", 13.558, false}, {"TH", 0, true}, {"RB", 0, false},
                      {"RA", 0, false},   {"Q", 1, true}}},
        VariableCase{"threshold: TH 1 and FL with the threshold piece",
                     [] { return Design::single(1000, 1200, Opening::fixed).copyWith({.threshold = true}); },
                     1,
                     {{"W", 1000, false}, {"H", 1200, false}, {"P", 4.4, false},    {"A", 1.2, false},
                      {"S", 0, true},     {"F", 1, true},     {"M", 0, true},       {"HN", 0, true},
                      {"G", 0.848 * 1.092, false}, {"PA", 0, false}, {"FL", 4.29, false}, {"SL", 0, false},
                      {"ML", 0, false},   {"BL", 3.976, false}, {"AD", 0, true},    {"AL", 0, false},
                      {"RL", 3.25, false}, {"TH", 1, true},   {"RB", 0, false},     {"RA", 0, false},
                      {"Q", 1, true}}},
        VariableCase{"shutter of box 200 on a 1000 x 1200 window",
                     [] {
                         // The box sits on top of the window: H stays 1200, and RA is 1.0 × (1.2 +
                         // 0.2) = 1.4.
                         return Design::single(1000, 1200, Opening::fixed).copyWith({.shutter = shutterOfBox(200)});
                     },
                     1,
                     {{"W", 1000, false}, {"H", 1200, false}, {"P", 4.4, false},    {"A", 1.2, false},
                      {"S", 0, true},     {"F", 1, true},     {"M", 0, true},       {"HN", 0, true},
                      {"G", 0.848 * 1.048, false}, {"PA", 0, false}, {"FL", 4.424, false}, {"SL", 0, false},
                      {"ML", 0, false},   {"BL", 3.888, false}, {"AD", 0, true},    {"AL", 0, false},
                      {"RL", 4.2, false}, {"TH", 0, true},    {"RB", 200, false},   {"RA", 1.4, false},
                      {"Q", 1, true}}},
        VariableCase{"shutter-only: no frame, only size, box and shutter area",
                     [] {
                         // Here the height given includes the box, so H is 1400 − 200 = 1200. RA
                         // covers the full 1400 and the width with both extensions: 1000 + 50 + 50
                         // = 1100.
                         return Design::shutterAlone(shutterOfBox(200), 1000, 1400).copyWith({.extLeft = 50, .extRight = 50});
                     },
                     2,
                     {{"W", 1000, false}, {"H", 1200, false}, {"P", 0, false},      {"A", 0, false},
                      {"S", 0, true},     {"F", 0, true},     {"M", 0, true},       {"HN", 0, true},
                      {"G", 0, false},    {"PA", 0, false},   {"FL", 0, false},     {"SL", 0, false},
                      {"ML", 0, false},   {"BL", 0, false},   {"AD", 0, true},      {"AL", 0, false},
                      {"RL", 0, false},   {"TH", 0, true},    {"RB", 200, false},   {"RA", 1.1 * 1.4, false},
                      {"Q", 2, true}}}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(ConstructionVariables, QtyDefaultsToOne) {
    const auto variables = Construction::of(Design::single(1000, 1200), SystemGeometry()).variables();
    EXPECT_EQ(variables.find("Q"), 1.0);
    // The order of the names is part of the contract, as the table test compares entries by
    // position.
    EXPECT_EQ(variables.names(),
              (std::vector<std::string>{"W", "H", "P", "A", "S", "F", "M", "HN", "G", "PA", "FL", "SL", "ML", "BL",
                                        "AD", "AL", "RL", "TH", "RB", "RA", "Q"}));
}

TEST(ConstructionVariables, ShutterAreaCountsSideExtensionsAndTopExtension) {
    const auto design = Design::single(1000, 1200, Opening::fixed)
                            .copyWith({.shutter = shutterOfBox(200), .extTop = 30, .extLeft = 40, .extRight = 60});
    const auto variables = Construction::of(design, SystemGeometry()).variables();
    // Width 1000 + 40 + 60 = 1100, height 1200 + 200 for the box + 30 for the top extension =
    // 1430, divided by a million to get square metres.
    EXPECT_DOUBLE_EQ(*variables.find("RA"), 1100.0 * 1430.0 / 1'000'000);
    // P and A are the frame's own outer size, without extensions.
    EXPECT_DOUBLE_EQ(*variables.find("P"), 4.4);
    EXPECT_DOUBLE_EQ(*variables.find("A"), 1.2);
}

TEST(ConstructionMeasures, DoorWithPanelAndTiltLeaf) {
    const auto root = std::make_shared<const Division>(
        "S1", SplitAxis::vertical,
        std::vector<Part>{{1000, std::make_shared<const Leaf>("A1", Opening::doorInLeft, Fill::panel)},
                          {600, std::make_shared<const Leaf>("A2", Opening::tilt)}});
    // A2 is the glass leaf: cell 600 wide, light 600 − 42 − 64 = 494, sash 510, glass 358, pane
    // 334. Both panes have the same height: 2100 − 128 = 1972, sash 1988, glass 1836, pane 1812.
    const auto c = Construction::of(Design(1600, 2100, root), SystemGeometry());
    // A1: cell 1000 wide, light 1000 − 64 − 42 = 894, sash 910, glass 758, pane 734 × 1812.
    EXPECT_DOUBLE_EQ(c.glassArea(), 334.0 * 1812 / 1e6);
    EXPECT_DOUBLE_EQ(c.panelArea(), 734.0 * 1812 / 1e6);
    EXPECT_EQ(c.sashCount(), 2);
    EXPECT_EQ(c.fixedCount(), 0);
    EXPECT_EQ(c.handleCount(), 1); // the tilt leaf has no handle
    EXPECT_EQ(c.adapterCount(), 0);
    // Counting goes by the kind of opening, so doorInLeft is found under "door". An unknown or
    // empty kind gives 0 and no error.
    EXPECT_EQ(c.openingCount("door"), 1);
    EXPECT_EQ(c.openingCount("tilt"), 1);
    EXPECT_EQ(c.openingCount("tilt_turn"), 0);
    EXPECT_EQ(c.openingCount(""), 0);
    const auto variables = c.variables();
    EXPECT_DOUBLE_EQ(*variables.find("G"), c.glassArea());
    EXPECT_DOUBLE_EQ(*variables.find("PA"), c.panelArea());
    EXPECT_EQ(*variables.find("HN"), 1.0);
}

TEST(ConstructionMeasures, MetresPerRole) {
    const auto c = Construction::of(Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400),
                                    SystemGeometry());
    // Outer perimeter 2 * (1300 + 1400) = 5400 mm plus 6 mm for each of four pieces.
    EXPECT_DOUBLE_EQ(c.metres(PieceRole::frame), 5.424);
    // The bar is 1272 mm long between the lights and its piece is cut 4 mm longer.
    EXPECT_DOUBLE_EQ(c.metres(PieceRole::mullion), 1.276);
    EXPECT_DOUBLE_EQ(c.metres(PieceRole::transom), 0);
    // Thirteen pieces count, four of the frame, eight of the sashes and the mullion, each with
    // steel 50 mm shorter: 5400 + 7392 + 1276 − 650 = 13418 mm.
    EXPECT_DOUBLE_EQ(c.metres(PieceRole::reinforcement), 13.418);
    EXPECT_EQ(c.openingCount("tilt_turn"), 2);
    EXPECT_EQ(*c.variables().find("M"), 1.0);
}

TEST(VariableMapWith, ReplacesInPlaceOrAppends) {
    const auto variables = Construction::of(Design::single(1000, 1200), SystemGeometry()).variables(1);
    // Returns a new map. The unknown name goes to the end, and the source map still lacks it
    // afterwards.
    const auto withN = variables.with("N", 2, true);
    EXPECT_EQ(withN.size(), 22u);
    EXPECT_EQ(withN.entries().back(), (Variable{"N", 2, true}));
    EXPECT_FALSE(variables.contains("N"));
    // A known name is overwritten where it stands, so W stays first and the size does not grow.
    const auto replaced = withN.with("W", 5);
    EXPECT_EQ(replaced.entries().front(), (Variable{"W", 5, false}));
    EXPECT_EQ(replaced.size(), 22u);
}

} // namespace
} // namespace tesmaro
