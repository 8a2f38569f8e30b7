/*
 * Exercises the operations that edit a design, a tree whose divisions split a cell along one axis
 * and whose leaves are the fields. A typical test builds a small tree with known millimetre sizes,
 * applies one operation and compares part sizes, leaf ids and openings, often running
 * validateDesign on the result as well. Designs are values: an operation returns another design
 * and shares untouched subtrees, so several tests compare node pointers or check that the input
 * did not change. Two kinds of sameness matter, equality by content with == and the stricter
 * isSameAs. The clock and sequence number behind new ids are shared by the whole process, so the
 * fixture resets them before each of its tests and exact generated ids can be expected.
 */
#include "engine/design_ops.h"

#include "engine/design_validation.h"

#include "design_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <utility>

namespace tesmaro {
namespace {

using namespace tesmaro::testing;
using Sizes = std::vector<double>;
using Ids = std::vector<std::string>;

// Non-finite sizes for the refusal cases below. NaN compares false with everything, so a plain
// range check such as size < 200 would let it through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// 36^3 microseconds: "1000" in base 36.
std::int64_t fixedClock() { return 46656; }

// New ids depend on the clock and the sequence number; the fixture pins both.
class DesignOpsTest : public ::testing::Test {
protected:
    // Both settings are static and outlive a test, so they are set again each time. With the clock
    // at "1000" and the sequence at 0, the first id made with prefix S in a test is "S10000", the
    // next "S10001"; expected ids below count on this.
    void SetUp() override {
        DesignOps::setClock(&fixedClock);
        DesignOps::setSequence(0);
    }
    // A null clock brings back the system clock, so the pinned time does not leak into tests
    // outside this fixture. The sequence number is left where the test stopped.
    void TearDown() override { DesignOps::setClock(nullptr); }
};

// Two equal columns of 650 × 1400, the left leaf A1 and the right leaf A2. Their different
// openings show which leaf survived or moved after an operation.
Design twoColumns() { return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400); }

// A column holding a transom beside a plain column:
// S1 [650: S2 rows (400: A1, 1000: A2)] [650: A3]
Design columnWithTransom() {
    // A1 is given no opening and so is fixed, while A2 and A3 have their own; tests tell the
    // leaves apart by this after renumbering. Both levels add up: 650 + 650 = 1300 across and 400
    // + 1000 = 1400 down.
    return design(1300, 1400,
                  columns("S1", {{650, rows("S2", {{400, leaf("A1")}, {1000, leaf("A2", Opening::turnLeft)}})},
                                 {650, leaf("A3", Opening::turnRight)}}));
}

// Four different widths that add up to 2600, so the sizes alone show which two neighbours an
// operation joined.
Design fourColumns() {
    return design(2600, 1400,
                  columns("S1", {{500, leaf("A1", Opening::turnLeft)},
                                 {600, leaf("A2", Opening::turnLeft)},
                                 {700, leaf("A3", Opening::turnRight)},
                                 {800, leaf("A4", Opening::turnRight)}}));
}

// --- ids ------------------------------------------------------------------------------------------

TEST_F(DesignOpsTest, NewIdIsPrefixClockInBase36AndSequence) {
    // The number set here is used by the next id and then counted up: 41 gives "S" + "1000" +
    // "41", and the following call gives 42 even though its prefix is different. Prefixes share
    // one sequence.
    DesignOps::setSequence(41);
    EXPECT_EQ(DesignOps::newId("S"), "S100041");
    EXPECT_EQ(DesignOps::newId("L"), "L100042");
}

TEST_F(DesignOpsTest, NewIdWritesTheSystemClockInLowerCaseBase36) {
    // Drops the pinned clock that SetUp installed, so this one test reads real time and can only
    // check the form of the id, not its value.
    DesignOps::setClock(nullptr);
    const auto id = DesignOps::newId("S");
    ASSERT_GT(id.size(), 2u);
    // The search starts at position 1 to skip the upper-case prefix; from there on a single
    // character outside digits and lower-case letters would fail the test.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 1), std::string::npos);
}

// The fixture's clock never moves, so ids can differ only by their sequence number. If two threads
// ever drew the same number, the set would end up with fewer than 4 × 500 = 2000 entries.
TEST_F(DesignOpsTest, NewIdsStayUniqueAcrossThreads) {
    // Sized before the threads start and not resized afterwards, so the references the threads
    // hold stay valid. Each thread writes to its own vector, which leaves newId as the only thing
    // they share.
    std::vector<std::vector<std::string>> made(4);
    std::vector<std::thread> threads;
    for (auto &ids : made) {
        // Capturing the loop reference by reference binds to the vector element itself, not to the
        // loop variable, so it is still good after the iteration ends.
        threads.emplace_back([&ids] {
            for (int i = 0; i < 500; ++i) ids.push_back(DesignOps::newId("S"));
        });
    }
    // The vectors may be read only after all threads have finished; joining also keeps the
    // std::thread destructors from ending the program.
    for (auto &t : threads) t.join();
    std::set<std::string> unique;
    for (const auto &ids : made) unique.insert(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), 2000u);
}

// --- rounding -------------------------------------------------------------------------------------

