/*
 * Checks the cut list that Construction derives from a design: which pieces come out, in what
 * order, and with what length, angles, name and owning leaf. A parameterised test builds the
 * design of a case, asks Construction for its pieces and walks them beside a hand-written table,
 * so a changed order fails just as a changed length does. The expected lengths have the
 * SystemGeometry defaults worked into them, so changing a default means recalculating rows. The
 * tests after the table pin the numbers and text forms of roles and sides, and the UTF-8 bytes of
 * the names.
 */
#include "engine/construction.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

// One expected row of the cut list. The position of a row in its table is the position the piece
// must have in the list. The strings are literals, so these bare pointers stay valid for the whole
// run.
struct PieceExpect {
    PieceRole role;
    Side side;
    // The length to cut, which includes what welding uses up. On a 1000 wide design the top frame
    // piece is 1006 when welded and exactly 1000 when not.
    double length;
    // One value serves both ends, because the test compares it with angle1 and with angle2. Frame,
    // sash and bead rows have 45; threshold, mullion, transom, adapter and steel rows have 90.
    double angle;
    const char *name;
    // Frame, threshold, mullion and transom rows have no owner, nor does their steel. Sash, bead
    // and adapter rows carry the id of their leaf, and so does the steel that belongs to them.
    const char *owner; // null: none
};

// One design with its geometry and the complete list expected from it. Rows cannot be left out,
// since the test compares the number of pieces before it looks at them.
struct PieceCase {
    const char *name;
    // A function rather than a Design, so the design is built while the test runs and not when the
    // cases are registered. It takes the lambdas in the table as well as a plain function such as
    // cutListHero.
    std::function<Design()> design;
    SystemGeometry geometry;
    std::vector<PieceExpect> pieces;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PieceCase. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const PieceCase &c, std::ostream *os) { *os << c.name; }

// Frame pieces are listed top, left, right, bottom, but sash and bead pieces top, bottom, left,
// right. Rows copied from one role to another have to be reordered.
constexpr auto frame = PieceRole::frame;
// Stands in the list where the bottom frame piece would be. Its length is 1000 - 128 = 872, equal
// to the top bead of the fixed leaf. It gets no steel, so its case ends with three reinforcement
// rows instead of four. The side beads grow from 1072 to 1116 compared with a full frame.
constexpr auto threshold = PieceRole::threshold;
// Cut square, so no weld allowance is added. In the 1400 high columns case it is 1400 - 124 =
// 1276.
constexpr auto mullion = PieceRole::mullion;
// Follows the same sum across the width: 1400 - 124 = 1276 in cutListHero. The mullion there
// stands only in the 1120 high lower part and is 1120 - 102 = 1018.
constexpr auto transom = PieceRole::transom;
// A fixed leaf has none. That is why the fixed 1000 x 1200 case has 12 pieces against 20 for
// tilt-turn: four sash pieces and their four reinforcements drop out. The top sash piece of the
// tilt-turn case is 1000 - 112 = 888, plus 6 for welding, which gives 894.
constexpr auto sash = PieceRole::sash;
// Where the leaf has a sash, a bead is 158 shorter than the sash piece on the same side: 894 - 158
// = 736. In a fixed leaf that fills the frame it is measured from the outer size instead: 1000 -
// 128 = 872. Beads get no steel.
constexpr auto bead = PieceRole::bead;
// The alias for PieceRole::reinforcement. Steel rows close the list and repeat the order of the
// pieces they belong to, with "Armaturë · " put before the name. A weld allowance comes off first
// and then 25 at each end: 1006 - 6 - 50 = 950 for a frame piece, but 1276 - 50 = 1226 for a
// mullion, which has no allowance.
constexpr auto steel = PieceRole::reinforcement;
// Replaces the mullion between coupled columns, yet is listed after the pieces of both leaves. It
// is as long as the sash is high without its weld allowance: 1294 - 6 = 1288. With the mullion
// gone, the top sash pieces widen from 566 to 598.
constexpr auto adapter = PieceRole::adapter;
constexpr auto top = Side::top;
constexpr auto bottom = Side::bottom;
constexpr auto left = Side::left;
constexpr auto right = Side::right;
// The side of pieces that lie inside the frame and not along an edge: mullion, transom, adapter
// and their steel. Their names end in an id where the others end in a side word.
constexpr auto middle = Side::middle;

