// The window painter, checked on rendered pixels: phases of the draw-in, thresholds, symbols and
// handles, tints, door panel pictures, shutters, compact mode, and when it repaints.
#include "features/configurator/painting/window_painter.h"
#include "features/configurator/painting/window_thumb.h"

#include "core/color_math.h"
#include "shared/door_panels.h"
#include "tests/features/configurator/text_recorder.h"
#include "tests/features/configurator/window_designs.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tesmaro::test {
namespace {

namespace dp = designs;

// Whatever the painter leaves alone keeps this magenta, so a test can tell an unpainted spot from
// one painted white, and a translucent fill from an opaque one.
const QColor kProbeBackground(255, 0, 255);
const VColors &kProbeLight = VColors::lightPalette();

// A design rendered on a magenta canvas, with its fit for finding millimetres on it.
struct PainterProbe {
    // Builds the construction, works out the fit and paints once, all before a test reads a pixel.
    // The fit is taken with the default insets, so at(), glass() and sash() point to the right
    // spot only for options under which the painter uses those same insets; the thumbnail test
    // works out its own fit with 3 px insets instead.
    PainterProbe(const Design &design, WindowPainter::Options options = {}, QSize size = {600, 600},
                 const VColors &palette = kProbeLight)
        : construction(dp::built(design)), fit(WindowPainter::fit(size, design)),
          image(size, QImage::Format_ARGB32_Premultiplied) {
        image.fill(kProbeBackground);
        QPainter painter(&image);
        WindowPainter(palette, construction, std::move(options)).paint(painter, QSizeF(size));
    }

    // Takes a canvas position in pixels. Flooring picks the pixel that contains the point: 100.9
    // lies in pixel 100, where rounding would read its neighbour 101.
    [[nodiscard]] QColor px(QPointF canvas) const {
        return image.pixelColor(QPoint(static_cast<int>(std::floor(canvas.x())), static_cast<int>(std::floor(canvas.y()))));
    }
    // Takes millimetres from the frame's top-left corner. Negative values are allowed and reach
    // the shutter box above the frame or an extension on its left.
    [[nodiscard]] QColor at(double x, double y) const { return px(QPointF(fit.x(x), fit.y(y))); }
    // The id must belong to a leaf of the rendered design, since the search result is used
    // directly. The reference points into the construction, which the probe keeps alive through
    // its shared pointer.
    [[nodiscard]] const LeafLayout &layout(const std::string &id) const {
        const auto &all = construction->leafLayouts();
        return *std::find_if(all.begin(), all.end(), [&](const LeafLayout &l) { return l.leaf->id() == id; });
    }
    [[nodiscard]] QRectF glass(const std::string &id) const { return fit.map(layout(id).glass); }
    // Unlike the glass, the sash of a layout is dereferenced here, so ask only for leaves that
    // have one.
    [[nodiscard]] QRectF sash(const std::string &id) const { return fit.map(*layout(id).sash); }

