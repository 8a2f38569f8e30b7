// The configurator's design edits as pure functions: the history of at most 100 steps, the
// presets, the side panel's size rules, the field and divider menus and the dimension walk.
#include "features/configurator/page/design_edits.h"
#include "features/configurator/page/design_history.h"

#include "engine/design_ops.h"
#include "engine/design_validation.h"
#include "tests/features/configurator/configurator_catalog.h"

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

// Exercises design edits, each taking a design and answering with another, and the history that
// stores the results for undo and redo. Most checks follow one path: build a small design from
// columns, run an edit on a field or divider by its id, then read sizes, openings or adapters back
// from the result. A refused or pointless edit hands back the very design it was given, which
// isSameAs detects; edits made from a menu or a dimension also carry a refusal reason. In the
// column designs fields are A1, A2 and so on from left to right, and S1 is the division holding
// them.
Design editsWindow(double width = 1300, double height = 1400) {
    return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, width, height);
}

// Three opening sashes side by side, or with the middle one fixed.
Design editsThreeColumns(Opening middle = Opening::turnLeft) {
    return Design::columns({Opening::turnLeft, middle, Opening::turnRight}, 2400, 1400);
}

// The id must name a field of the design: the result of the lookup and the leaf view are both used
// without a check, so a division's id does not belong here.
Opening editsOpening(const Design &design, const std::string &leafId) {
    return DesignOps::find(design.root(), leafId)->asLeaf()->opening();
}

TEST(DesignHistory, KeepsTheLastHundredStepsAndAnEditEmptiesRedo) {
    DesignHistory history(editsWindow(), "A2");
    const Design first = history.design();
    // One edit more than the limit, so exactly one step has to be dropped. From the second round
    // on the field is tilt already, yet apply still returns true because setLeaf builds a new
    // design every time.
    for (int i = 0; i < 101; ++i) {
        EXPECT_TRUE(history.apply(DesignOps::setLeaf(history.design(), "A1", [](const Leaf &l) {
            return l.copyWith({.opening = Opening::tilt});
        })));
    }
    EXPECT_EQ(history.undoCount(), 100u);
    // undo() returns false once nothing is left to take back, which ends the loop; every step it
    // took is now on the redo side, hence 100 and 0 below.
    while (history.undo()) {
    }
    // The first design fell off the stack: the oldest reachable one is the first edit.
    EXPECT_FALSE(history.design().isSameAs(first));
    EXPECT_EQ(history.redoCount(), 100u);
    EXPECT_EQ(history.undoCount() + history.redoCount(), 100u);
    // A new edit made after undoing starts another branch, so the 100 steps waiting for redo are
    // discarded.
    history.apply(editsWindow(900, 900));
    EXPECT_FALSE(history.canRedo());
}

TEST(DesignHistory, TheVeryDesignRecordsNothingAnEqualOneRecordsAStep) {
    DesignHistory history(editsWindow(), "A2");
    // apply compares identity, not content: handing back the current design is how a refused edit
    // looks, and it must not leave an empty undo step.
    EXPECT_FALSE(history.apply(history.design()));
    EXPECT_EQ(history.undoCount(), 0u);
    // Choosing the opening a field already has builds a new design: one step each time.
    const auto same = [](const Leaf &l) { return l.copyWith({.opening = l.opening()}); };
    EXPECT_TRUE(history.apply(DesignOps::setLeaf(history.design(), "A2", same)));
    EXPECT_TRUE(history.apply(DesignOps::setLeaf(history.design(), "A2", same)));
    EXPECT_EQ(history.undoCount(), 2u);
}

TEST(DesignHistory, RedoToADesignWithoutTheSelectedFieldSelectsTheFirstLeaf) {
    // Splitting the single field gives A1, A2 and A3, so a selection of A3 has something to lose
    // when the fields are merged again.
    const Design three = DesignOps::split(Design::single(1000, 1200), "A1", SplitAxis::vertical, 3);
    DesignHistory history(three, "A3");
    // The merge leaves A1 as the only field. The selected A3 is gone, so the selection has to move
    // already on apply, before any undo or redo.
    history.apply(DesignOps::merge(three, "A1"));
    EXPECT_EQ(history.selected(), "A1");
    history.undo();
    // Undo restored the three fields but the selection is still A1, so A3 is selected again to
    // make the redo below remove the selected field a second time.
    history.select("A3");
    history.redo();
    EXPECT_EQ(history.selected(), "A1");
    // An id that still exists stays selected through undo.
    history.undo();
    history.select("A2");
    // The edit touches A1 while A2 is selected, which shows that neither apply nor undo moves the
    // selection to the edited field.
    history.apply(DesignOps::setLeaf(three, "A1", [](const Leaf &l) { return l.copyWith({.opening = Opening::tilt}); }));
    history.undo();
    EXPECT_EQ(history.selected(), "A2");
}