// Turns the two-column design into a coupled pair. The passive index decides which leaf owns the
// adapter: 0 gives "Adapter · A1" with A1 as owner.
Design coupled(int passive) {
    const auto d = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
    // The root is held as const, so the change is made on copies: a new Division with two fields
    // replaced, then a new Design around it. Dereferencing asDivision() relies on the root being a
    // division, as it is with two columns.
    return d.copyWith({.root = std::make_shared<const Division>(
                           d.root()->asDivision()->copyWith({.adapter = true, .passive = passive}))});
}

// A fixed leaf above two tilt-turn leaves, so that one design has both a transom and a mullion.
// The ids are spelled out because the expected names are made from them: "S" leads to "S.1" for
// the transom and "S2" to "S2.1" for the mullion.
Design cutListHero() {
    // A vertical split puts the parts side by side, so the sizes are widths: 700 + 700 = 1400.
    // This division is built first because the root needs the pointer to it.
    const auto sashes = std::make_shared<const Division>(
        "S2", SplitAxis::vertical,
        std::vector<Part>{{700, std::make_shared<const Leaf>("A2", Opening::tiltTurnLeft)},
                          {700, std::make_shared<const Leaf>("A3", Opening::tiltTurnRight)}});
    // A horizontal split stacks the parts, so the sizes are heights: 380 + 1120 = 1500. Both sums
    // agree with the outer size given to the Design below and must be kept in step with it.
    const auto root = std::make_shared<const Division>(
        "S", SplitAxis::horizontal,
        std::vector<Part>{{380, std::make_shared<const Leaf>("A1", Opening::fixed)}, {1120, sashes}});
    return Design(1400, 1500, root);
}

// Compared with the welded fixed case, only the frame rows change: 1006 becomes 1000 and 1206
// becomes 1200. The steel stays at 950 and 1150, which shows that it is worked out from the length
// without the allowance.
SystemGeometry notWelded() {
    SystemGeometry g;
    g.welded = false;
    return g;
}

SystemGeometry deepDeduction() {
    SystemGeometry g;
    // The deduction is taken at both ends, so 1200 comes off in all. In the 1000 x 1300 case the
    // top piece would end at 1000 - 1200 = -200 and is held at 0, while the sides keep 1300 - 1200
    // = 100. A piece with no steel left still has its row, with length 0.
    g.reinforcementDeduction = 600;
    return g;
}

// Has no members because the cases share no set-up. It ties PieceCase to TEST_P and to the
// instantiation, and both must use this name.
class PieceListTable : public ::testing::TestWithParam<PieceCase> {};

// Compares the list with the table row by row. The checks inside the loop are EXPECT, so one run
// reports each differing piece and not only the first.
TEST_P(PieceListTable, EveryPieceInOrder) {
    const auto &c = GetParam();
    const auto pieces = Construction::of(c.design(), c.geometry).pieces();
    // Has to be an ASSERT: the loop runs over the actual pieces and indexes the expected ones, so
    // a longer actual list would read past the end of the table.
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto &e = c.pieces[i];
        const auto &p = pieces[i];
        // Puts the index and expected name into a failure message. When a piece is missing from
        // the middle of a list, this shows where the rows begin to slip.
        SCOPED_TRACE(std::to_string(i) + " " + e.name);
        EXPECT_EQ(p.role, e.role);
        EXPECT_EQ(p.side, e.side);
        // Lengths are results of floating-point sums and get a small tolerance. The angles below
        // are compared exactly.
        EXPECT_NEAR(p.length, e.length, 1e-9);
        EXPECT_EQ(p.angle1, e.angle);
        EXPECT_EQ(p.angle2, e.angle);
        EXPECT_EQ(p.name, e.name);
        // The null test comes first because building a std::string from a null pointer is
        // undefined. An unowned piece must hold nullopt; an empty id would not pass.
        EXPECT_EQ(p.ownerLeafId, e.owner ? std::optional<std::string>(e.owner) : std::nullopt);
    }
}

