/*
 * Checks how ProductionPlan turns order positions and a catalogue into cutting plans per article
 * and a list of glass. Most tests build positions with the fixture, call ProductionPlan::of and
 * compare article ids, cut labels, lengths or glass lines. requestsOf gathers the cuts back out of
 * the bars, so those tests do not depend on how cuts were packed. Where names or pane sizes are
 * needed, Construction is run on the same design with a default SystemGeometry and serves as the
 * reference. Without a catalogue argument the plan reads the current one, which is shared state
 * that its test puts back.
 */
#include "features/production/production_plan.h"

#include "engine/construction.h"
#include "tests/engine/design_builders.h"
#include "tests/features/production/production_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

namespace tesmaro {
namespace {

using namespace production_test;
using testing::columns;
using testing::division;
using testing::leaf;
using testing::rows;

// Every request of a plan, placed or not, by article id.
std::map<std::string, std::vector<CutRequest>> requestsOf(const ProductionPlan &plan) {
    // Cuts that fit no bar are added after the placed ones, so a request lost in packing shows up
    // as a missing label or a wrong count. Two plans with the same article id would be merged
    // here, so a test that cares about duplicates must count plan.articles() itself.
    std::map<std::string, std::vector<CutRequest>> all;
    for (const ArticlePlan &article : plan.articles()) {
        auto &list = all[article.article.id];
        for (const CutBar &bar : article.plan.bars()) list.insert(list.end(), bar.cuts.begin(), bar.cuts.end());
        list.insert(list.end(), article.plan.unplaced().begin(), article.plan.unplaced().end());
    }
    return all;
}

// The order of cuts inside the bars is the packer's choice. Sorting both sides makes the
// comparison about which labels exist and how often, since duplicates are kept.
std::vector<std::string> sortedLabels(const std::vector<CutRequest> &requests) {
    std::vector<std::string> labels;
    for (const CutRequest &request : requests) labels.push_back(request.label);
    std::sort(labels.begin(), labels.end());
    return labels;
}

std::vector<std::string> articleIds(const ProductionPlan &plan) {
    std::vector<std::string> ids;
    for (const ArticlePlan &article : plan.articles()) ids.push_back(article.article.id);
    return ids;
}

// The result refers into the plan, so the plan must be a named variable that outlives it; passing
// a temporary would leave the reference dangling. An unknown id throws, which fails the test with
// the id in the message.
const ArticlePlan &articleOf(const ProductionPlan &plan, const std::string &id) {
    const auto &articles = plan.articles();
    const auto found = std::find_if(articles.begin(), articles.end(), [&](const ArticlePlan &a) { return a.article.id == id; });
    if (found == articles.end()) throw std::logic_error("no plan of " + id);
    return *found;
}

TEST(ProductionPlan, OneUnitLabelsItsPiecesWithThePositionAlone) {
    const Catalog catalog = planCatalog();
    const Design window = Design::single(1000, 1200);
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, window)}, catalog);
    const Construction construction = Construction::of(window, SystemGeometry());
    std::vector<std::string> expected;
    for (const Piece &piece : construction.pieces()) {
        // Pieces are picked by role because one construction yields frame, sash, bead and other
        // pieces together, while "frame-a" takes the frame pieces alone.
        if (piece.role == PieceRole::frame) expected.push_back("P1 · " + piece.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedLabels(requestsOf(plan)["frame-a"]), expected);
    // Pins one label as literal text. The comparison above builds both sides from the piece names,
    // so it would not notice a change in the names themselves.
    EXPECT_EQ(expected.front(), "P1 · Rama · djathtas");
}

