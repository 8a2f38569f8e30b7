// Dimension chains and the three hit tests of the window drawing: stops, where the chains sit,
// which segment, mullion or leaf a pointer is over.
#include "features/configurator/painting/window_painter.h"

#include "tests/features/configurator/text_recorder.h"
#include "tests/features/configurator/window_designs.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace tesmaro::test {
namespace {

namespace dc = designs;

// One canvas size for the painting and the hit tests, so that a position worked out with the fit
// in a test is also the position the painter and the hit tests use.
const QSizeF kChainCanvas(1200, 800);

// --- stops ----------------------------------------------------------------------------------

Design chainsThreeRowsMiddleSplit() {
    // Rows of 400, 700 and 400 mm fill the 1500 mm height, and only the middle one is split. Its
    // mullion at 600 mm ends at a transom on both sides, so the expected widths are just 0 and
    // 1200.
    return Design(1200, 1500,
                  dc::split("S1", SplitAxis::horizontal,
                            {Part{400, dc::leaf("A1", Opening::fixed)},
                             Part{700, dc::split("S2", SplitAxis::vertical,
                                                 {Part{600, dc::leaf("A2", Opening::turnLeft)},
                                                  Part{600, dc::leaf("A3", Opening::turnRight)}})},
                             Part{400, dc::leaf("A4", Opening::fixed)}}));
}

// The counterpart to the three rows: here the split row is the last one, so its mullion reaches
// the bottom edge of the frame and 600 has to appear among the widths.
Design chainsBottomRowSplit() {
    return Design(1200, 1500,
                  dc::split("S1", SplitAxis::horizontal,
                            {Part{500, dc::leaf("A1", Opening::fixed)},
                             Part{1000, dc::split("S2", SplitAxis::vertical,
                                                  {Part{600, dc::leaf("A2", Opening::turnLeft)},
                                                   Part{600, dc::leaf("A3", Opening::turnRight)}})}}));
}

// 3000 does not divide evenly by seven, so each column is 428.571… mm wide and the running sum
// picks up a rounding error.
Design chainsSevenColumns() {
    return Design::columns(std::vector<Opening>(7, Opening::fixed), 3000, 1400);
}

// The design is a plain function pointer, so named functions and lambdas without captures both
// fit, and each design is built only when its test runs.
struct StopsCase {
    const char *name;
    Design (*design)();
    std::vector<double> horizontal;
    std::vector<double> vertical;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the case name in its
// messages in place of a byte dump of the struct.
void PrintTo(const StopsCase &c, std::ostream *os) { *os << c.name; }

class DimensionStops : public ::testing::TestWithParam<StopsCase> {};

TEST_P(DimensionStops, FollowTheDesign) {
    // The vectors are compared exactly, without a tolerance. That works because the parts in these
    // cases are whole millimetres, whose sums a double holds exactly, such as 400 + 700 = 1100.
    const DimStops stops = WindowPainter::stops(GetParam().design());
    EXPECT_EQ(stops.horizontal, GetParam().horizontal);
    EXPECT_EQ(stops.vertical, GetParam().vertical);
}

// Stops are in millimetres from the top left corner of the frame. Whatever is added on the left or
// on top gets a negative stop and leaves 0 in place. With a 30 mm top extension and a 200 mm box,
// the extension lies next to the frame: 0, then -30, then -30 - 200 = -230.
INSTANTIATE_TEST_SUITE_P(
    Designs, DimensionStops,
    ::testing::Values(
        StopsCase{"one_leaf", [] { return Design::single(1300, 1400); }, {0, 1300}, {0, 1400}},
        StopsCase{"two_columns", dc::defaultWindow, {0, 650, 1300}, {0, 1400}},
        StopsCase{"top_light", dc::topLight, {0, 700, 1400}, {0, 380, 1500}},
        // The mullion of a middle row touches neither the top nor the bottom of the frame.
        StopsCase{"middle_row_split", chainsThreeRowsMiddleSplit, {0, 1200}, {0, 400, 1100, 1500}},
        StopsCase{"bottom_row_split", chainsBottomRowSplit, {0, 600, 1200}, {0, 500, 1500}},
        StopsCase{"left_extension", [] { return Design::single(1300, 1400).copyWith({.extLeft = 30}); },
                  {-30, 0, 1300}, {0, 1400}},
        StopsCase{"all_extensions",
                  [] {
                      // Left and top go negative, to -30 each. Right and bottom are added to the
                      // frame size: 1300 + 100 = 1400 and 1400 + 50 = 1450.
                      return Design::single(1300, 1400).copyWith({.extBottom = 50, .extTop = 30, .extLeft = 30, .extRight = 100});
                  },
                  {-30, 0, 1300, 1400}, {-30, 0, 1400, 1450}},
        StopsCase{"shutter_box", [] { return dc::withShutter(Design::single(1300, 1400), false, 220); }, {0, 1300},
                  {-220, 0, 1400}},
        StopsCase{"shutter_and_top_extension",
                  [] { return dc::withShutter(Design::single(1300, 1400), false, 200).copyWith({.extTop = 30}); },
                  {0, 1300}, {-230, -30, 0, 1400}},
        StopsCase{"shutter_only", dc::shutterOnly, {0, 1200}, {-200, 0, 1400}}));

TEST(DimensionStopsMerge, StopsCloserThanAHundredthOfAMillimetreAreOne) {
    // Seven columns of 3000/7 add up to 2999.9999999999995, not 3000.
    const Design design = chainsSevenColumns();
    // Adds the parts in their order from left to right, as the rounding error depends on the order
    // of the additions.
    double end = 0;
    for (const Part &part : design.root()->asDivision()->parts()) end += part.size;
    // Guards the premise of the test. If the sum came out at exactly 3000, there would be nothing
    // to merge and the checks below would pass without testing it.
    ASSERT_NE(end, 3000.0);
    const DimStops stops = WindowPainter::stops(design);
    // Seven parts have eight edges. Unmerged, the sum 2999.9999999999995 and the frame width 3000
    // would both be stops and make nine.
    ASSERT_EQ(stops.horizontal.size(), 8u);
    // The frame's own edge stays.
    EXPECT_EQ(stops.horizontal.front(), 0.0);
    // Compared exactly on purpose: of the two nearly equal stops the frame width has to survive,
    // not the sum of the parts.
    EXPECT_EQ(stops.horizontal.back(), 3000.0);
    for (std::size_t i = 1; i < stops.horizontal.size(); ++i) {
        // The inner stops are running sums, so their distances match 3000 / 7 only up to rounding.
        EXPECT_NEAR(stops.horizontal[i] - stops.horizontal[i - 1], 3000.0 / 7, 1e-6);
    }
}

// --- placement, drawn and hit alike -----------------------------------------------------------

// Pointer positions on a chain of a design drawn into the canvas.
struct ChainPoint {
    // Held by reference, so the design has to outlive this object. The tests keep it in a named
    // local.
    const Design &design;
    // Default member initialisers run in the order of declaration, so the design has to come
    // before the fit, and the fit before the placement that uses it.
    WindowFit fit = WindowPainter::fit(kChainCanvas, design);
    DimPlacement placement = DimensionChains::place(design, fit);