    std::shared_ptr<const Construction> construction;
    WindowFit fit;
    QImage image;
};

// The distance is the largest difference in a single channel, not a sum, and alpha is left out.
// Magenta (255, 0, 255) against white (255, 255, 255) gives 255, because green alone differs by
// that much.
int probeDistance(const QColor &a, const QColor &b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// A tolerance of 0 demands the exact colour. The message names both colours by evaluating the
// arguments a second time when the check fails, so arguments must give the same colour on each
// call; one that renders a probe simply renders it again.
#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                                                          \
    EXPECT_LE(probeDistance((actual), (expected)), (tolerance))                                                 \
        << "actual " << (actual).name().toStdString() << ", expected " << (expected).name().toStdString()

// `over` at `alpha` on an opaque `under`.
QColor probeBlend(const QColor &under, const QColor &over, double alpha) { return ColorMath::mix(under, over, alpha); }

// Where the handle of a sash would be: inside its right or its left edge.
QPointF probeHandle(const PainterProbe &probe, const std::string &id, bool nearRight) {
    const QRectF sash = probe.sash(id);
    // The inset follows the scale only between 0.5 and 1.2. The default window on 600 x 600 has a
    // scale of 500 / 1400, about 0.36, which is raised to 0.5, so the handle is looked for 9 px
    // inside the sash's edge.
    const double inset = 18 * std::clamp(probe.fit.scale, 0.5, 1.2);
    return {nearRight ? sash.right() - inset : sash.left() + inset, sash.center().y()};
}

// One pixel decides: it must have the palette's line colour to within 2 per channel. A blended
// edge pixel does not pass, so the point has to fall on the solid part of the handle.
bool probeIsHandle(const PainterProbe &probe, QPointF at) { return probeDistance(probe.px(at), kProbeLight.drawLine) <= 2; }

// Paints onto a recording device instead of an image and returns the texts in the order they were
// drawn. Tests compare whole lists, so a changed drawing order fails them just as a missing or an
// extra text does.
std::vector<QString> probeTexts(const Design &design, WindowPainter::Options options, QSize size = {600, 600}) {
    TextRecorder recorder(size);
    QPainter painter(&recorder);
    WindowPainter(kProbeLight, dp::built(design), std::move(options)).paint(painter, QSizeF(size));
    painter.end();
    return recorder.words();
}

TEST(WindowPainterFit, CentresTheWholePositionInTheInsets) {
    const WindowFit plain = WindowPainter::fit(QSizeF(1200, 800), dp::defaultWindow());
    // The height is the tighter side here: 700 / 1400 is 0.5, while the width would allow 1092 /
    // 1300 = 0.84.
    EXPECT_DOUBLE_EQ(plain.scale, 0.5);  // min(1092 / 1300, 700 / 1400)
    // At this scale the 1300 mm are 650 px wide, which leaves 442 px of the 1092; half of that
    // plus the left inset of 56 puts the frame's corner at x = 277.
    EXPECT_DOUBLE_EQ(plain.origin.x(), 56 + (1092 - 650) / 2.0);
    EXPECT_DOUBLE_EQ(plain.origin.y(), 28);
    // Extensions and the shutter box are fitted too; the origin stays the frame's corner.
    const Design wide = dp::withShutter(dp::defaultWindow(), false, 200).copyWith({.extBottom = 100, .extLeft = 100});
    const WindowFit fitted = WindowPainter::fit(QSizeF(1200, 800), wide);
    // The whole position is 200 + 1400 + 100 = 1700 mm high and 100 + 1300 = 1400 mm wide. Height
    // decides again: 700 / 1700 is about 0.41, against 0.78 for the width.
    EXPECT_DOUBLE_EQ(fitted.scale, 700.0 / 1700);
    EXPECT_DOUBLE_EQ(fitted.origin.y(), 28 + 200 * fitted.scale);
    // Centring applies to all 1400 mm, extension included, and the frame's corner then lies a
    // further 100 mm to the right of the centred block's left edge.
    EXPECT_DOUBLE_EQ(fitted.origin.x(), 56 + (1092 - 1400 * fitted.scale) / 2 + 100 * fitted.scale);
    const WindowFit compact = WindowPainter::fit(QSizeF(56, 56), dp::defaultWindow(), WindowInsets::all(3));
    // Insets of 3 px on each side leave 50 of the 56 px, and the 1400 mm height is the longer
    // side.
    EXPECT_DOUBLE_EQ(compact.scale, 50.0 / 1400);
}

TEST(WindowPainterFit, NoRoomDrawsNothing) {
    // The default insets take 108 px of the width and 100 px of the height. The first and last
    // sizes leave less than nothing both ways; 108 x 400 leaves a width of exactly 0, the border
    // case that must draw nothing either.
    for (const QSize size : {QSize(100, 90), QSize(108, 400), QSize(1, 1)}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(kProbeBackground);
        // The copy shares its pixels with the image until something is painted; QImage then
        // detaches, so this one keeps the untouched canvas.
        const QImage before = image;
        QPainter painter(&image);
        WindowPainter(kProbeLight, dp::built(dp::defaultWindow())).paint(painter, QSizeF(size));
        painter.end();
        EXPECT_EQ(image, before) << size.width() << "x" << size.height();
    }
    // A design without extent has no scale either.
    EXPECT_FALSE(WindowPainter::fit(QSizeF(600, 600), Design::single(0, 1400)).drawable());
}

TEST(WindowPainterPhases, AtZeroOnlyFillsBoxesAndMarks) {
    const Design design = dp::withShutter(dp::defaultWindow(), false).copyWith({.extBottom = 50, .extLeft = 40});
    const PainterProbe probe(design, {.selectedId = "A2", .hoverId = "A1", .progress = 0});
    // Frame ring, mullion, shutter box and extension profiles are filled at once.
    EXPECT_COLOR_NEAR(probe.at(1268, 700), kProbeLight.surface, 0);
    EXPECT_COLOR_NEAR(probe.at(665, 700), kProbeLight.surface, 0);
    // Negative y lies above the frame's top edge, in the shutter box. The next two points are the
    // middle of the 50 mm bottom extension, 1400 + 25, and the middle of the 40 mm left one.
    EXPECT_COLOR_NEAR(probe.at(650, -100), kProbeLight.surface, 0);
    EXPECT_COLOR_NEAR(probe.at(650, 1425), kProbeLight.surface, 0);
    EXPECT_COLOR_NEAR(probe.at(-20, 700), kProbeLight.surface, 0);
    // No pane fill, no outline at the frame's outer edge, no handle, no dimension.
    EXPECT_COLOR_NEAR(probe.px(probe.glass("A2").center()), kProbeBackground, 0);
    // Nothing dark across the frame's right face and its edges: white fill and magenta only.
    const PainterProbe unhovered(design, {.progress = 0});
    // Walks from 4 px inside the frame's outer edge to 4 px outside it. The limit of 127 is the
    // lightness of the magenta itself, (255 + 0) / 2 rounded down, so both permitted colours pass
    // and a dark outline pixel would not. The probe without hover and selection keeps their marks
    // out of the way.
    for (double x = unhovered.fit.x(1300) - 4; x <= unhovered.fit.x(1300) + 4; x += 1) {
        EXPECT_GE(unhovered.px(QPointF(x, unhovered.fit.y(700))).lightness(), 127);
    }
    EXPECT_FALSE(probeIsHandle(probe, probeHandle(probe, "A1", true)));
    EXPECT_COLOR_NEAR(probe.at(300, 1450), probe.px(QPointF(probe.fit.x(300), probe.fit.y(1450) + 24)), 0);
    // Hover and selection do not wait for the draw-in.
    EXPECT_COLOR_NEAR(probe.px(probe.glass("A1").center()), probeBlend(kProbeBackground, kProbeLight.accent, 0.05), 1);
    const QRectF cell = probe.fit.map(probe.layout("A2").cell);
    // The selection's mark follows the leaf's layout cell, not its glass, so the sample lies 1 px
    // inside the left edge of that cell, halfway down.
    EXPECT_COLOR_NEAR(probe.px(QPointF(cell.left() + 1, cell.center().y())), kProbeLight.accent, 2);
    // Labels yes, dimension texts no.
    EXPECT_EQ(probeTexts(design, {.progress = 0}), (std::vector<QString>{QStringLiteral("A1"), QStringLiteral("A2")}));
}

// Positions along the outline tell how far it has been drawn. The perimeter is 2 x (1300 + 1400) =
// 5400 mm. Going clockwise, the left edge is reached after 4000 mm and runs upwards, so y = 1300
// comes at 4100 mm, about 76 %, and y = 140 at 5260 mm, about 97 %.
TEST(WindowPainterPhases, FrameByTwoFifthsFillsByFourFifthsAllByOne) {
    const Design design = dp::defaultWindow();
    // The outline runs clockwise from the top-left corner; the left edge's top comes last.
    const auto leftEdgeTop = [&](double progress) {
        const PainterProbe probe(design, {.progress = progress});
        return probe.px(QPointF(probe.fit.x(0), probe.fit.y(140)));
    };
    // The untouched state at progress 0 serves as the reference, which avoids naming the colour
    // that lies under the outline. Between this check and the next one the pen passes the last
    // corner.
    EXPECT_COLOR_NEAR(leftEdgeTop(0.40), leftEdgeTop(0), 0);
    EXPECT_LT(leftEdgeTop(0.45).lightness(), 120);
    // The left edge's bottom was drawn before.
    const PainterProbe partial(design, {.progress = 0.40});
    EXPECT_LT(partial.px(QPointF(partial.fit.x(0), partial.fit.y(1300))).lightness(), 120);

    const PainterProbe filling(design, {.progress = 0.7});
    const PainterProbe filled(design, {.progress = 0.8});
    // At 0.7 the glass colour has not fully arrived, and at 0.8 it must match exactly. Without
    // this first check a fill that appears at once would pass too.
    EXPECT_GT(probeDistance(filling.px(filling.glass("A1").center()), kProbeLight.glass), 5);
    EXPECT_COLOR_NEAR(filled.px(filled.glass("A1").center()), kProbeLight.glass, 0);

    const auto almost = probeTexts(design, {.progress = 0.5});
    EXPECT_EQ(std::count(almost.begin(), almost.end(), QStringLiteral("1300")), 0);
    const auto done = probeTexts(design, {.progress = 1});
    EXPECT_EQ(std::count(done.begin(), done.end(), QStringLiteral("1300")), 1);
    // Each of the two 650 mm fields has its own width text, while the total width and the height
    // appear once each.
    EXPECT_EQ(std::count(done.begin(), done.end(), QStringLiteral("650")), 2);
    EXPECT_EQ(std::count(done.begin(), done.end(), QStringLiteral("1400")), 1);
}

TEST(WindowPainterFrame, ThresholdNarrowsTheBottomFaceAndDropsItsCornerLines) {
    const Design plain = Design::single(1000, 1400, Opening::fixed);
    const PainterProbe without(plain);
    const PainterProbe with(plain.copyWith({.threshold = true}));
    // 40 mm above the bottom: frame face without, glass with the 20 mm threshold.
    EXPECT_COLOR_NEAR(without.at(500, 1360), kProbeLight.surface, 0);
    EXPECT_COLOR_NEAR(with.at(500, 1360), kProbeLight.glass, 0);
    // The bottom-left corner line crosses (32, 1368) without a threshold only.
    EXPECT_LT(without.at(32, 1368).lightness(), 235);
    // The point is 32 mm above the bottom, higher than the 20 mm threshold, but only 32 mm from
    // the left edge. It therefore lies on the left face, and plain surface colour is expected
    // rather than glass.
    EXPECT_COLOR_NEAR(with.at(32, 1368), kProbeLight.surface, 0);
    // The top corner lines stay.
    EXPECT_LT(with.at(32, 32).lightness(), 235);
}

TEST(WindowPainterSymbols, TiltTurnLeftHasFourDashedLinesAndItsHandleOnTheRight) {
    const PainterProbe probe(dp::single(Opening::tiltTurnLeft));
    const QRectF g = probe.glass("A1");
    const QColor glass = kProbeLight.glass;
    // Dashes of 5 px every 9 px along each line: ink on a dash, glass in a gap.
    const auto along = [&](QPointF from, QPointF to, double distance) {
        const QLineF line(from, to);
        return probe.px(line.pointAt(distance / line.length()));
    };
    const QPointF midRight(g.right(), g.center().y());
    const QPointF midTop(g.center().x(), g.top());
    // The first two lines meet in the middle of the right edge and stand for turning; the last two
    // meet in the middle of the top edge and stand for tilting.
    for (const auto &[from, to] : {std::pair{g.topLeft(), midRight}, std::pair{g.bottomLeft(), midRight},
                                   std::pair{g.bottomRight(), midTop}, std::pair{g.bottomLeft(), midTop}}) {
        // Twenty full periods of 9 px end at 180 px. The next dash covers 180 to 185, with its
        // middle at 182.5, and the gap covers 185 to 189, with its middle at 187. Each line has to
        // be longer than that at this canvas size.
        EXPECT_GT(probeDistance(along(from, to, 20 * 9 + 2.5), glass), 30);
        EXPECT_COLOR_NEAR(along(from, to, 20 * 9 + 7), glass, 8);
    }
    EXPECT_TRUE(probeIsHandle(probe, probeHandle(probe, "A1", true)));
    EXPECT_FALSE(probeIsHandle(probe, probeHandle(probe, "A1", false)));
}

// One opening and where its handle belongs. nearRight has no effect when handle is false: both
// edges must then be empty.
struct HandleCase {
    const char *name;
    Opening opening;
    bool handle;
    bool nearRight;
};
// GoogleTest finds this through the type's namespace and prints the name for a failing case
// instead of the bytes of the struct.
void PrintTo(const HandleCase &c, std::ostream *os) { *os << c.name; }

class WindowPainterHandles : public ::testing::TestWithParam<HandleCase> {};

TEST_P(WindowPainterHandles, SitOnTheSideAwayFromTheHinge) {
    const HandleCase &c = GetParam();
    const PainterProbe probe(dp::single(c.opening));
    // Both edges are checked in each case, so a handle on the wrong side fails twice, once as
    // missing and once as unexpected. The two sliding openings both expect theirs at the left
    // edge.
    EXPECT_EQ(probeIsHandle(probe, probeHandle(probe, "A1", true)), c.handle && c.nearRight);
    EXPECT_EQ(probeIsHandle(probe, probeHandle(probe, "A1", false)), c.handle && !c.nearRight);
}

INSTANTIATE_TEST_SUITE_P(
    Openings, WindowPainterHandles,
    ::testing::Values(HandleCase{"turnLeft", Opening::turnLeft, true, true},
                      HandleCase{"turnRight", Opening::turnRight, true, false},
                      HandleCase{"tiltTurnRight", Opening::tiltTurnRight, true, false},
                      HandleCase{"tilt", Opening::tilt, false, false},
                      HandleCase{"topHung", Opening::topHung, false, false},
                      HandleCase{"slideLeft", Opening::slideLeft, true, false},
                      HandleCase{"slideRight", Opening::slideRight, true, false},
                      HandleCase{"doorInLeft", Opening::doorInLeft, true, true},
                      HandleCase{"doorOutLeft", Opening::doorOutLeft, true, true},
                      HandleCase{"doorInRight", Opening::doorInRight, true, false},
                      HandleCase{"doorOutRight", Opening::doorOutRight, true, false}));

TEST(WindowPainterSymbols, FixedShowsItsLetterAndNoHandle) {
    // With dimensions off, only the opening's letter and the label are left. The letter is drawn
    // before the label, and the exact list also shows that tilt adds no text of its own.
    const auto texts = probeTexts(dp::single(Opening::fixed), {.showDimensions = false});
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("F"), QStringLiteral("A1")}));
    const auto tilt = probeTexts(dp::single(Opening::tilt), {.showDimensions = false});
    EXPECT_EQ(tilt, (std::vector<QString>{QStringLiteral("A1")}));
}