TEST(ProductionPlan, EveryUnitOfAPositionHasItsOwnPiecesNumberedAfterThePosition) {
    const Catalog catalog = planCatalog();
    const Design window = Design::single(1000, 1200);
    const ProductionPlan plan = ProductionPlan::of({position("P1", 3, window)}, catalog);
    const Construction construction = Construction::of(window, SystemGeometry());
    std::vector<std::string> expected;
    // Units count from 1. Four sash pieces for each of three units give the 12 labels, from "P1/1
    // · " to "P1/3 · ". The number appears only when a position has more than one unit.
    for (int unit = 1; unit <= 3; ++unit) {
        for (const Piece &piece : construction.pieces()) {
            if (piece.role == PieceRole::sash) expected.push_back("P1/" + std::to_string(unit) + " · " + piece.name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected.size(), 12U);
    EXPECT_EQ(sortedLabels(requestsOf(plan)["sash-a"]), expected);
}

TEST(ProductionPlan, RequestsKeepThePiecesAnglesAndWholeLengths) {
    const Catalog catalog = planCatalog();
    const Design window = Design::single(1000, 1200);
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, window)}, catalog);
    auto requests = requestsOf(plan);
    ASSERT_EQ(requests["frame-a"].size(), 4U);
    for (const CutRequest &request : requests["frame-a"]) {
        EXPECT_EQ(request.angle1, 45);
        EXPECT_EQ(request.angle2, 45);
    }
    ASSERT_FALSE(requests["steel-a"].empty());
    for (const CutRequest &request : requests["steel-a"]) {
        EXPECT_EQ(request.angle1, 90);
        // A length equal to its own rounding is a whole number of millimetres.
        EXPECT_EQ(request.length, std::round(request.length));
    }
}

struct RoundingCase {
    // Only top and bottom depend on the width; the sides come from the fixed height of 1200. That
    // is why exactly two requests must have the expected length.
    double width;      // the frame's top and bottom are 6 mm longer (welding allowance)
    double requested;
};

// Prints the length before rounding, such as "frame 1234.5 mm", which is the number the case is
// about.
void PrintTo(const RoundingCase &c, std::ostream *os) { *os << "frame " << c.width + 6 << " mm"; }

class ProductionPlanRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(ProductionPlanRounding, LengthsAreRoundedHalfAwayFromZero) {
    const RoundingCase c = GetParam();
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, Design::single(c.width, 1200))}, planCatalog());
    const auto requests = requestsOf(plan)["frame-a"];
    const auto count = std::count_if(requests.begin(), requests.end(), [&](const CutRequest &r) { return r.length == c.requested; });
    EXPECT_EQ(count, 2);
}

// 1228.5 + 6 = 1234.5 becomes 1235, where rounding halves to even would give 1234. The neighbours
// 1234.4 and 1234.6 go to 1234 and 1235, and 994 + 6 is already whole.
INSTANTIATE_TEST_SUITE_P(Halves, ProductionPlanRounding,
                         ::testing::Values(RoundingCase{1228.5, 1235}, RoundingCase{1228.4, 1234},
                                           RoundingCase{1228.6, 1235}, RoundingCase{994, 1000}));

TEST(ProductionPlan, TwoPositionsOfOneSystemShareOnePlanPerArticle) {
    const ProductionPlan plan = ProductionPlan::of(
        {position("P1", 1, Design::single(1000, 1200)), position("P2", 2, Design::single(800, 900))}, planCatalog());
    EXPECT_EQ(articleIds(plan), (std::vector<std::string>{"frame-a", "sash-a", "bead-a", "steel-a"}));
    const auto frames = sortedLabels(requestsOf(plan)["frame-a"]);
    // Four frame pieces for the one unit of P1 and eight for the two units of P2, all in one plan.
    // The prefix "P1 · " has no unit number, while "P2/2 · " picks out the second unit alone.
    EXPECT_EQ(frames.size(), 4U + 8U);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string &l) { return l.starts_with("P1 · "); }), 4);
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string &l) { return l.starts_with("P2/2 · "); }), 4);
}

struct SharedArticleCase {
    const char *name;
    // Decides which kind of bar comes first. Rows outside give a transom and then a mullion
    // between the inner columns; columns outside give the reverse. The expected role is that of
    // the outer bar.
    bool transomsOutside;  // the root splits into rows, each row into columns
    PieceRole role;
};

void PrintTo(const SharedArticleCase &c, std::ostream *os) { *os << c.name; }

class ProductionPlanSharedArticle : public ::testing::TestWithParam<SharedArticleCase> {};