    [[nodiscard]] double x(double mm) const { return fit.x(mm); }
    [[nodiscard]] double y(double mm) const { return fit.y(mm); }
    // Takes canvas pixels, not millimetres. The hit test is given only the canvas size and not the
    // fit held here, so a hit is found only where both arrive at the same scale and offset.
    [[nodiscard]] std::optional<DimHit> at(double px, double py) const {
        return WindowPainter::dimHit(Construction::of(design, SystemGeometry()), kChainCanvas, QPointF(px, py));
    }
};

// With a single part in each direction, a chain of parts would only repeat the total. The overall
// chain is then the only one and takes the place nearest the frame, 22 px outside its edge.
TEST(DimensionPlacement, OneLeafHasOnlyOverallChainsBelowAndRight) {
    const Design design = Design::single(1300, 1400);
    const ChainPoint c{design};
    // Fatal on a mismatch, because the chains are indexed right below.
    ASSERT_EQ(c.placement.chains.size(), 2u);
    EXPECT_TRUE(c.placement.chains[0].horizontal && c.placement.chains[0].overall);
    EXPECT_DOUBLE_EQ(c.placement.chains[0].line, c.y(1400) + 22);
    EXPECT_TRUE(!c.placement.chains[1].horizontal && c.placement.chains[1].overall);
    EXPECT_DOUBLE_EQ(c.placement.chains[1].line, c.x(1300) + 22);
    // A DimHit reads: horizontal or not, start and end in millimetres, overall or not. The pointer
    // is 2 px short of the line at 22 px, which is still on the chain.
    EXPECT_EQ(c.at(c.x(650), c.y(1400) + 20), (DimHit{true, 0, 1300, true}));
    EXPECT_EQ(c.at(c.x(1300) + 20, c.y(700)), (DimHit{false, 0, 1400, true}));
}

// Two widths need a chain of their own, which takes the place at 22 px and moves the overall width
// 26 px further out, to 48. The height is undivided and keeps its one chain on the right.
TEST(DimensionPlacement, TwoColumnsPutTheOverallWidthFurtherDown) {
    const Design design = dc::defaultWindow();
    const ChainPoint c{design};
    ASSERT_EQ(c.placement.chains.size(), 3u);
    const double bottom = c.y(1400);
    EXPECT_EQ(c.at(c.x(300), bottom + 22), (DimHit{true, 0, 650, false}));
    EXPECT_EQ(c.at(c.x(1000), bottom + 22), (DimHit{true, 650, 1300, false}));
    EXPECT_EQ(c.at(c.x(1000), bottom + 48), (DimHit{true, 0, 1300, true}));
    EXPECT_EQ(c.at(c.x(1300) + 22, c.y(100)), (DimHit{false, 0, 1400, true}));
}

// Once the height is divided, its parts of 380 and 1120 mm take the right side. The overall height
// goes to the left of the frame and not to a second line on the right as the width does below.
TEST(DimensionPlacement, ATopLightMovesTheOverallHeightLeft) {
    const Design design = dc::topLight();
    const ChainPoint c{design};
    const double right = c.x(1400);
    const double left = c.x(0);
    EXPECT_EQ(c.at(right + 22, c.y(190)), (DimHit{false, 0, 380, false}));
    EXPECT_EQ(c.at(right + 22, c.y(900)), (DimHit{false, 380, 1500, false}));
    EXPECT_EQ(c.at(left - 22, c.y(900)), (DimHit{false, 0, 1500, true}));
    EXPECT_EQ(c.at(left - 30, c.y(900)), (DimHit{false, 0, 1500, true}));
    // The left line sits 22 px out and its band reaches 18 px further to the text side, which
    // makes 40. So 30 px is still a hit and 41 px is just past it.
    EXPECT_EQ(c.at(left - 41, c.y(900)), std::nullopt);
}

// The band is lopsided: 18 px on the side of the label, 6 px on the other. Each limit is probed at
// its last hit and again one pixel further, so a shift of a pixel either way fails.
TEST(DimensionPlacement, TheBandCoversLineAndText) {
    const Design design = Design::single(1300, 1400);
    const ChainPoint c{design};
    const double line = c.y(1400) + 22;
    const double mid = c.x(650);
    EXPECT_TRUE(c.at(mid, line - 18).has_value());
    EXPECT_TRUE(c.at(mid, line + 6).has_value());
    EXPECT_FALSE(c.at(mid, line - 19).has_value());
    EXPECT_FALSE(c.at(mid, line + 7).has_value());
    // Ends included; past them nothing.
    EXPECT_TRUE(c.at(c.x(0), line).has_value());
    EXPECT_TRUE(c.at(c.x(1300), line).has_value());
    EXPECT_FALSE(c.at(c.x(1300) + 1, line).has_value());
}

// The box adds a stop at -220, which divides the height: box and frame are segments on the right,
// the total is on the left. The probe at -110 is the middle of the box segment.
TEST(DimensionPlacement, ShutterBoxIsDrawnButNotHit) {
    const Design design = dc::withShutter(Design::single(1300, 1400), false, 220);
    const ChainPoint c{design};
    const double right = c.x(1300);
    EXPECT_EQ(c.at(right + 22, c.y(-110)), std::nullopt);
    // The frame's height is no longer flagged as overall, since it is now one segment of two.
    EXPECT_EQ(c.at(right + 22, c.y(700)), (DimHit{false, 0, 1400, false}));
    // The overall height runs from the box's top, on the left.
    EXPECT_EQ(c.at(c.x(0) - 22, c.y(700)), (DimHit{false, -220, 1400, true}));
}

TEST(DimensionPlacement, ExtensionSegmentsComeFirstAndAnswerNothing) {
    const Design left = Design::single(1300, 1400).copyWith({.extLeft = 30});
    const ChainPoint l{left};
    const double lineL = l.y(1400) + 22;
    // Position 0 ends the extension segment and starts the frame segment, and both count their
    // ends. The extension comes first in the chain and stops the search with no answer, so the
    // frame segment is not tried.
    EXPECT_EQ(l.at(l.x(0), lineL), std::nullopt);
    EXPECT_EQ(l.at(l.x(-15), lineL), std::nullopt);
    EXPECT_EQ(l.at(l.x(650), lineL), (DimHit{true, 0, 1300, false}));
    // The overall width includes the extension, from -30 to 1300, and lies 26 px below the parts.
    EXPECT_EQ(l.at(l.x(650), lineL + 26), (DimHit{true, -30, 1300, true}));

    const Design right = Design::single(1300, 1400).copyWith({.extRight = 30});
    const ChainPoint r{right};
    // The mirror case: at 1300 the frame segment comes first and wins the shared end. Only beyond
    // it, as at 1315 in the middle of 1300 to 1330, is there no answer.
    EXPECT_EQ(r.at(r.x(1300), r.y(1400) + 22), (DimHit{true, 0, 1300, false}));
    EXPECT_EQ(r.at(r.x(1315), r.y(1400) + 22), std::nullopt);
}

TEST(DimensionPlacement, MergedStopsLeaveNoEmptySegment) {
    const Design design = chainsSevenColumns();
    const ChainPoint c{design};
    const double line = c.y(1400) + 22;
    // A point 0.01 mm before the right edge has to fall into the last real column and not into a
    // sliver left between two nearly equal stops.
    const auto last = c.at(c.x(2999.99), line);
    ASSERT_TRUE(last.has_value());
    EXPECT_NEAR(last->from, 3000.0 * 6 / 7, 1e-9);
    EXPECT_EQ(last->to, 3000.0);
    EXPECT_FALSE(last->overall);
    // Its labels are the seven parts, none of them "0".
    TextRecorder recorder(kChainCanvas.toSize());
    QPainter painter(&recorder);
    WindowPainter(VColors::lightPalette(), dc::built(design)).paint(painter, kChainCanvas);
    // Ends the painting before the recorded words are read.
    painter.end();
    const auto words = recorder.words();
    // 3000 / 7 = 428.57 rounds to 429, once for each column. A leftover segment between
    // 2999.9999999999995 and 3000 would have been labelled "0".
    EXPECT_EQ(std::count(words.begin(), words.end(), QStringLiteral("429")), 7);
    EXPECT_EQ(std::count(words.begin(), words.end(), QStringLiteral("0")), 0);
    EXPECT_EQ(std::count(words.begin(), words.end(), QStringLiteral("3000")), 1);
}

TEST(DimensionLabels, RoundHalfAwayAndReadUpwardsOnTheSide) {
    // 1299.5 mm reads "1300".
    const Design design = Design::columns({Opening::fixed, Opening::fixed}, 1299.5 * 2, 1400);
    TextRecorder recorder(kChainCanvas.toSize());
    QPainter painter(&recorder);
    WindowPainter(VColors::lightPalette(), dc::built(design)).paint(painter, kChainCanvas);
    painter.end();
    const auto words = recorder.words();
    // Each label is rounded from its own length. The two halves of 1299.5 read 1300 each, yet the
    // total reads 2599 and not the 2600 that the rounded labels add up to.
    EXPECT_EQ(std::count(words.begin(), words.end(), QStringLiteral("1300")), 2);
    EXPECT_EQ(std::count(words.begin(), words.end(), QStringLiteral("2599")), 1);
    const auto height = std::find_if(recorder.texts().begin(), recorder.texts().end(),
                                     [](const RecordedText &t) { return t.text == QStringLiteral("1400"); });
    // Has to be fatal, because the iterator is dereferenced next.
    ASSERT_NE(height, recorder.texts().end());
    EXPECT_NEAR(height->angle, 90, 1e-6);
    // Left of its line at right + 22.
    const WindowFit fit = WindowPainter::fit(kChainCanvas, design);
    EXPECT_LT(height->at.x(), fit.x(design.width()) + 22);
}

// --- chains growing in -------------------------------------------------------------------------

TEST(DimensionPhase, NothingAtZeroAndFullLinesAtOne) {
    const Design design = Design::single(1300, 1400);
    const WindowFit fit = WindowPainter::fit(kChainCanvas, design);
    const double line = fit.y(1400) + 22;
    // Paints each progress value on a fresh white image, so no ink from an earlier stage can be
    // taken for the current one.
    const auto render = [&](double progress) {
        QImage image(kChainCanvas.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        WindowPainter(VColors::lightPalette(), dc::built(design), {.progress = progress}).paint(painter, kChainCanvas);
        return image;
    };
    // Any trace of the accent on the rows the 0.9 px line covers.
    const auto inked = [&](const QImage &image, double x) {
        // The line position is seldom a whole pixel, so the row it falls in and the one above are
        // both searched.
        for (int row = static_cast<int>(line) - 1; row <= static_cast<int>(line); ++row) {
            const QColor c = image.pixelColor(QPoint(static_cast<int>(x), row));
            // White has 255 in green and blue. A drop of more than 12 in either counts as ink: 243
            // is still blank, 242 is not.
            if (255 - c.green() > 12 || 255 - c.blue() > 12) return true;
        }
        return false;
    };
    // Stays 12 px inside the right end, a stretch that only a line close to its full length
    // covers.
    const double nearEnd = fit.x(1300) - 12;
    // Despite its name this is not the centre, which is at 650, but a point well to the left of
    // it.
    const double middle = fit.x(300);
    // Progress 0.5 is the dimension phase's start.
    EXPECT_FALSE(inked(render(0.5), middle));
    // At 0.7 the line is under way: it has ink 20 px right of its centre but none yet near its
    // end.
    const QImage half = render(0.7);
    EXPECT_TRUE(inked(half, fit.x(650) + 20));
    EXPECT_FALSE(inked(half, nearEnd));
    const QImage full = render(1.0);
    EXPECT_TRUE(inked(full, nearEnd));
    EXPECT_TRUE(inked(full, middle));
}

// --- leaf and divider hits ------------------------------------------------------------------

TEST(LeafHit, TheFirstCellThatHoldsThePoint) {
    const Design design = dc::defaultWindow();
    const Construction construction = Construction::of(design, SystemGeometry());
    const WindowFit fit = WindowPainter::fit(kChainCanvas, design);
    // Takes millimetres of the design and converts them to canvas pixels with the same canvas size
    // that the hit test gets.
    const auto at = [&](double x, double y) { return WindowPainter::hit(construction, kChainCanvas, QPointF(fit.x(x), fit.y(y))); };
    EXPECT_EQ(at(300, 700), std::optional<std::string>("A1"));
    EXPECT_EQ(at(1000, 700), std::optional<std::string>("A2"));
    // The frame belongs to the cells; the shared edge to the first of them.
    EXPECT_EQ(at(5, 5), std::optional<std::string>("A1"));
    // 650 ends A1 and starts A2, and both cells include their edges, so the order of the cells
    // decides.
    EXPECT_EQ(at(650, 700), std::optional<std::string>("A1"));
    // The far corner still counts as inside, while 1 mm below the frame is a miss.
    EXPECT_EQ(at(1300, 1400), std::optional<std::string>("A2"));
    EXPECT_EQ(at(-10, 700), std::nullopt);
    EXPECT_EQ(at(650, 1401), std::nullopt);
}

TEST(LeafHit, ARollerShutterOnItsOwnIsItsOneField) {
    const Design design = Design::shutterAlone(Shutter(), 1200, 1500);
    const Construction construction = Construction::of(design, SystemGeometry());
    const WindowFit fit = WindowPainter::fit(kChainCanvas, design);
    const auto at = [&](double x, double y) { return WindowPainter::hit(construction, kChainCanvas, QPointF(fit.x(x), fit.y(y))); };
    // The root is the only field here, so its id is the expected answer for curtain and box alike.
    // The box lies above 0, at negative heights.
    const std::optional<std::string> field(design.root()->id());
    EXPECT_EQ(at(600, 750), field);  // the curtain
    EXPECT_EQ(at(600, -100), field); // the box above it
    EXPECT_EQ(at(-10, 750), std::nullopt);
    EXPECT_EQ(at(600, 1501), std::nullopt);
}

// Two sashes joined by a split whose last arguments differ from the other designs here. The joint
// at 700 still has to answer as a divider of S1.
Design chainsAdapterPair() {
    return Design(1400, 1400,
                  dc::split("S1", SplitAxis::vertical,
                            {Part{700, dc::leaf("A1", Opening::turnLeft)}, Part{700, dc::leaf("A2", Opening::tiltTurnRight)}},
                            true, 0));
}

// Keeps millimetres and pixels apart: x and y scale with the fit, while dx is added afterwards,
// because the reach of a bar is measured on the screen.
struct DividerCase {
    const char *name;
    Design (*design)();
    double x;   // mm
    double y;   // mm
    double dx;  // px beside the point
    // The split's id and the bar's index in it, counted from 0; empty where no bar is expected. In
    // seven columns the bar at 2 × 3000 / 7 = 857.1 mm is the second, so its index is 1.
    std::optional<DividerHit> hit;
};
void PrintTo(const DividerCase &c, std::ostream *os) { *os << c.name; }

class DividerHits : public ::testing::TestWithParam<DividerCase> {};

// The reach is counted from the edge of the bar's face and not from its axis. For the face ending
// at 692 mm, 5.9 px beyond it is a hit, although that lies in a cell, and 7 px is none.
TEST_P(DividerHits, FindTheBarWithinSixPixels) {
    const DividerCase &c = GetParam();
    const Design design = c.design();
    const Construction construction = Construction::of(design, SystemGeometry());
    const WindowFit fit = WindowPainter::fit(kChainCanvas, design);
    EXPECT_EQ(WindowPainter::dividerHit(construction, kChainCanvas, QPointF(fit.x(c.x) + c.dx, fit.y(c.y))), c.hit);
}

// The default window's mullion is 84 mm wide round x = 650: its face runs 608 … 692.
INSTANTIATE_TEST_SUITE_P(
    Bars, DividerHits,
    ::testing::Values(DividerCase{"mullion", dc::defaultWindow, 650, 700, 0, DividerHit{"S1", 0}},
                      DividerCase{"six_px_beside_inside_a_cell", dc::defaultWindow, 692, 700, 5.9, DividerHit{"S1", 0}},
                      DividerCase{"seven_px_beside", dc::defaultWindow, 692, 700, 7, std::nullopt},
                      DividerCase{"transom", dc::topLight, 700, 380, 0, DividerHit{"S", 0}},
                      DividerCase{"lower_mullion", dc::topLight, 700, 900, 0, DividerHit{"S2", 0}},
                      DividerCase{"second_bar", [] { return chainsSevenColumns(); }, 3000.0 * 2 / 7, 700, 0,
                                  DividerHit{"S1", 1}},
                      DividerCase{"coupled_sashes", chainsAdapterPair, 700, 700, 0, DividerHit{"S1", 0}},
                      DividerCase{"glass", dc::defaultWindow, 300, 700, 0, std::nullopt}));

// An empty canvas, one too small to draw in and one with a negative width: the fit has to report
// itself as not drawable, and the three hit tests have to answer nothing instead of working with
// it.
TEST(HitTests, NoRoomNoHits) {
    const auto construction = Construction::of(dc::defaultWindow(), SystemGeometry());
    for (const QSizeF size : {QSizeF(0, 0), QSizeF(100, 90), QSizeF(-5, 800)}) {
        EXPECT_FALSE(WindowPainter::fit(size, construction.design()).drawable());
        EXPECT_EQ(WindowPainter::hit(construction, size, QPointF(10, 10)), std::nullopt);
        EXPECT_EQ(WindowPainter::dimHit(construction, size, QPointF(10, 10)), std::nullopt);
        EXPECT_EQ(WindowPainter::dividerHit(construction, size, QPointF(10, 10)), std::nullopt);
    }
}

} // namespace
} // namespace tesmaro::test