TEST(WindowPainterSymbols, ThePassiveSashOfACoupledPairHasNoHandle) {
    const Design pair(1400, 1400,
                      dp::split("S1", SplitAxis::vertical,
                                {Part{700, dp::leaf("A1", Opening::turnLeft)}, Part{700, dp::leaf("A2", Opening::tiltTurnRight)}},
                                true, 0));
    const PainterProbe probe(pair);
    // On its own a turnLeft sash has its handle at the right edge, as the cases above show. In
    // this pair that one must be gone, while the neighbour keeps its handle at the left edge, next
    // to the seam.
    EXPECT_FALSE(probeIsHandle(probe, probeHandle(probe, "A1", true)));
    EXPECT_TRUE(probeIsHandle(probe, probeHandle(probe, "A2", false)));
    // Its symbol is drawn all the same: a dash near the glass's top-left corner.
    const QRectF g = probe.glass("A1");
    const QLineF line(g.topLeft(), QPointF(g.right(), g.center().y()));
    // The first dash covers the first 5 px of the line, so 2.5 px is its middle.
    EXPECT_GT(probeDistance(probe.px(line.pointAt(2.5 / line.length())), kProbeLight.glass), 30);
}

TEST(WindowPainterFills, TintsFillGlassButNeverAPanel) {
    // The value is read as alpha, red, green, blue: opaque C3 DD BE. The same looks are given to
    // the window and to the door, so only the kind of filling can make the difference.
    const PaneLooks looks{{"A1", 0xFFC3DDBEu}};
    const PainterProbe window(dp::defaultWindow(), {.paneLooks = looks});
    EXPECT_COLOR_NEAR(window.px(window.glass("A1").center()), QColor(0xC3, 0xDD, 0xBE), 0);
    EXPECT_COLOR_NEAR(window.px(window.glass("A2").center()), kProbeLight.glass, 0);
    // A tint with its own opacity is drawn opaque all the same.
    const PainterProbe seeThrough(dp::defaultWindow(), {.paneLooks = {{"A1", 0x40C3DDBEu}}});
    EXPECT_COLOR_NEAR(seeThrough.px(seeThrough.glass("A1").center()), QColor(0xC3, 0xDD, 0xBE), 0);

    const PainterProbe panel(dp::door(std::nullopt), {.paneLooks = looks});
    const QRectF g = panel.glass("A1");
    EXPECT_COLOR_NEAR(panel.px(QPointF(g.center().x(), g.top() + 5)), kProbeLight.sunken, 0);
    // Panel lines every 10 px from 10 px below the top.
    EXPECT_GT(probeDistance(panel.px(QPointF(g.center().x(), g.top() + 10)), kProbeLight.sunken), 10);
}

