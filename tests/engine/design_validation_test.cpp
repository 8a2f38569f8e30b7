/*
 * Runs designs through validateDesign() and compares the list of codes it returns, including order
 * and repeats. Tables of cases cover the outer size limits, the rules for divisions, the glass
 * left inside a sash, and the order when many rules fail together; they share one parameterized
 * test. A separate test shows that the glass check depends on the geometry supplied. The tables
 * keep to the boundaries, pairing a value that just passes with one that just fails. They also
 * show that a cause already reported, such as a short part, hides the glass code of the leaves
 * inside it.
 */
#include "engine/design_validation.h"

#include "design_builders.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using namespace tesmaro::testing;
using Codes = std::vector<std::string>;

// One row of a table: the design to validate and the exact codes expected. An empty list means the
// design passes.
struct ValidationCase {
    const char *name;
    Design design;
    // Codes about the frame stand alone, as in "too_small". Codes about the tree end in a colon
    // and an id: field_too_small carries the division id when a part is short, but the leaf id
    // when a sash has no glass left.
    Codes codes;
};

// Makes a failing case print its name; without it GoogleTest would dump the bytes of the design.
void PrintTo(const ValidationCase &c, std::ostream *out) { *out << c.name; }

// The fixture holds no state. It exists so that several tables can be instantiated separately
// under their own prefix while running the same test body.
class DesignValidation : public ::testing::TestWithParam<ValidationCase> {};

// Whole vectors are compared, so a code that is missing, doubled or out of order fails the case.
// In the Order table, X expects one sum code and then two small-part codes: 50 + 60 = 110 misses
// the frame width of 200, and both parts are short. Y adds up to 150 + 50 = 200, so it has no sum
// code. No geometry is passed, so the default one applies.
TEST_P(DesignValidation, GivesTheCodesInOrder) { EXPECT_EQ(validateDesign(GetParam().design), GetParam().codes); }

// Replaces the whole shutter with a default one that differs only in its box; the frame, tree and
// extensions of the design stay. A later copyWith can therefore add extensions without losing the
// box.
Design withShutterBox(Design d, double box) { return d.copyWith({.shutter = Shutter().copyWith({.box = box})}); }

// Two sashes that open, 650 + 650 = 1300. In a frame 1300 by 1400 they satisfy the vertical
// adapter rule. The horizontal case uses a 1300 by 1300 frame so that the sum still fits and only
// the adapter code appears.
const auto validationTurnPair = std::vector<Part>{{650, leaf("A1", Opening::turnLeft)}, {650, leaf("A2", Opening::turnRight)}};