struct RoundingCase {
    const char *name;
    Sizes values;
    double total;
    Sizes rounded;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of the raw bytes of the struct. The other case types below do the same.
void PrintTo(const RoundingCase &c, std::ostream *out) { *out << c.name; }

// Plain parameterised suite without the design fixture: rounding makes no ids, so the clock and
// sequence do not matter here.
class KeptTotalRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(KeptTotalRounding, LastValueAbsorbsTheDifference) {
    EXPECT_EQ(DesignOps::roundKeepingTotal(GetParam().values, GetParam().total), GetParam().rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptTotalRounding,
    ::testing::Values(RoundingCase{"thirds_of_1000", Sizes(3, 1000.0 / 3), 1000, {333, 333, 334}},
                      RoundingCase{"halves_away_from_zero", {500.5, 500.5}, 1001, {501, 500}},
                      RoundingCase{"negative_half", {-0.5, 2.5}, 2, {-1, 3}},
                      RoundingCase{"total_rounded_too", {100.2, 100.2}, 200.4, {100, 100}},
                      RoundingCase{"empty", {}, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Equal shares follow the same rule as roundKeepingTotal: 1300 / 3 = 433.33 gives 433 twice and
// the last part takes 1300 - 866 = 434. A count of zero yields an empty list rather than a
// division by zero.
TEST(EqualParts, ThousandInThreeIs333_333_334) {
    EXPECT_EQ(DesignOps::equalParts(3, 1000), (Sizes{333, 333, 334}));
    EXPECT_EQ(DesignOps::equalParts(3, 1300), (Sizes{433, 433, 434}));
    EXPECT_EQ(DesignOps::equalParts(2, 1400), (Sizes{700, 700}));
    EXPECT_TRUE(DesignOps::equalParts(0, 1000).empty());
}

// --- finding --------------------------------------------------------------------------------------

TEST_F(DesignOpsTest, FindGivesTheFirstNodeInPreOrder) {
    const auto d = columnWithTransom();
    // Compares pointers, so find must hand out the node of the tree itself and not a copy. An
    // unknown id gives null, which callers have to check before they dereference.
    EXPECT_EQ(DesignOps::find(d.root(), "S1"), d.root());
    EXPECT_EQ(DesignOps::find(d.root(), "A2")->id(), "A2");
    EXPECT_EQ(DesignOps::find(d.root(), "S2"), asDivision(d.root()).parts()[0].field);
    EXPECT_EQ(DesignOps::find(d.root(), "Z9"), nullptr);
    // A duplicated id: the node met first wins.
    const auto dup = design(1300, 1400, columns("S1", {{650, leaf("X", Opening::tilt)}, {650, leaf("X")}}));
    // The two leaves share the id X but only the first one tilts, so the opening tells which of
    // them was found.
    EXPECT_EQ(asLeaf(DesignOps::find(dup.root(), "X")).opening(), Opening::tilt);
}

// The index is the position among the direct parent's parts, counted from 0. A2 is therefore
// reported under S2 and not under the root. The root has no parent, so its own id gives an empty
// result just as an unknown id does, and so does a design that is a single leaf.
TEST_F(DesignOpsTest, ParentOfGivesTheDivisionAndPartIndex) {
    const auto d = columnWithTransom();
    const auto a2 = DesignOps::parentOf(d, "A2");
    ASSERT_TRUE(a2);
    EXPECT_EQ(a2->division->id(), "S2");
    EXPECT_EQ(a2->index, 1);
    const auto a3 = DesignOps::parentOf(d, "A3");
    ASSERT_TRUE(a3);
    EXPECT_EQ(a3->division, d.root());
    EXPECT_EQ(a3->index, 1);
    EXPECT_FALSE(DesignOps::parentOf(d, "S1")); // the root's id
    EXPECT_FALSE(DesignOps::parentOf(d, "Z9"));
    EXPECT_FALSE(DesignOps::parentOf(Design::single(1000, 1000), "A1"));
}

// An empty cell means that the id is not in the tree.
struct CellCase {
    const char *id;
    std::optional<CellSize> cell;
};

// On the way down, each division replaces one extent of the cell by the part's size and passes the
// other on. S1 starts with 1300 × 1400; its first column makes S2 650 × 1400; the first row of S2
// then makes A1 650 × 400.
TEST_F(DesignOpsTest, SizeOfWalksTheCells) {
    const auto d = columnWithTransom();
    for (const auto &c : {CellCase{"S1", CellSize{1300, 1400}}, CellCase{"S2", CellSize{650, 1400}},
                          CellCase{"A1", CellSize{650, 400}}, CellCase{"A2", CellSize{650, 1000}},
                          CellCase{"A3", CellSize{650, 1400}}, CellCase{"Z9", std::nullopt}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(DesignOps::sizeOf(d, c.id), c.cell);
    }
}

// --- setLeaf and setAdapter ----------------------------------------------------------------------

TEST_F(DesignOpsTest, SetLeafReplacesTheLeafAndSharesTheRest) {
    const auto d = columnWithTransom();
    // The callback gets the old leaf and returns its replacement. Only the nodes on the path from
    // the root to A1 need rebuilding; the rest of the tree can be shared because nodes are not
    // changed in place.
    const auto r = DesignOps::setLeaf(d, "A1", [](const Leaf &l) { return l.copyWith({.opening = Opening::tilt}); });
    EXPECT_EQ(r.leaves()[0]->opening(), Opening::tilt);
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3"}));
    // The column beside the edited one is the very same subtree.
    EXPECT_EQ(asDivision(r.root()).parts()[1].field, asDivision(d.root()).parts()[1].field);
    EXPECT_EQ(d.leaves()[0]->opening(), Opening::fixed); // the input is untouched
}

// An id that is not found still gives a new design object, equal in content but not the same by
// isSameAs. A division's id, tested next, returns the input itself. Code that uses isSameAs to
// skip needless work sees the two cases differently.
TEST_F(DesignOpsTest, SetLeafOnAnUnknownIdGivesAnEqualNewDesign) {
    const auto d = columnWithTransom();
    const auto r = DesignOps::setLeaf(d, "Z9", [](const Leaf &l) { return l.copyWith({.fill = Fill::panel}); });
    EXPECT_EQ(r, d);
    EXPECT_FALSE(r.isSameAs(d));
}

TEST_F(DesignOpsTest, SetLeafGivenADivisionIdReturnsTheInput) {
    const auto d = columnWithTransom();
    const auto r = DesignOps::setLeaf(d, "S2", [](const Leaf &l) { return l.copyWith({.fill = Fill::panel}); });
    EXPECT_TRUE(r.isSameAs(d));
}

TEST_F(DesignOpsTest, SetAdapterSetsTheFlagAndKeepsPassiveUnlessGiven) {
    // Starts with the adapter flag off and passive at 1. A call without a passive value has to
    // keep that 1 and not fall back to 0, while an explicit 0 has to overwrite it.
    const auto d = design(1300, 1400, division("S1", SplitAxis::vertical, {{650, leaf("A1", Opening::turnLeft)},
                                                                           {650, leaf("A2", Opening::turnRight)}},
                                               false, 1));
    const auto on = DesignOps::setAdapter(d, "S1", true);
    EXPECT_TRUE(asDivision(on.root()).adapter());
    EXPECT_EQ(asDivision(on.root()).passive(), 1);
    const auto off = DesignOps::setAdapter(on, "S1", false, 0);
    EXPECT_FALSE(asDivision(off.root()).adapter());
    EXPECT_EQ(asDivision(off.root()).passive(), 0);
    EXPECT_EQ(DesignOps::setAdapter(d, "A1", true, 1), d); // a leaf stays as it is
}

// --- adapterPair ----------------------------------------------------------------------------------

TEST_F(DesignOpsTest, AdapterPairOnIndex1OfFourPartsNestsAnAdapterOf600And700) {
    // Index 1 names the left part of the pair, here 600, and its right neighbour 700 goes with it.
    // Both move into a new division that takes one place of 600 + 700 = 1300, so the root has
    // three parts instead of four and its total of 2600 is unchanged.
    const auto d = fourColumns();
    const auto r = DesignOps::adapterPair(d, "S1", 1, 1);
    EXPECT_EQ(sizesOf(r.root()), (Sizes{500, 1300, 800}));
    const auto &pair = asDivision(asDivision(r.root()).parts()[1].field);
    // The new division takes the first id of the sequence. The flag and the passive value go on
    // this inner division, and the outer one keeps its id S1.
    EXPECT_EQ(pair.id(), "S10000");
    EXPECT_EQ(pair.axis(), SplitAxis::vertical);
    EXPECT_TRUE(pair.adapter());
    EXPECT_EQ(pair.passive(), 1);
    EXPECT_EQ(sizesOf(asDivision(r.root()).parts()[1].field), (Sizes{600, 700}));
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(pair.leaves()[0]->opening(), Opening::turnLeft);
    EXPECT_EQ(pair.leaves()[1]->opening(), Opening::turnRight);
    EXPECT_EQ(asDivision(r.root()).id(), "S1");
    EXPECT_TRUE(validateDesign(r).empty());
}

TEST_F(DesignOpsTest, AdapterPairRenumbersTheLeaves) {
    // Ids outside the usual A1, A2 pattern make the renumbering visible. It covers the whole tree,
    // so z, which is not part of the pair, becomes A3.
    const auto d = design(1800, 1400, columns("S1", {{600, leaf("x", Opening::turnLeft)},
                                                     {600, leaf("y", Opening::turnLeft)},
                                                     {600, leaf("z", Opening::turnLeft)}}));
    EXPECT_EQ(leafIds(DesignOps::adapterPair(d, "S1", 0, 0)), (Ids{"A1", "A2", "A3"}));
}

// With two parts the division is already the pair, so nothing is nested: the flag and the passive
// value are set on it directly. The number of leaves and their order do not change, and the ids
// stay as they were.
TEST_F(DesignOpsTest, AdapterPairOnTwoPartsOnlySetsFlagAndPassive) {
    const auto d = design(1300, 1400, columns("S1", {{650, leaf("left", Opening::turnLeft)},
                                                     {650, leaf("right", Opening::turnRight)}}));
    const auto r = DesignOps::adapterPair(d, "S1", 0, 1);
    EXPECT_TRUE(asDivision(r.root()).adapter());
    EXPECT_EQ(asDivision(r.root()).passive(), 1);
    EXPECT_EQ(leafIds(r), (Ids{"left", "right"})); // no renumbering
    EXPECT_EQ(sizesOf(r.root()), (Sizes{650, 650}));
}

struct NoOpCase {
    const char *name;
    // Held as functions because parameter values are created when the tests are registered. The
    // design is thus built inside the running test, after SetUp has pinned the clock and sequence.
    std::function<Design()> make;
    std::function<Design(const Design &)> op;
};

void PrintTo(const NoOpCase &c, std::ostream *out) { *out << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base class.
class ReturnsTheInput : public DesignOpsTest, public ::testing::WithParamInterface<NoOpCase> {};

// Where an operation does not apply it hands back the very design, so the configurator skips it.
TEST_P(ReturnsTheInput, ItselfWhenTheOperationDoesNotApply) {
    const auto d = GetParam().make();
    const auto r = GetParam().op(d);
    // Equality alone would be too weak here, because an equal copy would pass it too. The result
    // must be the same design by isSameAs.
    EXPECT_TRUE(r.isSameAs(d)) << r;
}

// Parts that add up to twice the width: scaling them to the largest width overflows to infinity.
Design overfull() { return design(1000, 1400, columns("S1", {{1000, leaf("A1")}, {1000, leaf("A2")}})); }

// The cases mark the edges of what is accepted. A pair needs a right neighbour, so index 3 of four
// parts is refused like the ones past the end; at the largest int, computing index + 1 would
// itself overflow. Split takes 2 to 24 fields, and 24 succeeds in a test of its own. Sizes must be
// finite, and resize also refuses zero, negative and overly large values. A top light needs 200
// with 300 left below it: a frame of 499.9 falls short, while 500 is accepted in the AddTop cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnsTheInput,
    ::testing::Values(
        NoOpCase{"adapterPair_unknown_id", fourColumns, [](const Design &d) { return DesignOps::adapterPair(d, "Z9", 0, 0); }},
        NoOpCase{"adapterPair_on_a_leaf", fourColumns, [](const Design &d) { return DesignOps::adapterPair(d, "A1", 0, 0); }},
        NoOpCase{"adapterPair_negative_index", fourColumns,
                 [](const Design &d) { return DesignOps::adapterPair(d, "S1", -1, 0); }},
        NoOpCase{"adapterPair_index_is_last", fourColumns,
                 [](const Design &d) { return DesignOps::adapterPair(d, "S1", 3, 0); }},
        NoOpCase{"adapterPair_index_past_end", fourColumns,
                 [](const Design &d) { return DesignOps::adapterPair(d, "S1", 9, 0); }},
        NoOpCase{"adapterPair_index_int_max", fourColumns,
                 [](const Design &d) { return DesignOps::adapterPair(d, "S1", 2147483647, 0); }},
        NoOpCase{"adapterPair_two_parts_index_int_max", twoColumns,
                 [](const Design &d) { return DesignOps::adapterPair(d, "S1", 2147483647, 0); }},
        NoOpCase{"split_unknown_id", twoColumns,
                 [](const Design &d) { return DesignOps::split(d, "Z9", SplitAxis::vertical, 2); }},
        NoOpCase{"split_count_1", twoColumns,
                 [](const Design &d) { return DesignOps::split(d, "A1", SplitAxis::vertical, 1); }},
        NoOpCase{"split_count_0", twoColumns,
                 [](const Design &d) { return DesignOps::split(d, "A1", SplitAxis::horizontal, 0); }},
        NoOpCase{"split_count_negative", twoColumns,
                 [](const Design &d) { return DesignOps::split(d, "A1", SplitAxis::horizontal, -3); }},
        // More fields than the widest valid frame holds: refused before anything is made.
        NoOpCase{"split_count_int_max", twoColumns,
                 [](const Design &d) { return DesignOps::split(d, "A1", SplitAxis::vertical, 2147483647); }},
        NoOpCase{"split_count_25", [] { return Design::single(6000, 1400); },
                 [](const Design &d) { return DesignOps::split(d, "A1", SplitAxis::vertical, 25); }},
        NoOpCase{"split_a_division", columnWithTransom,
                 [](const Design &d) { return DesignOps::split(d, "S2", SplitAxis::vertical, 2); }},
        NoOpCase{"merge_unknown_id", twoColumns, [](const Design &d) { return DesignOps::merge(d, "Z9"); }},
        NoOpCase{"merge_the_root_division", twoColumns, [](const Design &d) { return DesignOps::merge(d, "S1"); }},
        NoOpCase{"merge_a_leaf_root", [] { return Design::single(1300, 1400); },
                 [](const Design &d) { return DesignOps::merge(d, "A1"); }},
        NoOpCase{"setPartSize_negative_index", fourColumns,
                 [](const Design &d) { return DesignOps::setPartSize(d, "S1", -1, 500); }},
        NoOpCase{"setPartSize_index_past_end", fourColumns,
                 [](const Design &d) { return DesignOps::setPartSize(d, "S1", 4, 500); }},
        NoOpCase{"setPartSize_nan", fourColumns, [](const Design &d) { return DesignOps::setPartSize(d, "S1", 0, nan); }},
        NoOpCase{"setPartSize_infinite", fourColumns,
                 [](const Design &d) { return DesignOps::setPartSize(d, "S1", 0, inf); }},
        NoOpCase{"resize_nan_width", fourColumns, [](const Design &d) { return DesignOps::resize(d, nan, std::nullopt); }},
        NoOpCase{"resize_infinite_height", fourColumns,
                 [](const Design &d) { return DesignOps::resize(d, std::nullopt, inf); }},
        NoOpCase{"resize_negative_width", fourColumns,
                 [](const Design &d) { return DesignOps::resize(d, -500, std::nullopt); }},
        NoOpCase{"resize_negative_height", fourColumns,
                 [](const Design &d) { return DesignOps::resize(d, std::nullopt, -500); }},
        NoOpCase{"resize_to_zero", fourColumns, [](const Design &d) { return DesignOps::resize(d, 0, std::nullopt); }},
        NoOpCase{"resize_beyond_any_window", fourColumns,
                 [](const Design &d) { return DesignOps::resize(d, 100000.5, std::nullopt); }},
        NoOpCase{"resize_overflowing_parts", overfull,
                 [](const Design &d) { return DesignOps::resize(d, std::numeric_limits<double>::max(), std::nullopt); }},
        NoOpCase{"addTop_nan", twoColumns, [](const Design &d) { return DesignOps::addTop(d, nan); }},
        NoOpCase{"addTop_infinite", twoColumns, [](const Design &d) { return DesignOps::addTop(d, inf); }},
        NoOpCase{"addTop_on_499_high", [] { return Design::single(1000, 499); },
                 [](const Design &d) { return DesignOps::addTop(d, 200); }},
        NoOpCase{"addTop_on_499_9_high", [] { return Design::single(1000, 499.9); },
                 [](const Design &d) { return DesignOps::addTop(d, 200); }},
        NoOpCase{"addTop_on_0_high", [] { return Design::single(1000, 0); },
                 [](const Design &d) { return DesignOps::addTop(d, 1000); }}),
    [](const auto &info) { return std::string(info.param.name); });

// Scaling divides the new size by the old one, which has no usable result for a width or height of
// 0. One zero extent is enough for a refusal, and so is a call that asks for no change at all.
TEST_F(DesignOpsTest, ResizeOfAZeroSizedDesignReturnsTheInput) {
    for (const auto &d : {Design::single(0, 1400), Design::single(1300, 0), Design::single(0, 0)}) {
        SCOPED_TRACE(d.toJson().dump());
        EXPECT_TRUE(DesignOps::resize(d, 1000, 1000).isSameAs(d));
        EXPECT_TRUE(DesignOps::resize(d, std::nullopt, std::nullopt).isSameAs(d));
    }
}

// --- limits of what reads back -------------------------------------------------------------------

TEST_F(DesignOpsTest, SplitInto24FieldsIsTheMost) {
    // 6000 / 24 gives fields of 250, which still validate. One field more is refused in the
    // split_count_25 case above.
    const auto r = DesignOps::split(Design::single(6000, 1400, Opening::fixed), "A1", SplitAxis::vertical, 24);
    EXPECT_EQ(r.leaves().size(), 24u);
    EXPECT_TRUE(validateDesign(r).empty()) << r;
}

// Top lights added one above the other until the tree is as deep as a stored design may be.
Design asDeepAsReadable(Design d) {
    // addTop signals its refusal by returning the input, and that ends the loop. The bound of
    // twice the depth limit only guarantees an end should addTop never refuse; the caller checks
    // the depth that was reached.
    for (int i = 0; i < 2 * maxDesignDepth; ++i) {
        const auto next = DesignOps::addTop(d, 250);
        if (next.isSameAs(d)) break;
        d = next;
    }
    return d;
}

// Counts levels with a leaf as 1, so a division holding only leaves has 2. This is the measure the
// test below compares with maxDesignDepth.
int levelsOf(const Field &field) {
    const auto *d = field.asDivision();
    if (!d) return 1;
    int deepest = 0;
    for (const auto &part : d->parts()) deepest = std::max(deepest, levelsOf(*part.field));
    return deepest + 1;
}

TEST_F(DesignOpsTest, NoOperationNestsDeeperThanADesignIsRead) {
    // Three columns, not two: on a two-part division adapterPair only sets flags and adds no
    // level, so its refusal on a full-depth tree could not be tested.
    const auto three = Design::columns({Opening::turnLeft, Opening::turnLeft, Opening::turnRight}, 1800, 4000);
    const auto deep = asDeepAsReadable(three);
    // An assertion and not an expectation, because the refusals below prove nothing unless the
    // tree has really reached the limit.
    ASSERT_EQ(levelsOf(*deep.root()), maxDesignDepth);
    // A tree at exactly the limit must survive being written and read back, which shows that the
    // operations and the reader agree on the same maximum.
    EXPECT_EQ(Design::fromJson(deep.toJson()), deep);

    // The three columns' leaves are at the deepest level; none of these may go one further.
    const auto last = deep.leaves().back()->id();
    // Each of these three would push a deepest leaf one level down: a new light above the root, a
    // division in place of the last leaf, or a new division around two columns.
    EXPECT_TRUE(DesignOps::addTop(deep, 300).isSameAs(deep));
    EXPECT_TRUE(DesignOps::split(deep, last, SplitAxis::horizontal, 2).isSameAs(deep));
    EXPECT_TRUE(DesignOps::adapterPair(deep, "S1", 0, 0).isSameAs(deep));
    // Operations that stay within the depth still apply.
    EXPECT_FALSE(DesignOps::split(deep, "A1", SplitAxis::vertical, 2).isSameAs(deep));
    // Room is judged where the change happens, not by the tree's overall depth. A1 is the top
    // light just below the root, so splitting it fits; merging takes a level away.
    EXPECT_FALSE(DesignOps::merge(deep, last).isSameAs(deep));
}

// --- nested divisions keep adding up -----------------------------------------------------------------

// 1500 × 1400 in three columns of 500, the last one split in two of 250.
Design nestedLastColumn() {
    // The first split numbers its leaves A1 to A3, so the second can address the last column as
    // A3. Afterwards the two halves are A3 and A4.
    const auto three = DesignOps::split(Design::single(1500, 1400), "A1", SplitAxis::vertical, 3);
    return DesignOps::split(three, "A3", SplitAxis::vertical, 2);
}

TEST_F(DesignOpsTest, ResizeScalesANestedDivisionToItsPartsNewRoundedSize) {
    // 1510: 503.33 each, the last column absorbs the rounding and becomes 504; its two halves must
    // make 504 too, not 503 (250 × 1510/1500 twice).
    const auto r = DesignOps::resize(nestedLastColumn(), 1510, std::nullopt);
    // 500 × 1510 / 1500 = 503.33 rounds to 503 twice, which leaves 1510 - 1006 = 504. The inner
    // division is then scaled to this rounded 504 and not by the overall factor.
    EXPECT_EQ(sizesOf(r.root()), (Sizes{503, 503, 504}));
    EXPECT_EQ(sizesOf(asDivision(r.root()).parts()[2].field), (Sizes{252, 252}));
    EXPECT_TRUE(validateDesign(r).empty()) << r;
}

TEST_F(DesignOpsTest, AddTopScalesANestedTransomToItsRowsNewRoundedSize) {
    // Rows 1000/1000/1000, the last split in 500/500; below a top light of 580 the rows share 2420:
    // 807, 807 and 806, and the last row's two halves must make 806.
    const auto three = DesignOps::split(Design::single(1500, 3000), "A1", SplitAxis::horizontal, 3);
    // The third row is 1000 high and splits into 500 and 500 along the same axis. The height that
    // addTop takes away therefore has to be passed down two levels.
    const auto d = DesignOps::split(three, "A3", SplitAxis::horizontal, 2);
    const auto r = DesignOps::addTop(d, 580);
    // Part 0 of the new root is the top light and part 1 the old content. In it, 1000 × 2420 /
    // 3000 = 806.67 gives 807 twice and 2420 - 1614 = 806 for the last.
    const auto &rowsNode = asDivision(r.root()).parts()[1].field;
    EXPECT_EQ(sizesOf(rowsNode), (Sizes{807, 807, 806}));
    EXPECT_EQ(sizesOf(asDivision(rowsNode).parts()[2].field), (Sizes{403, 403}));
    EXPECT_TRUE(validateDesign(r).empty()) << r;
}

TEST_F(DesignOpsTest, ResizeOfADivisionThatAddsUpWithinHalfAMillimetreStaysValid) {
    // 650 + 650.4 passes in 1300; scaled by two, the old sum would give 2601 in a frame of 2600.
    const auto d = design(1300, 1400, columns("S1", {{650, leaf("A1")}, {650.4, leaf("A2")}}));
    // A sum of 1300.4 counts as filling the 1300 frame, so the parts are brought to the new width
    // instead of being multiplied by two: 650 × 2600 / 1300.4 is about 1299.6, rounded to 1300,
    // and the last part takes the other 1300.
    const auto r = DesignOps::resize(d, 2600, std::nullopt);
    EXPECT_EQ(sizesOf(r.root()), (Sizes{1300, 1300}));
    EXPECT_TRUE(validateDesign(r).empty()) << r;
}

TEST_F(DesignOpsTest, ResizeKeepsTheShareOfADivisionThatDidNotAddUp) {
    // Nothing tells what such parts should fill: they are scaled by the factor, as they were.
    const auto d = design(1000, 1400, columns("S1", {{600, leaf("A1")}, {600, leaf("A2")}}));
    // 600 + 600 misses the 1000 frame by far more than the half millimetre tolerated above. Each
    // part is multiplied by 1500 / 1000, and the result of 1800 still does not fit the frame.
    EXPECT_EQ(sizesOf(DesignOps::resize(d, 1500, std::nullopt).root()), (Sizes{900, 900}));
}

struct NestedPartCase {
    const char *name;
    // Index and size are the arguments for the outer division; the two lists are the sizes
    // expected after the call at the outer and the inner level.
    int index;
    double size;
    Sizes columns;
    Sizes halves; // of the column that holds the split
};

void PrintTo(const NestedPartCase &c, std::ostream *out) { *out << c.name; }

class SetPartSizeNested : public DesignOpsTest, public ::testing::WithParamInterface<NestedPartCase> {};

// 1300 in 433/433/434, the last column split in 217/217.
TEST_P(SetPartSizeNested, TheContentOfBothChangedPartsStillAddsUp) {
    // Built with two splits, so the outer division has a generated id. It is read from the tree
    // below rather than written out.
    const auto three = DesignOps::split(Design::single(1300, 1400), "A1", SplitAxis::vertical, 3);
    const auto d = DesignOps::split(three, "A3", SplitAxis::vertical, 2);
    const auto r = DesignOps::setPartSize(d, asDivision(d.root()).id(), GetParam().index, GetParam().size);
    EXPECT_EQ(sizesOf(r.root()), GetParam().columns);
    EXPECT_EQ(sizesOf(asDivision(r.root()).parts()[2].field), GetParam().halves);
    // Only codes that begin with the sum error are ruled out; rfind with position 0 is a test for
    // the beginning of the string. Halves this narrow can bring other codes, such as
    // field_too_small, which do not matter here.
    for (const auto &code : validateDesign(r)) EXPECT_EQ(code.rfind("parts_do_not_add_up", 0), std::string::npos) << code;
}

// Setting column 1 to 533 takes 100 from the next one: 434 becomes 334 and its halves 167. The
// last column has no next one, so 534 is taken from the one before, and the halves become 267.
// With 533.5 each half scales to 266.75; the first rounds to 267 and the second gets 534 - 267 =
// 267. Changing column 0 touches only columns 0 and 1, so the halves stay at 217.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPartSizeNested,
    ::testing::Values(NestedPartCase{"neighbour_shrinks_with_its_halves", 1, 533, {433, 533, 334}, {167, 167}},
                      NestedPartCase{"part_grows_with_its_halves", 2, 534, {433, 333, 534}, {267, 267}},
                      NestedPartCase{"fractional_size_rounds_the_halves", 2, 533.5, {433, 333.5, 533.5}, {267, 267}},
                      NestedPartCase{"other_column_leaves_the_halves", 0, 400, {400, 466, 434}, {217, 217}}),
    [](const auto &info) { return std::string(info.param.name); });

// A change of width does not affect how rows divide the height. Passing the rows through the
// scaling step anyway would round 466.67 to 467, so the test requires the identical subtree,
// compared by pointer.
TEST_F(DesignOpsTest, SetPartSizeScalesOnlyTheDivisionsAlongItsAxis) {
    // A column holding rows of fractional heights: the rows are left exactly as they are.
    const auto d = design(1300, 1400,
                          columns("S1", {{650, rows("S2", {{1400.0 / 3, leaf("A1")}, {2800.0 / 3, leaf("A2")}})},
                                         {650, leaf("A3")}}));
    const auto r = DesignOps::setPartSize(d, "S1", 0, 700);
    EXPECT_EQ(sizesOf(r.root()), (Sizes{700, 600}));
    EXPECT_EQ(asDivision(r.root()).parts()[0].field, asDivision(d.root()).parts()[0].field);
}

// --- split ----------------------------------------------------------------------------------------

TEST_F(DesignOpsTest, SplitOfSingle1300IntoThreeColumnsGives433_433_434) {
    // The leaf carries a glass id on purpose, to show that it does not pass to the new fields.
    const auto d = Design::single(1300, 1400).copyWith(
        {.root = leaf("A1", Opening::tiltTurnRight, Fill::glass, std::nullopt, "g-triple")});
    const auto r = DesignOps::split(d, "A1", SplitAxis::vertical, 3);
    const auto &s = asDivision(r.root());
    EXPECT_EQ(s.axis(), SplitAxis::vertical);
    EXPECT_FALSE(s.adapter());
    EXPECT_EQ(s.passive(), 0);
    // Sequence numbers 0 to 2 went to the leaves, so the division gets 3. The leaves lose those
    // ids again when the result is renumbered to A1, A2 and A3.
    EXPECT_EQ(s.id(), "S10003"); // made after the three leaves
    EXPECT_EQ(sizesOf(r.root()), (Sizes{433, 433, 434}));
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3"}));
    const auto leaves = r.leaves();
    // Only the first field inherits the opening and the others start out fixed, so one sash does
    // not turn into three.
    EXPECT_EQ(leaves[0]->opening(), Opening::tiltTurnRight);
    EXPECT_EQ(leaves[1]->opening(), Opening::fixed);
    EXPECT_EQ(leaves[2]->opening(), Opening::fixed);
    // The glass id is cleared in the first field too, although that field keeps the old opening.
    for (const auto &l : leaves) EXPECT_EQ(l->glassId(), std::nullopt);
    EXPECT_TRUE(validateDesign(r).empty());
}

// Fill and panel model are copied to both halves while the glass id is dropped. The height of 2100
// splits into 1050 and 1050.
TEST_F(DesignOpsTest, SplitKeepsFillAndPanelModelInEveryNewLeaf) {
    const auto d = Design::single(1000, 2100).copyWith(
        {.root = leaf("A1", Opening::doorInLeft, Fill::panel, "P12", "g1")});
    const auto r = DesignOps::split(d, "A1", SplitAxis::horizontal, 2);
    EXPECT_EQ(sizesOf(r.root()), (Sizes{1050, 1050}));
    for (const auto &l : r.leaves()) {
        EXPECT_EQ(l->fill(), Fill::panel);
        EXPECT_EQ(l->panelModel(), "P12");
        EXPECT_EQ(l->glassId(), std::nullopt);
    }
}

// Numbering follows the drawing order, so the two rows in the left column take A1 and A2 and the
// untouched right column moves on to A3. An id remembered from before a split may therefore name
// another field afterwards; the openings show which is which.
TEST_F(DesignOpsTest, SplitOfA1OfTwoColumnsIntoRowsRenumbersTheOldA2ToA3) {
    const auto r = DesignOps::split(twoColumns(), "A1", SplitAxis::horizontal, 2);
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3"}));
    const auto &rowsNode = asDivision(asDivision(r.root()).parts()[0].field);
    EXPECT_EQ(rowsNode.axis(), SplitAxis::horizontal);
    EXPECT_EQ(sizesOf(asDivision(r.root()).parts()[0].field), (Sizes{700, 700}));
    EXPECT_EQ(rowsNode.leaves()[0]->opening(), Opening::tiltTurnLeft);
    EXPECT_EQ(r.leaves()[2]->opening(), Opening::tiltTurnRight); // the old "A2"
    EXPECT_EQ(sizesOf(r.root()), (Sizes{650, 650}));
}

TEST_F(DesignOpsTest, SplitUsesTheCellOfTheLeafNotTheFrame) {
    // A1 has a cell 650 wide inside the 1300 frame. 650 / 3 = 216.67 rounds to 217 twice and
    // leaves 216 for the last part.
    const auto r = DesignOps::split(columnWithTransom(), "A1", SplitAxis::vertical, 3);
    EXPECT_EQ(sizesOf(DesignOps::find(r.root(), "S10003")), (Sizes{217, 217, 216}));
    // Split does not refuse fields that are too small; it returns them and leaves the complaint to
    // validateDesign, which reports one code for each undersized field under the id of their
    // division.
    EXPECT_EQ(validateDesign(r), (Ids{"field_too_small:S10003", "field_too_small:S10003", "field_too_small:S10003"}));
}

// --- merge ----------------------------------------------------------------------------------------

TEST_F(DesignOpsTest, MergeOfA2LeavesTheOldA2AsTheRootLeafA1) {
    // Merge keeps the named field, puts it in the place of its parent and drops its siblings. The
    // parent here is the root, so A2 fills the whole frame and is renumbered to A1.
    const auto r = DesignOps::merge(twoColumns(), "A2");
    ASSERT_TRUE(r.root()->isLeaf());
    EXPECT_EQ(r.root()->id(), "A1");
    EXPECT_EQ(asLeaf(r.root()).opening(), Opening::tiltTurnRight);
    EXPECT_EQ(r.width(), 1300);
}

TEST_F(DesignOpsTest, MergeInANestedDivisionTakesTheDivisionsPlace) {
    // S2 disappears together with the old A1, and A2 takes its place in the left column. The outer
    // widths stay at 650 because only the content of that column changed.
    const auto r = DesignOps::merge(columnWithTransom(), "A2");
    EXPECT_EQ(sizesOf(r.root()), (Sizes{650, 650}));
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2"}));
    EXPECT_EQ(r.leaves()[0]->opening(), Opening::turnLeft); // the old A2 now fills the column
    EXPECT_EQ(r.leaves()[1]->opening(), Opening::turnRight);
}

// The configurator removes a divider by merging around the field beside it, which may be a division:
// that division then fills the whole cell and must be scaled to it.

// Every division's parts add up exactly to the extent of its cell along its axis.
void expectPartsAddUpExactly(const FieldPtr &node, CellSize cell) {
    // A leaf has no parts to add up and ends the recursion. Exact comparison is stricter than
    // validateDesign, which lets 650 + 650.4 pass in 1300; scaled parts are whole numbers, so
    // their sums carry no rounding error.
    const auto *d = node->asDivision();
    if (!d) return;
    const bool vertical = d->axis() == SplitAxis::vertical;
    double sum = 0;
    for (const auto &part : d->parts()) {
        sum += part.size;
        // A vertical division sets its parts side by side, so each child cell takes the part's
        // size as its width and keeps the full height; for rows it is the other way round.
        expectPartsAddUpExactly(part.field, vertical ? CellSize{part.size, cell.height} : CellSize{cell.width, part.size});
    }
    EXPECT_EQ(sum, vertical ? cell.width : cell.height) << d->id();
}

TEST_F(DesignOpsTest, RemovingTheMullionBesideASplitColumnFillsTheFrame) {
    // 1300 × 1400 in two columns, the left one split in two columns of 325.
    const auto d = DesignOps::split(twoColumns(), "A1", SplitAxis::vertical, 2);
    ASSERT_TRUE(validateDesign(d).empty());
    // The inner division is merged by its id, which was generated by the split and so is taken
    // from the tree.
    const auto inner = asDivision(d.root()).parts()[0].field;
    ASSERT_EQ(sizesOf(inner), (Sizes{325, 325}));
    // A snapshot of the content, compared at the end, shows that scaling the inner division did
    // not write into nodes the old design still uses.
    const auto before = d.toJson();

    const auto r = DesignOps::merge(d, inner->id());
    EXPECT_EQ(r.root()->id(), inner->id());
    // The inner division now has 1300 instead of 650 to fill, so each part doubles from 325 to
    // 650. Without this scaling its parts would cover only half of the frame.
    EXPECT_EQ(sizesOf(r.root()), (Sizes{650, 650}));
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2"}));
    EXPECT_TRUE(validateDesign(r).empty()) << r;
    EXPECT_EQ(Design::fromJson(r.toJson()), r);
    // The design kept for undo is untouched.
    EXPECT_EQ(d.toJson(), before);
}

struct DivisionMergeCase {
    const char *name;
    double width;
    double height;
    std::function<FieldPtr()> root;
    const char *merged;                              // the field that takes its parent's place
    // Names only the divisions worth checking, which may lie at different levels. The id stays
    // valid after the merge because renumbering changes leaves and not divisions.
    std::vector<std::pair<const char *, Sizes>> sizes; // parts of divisions of the result, by id
    std::size_t leaves;
};

void PrintTo(const DivisionMergeCase &c, std::ostream *out) { *out << c.name; }

class MergeOfADivision : public DesignOpsTest, public ::testing::WithParamInterface<DivisionMergeCase> {};

TEST_P(MergeOfADivision, ScalesItToTheCellItNowFills) {
    const auto &c = GetParam();
    const auto d = design(c.width, c.height, c.root());
    // The input has to validate first; otherwise a code reported for the result could come from
    // the test data and not from the merge.
    ASSERT_TRUE(validateDesign(d).empty()) << d;
    const auto before = d.toJson();

    const auto r = DesignOps::merge(d, c.merged);
    ASSERT_FALSE(r.isSameAs(d));
    for (const auto &[id, sizes] : c.sizes) {
        const auto node = DesignOps::find(r.root(), id);
        // Stops the test on a missing division, since sizesOf needs a node to read.
        ASSERT_TRUE(node) << id;
        EXPECT_EQ(sizesOf(node), sizes) << id;
    }
    EXPECT_EQ(r.leaves().size(), c.leaves);
    EXPECT_TRUE(validateDesign(r).empty()) << r;
    expectPartsAddUpExactly(r.root(), {r.width(), r.height()});
    EXPECT_EQ(Design::fromJson(r.toJson()), r);
    // The line before reads the JSON object back directly; this one also goes through text, so the
    // sizes must survive being printed and parsed.
    EXPECT_EQ(Design::fromJson(Json::parse(r.toJson().dump())), r);
    EXPECT_EQ(d.toJson(), before);
}

// The kept division grows to its parent's cell, and only divisions along the changed axis scale,
// at any depth. S2 going from 800 to 1800 wide keeps its rows of 600 and 800, but the columns of
// S3 inside grow from 400 to 400 × 1800 / 800 = 900. Rounding keeps the total: 433 × 2000 / 1300 =
// 666.15 gives 666 twice and 668 for the last. In the fractional case 325 × 1300 / 650.5 is just
// above 649.5, so it rounds to 650 and leaves 650.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeOfADivision,
    ::testing::Values(
        DivisionMergeCase{"columns_of_a_column_fill_the_frame", 1300, 1400,
                          [] {
                              return columns("S1", {{650, columns("S2", {{325, leaf("A1")}, {325, leaf("A2")}})},
                                                    {650, leaf("A3")}});
                          },
                          "S2", {{"S2", {650, 650}}}, 2},
        DivisionMergeCase{"rows_of_a_row_fill_the_frame", 1300, 2000,
                          [] {
                              return rows("S1", {{800, rows("S2", {{400, leaf("A1")}, {400, leaf("A2")}})},
                                                 {1200, leaf("A3")}});
                          },
                          "S2", {{"S2", {1000, 1000}}}, 2},
        DivisionMergeCase{"columns_nested_along_the_axis_scale_at_every_level", 2400, 1400,
                          [] {
                              return columns("S1", {{1200, columns("S2", {{600, columns("S3", {{300, leaf("A1")},
                                                                                              {300, leaf("A2")}})},
                                                                          {600, leaf("A3")}})},
                                                    {1200, leaf("A4")}});
                          },
                          "S2", {{"S2", {1200, 1200}}, {"S3", {600, 600}}}, 3},
        DivisionMergeCase{"rows_across_the_axis_stay", 1300, 1400,
                          [] {
                              return columns("S1", {{650, columns("S2", {{325, rows("S3", {{700, leaf("A1")},
                                                                                          {700, leaf("A2")}})},
                                                                         {325, leaf("A3")}})},
                                                    {650, leaf("A4")}});
                          },
                          "S2", {{"S2", {650, 650}}, {"S3", {700, 700}}}, 3},
        DivisionMergeCase{"rows_taking_a_columns_place_scale_their_columns", 1800, 1400,
                          [] {
                              return columns("S1", {{500, leaf("A1")},
                                                    {800, rows("S2", {{600, columns("S3", {{400, leaf("A2")},
                                                                                           {400, leaf("A3")}})},
                                                                      {800, leaf("A4")}})},
                                                    {500, leaf("A5")}});
                          },
                          "S2", {{"S2", {600, 800}}, {"S3", {900, 900}}}, 3},
        DivisionMergeCase{"scaled_parts_round_keeping_the_total", 2000, 1400,
                          [] {
                              return columns("S1", {{700, leaf("A1")},
                                                    {1300, columns("S2", {{433, leaf("A2")},
                                                                          {433, leaf("A3")},
                                                                          {434, leaf("A4")}})}});
                          },
                          "S2", {{"S2", {666, 666, 668}}}, 3},
        DivisionMergeCase{"inside_a_row_the_division_fills_the_row", 1300, 1400,
                          [] {
                              return rows("S1", {{700, columns("S2", {{650, columns("S3", {{325, leaf("A1")},
                                                                                          {325, leaf("A2")}})},
                                                                      {650, leaf("A3")}})},
                                                 {700, leaf("A4")}});
                          },
                          "S3", {{"S1", {700, 700}}, {"S3", {650, 650}}}, 3},
        DivisionMergeCase{"a_fractional_part_scales_to_whole_millimetres", 1300, 1400,
                          [] {
                              return columns("S1", {{650.5, columns("S2", {{325, leaf("A1")}, {325.5, leaf("A2")}})},
                                                    {649.5, leaf("A3")}});
                          },
                          "S2", {{"S2", {650, 650}}}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// --- setPartSize ----------------------------------------------------------------------------------

struct PartSizeCase {
    const char *name;
    int index;
    double size;
    // Sizes of all three parts after the call, so a change to a part that should have stayed alone
    // shows up as well.
    Sizes sizes;
};

void PrintTo(const PartSizeCase &c, std::ostream *out) { *out << c.name; }

class SetPartSize : public DesignOpsTest, public ::testing::WithParamInterface<PartSizeCase> {};

// Three parts 400, 500, 600 of a 1500 frame.
TEST_P(SetPartSize, NeighbourAbsorbsTheDifference) {
    const auto d = design(1500, 1400, columns("S1", {{400, leaf("A1")}, {500, leaf("A2")}, {600, leaf("A3")}}));
    const auto r = DesignOps::setPartSize(d, "S1", GetParam().index, GetParam().size);
    EXPECT_EQ(sizesOf(r.root()), GetParam().sizes);
    // Holds even for the cases that change nothing: a size below the minimum gives an equal but
    // new design, whereas a bad index or a non-finite size returns the input itself.
    EXPECT_FALSE(r.isSameAs(d));
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3"}));
}

// The next part absorbs the change, or the previous one when the last part is set, so the sum
// stays 1500. Both parts must keep at least 200: setting the first to 700 leaves 900 - 700 = 200
// and is accepted, 701 leaves 199 and is not. For the last part, 1100 - 901 = 199 fails the same
// way. Sizes are not rounded, so 400.25 leaves 499.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPartSize,
    ::testing::Values(PartSizeCase{"first_changes_the_next", 0, 450, {450, 450, 600}},
                      PartSizeCase{"middle_changes_the_next", 1, 300, {400, 300, 800}},
                      PartSizeCase{"last_changes_the_middle", 2, 700, {400, 400, 700}},
                      PartSizeCase{"fractions_are_kept", 0, 400.25, {400.25, 499.75, 600}},
                      PartSizeCase{"exactly_200_is_allowed", 0, 200, {200, 700, 600}},
                      PartSizeCase{"neighbour_at_exactly_200", 0, 700, {700, 200, 600}},
                      PartSizeCase{"size_199_changes_nothing", 0, 199, {400, 500, 600}},
                      PartSizeCase{"neighbour_199_changes_nothing", 0, 701, {400, 500, 600}},
                      PartSizeCase{"last_with_middle_at_199_changes_nothing", 2, 901, {400, 500, 600}}),
    [](const auto &info) { return std::string(info.param.name); });

// A single part has no neighbour that could take up the difference, so the size stays at 1000 and
// the division keeps filling the frame.
TEST_F(DesignOpsTest, SetPartSizeOfAOnePartDivisionChangesNothing) {
    const auto d = design(1000, 1400, columns("S1", {{1000, leaf("A1")}}));
    const auto r = DesignOps::setPartSize(d, "S1", 0, 500);
    EXPECT_EQ(r, d);
}

TEST_F(DesignOpsTest, SetPartSizeReachesNestedDivisions) {
    // S2 holds rows, so the size is a height: the first goes from 400 to 500 and the second gives
    // up 100. The columns around it are not affected.
    const auto r = DesignOps::setPartSize(columnWithTransom(), "S2", 0, 500);
    EXPECT_EQ(sizesOf(DesignOps::find(r.root(), "S2")), (Sizes{500, 900}));
    EXPECT_EQ(sizesOf(r.root()), (Sizes{650, 650}));
}

// --- resize ---------------------------------------------------------------------------------------

TEST_F(DesignOpsTest, ResizeTo1001Gives501And500) {
    // 650 × 1001 / 1300 = 500.5 rounds away from zero to 501, and the last column takes the
    // remaining 500.
    const auto r = DesignOps::resize(twoColumns(), 1001, std::nullopt);
    EXPECT_EQ(r.width(), 1001);
    EXPECT_EQ(r.height(), 1400);
    EXPECT_EQ(sizesOf(r.root()), (Sizes{501, 500}));
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2"}));
}

TEST_F(DesignOpsTest, ResizeOfHeightOnlyStillRoundsVerticalParts) {
    const auto d = Design::columns({Opening::fixed, Opening::fixed, Opening::fixed}, 1000, 1400);
    // The width is left out and so stays 1000, yet the columns still go through the rounding step
    // and come out as whole numbers that add up to it.
    const auto r = DesignOps::resize(d, std::nullopt, 1500);
    EXPECT_EQ(sizesOf(r.root()), (Sizes{333, 333, 334}));
    EXPECT_EQ(r.height(), 1500);
}

TEST_F(DesignOpsTest, ResizeScalesEveryDivisionByItsAxisAndKeepsTheNewSizeUnrounded) {
    // Each axis has its own factor. Across, 650 × 1000.4 / 1300 = 500.2 rounds to 500 and the
    // total of 1000.4 counts as 1000; down, 400 and 1000 are multiplied by 0.75. The frame keeps
    // 1000.4, and the 0.4 missing from the parts is within the half millimetre that validation
    // accepts.
    const auto r = DesignOps::resize(columnWithTransom(), 1000.4, 1050);
    EXPECT_EQ(r.width(), 1000.4);
    EXPECT_EQ(r.height(), 1050);
    EXPECT_EQ(sizesOf(r.root()), (Sizes{500, 500}));
    EXPECT_EQ(sizesOf(DesignOps::find(r.root(), "S2")), (Sizes{300, 750}));
    EXPECT_TRUE(validateDesign(r).empty());
    EXPECT_EQ(asDivision(r.root()).id(), "S1");
}

TEST_F(DesignOpsTest, ResizeKeepsEveryOtherField) {
    // Gives the other fields values that can be told apart, so one that was dropped or swapped
    // while copying would break the comparison below.
    const auto d = Design::single(1000, 1000).copyWith(
        {.threshold = true, .shutter = Shutter(), .extBottom = 1, .extTop = 2, .extLeft = 3, .extRight = 4});
    const auto r = DesignOps::resize(d, 1200, std::nullopt);
    EXPECT_EQ(r, d.copyWith({.width = 1200}));
    EXPECT_EQ(r.root(), d.root()); // a leaf root is shared
}

// --- addTop ---------------------------------------------------------------------------------------

struct TopCase {
    const char *name;
    // Height of the frame, followed by the light height asked for and the one expected after
    // clamping.
    double frame;
    double requested;
    double top;
};

void PrintTo(const TopCase &c, std::ostream *out) { *out << c.name; }

class AddTop : public DesignOpsTest, public ::testing::WithParamInterface<TopCase> {};

TEST_P(AddTop, ClampsTheTopLightAndKeepsTheHeight) {
    const auto d = Design::single(1300, GetParam().frame);
    const auto r = DesignOps::addTop(d, GetParam().requested);
    EXPECT_EQ(r.height(), GetParam().frame);
    // The second row is whatever the light leaves over, so the two always add up to the unchanged
    // frame height in these cases.
    EXPECT_EQ(sizesOf(r.root()), (Sizes{GetParam().top, GetParam().frame - GetParam().top}));
}

// The light is kept between 200 and the frame height minus 300. In 1400 that allows 200 to 1100,
// so 100 is raised, 1300 is lowered and 308 passes as it is. In 500 both limits meet at 200, which
// makes it the lowest frame that can take a light.
INSTANTIATE_TEST_SUITE_P(Cases, AddTop,
                         ::testing::Values(TopCase{"h100_gives_200", 1400, 100, 200},
                                           TopCase{"h1300_gives_1100", 1400, 1300, 1100},
                                           TopCase{"h308_kept", 1400, 308, 308},
                                           TopCase{"frame_500_has_only_200", 500, 350, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DesignOpsTest, AddTopPutsAFixedGlassLightA1AboveTheOldContent) {
    const auto d = twoColumns();
    const auto r = DesignOps::addTop(d, 308);
    const auto &root = asDivision(r.root());
    EXPECT_EQ(root.axis(), SplitAxis::horizontal);
    // Sequence number 0 was already used when the new root was made, so it gets 1.
    EXPECT_EQ(root.id(), "S10001");
    EXPECT_FALSE(root.adapter());
    EXPECT_EQ(root.passive(), 0);
    // Compares the whole leaf, so the light must also come without a panel model and without a
    // glass id.
    EXPECT_EQ(asLeaf(root.parts()[0].field), Leaf("A1", Opening::fixed, Fill::glass));
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3"}));
    EXPECT_EQ(r.leaves()[1]->opening(), Opening::tiltTurnLeft);
    EXPECT_EQ(sizesOf(root.parts()[1].field), (Sizes{650, 650})); // columns are left as they are
}

TEST_F(DesignOpsTest, AddTopScalesATransomInAColumnSoThatTheResultValidates) {
    // The light leaves 1400 - 308 = 1092 for the old content. The columns keep their widths, but
    // the rows inside the first one divide the height and have to shrink with it, or they would
    // still add up to 1400.
    const auto r = DesignOps::addTop(columnWithTransom(), 308);
    // 1092 / 1400 of 400 and 1000.
    EXPECT_EQ(sizesOf(DesignOps::find(r.root(), "S2")), (Sizes{312, 780}));
    EXPECT_TRUE(validateDesign(r).empty()) << r;
}

TEST_F(DesignOpsTest, AddTopScalesAHorizontalRootWithTheKeptTotal) {
    const auto d = design(1300, 1400, rows("S1", {{467, leaf("A1")}, {466, leaf("A2")}, {467, leaf("A3")}}));
    // The old root is itself a division into rows. It becomes the second part of a new root and
    // keeps its id S1, by which it is looked up below.
    const auto r = DesignOps::addTop(d, 308);
    // 364.26, 363.48, 364.26 round to 364, 363, and the last takes 1092 - 727.
    EXPECT_EQ(sizesOf(DesignOps::find(r.root(), "S1")), (Sizes{364, 363, 365}));
    EXPECT_TRUE(validateDesign(r).empty()) << r;
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3", "A4"}));
}

TEST_F(DesignOpsTest, AddTopWithAFractionalHeightStillValidates) {
    const auto d = design(1300, 1400, rows("S1", {{700, leaf("A1")}, {700, leaf("A2")}}));
    // The rows under the light must be whole millimetres although the light was asked for with a
    // fraction. The small difference this can leave has to stay within the tolerance of
    // validateDesign.
    const auto r = DesignOps::addTop(d, 250.4);
    EXPECT_TRUE(validateDesign(r).empty()) << r;
}

// --- renumber -------------------------------------------------------------------------------------

TEST_F(DesignOpsTest, RenumberNamesLeavesInDrawingOrderAndKeepsTheRest) {
    // Mixed ids on purpose: the second leaf is already called A1, a name that renumbering gives to
    // the first. Positions decide, so the old A1 becomes A2 and nothing clashes.
    const auto d = design(1300, 1400,
                          columns("S9", {{650, rows("Sx", {{400, leaf("q", Opening::tilt, Fill::glass, std::nullopt, "g")},
                                                           {1000, leaf("A1", Opening::doorInLeft, Fill::panel, "P1")}})},
                                         {650, leaf("A7")}}));
    const auto r = DesignOps::renumber(d);
    EXPECT_EQ(leafIds(r), (Ids{"A1", "A2", "A3"}));
    EXPECT_EQ(*r.leaves()[0], Leaf("A1", Opening::tilt, Fill::glass, std::nullopt, "g"));
    EXPECT_EQ(*r.leaves()[1], Leaf("A2", Opening::doorInLeft, Fill::panel, "P1"));
    // Only leaves are renamed. Divisions keep their ids even where these do not look like
    // generated ones.
    EXPECT_EQ(asDivision(r.root()).id(), "S9");
    EXPECT_NE(DesignOps::find(r.root(), "Sx"), nullptr);
    EXPECT_EQ(sizesOf(DesignOps::find(r.root(), "Sx")), (Sizes{400, 1000}));
    // Renumbering a design whose ids are already in order still builds a new one, so isSameAs
    // cannot be used to find out whether any id changed; comparing by content can.
    EXPECT_FALSE(DesignOps::renumber(r).isSameAs(r));
    EXPECT_EQ(DesignOps::renumber(r), r);
}

} // namespace
} // namespace tesmaro
