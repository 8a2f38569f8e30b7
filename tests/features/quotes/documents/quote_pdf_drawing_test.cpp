/*
 * Checks the quote drawing at three levels: the scale and origin that place a design in its box,
 * the stops of the dimension chains, and the finished drawing on a page. The page tests share one
 * path: a design becomes a construction, QuotePdf::_drawing turns that into a block, and drawnPage
 * renders the block and reads it back as text and pixels. Pixel bounds are converted to points and
 * compared with the box at (50, 50), or with QuotePdf::_fit, which then needs the same width,
 * height and inset as the drawing.
 */
#include "features/quotes/documents/quote_pdf.h"

#include "engine/field.h"
#include "shared/pdf/pdf_document.h"
#include "tests/support/grab_dir.h"
#include "tests/support/rendered_pdf.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

using test::RenderedPdf;

// At three pixels per point, the half point of slack in the edge checks is 1.5 pixels, enough for
// smoothed borders.
constexpr double kDrawingPixelsPerPoint = 3;
const PdfTextStyle kDrawingFigures{.size = 6.5, .face = PdfFace::Mono};
// A grey with nearly equal channels, so the searches for a red marker or picture cannot match a
// dimension line.
const QColor kDrawingLines(0x54, 0x56, 0x5B);

// The box height is in the design's own units and stands above the frame: with 220, a window 1200
// high has an outline 1420 high.
Design drawingWithShutter(Design design, double box, bool raff = false) {
    return design.copyWith({.shutter = Shutter(raff, "right", ShutterMount::top, box, ShutterDrive::strap)});
}

struct FitCase {
    const char *name;
    Design design;
    double width;
    double height;
    // Room kept free on each side, in points: a width of 250 leaves 250 - 2 × 30 = 190 for the
    // outline.
    double inset;
    DrawingFit expected;
};

// The scale is the smaller ratio of free room to outline; the outline is then centred and moved 4
// points left and up. The origin is the corner of the frame, not of the outline, so a left
// extension adds 40 × scale to x and a shutter box adds 220 × scale to y.
TEST(QuotePdfFit, CentresTheWholeOutlineAndKeepsRoomForTheChains) {
    const Design plain = Design::single(1000, 1200);
    const Design extended = plain.copyWith({.extBottom = 30, .extLeft = 40});
    const Design shutter = drawingWithShutter(plain, 220);
    const FitCase cases[] = {
        // 90 / 1200 = 0.075 is smaller than 190 / 1000.
        {"plain", plain, 250, 150, 30, {0.075, (250 - 75) / 2.0 - 4, (150 - 90) / 2.0 - 4}},
        {"extended", extended, 250, 150, 30,
         {90.0 / 1230, (250 - 1040 * 90.0 / 1230) / 2 - 4 + 40 * 90.0 / 1230, (150 - 90.0) / 2 - 4}},
        {"shutter", shutter, 250, 178, 30,
         {118.0 / 1420, (250 - 1000 * 118.0 / 1420) / 2 - 4, (178 - 118.0) / 2 - 4 + 220 * 118.0 / 1420}},
        // Width decides in a flat box.
        {"flat box", plain, 100, 1000, 10, {0.08, (100 - 80) / 2.0 - 4, (1000 - 96) / 2.0 - 4}},
        // A box smaller than twice its inset keeps half of itself: 40 - 2 × 10 = 20 of 40.
        {"small box", plain, 40, 40, 30, {20.0 / 1200, (40 - 1000 * 20.0 / 1200) / 2 - 4, (40 - 20.0) / 2 - 4}},
        {"zero box", plain, 0, 0, 30, {0, -4, -4}},
    };
    for (const FitCase &c : cases) {
        const DrawingFit fit = QuotePdf::_fit(c.design, c.width, c.height, c.inset);
        EXPECT_NEAR(fit.scale, c.expected.scale, 1e-9) << c.name;
        EXPECT_NEAR(fit.originX, c.expected.originX, 1e-9) << c.name;
        EXPECT_NEAR(fit.originY, c.expected.originY, 1e-9) << c.name;
        // The near check would accept a tiny negative scale, which would mirror the drawing.
        EXPECT_GE(fit.scale, 0) << c.name;
    }
}