// Neighbouring cases differ in one respect, so a failure points to one rule: fixed against
// tilt-turn, threshold against full frame, adapter against mullion, welded against not. The last
// argument names the tests by index, because GoogleTest accepts only letters, digits and
// underscores there and the descriptions contain spaces. The description still appears in failures
// through PrintTo. Add new cases at the end to keep the existing test names.
INSTANTIATE_TEST_SUITE_P(
    Construction, PieceListTable,
    ::testing::Values(
        PieceCase{"single 1000 x 1200 tilt-turn right: 20 pieces",
                  [] { return Design::single(1000, 1200, Opening::tiltTurnRight); },
                  SystemGeometry(),
                  {{frame, top, 1006, 45, "Rama · lart", nullptr},
                   {frame, left, 1206, 45, "Rama · majtas", nullptr},
                   {frame, right, 1206, 45, "Rama · djathtas", nullptr},
                   {frame, bottom, 1006, 45, "Rama · poshtë", nullptr},
                   {sash, top, 894, 45, "A1 · Krah · lart", "A1"},
                   {sash, bottom, 894, 45, "A1 · Krah · poshtë", "A1"},
                   {sash, left, 1094, 45, "A1 · Krah · majtas", "A1"},
                   {sash, right, 1094, 45, "A1 · Krah · djathtas", "A1"},
                   {bead, top, 736, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 736, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 936, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 936, 45, "A1 · Llajsne · djathtas", "A1"},
                   {steel, top, 950, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 1150, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 1150, 90, "Armaturë · Rama · djathtas", nullptr},
                   {steel, bottom, 950, 90, "Armaturë · Rama · poshtë", nullptr},
                   {steel, top, 838, 90, "Armaturë · A1 · Krah · lart", "A1"},
                   {steel, bottom, 838, 90, "Armaturë · A1 · Krah · poshtë", "A1"},
                   {steel, left, 1038, 90, "Armaturë · A1 · Krah · majtas", "A1"},
                   {steel, right, 1038, 90, "Armaturë · A1 · Krah · djathtas", "A1"}}},
        PieceCase{"single 1000 x 1200 fixed: 12 pieces", [] { return Design::single(1000, 1200, Opening::fixed); },
                  SystemGeometry(),
                  {{frame, top, 1006, 45, "Rama · lart", nullptr},
                   {frame, left, 1206, 45, "Rama · majtas", nullptr},
                   {frame, right, 1206, 45, "Rama · djathtas", nullptr},
                   {frame, bottom, 1006, 45, "Rama · poshtë", nullptr},
                   {bead, top, 872, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 872, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 1072, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 1072, 45, "A1 · Llajsne · djathtas", "A1"},
                   {steel, top, 950, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 1150, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 1150, 90, "Armaturë · Rama · djathtas", nullptr},
                   {steel, bottom, 950, 90, "Armaturë · Rama · poshtë", nullptr}}},
        PieceCase{"threshold: Pragu of 872 at 90 degrees, three frame reinforcements",
                  [] { return Design::single(1000, 1200, Opening::fixed).copyWith({.threshold = true}); },
                  SystemGeometry(),
                  {{frame, top, 1006, 45, "Rama · lart", nullptr},
                   {frame, left, 1206, 45, "Rama · majtas", nullptr},
                   {frame, right, 1206, 45, "Rama · djathtas", nullptr},
                   {threshold, bottom, 872, 90, "Pragu", nullptr},
                   {bead, top, 872, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 872, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 1116, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 1116, 45, "A1 · Llajsne · djathtas", "A1"},
                   {steel, top, 950, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 1150, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 1150, 90, "Armaturë · Rama · djathtas", nullptr}}},
        PieceCase{"columns 1300 x 1400: one mullion of 1276",
                  [] { return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400); },
                  SystemGeometry(),
                  {{frame, top, 1306, 45, "Rama · lart", nullptr},
                   {frame, left, 1406, 45, "Rama · majtas", nullptr},
                   {frame, right, 1406, 45, "Rama · djathtas", nullptr},
                   {frame, bottom, 1306, 45, "Rama · poshtë", nullptr},
                   {mullion, middle, 1276, 90, "Mbajtëse vertikale S1.1", nullptr},
                   {sash, top, 566, 45, "A1 · Krah · lart", "A1"},
                   {sash, bottom, 566, 45, "A1 · Krah · poshtë", "A1"},
                   {sash, left, 1294, 45, "A1 · Krah · majtas", "A1"},
                   {sash, right, 1294, 45, "A1 · Krah · djathtas", "A1"},
                   {bead, top, 408, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 408, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 1136, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 1136, 45, "A1 · Llajsne · djathtas", "A1"},
                   {sash, top, 566, 45, "A2 · Krah · lart", "A2"},
                   {sash, bottom, 566, 45, "A2 · Krah · poshtë", "A2"},
                   {sash, left, 1294, 45, "A2 · Krah · majtas", "A2"},
                   {sash, right, 1294, 45, "A2 · Krah · djathtas", "A2"},
                   {bead, top, 408, 45, "A2 · Llajsne · lart", "A2"},
                   {bead, bottom, 408, 45, "A2 · Llajsne · poshtë", "A2"},
                   {bead, left, 1136, 45, "A2 · Llajsne · majtas", "A2"},
                   {bead, right, 1136, 45, "A2 · Llajsne · djathtas", "A2"},
                   {steel, top, 1250, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 1350, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 1350, 90, "Armaturë · Rama · djathtas", nullptr},
                   {steel, bottom, 1250, 90, "Armaturë · Rama · poshtë", nullptr},
                   {steel, middle, 1226, 90, "Armaturë · Mbajtëse vertikale S1.1", nullptr},
                   {steel, top, 510, 90, "Armaturë · A1 · Krah · lart", "A1"},
                   {steel, bottom, 510, 90, "Armaturë · A1 · Krah · poshtë", "A1"},
                   {steel, left, 1238, 90, "Armaturë · A1 · Krah · majtas", "A1"},
                   {steel, right, 1238, 90, "Armaturë · A1 · Krah · djathtas", "A1"},
                   {steel, top, 510, 90, "Armaturë · A2 · Krah · lart", "A2"},
                   {steel, bottom, 510, 90, "Armaturë · A2 · Krah · poshtë", "A2"},
                   {steel, left, 1238, 90, "Armaturë · A2 · Krah · majtas", "A2"},
                   {steel, right, 1238, 90, "Armaturë · A2 · Krah · djathtas", "A2"}}},
        PieceCase{"columns coupled as adapter, passive 0: Adapter · A1 of 1288",
                  [] { return coupled(0); }, SystemGeometry(),
                  {{frame, top, 1306, 45, "Rama · lart", nullptr},
                   {frame, left, 1406, 45, "Rama · majtas", nullptr},
                   {frame, right, 1406, 45, "Rama · djathtas", nullptr},
                   {frame, bottom, 1306, 45, "Rama · poshtë", nullptr},
                   {sash, top, 598, 45, "A1 · Krah · lart", "A1"},
                   {sash, bottom, 598, 45, "A1 · Krah · poshtë", "A1"},
                   {sash, left, 1294, 45, "A1 · Krah · majtas", "A1"},
                   {sash, right, 1294, 45, "A1 · Krah · djathtas", "A1"},
                   {bead, top, 440, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 440, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 1136, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 1136, 45, "A1 · Llajsne · djathtas", "A1"},
                   {sash, top, 598, 45, "A2 · Krah · lart", "A2"},
                   {sash, bottom, 598, 45, "A2 · Krah · poshtë", "A2"},
                   {sash, left, 1294, 45, "A2 · Krah · majtas", "A2"},
                   {sash, right, 1294, 45, "A2 · Krah · djathtas", "A2"},
                   {bead, top, 440, 45, "A2 · Llajsne · lart", "A2"},
                   {bead, bottom, 440, 45, "A2 · Llajsne · poshtë", "A2"},
                   {bead, left, 1136, 45, "A2 · Llajsne · majtas", "A2"},
                   {bead, right, 1136, 45, "A2 · Llajsne · djathtas", "A2"},
                   {adapter, middle, 1288, 90, "Adapter · A1", "A1"},
                   {steel, top, 1250, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 1350, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 1350, 90, "Armaturë · Rama · djathtas", nullptr},
                   {steel, bottom, 1250, 90, "Armaturë · Rama · poshtë", nullptr},
                   {steel, top, 542, 90, "Armaturë · A1 · Krah · lart", "A1"},
                   {steel, bottom, 542, 90, "Armaturë · A1 · Krah · poshtë", "A1"},
                   {steel, left, 1238, 90, "Armaturë · A1 · Krah · majtas", "A1"},
                   {steel, right, 1238, 90, "Armaturë · A1 · Krah · djathtas", "A1"},
                   {steel, top, 542, 90, "Armaturë · A2 · Krah · lart", "A2"},
                   {steel, bottom, 542, 90, "Armaturë · A2 · Krah · poshtë", "A2"},
                   {steel, left, 1238, 90, "Armaturë · A2 · Krah · majtas", "A2"},
                   {steel, right, 1238, 90, "Armaturë · A2 · Krah · djathtas", "A2"},
                   {steel, middle, 1238, 90, "Armaturë · Adapter · A1", "A1"}}},
        PieceCase{"reinforcements follow the cut list: the transom's before the mullion's", cutListHero,
                  SystemGeometry(),
                  {{frame, top, 1406, 45, "Rama · lart", nullptr},
                   {frame, left, 1506, 45, "Rama · majtas", nullptr},
                   {frame, right, 1506, 45, "Rama · djathtas", nullptr},
                   {frame, bottom, 1406, 45, "Rama · poshtë", nullptr},
                   {transom, middle, 1276, 90, "Mbajtëse horizontale S.1", nullptr},
                   {mullion, middle, 1018, 90, "Mbajtëse vertikale S2.1", nullptr},
                   {bead, top, 1272, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 1272, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 274, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 274, 45, "A1 · Llajsne · djathtas", "A1"},
                   {sash, top, 616, 45, "A2 · Krah · lart", "A2"},
                   {sash, bottom, 616, 45, "A2 · Krah · poshtë", "A2"},
                   {sash, left, 1036, 45, "A2 · Krah · majtas", "A2"},
                   {sash, right, 1036, 45, "A2 · Krah · djathtas", "A2"},
                   {bead, top, 458, 45, "A2 · Llajsne · lart", "A2"},
                   {bead, bottom, 458, 45, "A2 · Llajsne · poshtë", "A2"},
                   {bead, left, 878, 45, "A2 · Llajsne · majtas", "A2"},
                   {bead, right, 878, 45, "A2 · Llajsne · djathtas", "A2"},
                   {sash, top, 616, 45, "A3 · Krah · lart", "A3"},
                   {sash, bottom, 616, 45, "A3 · Krah · poshtë", "A3"},
                   {sash, left, 1036, 45, "A3 · Krah · majtas", "A3"},
                   {sash, right, 1036, 45, "A3 · Krah · djathtas", "A3"},
                   {bead, top, 458, 45, "A3 · Llajsne · lart", "A3"},
                   {bead, bottom, 458, 45, "A3 · Llajsne · poshtë", "A3"},
                   {bead, left, 878, 45, "A3 · Llajsne · majtas", "A3"},
                   {bead, right, 878, 45, "A3 · Llajsne · djathtas", "A3"},
                   {steel, top, 1350, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 1450, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 1450, 90, "Armaturë · Rama · djathtas", nullptr},
                   {steel, bottom, 1350, 90, "Armaturë · Rama · poshtë", nullptr},
                   {steel, middle, 1226, 90, "Armaturë · Mbajtëse horizontale S.1", nullptr},
                   {steel, middle, 968, 90, "Armaturë · Mbajtëse vertikale S2.1", nullptr},
                   {steel, top, 560, 90, "Armaturë · A2 · Krah · lart", "A2"},
                   {steel, bottom, 560, 90, "Armaturë · A2 · Krah · poshtë", "A2"},
                   {steel, left, 980, 90, "Armaturë · A2 · Krah · majtas", "A2"},
                   {steel, right, 980, 90, "Armaturë · A2 · Krah · djathtas", "A2"},
                   {steel, top, 560, 90, "Armaturë · A3 · Krah · lart", "A3"},
                   {steel, bottom, 560, 90, "Armaturë · A3 · Krah · poshtë", "A3"},
                   {steel, left, 980, 90, "Armaturë · A3 · Krah · majtas", "A3"},
                   {steel, right, 980, 90, "Armaturë · A3 · Krah · djathtas", "A3"}}},
        PieceCase{"not welded: frame pieces exactly width and height, steel 50 shorter",
                  [] { return Design::single(1000, 1200, Opening::fixed); }, notWelded(),
                  {{frame, top, 1000, 45, "Rama · lart", nullptr},
                   {frame, left, 1200, 45, "Rama · majtas", nullptr},
                   {frame, right, 1200, 45, "Rama · djathtas", nullptr},
                   {frame, bottom, 1000, 45, "Rama · poshtë", nullptr},
                   {bead, top, 872, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 872, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 1072, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 1072, 45, "A1 · Llajsne · djathtas", "A1"},
                   {steel, top, 950, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 1150, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 1150, 90, "Armaturë · Rama · djathtas", nullptr},
                   {steel, bottom, 950, 90, "Armaturë · Rama · poshtë", nullptr}}},
        PieceCase{"a piece shorter than twice the deduction gets steel of length 0",
                  [] { return Design::single(1000, 1300, Opening::fixed); }, deepDeduction(),
                  {{frame, top, 1006, 45, "Rama · lart", nullptr},
                   {frame, left, 1306, 45, "Rama · majtas", nullptr},
                   {frame, right, 1306, 45, "Rama · djathtas", nullptr},
                   {frame, bottom, 1006, 45, "Rama · poshtë", nullptr},
                   {bead, top, 872, 45, "A1 · Llajsne · lart", "A1"},
                   {bead, bottom, 872, 45, "A1 · Llajsne · poshtë", "A1"},
                   {bead, left, 1172, 45, "A1 · Llajsne · majtas", "A1"},
                   {bead, right, 1172, 45, "A1 · Llajsne · djathtas", "A1"},
                   {steel, top, 0, 90, "Armaturë · Rama · lart", nullptr},
                   {steel, left, 100, 90, "Armaturë · Rama · majtas", nullptr},
                   {steel, right, 100, 90, "Armaturë · Rama · djathtas", nullptr},
                   {steel, bottom, 0, 90, "Armaturë · Rama · poshtë", nullptr}}}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// The numbers are written out so that inserting or moving an enumerator fails here. They are not
// the order of the cut list: there the adapter comes before the steel, and in cutListHero the
// transom comes before the mullion.
TEST(PieceRoleOrder, IndexOrderIsFixed) {
    // Documents print a role's name by its index.
    EXPECT_EQ(static_cast<int>(PieceRole::frame), 0);
    EXPECT_EQ(static_cast<int>(PieceRole::threshold), 1);
    EXPECT_EQ(static_cast<int>(PieceRole::mullion), 2);
    EXPECT_EQ(static_cast<int>(PieceRole::transom), 3);
    EXPECT_EQ(static_cast<int>(PieceRole::sash), 4);
    EXPECT_EQ(static_cast<int>(PieceRole::bead), 5);
    EXPECT_EQ(static_cast<int>(PieceRole::reinforcement), 6);
    EXPECT_EQ(static_cast<int>(PieceRole::adapter), 7);
    // The lines above pin the enumerators; this ties the array to them, so that allPieceRoles[i]
    // is the role numbered i.
    for (std::size_t i = 0; i < allPieceRoles.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(allPieceRoles[i]), i);
}

// Covers two kinds of text: toString gives the type and enumerator in English, while sideWord
// gives the word used inside piece names.
TEST(PieceRoleOrder, StringForms) {
    EXPECT_EQ(toString(PieceRole::frame), "PieceRole.frame");
    EXPECT_EQ(toString(PieceRole::reinforcement), "PieceRole.reinforcement");
    EXPECT_EQ(toString(Side::bottom), "Side.bottom");
    EXPECT_EQ(toString(Side::middle), "Side.middle");
    // These words close the names of frame, sash and bead pieces, so a change here also changes
    // rows of the table above.
    EXPECT_EQ(sideWord(Side::top), "lart");
    EXPECT_EQ(sideWord(Side::bottom), "poshtë");
    EXPECT_EQ(sideWord(Side::left), "majtas");
    EXPECT_EQ(sideWord(Side::right), "djathtas");
    EXPECT_EQ(sideWord(Side::middle), "");
}

// Spells the bytes as escapes. The table's own literals pass through the compiler's character set
// just as literals elsewhere do, so a shared wrong encoding could still compare equal there.
TEST(PieceNames, AreUtf8) {
    // "·" is U+00B7 and "ë" U+00EB, two bytes each in UTF-8.
    const auto pieces = Construction::of(Design::single(1000, 1200, Opening::fixed).copyWith({.threshold = true}),
                                         SystemGeometry())
                            .pieces();
    // A hex escape takes in all hex digits that follow it. Here a backslash, a space or the
    // closing quote ends each one; a letter from a to f directly after it would be swallowed.
    EXPECT_EQ(pieces.at(0).name, "Rama \xC2\xB7 lart");
    // With a threshold, indices 0 to 2 are frame pieces, 3 is the threshold and 4 to 7 are the
    // beads of A1. Index 5 below is therefore the bottom bead, whose name has both characters.
    EXPECT_EQ(pieces.at(4).name, "A1 \xC2\xB7 Llajsne \xC2\xB7 lart");
    EXPECT_EQ(pieces.at(5).name, "A1 \xC2\xB7 Llajsne \xC2\xB7 posht\xC3\xAB");
    // The first steel row, straight after the four beads. at() throws if the list is shorter,
    // where [] would be undefined.
    EXPECT_EQ(pieces.at(8).name, "Armatur\xC3\xAB \xC2\xB7 Rama \xC2\xB7 lart");
}

} // namespace
} // namespace tesmaro