TEST(DesignEditsPresets, EachKindHasItsDesign) {
    const auto catalog = test::configuratorCatalog();
    // The catalogue is passed because a preset with a shutter looks up its article there; the
    // sizes and openings expected here are fixed by the kind.
    const Design door = DesignEdits::preset("door", *catalog);
    EXPECT_EQ(door.width(), 1000);
    EXPECT_EQ(door.height(), 2150);
    EXPECT_TRUE(door.threshold());
    EXPECT_EQ(door.root()->asLeaf()->fill(), Fill::panel);
    EXPECT_EQ(editsOpening(door, "A1"), Opening::doorInRight);
    const Design balcony = DesignEdits::preset("balcony_door", *catalog);
    EXPECT_EQ(balcony.width(), 800);
    EXPECT_EQ(editsOpening(balcony, "A1"), Opening::tiltTurnRight);
    const Design sliding = DesignEdits::preset("sliding", *catalog);
    EXPECT_EQ(sliding.width(), 2400);
    EXPECT_TRUE(sliding.threshold());
    EXPECT_EQ(editsOpening(sliding, "A2"), Opening::slideLeft);
    const Design shutter = DesignEdits::preset("shutter", *catalog);
    EXPECT_TRUE(shutter.shutterOnly());
    // The total includes the box: 1400 − 1180 leaves 220 mm for it, the same box height that
    // switching a shutter on gives an ordinary window.
    EXPECT_EQ(shutter.totalHeight(), 1400);
    EXPECT_EQ(shutter.height(), 1180);
    EXPECT_EQ(shutter.shutter()->articleId(), "rol");
    EXPECT_EQ(shutter.shutter()->drive(), ShutterDrive::motor);
    const Design window = DesignEdits::preset("window", *catalog);
    EXPECT_EQ(window.width(), 1300);
    EXPECT_EQ(window.height(), 1400);
    // With this catalogue the preset still has a shutter, but one that names no article, so
    // callers must be ready for an empty articleId.
    const auto bare = test::configuratorCatalog(false, false);
    EXPECT_FALSE(DesignEdits::preset("shutter", *bare).shutter()->articleId().has_value());
}

// One window height before the shutter is switched on, then the frame height and the outer height
// expected after it. The outer height is frame plus box.
struct EditsShutterCase {
    double height;
    double frameAfter;
    double outerAfter;
};

class DesignEditsShutter : public ::testing::TestWithParam<EditsShutterCase> {};

// Switching off gives the box to the frame instead of restoring the old height. A window of 450
// grows to 670 outside when the shutter goes on, and stays 670 when it goes off.
TEST_P(DesignEditsShutter, OnTakesTheBoxFromTheFrameWhileItCanAndOffGivesItBack) {
    const auto &c = GetParam();
    const auto catalog = test::configuratorCatalog();
    const Design window = editsWindow(1300, c.height);
    const Design on = DesignEdits::shutterOn(window, *catalog);
    EXPECT_EQ(on.height(), c.frameAfter);
    EXPECT_EQ(on.totalHeight(), c.outerAfter);
    EXPECT_EQ(on.shutter()->box(), 220);
    EXPECT_EQ(on.shutter()->articleId(), "rol");
    const Design off = DesignEdits::shutterOff(on);
    EXPECT_FALSE(off.shutter().has_value());
    EXPECT_EQ(off.totalHeight(), c.outerAfter);
}

// The box is 220 and the frame must keep 300. 1500 − 220 = 1280 fits, so the outer height stays
// 1500. 450 − 220 = 230 does not, so the frame stays 450 and the outer height grows to 670. 520 −
// 220 = 300 sits exactly on the limit and still fits.
INSTANTIATE_TEST_SUITE_P(Heights, DesignEditsShutter,
                         ::testing::Values(EditsShutterCase{1500, 1280, 1500}, EditsShutterCase{450, 450, 670},
                                           EditsShutterCase{520, 300, 520}));