// Both limits include their end value. A side of 300 passes, and its sash still has 300 - 288 = 12
// of glass. The upper limits count what surrounds the frame: 5900 + 60 + 60 = 6020 exceeds 6000
// while 5880 + 120 meets it exactly, and 1400 + 2400 + 200 = 4000 passes until a bottom extension
// of 1 is added. There is no tolerance, so 6000.5 fails. Width and height share a code, which
// appears once even if both are out of range, but too_small and too_large can appear together.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DesignValidation,
    ::testing::Values(
        ValidationCase{"w299_h1400_too_small", Design::single(299, 1400), {"too_small"}},
        ValidationCase{"w1400_h299_too_small", Design::single(1400, 299), {"too_small"}},
        ValidationCase{"both_short_reported_once", Design::single(100, 100), {"too_small"}},
        ValidationCase{"w300_h300_passes", Design::single(300, 300), {}},
        ValidationCase{"w5900_ext60_60_too_large", Design::single(5900, 1400).copyWith({.extLeft = 60, .extRight = 60}),
                       {"too_large"}},
        ValidationCase{"w5880_ext60_60_passes", Design::single(5880, 1400).copyWith({.extLeft = 60, .extRight = 60}),
                       {}},
        ValidationCase{"w6000_passes", Design::single(6000, 1400), {}},
        ValidationCase{"w6000_5_too_large", Design::single(6000.5, 1400), {"too_large"}},
        ValidationCase{"h1400_box2400_extTop200_exactly_4000_passes",
                       withShutterBox(Design::single(1000, 1400), 2400).copyWith({.extTop = 200}), {}},
        ValidationCase{"h1400_box2400_extTop200_extBottom1_too_large",
                       withShutterBox(Design::single(1000, 1400), 2400).copyWith({.extBottom = 1, .extTop = 200}),
                       {"too_large"}},
        ValidationCase{"wide_and_high_reported_once", Design::single(7000, 5000), {"too_large"}},
        ValidationCase{"short_and_high_both", Design::single(200, 4500), {"too_small", "too_large"}},
        ValidationCase{"shutter_only_placeholder_has_no_tree_codes", Design::shutterAlone(Shutter(), 1000, 1400), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Sums are compared with a tolerance: 1300.4 against 1300 passes, while 1299.4, off by 0.6, does
// not. The extent is measured along the split, so rows of 650 + 650 miss a height of 1400. A
// nested division must fill its own part, not the frame: S2 has 600 to fill, so 650 + 650 fails.
// Parts shorter than 250 are reported one by one under the division id, so 200 and 100 give the
// same code twice. Extensions and the shutter box never enter the sum; 700 + 700 is held against
// the 1400 of the frame.
INSTANTIATE_TEST_SUITE_P(
    Tree, DesignValidation,
    ::testing::Values(
        ValidationCase{"parts_650_650_4_pass", design(1300, 1400, columns("S1", {{650, leaf("A1")}, {650.4, leaf("A2")}})),
                       {}},
        ValidationCase{"parts_650_651_do_not_add_up",
                       design(1300, 1400, columns("S1", {{650, leaf("A1")}, {651, leaf("A2")}})),
                       {"parts_do_not_add_up:S1"}},
        ValidationCase{"parts_short_by_0_6", design(1300, 1400, columns("S1", {{650, leaf("A1")}, {649.4, leaf("A2")}})),
                       {"parts_do_not_add_up:S1"}},
        ValidationCase{"horizontal_compares_with_height",
                       design(1300, 1400, rows("S1", {{650, leaf("A1")}, {650, leaf("A2")}})),
                       {"parts_do_not_add_up:S1"}},
        ValidationCase{"parts_1000_200_100_two_small_fields",
                       design(1300, 1400, columns("S1", {{1000, leaf("A1")}, {200, leaf("A2")}, {100, leaf("A3")}})),
                       {"field_too_small:S1", "field_too_small:S1"}},
        ValidationCase{"part_of_250_passes",
                       design(1300, 1400, columns("S1", {{1050, leaf("A1")}, {250, leaf("A2")}})), {}},
        ValidationCase{"part_of_249_9_is_too_small",
                       design(1300, 1400, columns("S1", {{1050.1, leaf("A1")}, {249.9, leaf("A2")}})),
                       {"field_too_small:S1"}},
        ValidationCase{"horizontal_adapter", design(1300, 1300, division("S1", SplitAxis::horizontal, validationTurnPair, true)),
                       {"adapter_needs_two_sashes:S1"}},
        ValidationCase{"adapter_with_fixed_second_leaf",
                       design(1300, 1400,
                              division("S1", SplitAxis::vertical,
                                       {{650, leaf("A1", Opening::turnLeft)}, {650, leaf("A2", Opening::fixed)}}, true)),
                       {"adapter_needs_two_sashes:S1"}},
        ValidationCase{"adapter_of_three_parts",
                       design(1500, 1400,
                              division("S1", SplitAxis::vertical,
                                       {{500, leaf("A1", Opening::turnLeft)},
                                        {500, leaf("A2", Opening::turnLeft)},
                                        {500, leaf("A3", Opening::turnLeft)}},
                                       true)),
                       {"adapter_needs_two_sashes:S1"}},
        ValidationCase{"valid_adapter_pair", design(1300, 1400, division("S1", SplitAxis::vertical, validationTurnPair, true, 1)),
                       {}},
        ValidationCase{"nested_division_adds_up_to_its_600_part",
                       design(1300, 1400,
                              columns("S1", {{600, columns("S2", {{300, leaf("A1")}, {300, leaf("A2")}})},
                                             {700, leaf("A3")}})),
                       {}},
        ValidationCase{"nested_division_adding_up_to_the_frame_width_fails",
                       design(1300, 1400,
                              columns("S1", {{600, columns("S2", {{650, leaf("A1")}, {650, leaf("A2")}})},
                                             {700, leaf("A3")}})),
                       {"parts_do_not_add_up:S2"}},
        ValidationCase{"rows_in_a_column_use_the_part_width_and_the_cell_height",
                       design(1300, 1400,
                              columns("S1", {{650, rows("S2", {{400, leaf("A1")}, {1000, leaf("A2")}})},
                                             {650, leaf("A3")}})),
                       {}},
        ValidationCase{"extensions_and_box_do_not_change_the_tree_extent",
                       withShutterBox(design(1300, 1400, rows("S1", {{700, leaf("A1")}, {700, leaf("A2")}})), 200)
                           .copyWith({.extBottom = 30, .extTop = 30, .extLeft = 30, .extRight = 30}),
                       {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A leaf whose glass would have no size, on the default geometry: a sash's pane is its cell less
// 288 mm between two frame edges, less 266 beside a mullion at the frame and less 244 between two
// mullions.
INSTANTIATE_TEST_SUITE_P(
    Panes, DesignValidation,
    ::testing::Values(
        ValidationCase{"sash_of_259_beside_a_mullion_has_no_glass",
                       design(778, 1400,
                              columns("S1", {{259, leaf("A1", Opening::turnLeft)}, {259, leaf("A2")}, {260, leaf("A3")}})),
                       {"field_too_small:A1"}},
        ValidationCase{"sash_of_259_between_mullions_has_glass",
                       design(778, 1400,
                              columns("S1", {{259, leaf("A1")}, {259, leaf("A2", Opening::turnLeft)}, {260, leaf("A3")}})),
                       {}},
        ValidationCase{"sash_of_266_beside_a_mullion_has_no_glass",
                       design(778, 1400,
                              columns("S1", {{253, leaf("A1")}, {259, leaf("A2")}, {266, leaf("A3", Opening::tilt)}})),
                       {"field_too_small:A3"}},
        ValidationCase{"sash_of_267_beside_a_mullion_has_glass",
                       design(778, 1400,
                              columns("S1", {{252, leaf("A1")}, {259, leaf("A2")}, {267, leaf("A3", Opening::tilt)}})),
                       {}},
        ValidationCase{"panel_sash_counts_too",
                       design(778, 1400,
                              columns("S1", {{259, leaf("A1", Opening::doorInLeft, Fill::panel)}, {259, leaf("A2")},
                                             {260, leaf("A3")}})),
                       {"field_too_small:A1"}},
        ValidationCase{"fixed_leaf_of_259_has_glass",
                       design(778, 1400, columns("S1", {{259, leaf("A1")}, {259, leaf("A2")}, {260, leaf("A3")}})),
                       {}},
        ValidationCase{"height_counts_as_well",
                       design(1000, 600, rows("S1", {{334, leaf("A1")}, {266, leaf("A2", Opening::tilt)}})),
                       {"field_too_small:A2"}},
        ValidationCase{"short_part_is_reported_once_not_again_for_its_leaf",
                       design(778, 1400,
                              columns("S1", {{240, leaf("A1", Opening::turnLeft)}, {278, leaf("A2")}, {260, leaf("A3")}})),
                       {"field_too_small:S1"}},
        ValidationCase{"short_row_explains_the_leaves_inside_it",
                       design(1000, 1400,
                              rows("S1", {{1160, leaf("A1")},
                                          {240, columns("S2", {{500, leaf("A2", Opening::tilt)}, {500, leaf("A3")}})}})),
                       {"field_too_small:S1"}},
        ValidationCase{"short_frame_explains_its_leaf", Design::single(280, 1400), {"too_small"}},
        ValidationCase{"shutter_only_placeholder_has_no_leaf_codes", Design::shutterAlone(Shutter(), 400, 800), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The same design is validated against two geometries to show that glass sizes come from the
// argument and not from fixed constants.
TEST(DesignValidationGeometry, PanesAreThoseOfTheGivenGeometry) {
    // A1 lies between the frame and a mullion, so the default geometry takes 266 from its width:
    // 259 - 266 = -7, no glass. The parts add up, 259 + 259 + 260 = 778, and each is above 250,
    // which leaves the glass rule as the only one that can fail.
    const auto d = design(778, 1400,
                          columns("S1", {{259, leaf("A1", Opening::turnLeft)}, {259, leaf("A2")}, {260, leaf("A3")}}));
    SystemGeometry slim;
    // Only this value changes; the rest of the geometry keeps its defaults. It is enough to bring
    // the pane of A1 above zero.
    slim.sashFace = 50;
    EXPECT_EQ(validateDesign(d, slim), Codes{});
    // This overload takes a Construction already built from a design and a geometry, so no
    // geometry is passed again. It has to agree with the call above for the same pair.
    EXPECT_EQ(validateDesign(Construction::of(d, slim)), Codes{});
    // With the default geometry the code for A1 returns, matching the first case of the Panes
    // table, which reaches it through the call without a geometry.
    EXPECT_EQ(validateDesign(Construction::of(d, SystemGeometry())), Codes{"field_too_small:A1"});
}

// Every rule at once: size codes first, then per division in pre-order its adapter, sum and
// small-part codes, a part's own code before those of its subtree.
INSTANTIATE_TEST_SUITE_P(
    Order, DesignValidation,
    ::testing::Values(ValidationCase{
        "size_codes_then_tree_in_pre_order",
        design(200, 4500,
               division("R", SplitAxis::horizontal,
                        {{100, columns("X", {{50, leaf("A1")}, {60, leaf("A2")}})},
                         {300, division("Y", SplitAxis::vertical,
                                        {{150, leaf("A3", Opening::turnLeft)}, {50, leaf("A4", Opening::fixed)}}, true)},
                         {240, leaf("A5")}},
                        true)),
        {"too_small", "too_large", "adapter_needs_two_sashes:R", "parts_do_not_add_up:R", "field_too_small:R",
         "parts_do_not_add_up:X", "field_too_small:X", "field_too_small:X", "adapter_needs_two_sashes:Y",
         "field_too_small:Y", "field_too_small:Y", "field_too_small:R"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tesmaro