// A side of length 0 has no usable ratio, so the other side decides: 190 / 1000 = 0.19. With both
// sides 0 the scale is 0 instead of infinite.
TEST(QuotePdfFit, AZeroSizedDesignGivesAFiniteFit) {
    const Design flat = Design::single(1000, 0);
    const DrawingFit byWidth = QuotePdf::_fit(flat, 250, 150, 30);
    EXPECT_NEAR(byWidth.scale, 190.0 / 1000, 1e-9);
    const DrawingFit none = QuotePdf::_fit(Design::single(0, 0), 250, 150, 30);
    EXPECT_EQ(none.scale, 0);
    // Centring multiplies size by scale, and 0 times infinity is not a number, so the origins are
    // checked as well as the scale.
    EXPECT_TRUE(std::isfinite(none.originX) && std::isfinite(none.originY));
}

struct ChainCase {
    const char *name;
    Design design;
    // Stops are measured from the frame's top left corner in ascending order; what lies left of
    // the frame or above it is negative.
    std::vector<double> xs;
    std::vector<double> ys;
};

// A bar counts with its centre: the mullion of the 1300 wide frame gives one stop at 650, not two
// at its edges 608 and 692. An extension of 0 adds no stop, since it would make a segment of
// length 0.
TEST(QuotePdfChain, StopsAtOuterEdgesFrameEdgesAndBarCentres) {
    const SystemGeometry geometry;  // mullions 84 wide
    const Design plain = Design::single(1000, 1200);
    const Design mullion = Design::columns({Opening::turnLeft, Opening::turnRight}, 1300, 1400);
    // The parts of 500 and 1500 add up to the height of 2000, so the bar between them is centred
    // at 500.
    const auto transom = Design(1000, 2000,
                                std::make_shared<const Division>(
                                    "S1", SplitAxis::horizontal,
                                    std::vector<Part>{{500, std::make_shared<const Leaf>("A1", Opening::fixed)},
                                                      {1500, std::make_shared<const Leaf>("A2", Opening::doorInLeft)}}));
    // The last case fixes the stacking order: the top extension ends at -50 and the shutter box
    // sits on it, ending at -50 - 200 = -250.
    const ChainCase cases[] = {
        {"plain", plain, {0, 1000}, {0, 1200}},
        {"mullion", mullion, {0, 650, 1300}, {0, 1400}},
        {"transom", transom, {0, 1000}, {0, 500, 2000}},
        {"shutter", drawingWithShutter(plain, 220), {0, 1000}, {-220, 0, 1200}},
        {"extensions", plain.copyWith({.extBottom = 30, .extTop = 0, .extLeft = 40, .extRight = 0}), {-40, 0, 1000},
         {0, 1200, 1230}},
        {"shutter and top extension", drawingWithShutter(plain, 200).copyWith({.extTop = 50}), {0, 1000},
         {-250, -50, 0, 1200}},
    };
    for (const ChainCase &c : cases) {
        const DrawingStops stops = QuotePdf::_chain(Construction::of(c.design, geometry));
        // The vectors are compared exactly, so a wrong order, a repeated stop or a rounding
        // remainder fails too.
        EXPECT_EQ(stops.xs, c.xs) << c.name;
        EXPECT_EQ(stops.ys, c.ys) << c.name;
    }
}

// The drawing alone on a page at (50, 50), read back.
struct DrawnPage {
    QString text;
    QImage image;
};

// Text and pixels both come from the rendered PDF bytes. A picture is also saved under the grab
// name, so each caller needs a name of its own or it overwrites another's.
DrawnPage drawnPage(const PdfBlockPtr &drawing, const QString &grab) {
    PdfDocument document;
    PdfPage page;
    page.margins = QMarginsF(50, 50, 50, 50);
    // The lambda holds its own copy of the pointer and returns the same block for whichever page
    // number is asked.
    page.content = [drawing](PdfPageNo) { return drawing; };
    document.add(page);
    const RenderedPdf pdf(document.render());
    pdf.save(0, kDrawingPixelsPerPoint, test::grabDir() + QStringLiteral("/documents/drawing-") + grab + ".png");
    // The cut-out starts at the page corner, so a pixel index divided by 3 is a page coordinate.
    // Its 400 × 300 points hold the largest box used here, 250 × 178, which ends at (300, 228).
    return {pdf.text(0), pdf.page(0, kDrawingPixelsPerPoint, QRectF(0, 0, 400, 300))};
}