// The outer size stays what the customer measured, so 50 mm on the left turns a frame of 1300 into
// 1250, and 100 mm at the bottom turns 1400 into 1300.
TEST(DesignEditsSidePanel, AnExtensionIsPaidByTheFrameAndRefusedUnder300) {
    const Design window = editsWindow(1300, 1400);
    const Design left = DesignEdits::setExtension(window, ExtSide::left, 50);
    EXPECT_EQ(left.width(), 1250);
    EXPECT_EQ(left.extLeft(), 50);
    EXPECT_EQ(left.width() + left.extLeft() + left.extRight(), 1300);
    const Design narrow = editsWindow(320, 1400);
    // 320 − 30 = 290 is under the smallest frame of 300, so the same design comes back unchanged
    // instead of a reduced extension.
    EXPECT_TRUE(DesignEdits::setExtension(narrow, ExtSide::right, 30).isSameAs(narrow));
    const Design below = DesignEdits::setExtension(window, ExtSide::bottom, 100);
    EXPECT_EQ(below.height(), 1300);
    EXPECT_EQ(below.totalHeight(), 1400);
}

TEST(DesignEditsSidePanel, TheBoxKeepsTheOuterHeightAndAnImpossibleRangeChangesNothing) {
    const auto catalog = test::configuratorCatalog();
    const Design on = DesignEdits::shutterOn(editsWindow(1300, 1500), *catalog);
    // The frame pays for the larger box: the 80 mm added to 220 come off the frame, 1280 to 1200,
    // and the sum stays 1500.
    const Design taller = DesignEdits::boxHeight(on, 300);
    EXPECT_EQ(taller.shutter()->box(), 300);
    EXPECT_EQ(taller.totalHeight(), 1500);
    // The frame never goes below 300: the box stops at H + B − 300.
    const Design capped = DesignEdits::boxHeight(DesignEdits::shutterOn(editsWindow(1300, 450), *catalog), 400);
    EXPECT_EQ(capped.shutter()->box(), 370);
    EXPECT_EQ(capped.height(), 300);
    // A stored design whose frame and box add up to less than 420 mm leaves no valid box.
    const Design odd = editsWindow(1300, 300).copyWith({.shutter = DesignEdits::defaultShutter({})});
    // Frame 300 and box 100 add up to 400, so keeping the frame at 300 would leave only 100 for
    // the box. The edit gives up instead of producing a height outside the range.
    const Design low = odd.copyWith({.shutter = odd.shutter()->copyWith({.box = 100})});
    EXPECT_TRUE(DesignEdits::boxHeight(low, 200).isSameAs(low));
    // Asking for the box height already set returns the same design, so the history records no
    // step for it.
    EXPECT_TRUE(DesignEdits::boxHeight(on, 220).isSameAs(on));
}

TEST(DesignEditsSidePanel, TopLightNeedsFiveHundredMillimetresAndPartSizesTwoHundred) {
    // 499 is one millimetre under the limit, so no top light is added and the same design comes
    // back.
    const Design low = editsWindow(1300, 499);
    EXPECT_TRUE(DesignEdits::topLight(low).isSameAs(low));
    const Design lit = DesignEdits::topLight(editsWindow(1300, 1400));
    const auto top = DesignOps::parentOf(lit, "A1");
    ASSERT_TRUE(top.has_value());
    // A1 was a column of 650 mm before. Its parent is now the new division, whose first part is
    // the top light: 308 of 1400 mm, or 22 percent.
    EXPECT_EQ(top->division->parts()[0].size, 308);
    const Design window = editsWindow(1300, 1400);
    // The neighbour pays for a part's new size: 1300 − 1101 leaves 199, one under the smallest
    // part, while 1100 leaves exactly 200 and is accepted.
    EXPECT_TRUE(DesignEdits::partSize(window, "S1", 0, 1101).isSameAs(window));
    const Design sized = DesignEdits::partSize(window, "S1", 0, 1100);
    EXPECT_EQ(DesignOps::parentOf(sized, "A2")->division->parts()[1].size, 200);
}