TEST_P(ProductionPlanSharedArticle, MullionsAndTransomsOfOneArticleShareAPlanNamedAfterTheFirstPiece) {
    const SharedArticleCase c = GetParam();
    // The inner parts must fill the other direction of the 1000 × 1200 window: columns of 500 +
    // 500 across its width, or rows of 600 + 600 over its height. The outer parts add up in the
    // same way, 400 + 800 or 400 + 600.
    const FieldPtr inner = c.transomsOutside
                               ? columns("S2", {Part{500, leaf("A2")}, Part{500, leaf("A3")}})
                               : rows("S2", {Part{600, leaf("A2")}, Part{600, leaf("A3")}});
    const FieldPtr root = c.transomsOutside ? rows("S1", {Part{400, leaf("A1")}, Part{800, inner}})
                                            : columns("S1", {Part{400, leaf("A1")}, Part{600, inner}});
    const Design window = testing::design(1000, 1200, root);
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, window)}, planCatalog());
    const ArticlePlan &bars = articleOf(plan, "mullion-a");
    EXPECT_EQ(bars.role, c.role);
    EXPECT_EQ(requestsOf(plan)["mullion-a"].size(), 2U);
    // Counted on the plan itself, since requestsOf joins plans of equal id and would still report
    // two requests if each bar had a plan of its own.
    EXPECT_EQ(std::count_if(plan.articles().begin(), plan.articles().end(),
                            [](const ArticlePlan &a) { return a.article.id == "mullion-a"; }),
              1);
}

INSTANTIATE_TEST_SUITE_P(Orders, ProductionPlanSharedArticle,
                         ::testing::Values(SharedArticleCase{"transomFirst", true, PieceRole::transom},
                                           SharedArticleCase{"mullionFirst", false, PieceRole::mullion}));

struct BarLengthCase {
    const char *article;
    double stock;
};

void PrintTo(const BarLengthCase &c, std::ostream *os) { *os << c.article; }

class ProductionPlanBarLength : public ::testing::TestWithParam<BarLengthCase> {};

TEST_P(ProductionPlanBarLength, BarsAreCutFromTheArticlesLengthElse6500) {
    const BarLengthCase c = GetParam();
    const ProductionPlan plan = ProductionPlan::of({position("P1", 4, Design::single(1000, 1200))}, planCatalog());
    const ArticlePlan &article = articleOf(plan, c.article);
    ASSERT_FALSE(article.plan.bars().empty());
    // Each opened bar must have the article's stock length, and barLength() must report the same
    // value as a whole number. The assertion before it keeps the loop from passing over an empty
    // list.
    for (const CutBar &bar : article.plan.bars()) EXPECT_EQ(bar.stock.length, c.stock);
    EXPECT_EQ(article.barLength(), static_cast<int>(c.stock));
}

INSTANTIATE_TEST_SUITE_P(Articles, ProductionPlanBarLength,
                         ::testing::Values(BarLengthCase{"frame-a", 6500}, BarLengthCase{"sash-a", 6000},
                                           BarLengthCase{"bead-a", 6500}));

TEST(ProductionPlan, APieceLongerThanItsBarIsInNoBarButKeptApart) {
    // The frame's top and bottom are 6506 mm; a 6500 mm bar holds 6480.
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, Design::single(6500, 1200))}, planCatalog());
    const ArticlePlan &frame = articleOf(plan, "frame-a");
    for (const CutBar &bar : frame.plan.bars()) {
        // The long pieces must not turn up in a bar, not even shortened. What remains are the two
        // sides, and they fit together into one bar.
        for (const CutRequest &cut : bar.cuts) EXPECT_LT(cut.length, 6480) << cut.label;
    }
    ASSERT_EQ(frame.plan.unplaced().size(), 2U);
    // The unplaced requests keep their full length of 6506 and their order, top before bottom, so
    // they can be listed for the user as they are.
    EXPECT_EQ(frame.plan.unplaced()[0].length, 6506);
    EXPECT_EQ(frame.plan.unplaced()[0].label, "P1 · Rama · lart");
    EXPECT_EQ(frame.plan.unplaced()[1].label, "P1 · Rama · poshtë");
    // The sides still have their bar.
    EXPECT_EQ(frame.plan.bars().size(), 1U);
}