// Width and height are used because QRect::right() is left + width - 1. A left of 150 and a width
// of 750 pixels give 50 to 300 points.
QRectF drawingPoints(const QRect &r) {
    return {r.left() / kDrawingPixelsPerPoint, r.top() / kDrawingPixelsPerPoint, r.width() / kDrawingPixelsPerPoint,
            r.height() / kDrawingPixelsPerPoint};
}

// White paper has the grey value 255 and the pale glass about 233, so glass counts as ink along
// with lines and figures.
bool drawingInk(QRgb c) { return qGray(c) < 250; }

// Without bars, shutter or extensions there is nothing to divide, so the page text must be exactly
// two words. The box ends at (50 + 250, 50 + 150) = (300, 200).
TEST(QuotePdfDrawing, APlainWindowShowsItsTwoOverallFiguresAndNothingOutsideItsBox) {
    const Construction construction = Construction::of(Design::single(1000, 1200, Opening::tiltTurnLeft), {});
    const DrawnPage drawn =
        drawnPage(QuotePdf::_drawing(construction, kDrawingFigures, kDrawingLines, {}, 250, 150, 30), "plain");
    const QString text = drawn.text.simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("1000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1200"))) << text.toStdString();
    EXPECT_EQ(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 2) << text.toStdString();
    const QRectF ink = drawingPoints(RenderedPdf::boundsOf(drawn.image, drawingInk));
    EXPECT_GE(ink.left(), 50 - 0.5);
    EXPECT_GE(ink.top(), 50 - 0.5);
    EXPECT_LE(ink.right(), 300 + 0.5);
    EXPECT_LE(ink.bottom(), 200 + 0.5);
    // The glass is drawn where the fit puts the frame: 75 × 90 points from (83.5, 26) in the box.
    const QRectF glass = drawingPoints(RenderedPdf::boundsOf(
        drawn.image, [](QRgb c) { return qRgb(0xE6, 0xEC, 0xEC) == (c | 0xFF000000); }));
    // On the page the frame spans 133.5 to 208.5 across and 76 to 166 down. The comparisons are
    // strict because the frame surrounds the glass on all sides.
    EXPECT_GT(glass.left(), 50 + 83.5);
    EXPECT_LT(glass.right(), 50 + 83.5 + 75);
    EXPECT_GT(glass.top(), 50 + 26);
    EXPECT_LT(glass.bottom(), 50 + 26 + 90);
}

// Figures in red and dimension lines in green, so that each shows where it lies.
struct FigureCase {
    const char *name;
    Design design;
    // With a shutter the heights stop at -220, 0 and 1200. Their chain then takes the right side
    // and the overall height moves to the left.
    bool heightOnTheLeft;
};