TEST(DesignEditsFieldMenu, AdapterOffersFollowTheNeighbouringSashes) {
    const Design three = editsThreeColumns();
    // Reduces the menu offers of one field to the pair left, right, so that a failing comparison
    // shows both sides at once.
    const auto offers = [](const Design &d, const char *id) {
        const FieldMenuOffers o = DesignEdits::fieldMenu(d, id);
        return std::pair(o.adapterLeft, o.adapterRight);
    };
    EXPECT_EQ(offers(three, "A1"), std::pair(false, true));
    EXPECT_EQ(offers(three, "A2"), std::pair(true, true));
    EXPECT_EQ(offers(three, "A3"), std::pair(true, false));
    // A fixed field cannot be half of an adapter, so A1 and A3 lose their offers although they are
    // opening sashes themselves.
    const Design fixedMiddle = editsThreeColumns(Opening::fixed);
    EXPECT_EQ(offers(fixedMiddle, "A1"), std::pair(false, false));
    EXPECT_EQ(offers(fixedMiddle, "A3"), std::pair(false, false));
    const Design rows = DesignOps::split(Design::single(1000, 1400, Opening::turnLeft), "A1", SplitAxis::horizontal, 2);
    // Both rows are made opening sashes, so the only reason left for offering no adapter is that
    // they lie above each other and not side by side.
    const Design rowsOpen = DesignOps::setLeaf(rows, "A2", [](const Leaf &l) { return l.copyWith({.opening = Opening::turnLeft}); });
    EXPECT_EQ(offers(rowsOpen, "A1"), std::pair(false, false));
    // A field of an adapter offers the fixed mullion and no adapter.
    const Design coupled = DesignEdits::fieldEdit(editsWindow(), "A1", "adR").design;
    const FieldMenuOffers inAdapter = DesignEdits::fieldMenu(coupled, "A1");
    EXPECT_TRUE(inAdapter.fixedMullion);
    EXPECT_FALSE(inAdapter.adapterLeft || inAdapter.adapterRight);
    // A shutter on its own opens no menu.
    const auto catalog = test::configuratorCatalog();
    EXPECT_FALSE(DesignEdits::fieldMenu(DesignEdits::preset("shutter", *catalog), "A1").open);
}

TEST(DesignEditsFieldMenu, SplitsThatLeaveAProblemAreRefused) {
    // Splitting a 500 mm column gives two fields of 250, which validate. At 998 the column is 499,
    // its halves 249.5, and the split is refused with the input design returned.
    const Design fiveHundred = Design::columns({Opening::fixed, Opening::fixed}, 1000, 1400);
    const EditOutcome ok = DesignEdits::fieldEdit(fiveHundred, "A1", "cols");
    EXPECT_EQ(ok.refusal, EditRefusal::none);
    EXPECT_EQ(ok.design.leaves().size(), 3u);
    const Design narrow = Design::columns({Opening::fixed, Opening::fixed}, 998, 1400);
    const EditOutcome refused = DesignEdits::fieldEdit(narrow, "A1", "cols");
    EXPECT_EQ(refused.refusal, EditRefusal::splitTooSmall);
    EXPECT_TRUE(refused.design.isSameAs(narrow));
    const Design huge = editsWindow(6200, 1400);
    // Guards the premise: this design has a validation problem before the edit. Splitting it into
    // rows does not cure that, so the edit is refused even though the rows themselves are not what
    // is wrong.
    ASSERT_FALSE(validateDesign(huge).empty());
    EXPECT_EQ(DesignEdits::fieldEdit(huge, "A1", "rows").refusal, EditRefusal::splitTooSmall);
}

// passive() is the index of the adapter part that gives up the handle. The field whose menu was
// used keeps its own: from A1 to the right the passive part is A2 at index 1, from A3 to the left
// it is A2 again, now at index 0.
TEST(DesignEditsFieldMenu, AdapterPairsTakeTheHandleFromTheRightSash) {
    const Design three = editsThreeColumns();
    const Design right = DesignEdits::fieldEdit(three, "A1", "adR").design;
    ASSERT_EQ(right.adapters().size(), 1u);
    EXPECT_EQ(right.adapters().front()->passive(), 1);
    const Design left = DesignEdits::fieldEdit(three, "A3", "adL").design;
    ASSERT_EQ(left.adapters().size(), 1u);
    EXPECT_EQ(left.adapters().front()->passive(), 0);
    const Design none = DesignEdits::fieldEdit(right, "A1", "noAd").design;
    EXPECT_TRUE(none.adapters().empty());
}

TEST(DesignEditsDividerMenu, EntriesDependOnTheSashesAndTheFlag) {
    // Collects only the entry values, in menu order, because the order is part of what is
    // compared.
    const auto values = [](const Design &d, const std::string &id) {
        QStringList list;
        for (const auto &e : DesignEdits::dividerMenu(d, id)) {
            list << e.value;
        }
        return list;
    };
    const Design two = editsWindow();
    EXPECT_EQ(values(two, "S1"), (QStringList{"adapter0", "adapter1", "remove"}));
    // All three sashes open, yet with three columns in the division the menu offers no adapter,
    // only removal.
    EXPECT_EQ(values(editsThreeColumns(), "S1"), QStringList{"remove"});
    // A1 is a field and not a division, so there is no divider to offer anything for.
    EXPECT_TRUE(values(two, "A1").isEmpty());
    const Design coupled = DesignOps::setAdapter(two, "S1", true, 1);
    // The adapter was set with passive side 1, so only the swap to side 0 is offered, together
    // with going back to a fixed mullion.
    EXPECT_EQ(values(coupled, "S1"), (QStringList{"adapter0", "fixed", "remove"}));
    // An adapter whose field became fixed refuses the swap.
    const Design oneFixed =
        DesignOps::setLeaf(coupled, "A1", [](const Leaf &l) { return l.copyWith({.opening = Opening::fixed}); });
    EXPECT_EQ(values(oneFixed, "S1"), (QStringList{"adapter0", "fixed", "remove"}));
    // The menu still lists the swap because the adapter exists; the check of the sashes happens
    // when the entry is applied, and the refusal tells why nothing changed.
    EXPECT_EQ(DesignEdits::dividerEdit(oneFixed, "S1", 0, "adapter0").refusal, EditRefusal::adapterNeedsSashes);
}