TEST(WindowPainterFills, APanelPictureReplacesThePanelLinesOnceLoaded) {
    // Work still running from an earlier test has to finish and deliver its result before the
    // cache is cleared. Otherwise a late picture could turn up in the paint that expects none.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    DoorPanels::forgetForTests();
    const QString model = QStringLiteral("KL-3");
    const Design door = dp::door(model.toStdString());

    const PainterProbe before(door);
    const QRectF g = before.glass("A1");
    // The spot must not fall on a panel line, since the first check wants the bare panel colour
    // there. It is a fraction of the glass, so it marks the same place in the picture.
    const QPointF spot(g.left() + 0.5 * g.width(), g.top() + 0.1 * g.height());
    EXPECT_COLOR_NEAR(before.px(spot), kProbeLight.sunken, 0);
    EXPECT_COLOR_NEAR(before.px(QPointF(spot.x(), g.top() + 5)), kProbeLight.sunken, 0);

    ASSERT_TRUE(waitUntil([&] { return !DoorPanels::image(model).isNull(); }, 5000));
    const PainterProbe after(door);
    const QImage picture = DoorPanels::image(model).scaled(g.size().toSize(), Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
    // The picture is scaled to the glass in whole pixels, so the canvas position is taken back to
    // picture coordinates by subtracting the glass's rounded corner.
    const QColor expected = picture.pixelColor(QPoint(static_cast<int>(spot.x() - std::round(g.left())),
                                                      static_cast<int>(spot.y() - std::round(g.top()))));
    EXPECT_COLOR_NEAR(after.px(spot), expected, 16);
    // Guards the check above: if the picture were nearly panel-coloured at this spot, a plain
    // panel would pass it as well.
    EXPECT_GT(probeDistance(after.px(spot), kProbeLight.sunken), 60);
}

TEST(WindowPainterShutter, StandingAloneItHasRailsAFullCurtainAndNoFrame) {
    const PainterProbe probe(dp::shutterOnly());
    const QColor c = kProbeLight.surface;
    EXPECT_COLOR_NEAR(probe.at(600, -100), c, 0);  // box
    EXPECT_COLOR_NEAR(probe.at(22, 700), c, 0);    // rail
    // The curtain, light: 7 % towards black at 0.94, where a frame's inner edge would be drawn.
    const QColor curtain = probeBlend(kProbeBackground, ColorMath::mix(c, Qt::black, 0.07), 0.94);
    // With a white surface the curtain is 237 before blending. At 0.94 over magenta that gives
    // about (238, 223, 238): the background still shows through a little, which is why the
    // expected colour is mixed and not taken from the palette.
    EXPECT_COLOR_NEAR(probe.at(64, 690), curtain, 3);
    // Down to the bottom, slat lines in between.
    const double bottom = probe.fit.y(1400);
    EXPECT_COLOR_NEAR(probe.px(QPointF(probe.fit.x(600), bottom - 4)), curtain, 3);
    // Slats are 55 mm apart but never closer than 5 px; the lower limit takes over below a scale
    // of about 0.09. With no frame the curtain starts at y = 0, so the first line is one pitch
    // below that.
    const double pitch = std::max(55 * probe.fit.scale, 5.0);
    const double firstLine = probe.fit.y(0) + pitch;
    EXPECT_LT(probe.px(QPointF(probe.fit.x(600), firstLine)).lightness(), curtain.lightness() - 20);
}

TEST(WindowPainterShutter, RaffHasBandsAndCordsRollerHasSlatLines) {
    const Design window = Design::single(1000, 1400, Opening::fixed);
    const QColor c = kProbeLight.surface;

    const PainterProbe raff(dp::withShutter(window, true));
    // With a window behind it the curtain starts 64 mm down, not at 0 as it does for the shutter
    // standing alone. Bands repeat every 80 mm, at least 9 px.
    const double top = raff.fit.y(64);
    const double pitch = std::max(80 * raff.fit.scale, 9.0);
    const double x = raff.fit.x(500);
    // The sample is at 0.46 of a pitch, inside a band, and the later ones at 0.15 lie before the
    // band begins. The band is opaque, so nothing of the glass is mixed into the expected colour.
    EXPECT_COLOR_NEAR(raff.px(QPointF(x, top + 0.3 * pitch + 0.16 * pitch)), ColorMath::mix(c, Qt::black, 0.18), 1);
    // A cord at a fifth of the curtain's width, between two bands.
    const double cord = raff.fit.x(64) + 0.2 * raff.fit.scale * (1000 - 128);
    const QColor between = raff.px(QPointF(x, top + 0.15 * pitch));
    EXPECT_LT(raff.px(QPointF(cord, top + 0.15 * pitch)).lightness(), between.lightness() - 10);

    const PainterProbe roller(dp::withShutter(window, false));
    // In front of a window the curtain hangs down by 14 % of the height, at most 260 mm. Here that
    // is 196 mm, or seven steps of 28 mm; the limit would apply to windows higher than about 1857
    // mm.
    const double height = std::min(0.14 * 1400, 260.0) * roller.fit.scale;
    const double step = std::max(height / 7, 4.0);
    const double rollerTop = roller.fit.y(64);
    int darkest = 255;
    // A thin line can fall on either side of a pixel boundary, so the darkest of three
    // neighbouring rows is taken.
    for (int dy = -1; dy <= 1; ++dy) {
        darkest = std::min(darkest, roller.px(QPointF(x, rollerTop + step + dy)).lightness());
    }
    EXPECT_LT(darkest, roller.px(QPointF(x, rollerTop + step / 2)).lightness() - 15);
}

TEST(WindowPainterShutter, ADarkShutterLightensItsCurtainAndDrawsWhiteSlats) {
    const QColor dark(0x1E, 0x1E, 0x1E);
    const PainterProbe probe(dp::withShutter(Design::single(1000, 1400, Opening::fixed), false),
                             {.shutterColor = dark});
    EXPECT_COLOR_NEAR(probe.at(500, -100), dark, 0);
    const double height = std::min(0.14 * 1400, 260.0) * probe.fit.scale;
    const double step = std::max(height / 7, 4.0);
    const double top = probe.fit.y(64);
    const QPointF between(probe.fit.x(500), top + step / 2);
    // A dark colour is moved 6 % towards white, where a light one goes 7 % towards black: 30
    // becomes about 43 per channel. The base is the glass, since the curtain hangs in front of a
    // pane and not over the bare canvas.
    const QColor curtain = probeBlend(kProbeLight.glass, ColorMath::mix(dark, Qt::white, 0.06), 0.94);
    EXPECT_COLOR_NEAR(probe.px(between), curtain, 3);
    int lightest = 0;
    for (int dy = -1; dy <= 1; ++dy) lightest = std::max(lightest, probe.px(QPointF(between.x(), top + step + dy)).lightness());
    EXPECT_GT(lightest, curtain.lightness() + 10);
}

TEST(WindowPainterCompact, DrawsNoLabelsAndNoDimensions) {
    // Only the fixed field's letter, which is its opening symbol.
    EXPECT_EQ(probeTexts(dp::fieldsWithExtensions(3), {.compact = true, .showDimensions = true}),
              std::vector<QString>{QStringLiteral("F")});
    // A thumbnail is the compact painter, complete, fitted within 3 px.
    WindowThumb thumb(dp::built(dp::defaultWindow()), 56);
    EXPECT_EQ(thumb.size(), QSize(56, 56));
    EXPECT_TRUE(thumb.painter().options().compact);
    EXPECT_FALSE(thumb.painter().options().showDimensions);
    EXPECT_EQ(thumb.painter().options().progress, 1.0);
    QImage image(56, 56, QImage::Format_ARGB32_Premultiplied);
    image.fill(kProbeBackground);
    thumb.render(&image);
    const WindowFit fit = WindowPainter::fit(QSizeF(56, 56), dp::defaultWindow(), WindowInsets::all(3));
    // A spot of the first pane that no symbol line or handle crosses.
    const QRectF g = fit.map(Construction::of(dp::defaultWindow(), SystemGeometry()).leafLayouts()[0].glass);
    // On 50 px the symbol lines lie close together, so the point is chosen as a fraction of the
    // glass, and the tolerance of 40 allows for blended neighbours.
    const QPointF pane(g.left() + 0.3 * g.width(), g.top() + 0.6 * g.height());
    EXPECT_COLOR_NEAR(image.pixelColor(pane.toPoint()), kProbeLight.glass, 40);
    TextRecorder recorder(QSize(56, 56));
    thumb.render(&recorder);
    EXPECT_TRUE(recorder.texts().empty());
}

TEST(WindowPainterRepaint, OnlyWhatIsDrawnCounts) {
    const auto construction = dp::built(dp::defaultWindow());
    // The painter all others are compared with. Each case changes one thing against it and asks
    // the new painter whether it differs from this old one.
    const WindowPainter base(kProbeLight, construction);
    const auto differs = [&](const VColors &palette, std::shared_ptr<const Construction> other,
                             WindowPainter::Options options) {
        return WindowPainter(palette, std::move(other), std::move(options)).shouldRepaint(base);
    };
    EXPECT_FALSE(differs(kProbeLight, construction, {}));
    // Neither compact nor showDimensions counts as a change. A caller that switches one of them on
    // a canvas already shown cannot rely on shouldRepaint to get it drawn again.
    EXPECT_FALSE(differs(kProbeLight, construction, {.compact = true}));
    EXPECT_FALSE(differs(kProbeLight, construction, {.showDimensions = false}));
    EXPECT_FALSE(differs(kProbeLight, construction, {.paneLooks = {}}));
    // An equal construction is still another one.
    EXPECT_TRUE(differs(kProbeLight, dp::built(dp::defaultWindow()), {}));
    EXPECT_TRUE(differs(VColors::darkPalette(), construction, {}));
    EXPECT_TRUE(differs(kProbeLight, construction, {.selectedId = "A1"}));
    EXPECT_TRUE(differs(kProbeLight, construction, {.hoverId = "A1"}));
    EXPECT_TRUE(differs(kProbeLight, construction, {.progress = 0.5}));
    EXPECT_TRUE(differs(kProbeLight, construction, {.frameColor = QColor(Qt::white)}));
    EXPECT_TRUE(differs(kProbeLight, construction, {.shutterColor = QColor(Qt::white)}));
    EXPECT_TRUE(differs(kProbeLight, construction, {.paneLooks = {{"A1", 0xFFAEB3B8u}}}));
}

} // namespace
} // namespace tesmaro::test