TEST(QuotePdfDrawing, FiguresAndDimensionLinesLieWhereTheFitPutsThem) {
    const FigureCase cases[] = {
        {"plain", Design::single(1000, 1200), false},
        {"shutter", drawingWithShutter(Design::single(1000, 1200), 220), true},
    };
    const PdfTextStyle red{.size = 6.5, .color = QColor(0xFF, 0, 0), .face = PdfFace::Mono};
    for (const FigureCase &c : cases) {
        const Construction construction = Construction::of(c.design, {});
        const DrawnPage drawn = drawnPage(QuotePdf::_drawing(construction, red, QColor(0, 0xC0, 0), {}, 250, 150, 30),
                                          QStringLiteral("figures-") + c.name);
        const DrawingFit fit = QuotePdf::_fit(c.design, 250, 150, 30);
        // These four edges are the outline in page points. The origin is the frame's top, so the
        // part above it is subtracted: with the shutter the scale is 90 / 1420, the origin about
        // 39.9 and the part above about 13.9, which gives a top of 76 and a bottom of 166.
        const double left = 50 + fit.originX;
        const double right = left + c.design.width() * fit.scale;
        const double top = 50 + fit.originY - c.design.above() * fit.scale;
        const double bottom = 50 + fit.originY + c.design.height() * fit.scale;
        // Takes an area in page points. The thresholds are loose so that the smoothed edges of
        // thin digits still count as red.
        const auto redIn = [&](QRectF area) {
            const QImage part = drawn.image.copy(QRectF(area.topLeft() * kDrawingPixelsPerPoint,
                                                        area.size() * kDrawingPixelsPerPoint).toRect());
            return !RenderedPdf::boundsOf(part, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 120 && qBlue(p) < 120; })
                        .isEmpty();
        };
        // The width figure starts 8 points below the outline, centred under it.
        EXPECT_TRUE(redIn(QRectF(left, bottom + 8, right - left, 10))) << c.name;
        // The gap is checked only up to 7.5 points, so the soft edge of a digit starting at 8 does
        // not fail it.
        EXPECT_FALSE(redIn(QRectF(left, bottom, right - left, 7.5))) << c.name;
        // The overall height figure: 8 points right of the outline, or 15 left of it beside a chain of heights.
        EXPECT_EQ(redIn(QRectF(left - 16, top, 10, bottom - top)), c.heightOnTheLeft) << c.name;
        // True in both cases: the plain window has its overall height here, the one with a shutter
        // its chain of heights.
        EXPECT_TRUE(redIn(QRectF(right + 7.5, top, 10, bottom - top))) << c.name;
        // The overall width line lies 6 points below the outline.
        const QImage lineRow = drawn.image.copy(QRectF(QPointF(left + 5, bottom + 5) * kDrawingPixelsPerPoint,
                                                       QSizeF(right - left - 10, 2) * kDrawingPixelsPerPoint).toRect());
        // The strip reaches from 5 to 7 points below the outline and leaves out 5 points at either
        // end, so nothing drawn at the ends can pass for the line.
        EXPECT_FALSE(RenderedPdf::boundsOf(lineRow, [](QRgb p) { return qGreen(p) > 150 && qRed(p) < 100; }).isEmpty())
            << c.name;
    }
}

// The box of 90 × 60 ends at (140, 110), too little for the figures and chains that belong around
// this outline. What does not fit has to be cut off there, not drawn over the rest of the page.
TEST(QuotePdfDrawing, ATooSmallBoxClipsFiguresAndChainsAtItsEdge) {
    const Design design = drawingWithShutter(Design::columns({Opening::turnLeft, Opening::turnRight}, 1300, 1400), 220);
    const Construction construction = Construction::of(design, {});
    const DrawnPage drawn =
        drawnPage(QuotePdf::_drawing(construction, kDrawingFigures, kDrawingLines, {}, 90, 60, 30), "clipped");
    const QRectF ink = drawingPoints(RenderedPdf::boundsOf(drawn.image, drawingInk));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 50 - 0.5);
    EXPECT_GE(ink.top(), 50 - 0.5);
    EXPECT_LE(ink.right(), 140 + 0.5);
    EXPECT_LE(ink.bottom(), 110 + 0.5);
}

// The overall height includes the shutter box, 1400 + 220 = 1620. The chains then give the
// segments: 220 and 1400 in height, 650 and 650 in width.
TEST(QuotePdfDrawing, ChainsOfMullionsAndShutterShowTheirSegments) {
    const Design design = drawingWithShutter(Design::columns({Opening::turnLeft, Opening::turnRight}, 1300, 1400), 220);
    const Construction construction = Construction::of(design, {});
    const DrawnPage drawn =
        drawnPage(QuotePdf::_drawing(construction, kDrawingFigures, kDrawingLines, {}, 250, 178, 30), "chains");
    const QString text = drawn.text.simplified();
    for (const char *figure : {"1300", "1620", "650", "220", "1400"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(figure))) << figure << " in " << text.toStdString();
    }
    // One 650 would satisfy the loop above; the count shows that both halves are labelled.
    EXPECT_EQ(text.count(QStringLiteral("650")), 2) << text.toStdString();
    // The drive-side marker of the shutter box shows at the right.
    const QRectF marker = drawingPoints(RenderedPdf::boundsOf(
        drawn.image, [](QRgb c) { return qRed(c) > 220 && qGreen(c) < 100 && qBlue(c) < 100; }));
    ASSERT_FALSE(marker.isEmpty());
    // The box is 250 wide, so 125 is its middle.
    EXPECT_GT(marker.center().x(), 50 + 125);
}