TEST(DesignEditsDividerMenu, RemovingAMullionKeepsTheRowsOfTheLeftPart) {
    const Design two = editsWindow();
    // The left column becomes two rows, so the design has three fields and its left part is a
    // division rather than a single field.
    const Design rows = DesignOps::split(two, "A1", SplitAxis::horizontal, 2);
    const auto parent = DesignOps::parentOf(rows, "A1");
    ASSERT_TRUE(parent.has_value());
    // Divider 0 lies between the two columns; the first field of the part before it is the upper
    // row of the left column.
    EXPECT_EQ(DesignEdits::firstLeafBefore(rows, rows.root()->id(), 0), "A1");
    const Design merged = DesignEdits::dividerEdit(rows, rows.root()->id(), 0, "remove").design;
    // The right column disappears and the left part takes its place. Two fields remain, and the
    // row division has become the root.
    EXPECT_EQ(merged.leaves().size(), 2u);
    EXPECT_EQ(merged.root()->asDivision()->axis(), SplitAxis::horizontal);
}

TEST(DesignEditsDimensions, OverallSizesKeepTheExtensionsAndStopAt300) {
    // The extensions are set directly and not through setExtension, so the frame stays 1300 and
    // the outer width is 30 + 1300 + 30 = 1360, which the dimension from −30 to 1330 measures.
    const Design window = editsWindow(1300, 1400).copyWith({.extLeft = 30, .extRight = 30});
    const DimHit overall{.horizontal = true, .from = -30, .to = 1330, .overall = true};
    // The typed value is the outer width. 359 − 60 leaves a frame of 299, one under the limit, so
    // nothing changes; 360 leaves exactly 300.
    EXPECT_TRUE(DesignEdits::dimensionEdit(window, overall, 359).design.isSameAs(window));
    EXPECT_EQ(DesignEdits::dimensionEdit(window, overall, 360).design.width(), 300);
    // 1360.4 is less than half a millimetre away from the present 1360 and counts as no change, so
    // no new design is built.
    EXPECT_TRUE(DesignEdits::dimensionEdit(window, overall, 1360.4).design.isSameAs(window));
    const DimHit height{.horizontal = false, .from = 0, .to = 1400, .overall = true};
    EXPECT_EQ(DesignEdits::dimensionEdit(window, height, 1500).design.height(), 1500);
}

TEST(DesignEditsDimensions, APartIsFoundOuterFirstAndNeedsRoomForItsNeighbour) {
    const Design window = editsWindow(1300, 1400);
    const DimHit first{.horizontal = true, .from = 0, .to = 650};
    // A dimension line is traced back to its part by direction and ends: 0 to 650 across matches
    // the first column of S1.
    const auto part = DesignEdits::partOf(window, first);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->divisionId, "S1");
    EXPECT_EQ(part->index, 0);
    // Same limit as in the side panel, since 1101 leaves the neighbour 199, but here the outcome
    // carries the reason.
    EXPECT_EQ(DesignEdits::dimensionEdit(window, first, 1101).refusal, EditRefusal::partSizeNoRoom);
    // The last part has no neighbour after it, so the one before pays: 1300 − 700 leaves 600 for
    // the first column.
    const Design sized = DesignEdits::dimensionEdit(window, {.horizontal = true, .from = 650, .to = 1300}, 700).design;
    EXPECT_EQ(sized.root()->asDivision()->parts()[0].size, 600);
    // A segment that measures no part: nothing to edit.
    EXPECT_FALSE(DesignEdits::partOf(window, {.horizontal = false, .from = 0, .to = 700}).has_value());
    EXPECT_TRUE(DesignEdits::dimensionEdit(window, {.horizontal = false, .from = 0, .to = 700}, 500).design.isSameAs(window));
}

} // namespace
} // namespace tesmaro