// "gone" matches no id in the catalogue. The position is still planned, with the articles of the
// first system and the first glass, rather than skipped or refused.
TEST(ProductionPlan, AnUnknownSystemTakesTheFirstAndAnUnknownGlassTheFirstGlassName) {
    const Catalog catalog = planCatalog();
    const ProductionPlan plan =
        ProductionPlan::of({position("P1", 1, Design::single(1000, 1200), "gone", "gone")}, catalog);
    EXPECT_EQ(articleIds(plan), (std::vector<std::string>{"frame-a", "sash-a", "bead-a", "steel-a"}));
    ASSERT_EQ(plan.glass().size(), 1U);
    EXPECT_EQ(plan.glass()[0].name, "Clear 4-16-4");
}

TEST(ProductionPlan, APositionTakesItsOwnSystemAndGlass) {
    const ProductionPlan plan =
        ProductionPlan::of({position("P1", 1, Design::single(1000, 1200), "sys-b", "g-frost")}, planCatalog());
    // The same window that needs four articles under the first system yields frame-b alone here,
    // so nothing is borrowed from another system for the remaining pieces.
    EXPECT_EQ(articleIds(plan), (std::vector<std::string>{"frame-b"}));
    ASSERT_EQ(plan.glass().size(), 1U);
    EXPECT_EQ(plan.glass()[0].name, "Frosted 4-12-4");
}

// Even with a quantity of two, a shutter alone contributes neither profile cuts nor glass.
TEST(ProductionPlan, AShutterOnlyPositionAddsNothing) {
    const Design shutter = Design::shutterAlone(Shutter(), 1200, 1400);
    const ProductionPlan plan = ProductionPlan::of({position("P1", 2, shutter)}, planCatalog());
    EXPECT_TRUE(plan.articles().empty());
    EXPECT_TRUE(plan.glass().empty());
}

TEST(ProductionPlan, GlassLinesComeOncePerPaneWithTheQuantityAndThePanelsName) {
    const FieldPtr root = columns("S1", {Part{500, leaf("A1")},
                                         Part{500, leaf("A2", Opening::tiltTurnLeft, Fill::glass, std::nullopt, "g-frost")},
                                         Part{500, leaf("A3", Opening::fixed, Fill::panel)}});
    const Design window = testing::design(1500, 1200, root);
    const ProductionPlan plan = ProductionPlan::of({position("P1", 4, window)}, planCatalog());
    // Gives the reference for order, labels and sizes. The pane sizes here are unrounded, so the
    // loop rounds them before comparing with the glass lines.
    const auto panes = Construction::of(window, SystemGeometry()).panes();
    ASSERT_EQ(plan.glass().size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        const GlassLine &line = plan.glass()[i];
        EXPECT_EQ(line.position, "P1");
        EXPECT_EQ(line.paneLabel, panes[i].leafId);
        EXPECT_EQ(line.width, std::round(panes[i].width));
        EXPECT_EQ(line.height, std::round(panes[i].height));
        // Four units give one line with quantity 4 and not four lines. Cut requests work the other
        // way round and are repeated for each unit.
        EXPECT_EQ(line.qty, 4);
    }
    // A pane's own glass is not consulted: every glass pane carries the position's.
    EXPECT_EQ(plan.glass()[0].name, "Clear 4-16-4");
    EXPECT_EQ(plan.glass()[1].name, "Clear 4-16-4");
    // A panel field is named after the panel and ignores the position's glass.
    EXPECT_EQ(plan.glass()[2].name, "Sandwich panel 24");
}

TEST(ProductionPlan, GlassLinesFollowThePositionsInOrder) {
    const ProductionPlan plan = ProductionPlan::of(
        {position("P1", 1, Design::single(1000, 1200)),
         position("P2", 2, Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500))},
        planCatalog());
    std::vector<std::string> labels;
    // Joins position and pane into one string, so a single comparison covers the order of the
    // positions and the order of the panes inside each.
    for (const GlassLine &line : plan.glass()) labels.push_back(line.position + "·" + line.paneLabel);
    EXPECT_EQ(labels, (std::vector<std::string>{"P1·A1", "P2·A1", "P2·A2"}));
}