TEST(QuotePdfDrawing, PaneTextsSitOnTheGlass) {
    const Construction construction = Construction::of(Design::columns({Opening::fixed, Opening::turnRight}, 1300, 1400), {});
    DrawingOptions options;
    for (const GlassPane &pane : construction.panes()) {
        // The leaf id ties a pane of the construction to its label, which is the glass size
        // rounded to whole numbers.
        options.paneText[pane.leafId] =
            QStringLiteral("%1×%2").arg(std::llround(pane.width)).arg(std::llround(pane.height));
    }
    const DrawnPage drawn = drawnPage(
        QuotePdf::_drawing(construction, kDrawingFigures, kDrawingLines, {}, 250, 150, 30, options), "pane-text");
    const QString text = drawn.text;
    for (const auto &[leaf, label] : options.paneText) {
        EXPECT_TRUE(text.contains(label)) << label.toStdString() << " in " << text.toStdString();
    }
}

TEST(QuotePdfDrawing, EveryPanelLeafShowsItsPictureNestedOnesIncluded) {
    // A door whose lower part is split again: the panel leaf sits two levels down.
    const auto lower = std::make_shared<const Division>(
        "S2", SplitAxis::vertical,
        std::vector<Part>{{450, std::make_shared<const Leaf>("A2", Opening::fixed, Fill::panel, "P7")},
                          {450, std::make_shared<const Leaf>("A3", Opening::fixed)}});
    // The parts fill their parents: 600 + 1500 = 2100 in height, and 450 + 450 = 900 in width for
    // the lower division.
    const Design door(900, 2100,
                      std::make_shared<const Division>(
                          "S1", SplitAxis::horizontal,
                          std::vector<Part>{{600, std::make_shared<const Leaf>("A1", Opening::fixed)}, {1500, lower}}),
                      true);
    const Construction construction = Construction::of(door, {});
    // A solid colour looks the same however it is stretched, so the bounds of the red pixels are
    // the bounds of the picture.
    QImage red(20, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    DrawingOptions options;
    options.panelImages["P7"] = red;
    const DrawnPage drawn =
        drawnPage(QuotePdf::_drawing(construction, kDrawingFigures, kDrawingLines, {}, 250, 178, 30, options), "panel");
    const QRectF picture = drawingPoints(RenderedPdf::boundsOf(
        drawn.image, [](QRgb c) { return qRed(c) > 220 && qGreen(c) < 80 && qBlue(c) < 80; }));
    ASSERT_FALSE(picture.isEmpty());
    const DrawingFit fit = QuotePdf::_fit(door, 250, 178, 30);
    const LeafLayout &panel = construction.leafLayouts()[1];
    // The layout is picked by its place in the list, so its id is confirmed before its glass is
    // used for the expected position.
    ASSERT_EQ(panel.leaf->id(), "A2");
    // Stretched over the glass box: the picture's 1 : 2 is not kept.
    EXPECT_NEAR(picture.left(), 50 + fit.originX + panel.glass.x * fit.scale, 1);
    // The tolerance of 1 point is 3 pixels.
    EXPECT_NEAR(picture.width(), panel.glass.w * fit.scale, 1);
    EXPECT_NEAR(picture.height(), panel.glass.h * fit.scale, 1);
}

TEST(QuotePdfDrawing, AShutterAloneShowsBoxCurtainAndRailsOnly) {
    const Design alone = Design::shutterAlone(Shutter(), 1200, 1400);
    const Construction construction = Construction::of(alone, {});
    const DrawnPage drawn =
        drawnPage(QuotePdf::_drawing(construction, kDrawingFigures, kDrawingLines, {}, 250, 178, 30), "shutter-alone");
    // Counts exact matches with alpha forced to opaque; blended edge pixels are left out.
    const auto count = [&](QRgb rgb) {
        int n = 0;
        for (int y = 0; y < drawn.image.height(); ++y) {
            for (int x = 0; x < drawn.image.width(); ++x) {
                n += (drawn.image.pixel(x, y) | 0xFF000000) == rgb ? 1 : 0;
            }
        }
        return n;
    };
    // At 9 pixels per square point, 1000 pixels are about 111 square points: a real surface, not a
    // few stray pixels.
    EXPECT_GT(count(qRgb(0xBD, 0xBD, 0xBD)), 1000);  // the curtain
    EXPECT_EQ(count(qRgb(0xE6, 0xEC, 0xEC)), 0);     // no glass
}

} // namespace
} // namespace tesmaro