TEST(ProductionPlan, AdapterPiecesFormTheFirstArticlePlan) {
    // The true passed to division makes the split a coupling of two elements. It then yields an
    // adapter, and mullion-a does not appear in the plan.
    const Design coupled = testing::design(
        1200, 1400,
        division("S1", SplitAxis::vertical, {Part{600, leaf("A1", Opening::tiltTurnLeft)}, Part{600, leaf("A2", Opening::tiltTurnRight)}},
                 true, 0));
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, coupled)}, planCatalog());
    EXPECT_EQ(articleIds(plan), (std::vector<std::string>{"adapter-a", "frame-a", "sash-a", "bead-a", "steel-a"}));
    EXPECT_EQ(plan.articles().front().role, PieceRole::adapter);
    // Without an adapter article the adapter is not planned.
    const ProductionPlan without = ProductionPlan::of({position("P1", 1, coupled)}, planCatalog({.adapter = false}));
    // Leaving out the adapter article removes only that plan; the other four stay the same and in
    // the same order.
    EXPECT_EQ(articleIds(without), (std::vector<std::string>{"frame-a", "sash-a", "bead-a", "steel-a"}));
}

TEST(ProductionPlan, ArticlesFollowTheRoleOrderWithTiesInTheOrderTheyCameIn) {
    // P1 of system B brings its frame first; the door's threshold and mullion come later.
    const Design door = testing::design(
        1600, 2100, columns("S1", {Part{800, leaf("A1", Opening::doorInLeft)}, Part{800, leaf("A2")}}));
    const Design withThreshold = door.copyWith({.threshold = true});
    const ProductionPlan plan = ProductionPlan::of(
        {position("P1", 1, Design::single(900, 900), "sys-b"), position("P2", 1, withThreshold)}, planCatalog());
    // Sorting goes by role and is stable. frame-b precedes frame-a because P1 came first, and the
    // door's mullion and threshold go between sash and bead although P2 was read last.
    EXPECT_EQ(articleIds(plan), (std::vector<std::string>{"frame-b", "frame-a", "sash-a", "mullion-a", "threshold-a",
                                                          "bead-a", "steel-a"}));
}

TEST(ProductionPlan, AnOrderWithoutPositionsGivesAnEmptyPlan) {
    const ProductionPlan plan = ProductionPlan::of({}, planCatalog());
    EXPECT_TRUE(plan.articles().empty());
    EXPECT_TRUE(plan.glass().empty());
}

// The two gaps differ in effect. Without a system there is no construction, so panes are missing
// as well; without glass the cuts are planned as usual and the pane keeps its line with a blank
// name.
TEST(ProductionPlan, WithoutSystemsNothingIsPlannedAndWithoutGlassThePanesHaveNoName) {
    const std::vector<OrderItem> items{position("P1", 2, Design::single(1000, 1200))};
    const ProductionPlan noSystems = ProductionPlan::of(items, planCatalog({.systems = false}));
    EXPECT_TRUE(noSystems.articles().empty());
    EXPECT_TRUE(noSystems.glass().empty());
    const ProductionPlan noGlass = ProductionPlan::of(items, planCatalog({.glasses = false}));
    EXPECT_FALSE(noGlass.articles().empty());
    ASSERT_EQ(noGlass.glass().size(), 1U);
    EXPECT_EQ(noGlass.glass()[0].name, "");
}

TEST(ProductionPlan, WithoutACatalogueTheCurrentOneIsUsed) {
    auto previous = Catalog::current();
    Catalog::setCurrent(std::make_shared<const Catalog>(planCatalog()));
    const ProductionPlan plan = ProductionPlan::of({position("P1", 1, Design::single(1000, 1200))});
    // The current catalogue is shared by the whole process. It is put back before the check, so
    // later tests find the one that was there.
    Catalog::setCurrent(previous);
    EXPECT_EQ(articleIds(plan), (std::vector<std::string>{"frame-a", "sash-a", "bead-a", "steel-a"}));
}

} // namespace
} // namespace tesmaro
