// The 3-D view's numbers: camera, the faces of each part with their colours, the moves of the
// sashes, culling, drawing order and shading, checked on the face list and the projection.
#include "features/configurator/view_3d/window_3d.h"
#include "features/configurator/view_3d/window_3d_camera.h"
#include "features/configurator/view_3d/window_3d_painter.h"
#include "features/configurator/view_3d/window_3d_scene.h"

#include "core/color_math.h"
#include "engine/construction.h"
#include "engine/design.h"
#include "engine/field.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>

namespace tesmaro {
namespace {

// Slack for range checks on corners. It lets a corner that lies exactly on a limit count as inside
// despite rounding, which also makes ranges of zero thickness usable, such as depth 35 to 35 for a
// flat pane.
constexpr double kW3dEps = 1e-6;
const QColor kW3dAnthracite(0x38, 0x3E, 0x42);
const QColor kW3dWhite(0xFF, 0xFF, 0xFF);

// Builds with the default system geometry, on which the literal profile sizes in these tests rest,
// such as 64 for the frame width and 70 for its depth.
std::shared_ptr<const Construction> w3dBuilt(const Design &design) {
    return std::make_shared<const Construction>(Construction::of(design, SystemGeometry()));
}

// Both sides get the same profile colour, and shutter colour and pane looks keep their defaults; a
// test that needs others sets them on the returned copy. With yaw and pitch 0 the camera looks
// straight at the room side.
Window3DPainter w3dPainter(const Design &design, double yaw = 0, double pitch = 0, double open = 0,
                           const VColors &palette = VColors::lightPalette()) {
    Window3DPainter p;
    p.construction = w3dBuilt(design);
    p.palette = palette;
    p.colorIn = Window3DScene::kProfileColor;
    p.colorOut = Window3DScene::kProfileColor;
    p.yaw = yaw;
    p.pitch = pitch;
    p.open = open;
    return p;
}

// The direction follows from the order of the corners, so this is what detects a face wound the
// wrong way round. The corners (0, 0, 70), (64, 64, 70), (64, 2100, 70) give a cross product with
// z = 64 * 2100 - 64 * 64 > 0, that is (0, 0, 1), towards the room. The first three corners must
// not lie on one line.
Window3DPoint w3dNormal(const Window3DFace &f) {
    const auto &p = f.points;
    return (p[1] - p[0]).cross(p[2] - p[0]).unit();
}

// The mean of the four corners, which for a mitred bar is not the centre of its area, but is good
// enough to tell on which side of a solid the face lies.
Window3DPoint w3dCentre(const Window3DFace &f) {
    const auto &p = f.points;
    return (p[0] + p[1] + p[2] + p[3]) * 0.25;
}

// Compares each coordinate by itself. A NaN in either point fails the comparison, so a broken
// result can't pass as near.
bool w3dNear(const Window3DPoint &a, const Window3DPoint &b, double eps = 1e-6) {
    return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps && std::abs(a.z - b.z) < eps;
}

// Faces whose every corner lies within the given ranges.
std::vector<int> w3dFacesWithin(const std::vector<Window3DFace> &faces, double x0, double x1, double y0, double y1,
                                double z0, double z1) {
    // Holds positions in the list that was passed in. They can be reused on another list only if
    // that one was built from the same design, since then the faces come in the same order.
    std::vector<int> out;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        bool inside = true;
        for (const auto &p : faces[i].points) {
            inside = inside && p.x >= x0 - kW3dEps && p.x <= x1 + kW3dEps && p.y >= y0 - kW3dEps &&
                     p.y <= y1 + kW3dEps && p.z >= z0 - kW3dEps && p.z <= z1 + kW3dEps;
        }
        if (inside) out.push_back(static_cast<int>(i));
    }
    return out;
}

// The index of a drawn face refers to the painter's full face list, so it must come from the same
// design as the list in which the face was looked up.
bool w3dKept(const std::vector<Window3DDrawnFace> &drawn, int index) {
    return std::any_of(drawn.begin(), drawn.end(), [index](const auto &d) { return d.index == index; });
}

// The index of the one face with that model normal whose corners all lie in the ranges.
int w3dFaceFacing(const std::vector<Window3DFace> &faces, const Window3DPoint &normal, double x0, double x1, double y0,
                  double y1, double z0, double z1) {
    // Stays -1 when no face matches. The check at the end has to report that itself, because a
    // caller that expects a face to be culled would otherwise be satisfied by -1, which matches no
    // drawn face.
    int found = -1;
    for (const int i : w3dFacesWithin(faces, x0, x1, y0, y1, z0, z1)) {
        if (w3dNear(w3dNormal(faces[static_cast<std::size_t>(i)]), normal)) {
            EXPECT_EQ(found, -1) << "two faces match";
            found = i;
        }
    }
    EXPECT_NE(found, -1) << "no face matches";
    return found;
}

// --- camera ------------------------------------------------------------------------------

TEST(Window3DCamera, AMetreSquareInA500By400ViewIsSeenFrom3200WithTheHeightFillingTheView) {
    // The limits are 500 / (1.25 * 1000) = 0.4 across and 400 / (1.2 * 1000) = 0.333 down. The
    // smaller one wins and is reduced to 95 %, so the scale is about 0.3167. The distance is 3.2
    // times the larger side.
    const Window3DCamera camera(Design::single(1000, 1000, Opening::fixed), QSizeF(500, 400), 0, 0);
    ASSERT_TRUE(camera.valid());
    EXPECT_DOUBLE_EQ(camera.distance(), 3200);
    EXPECT_DOUBLE_EQ(camera.scale(), 0.95 * 400 / 1200);
    // The depth of the centre is 35, half of the 70 deep frame.
    EXPECT_TRUE(w3dNear(camera.centre(), {500, 500, 35}));
    // The centre sits in the middle of the view; a point at the centre's depth moves by the scale.
    const QPointF middle = camera.project(camera.view({500, 500, 35}));
    EXPECT_NEAR(middle.x(), 250, 1e-9);
    EXPECT_NEAR(middle.y(), 200, 1e-9);
    // The corner is 500 away from the centre both ways, which is 158.33 on the screen, so it lands
    // at about (91.67, 41.67). Model and screen both count y downwards, hence the minus for the
    // upper edge.
    const QPointF corner = camera.project(camera.view({0, 0, 35}));
    EXPECT_NEAR(corner.x(), 250 - 500 * camera.scale(), 1e-9);
    EXPECT_NEAR(corner.y(), 200 - 500 * camera.scale(), 1e-9);
    // Nearer the room, larger.
    const QPointF nearer = camera.project(camera.view({0, 0, 35 + 320}));
    // A point 320 nearer is enlarged by 3200 / 2880 = 1.111, so its offset grows from 158.33 to
    // 175.93. The divisor shows why no point may come as near as the camera distance.
    EXPECT_NEAR(nearer.x(), 250 - 500 * camera.scale() * 3200 / (3200 - 320), 1e-9);
}

TEST(Window3DCamera, ShutterBoxAndExtensionsWidenTheViewAndMoveItsCentre) {
    const Design design = Design::single(1300, 1400).copyWith(
        {.shutter = Shutter(false, "right", ShutterMount::top, 200, ShutterDrive::strap),
         .extBottom = 30, .extTop = 10, .extLeft = 50, .extRight = 100});
    // Across, the outline runs from -50 to 1400, so its middle is 675. Down, it runs from -(200 +
    // 10) = -210 to 1400 + 30 = 1430, so its middle is 610. The frame's own corner stays the
    // origin, and that is why additions on one side shift the centre.
    const Window3DCamera camera(design, QSizeF(800, 600), -0.55, 0.16);
    // 1450 wide, 1640 high in all.
    EXPECT_TRUE(w3dNear(camera.centre(), {675, 610, 35}));
    EXPECT_DOUBLE_EQ(camera.distance(), 3.2 * 1640);
    // Here too the height decides: 600 / 1968 = 0.305 is less than 800 / 1812.5 = 0.441, which
    // leaves a scale of about 0.29.
    EXPECT_DOUBLE_EQ(camera.scale(), 0.95 * std::min(800 / (1.25 * 1450), 600 / (1.2 * 1640)));
}

// A size in millimetres and what the camera makes of it. The distance is looked at only where the
// size is valid; the zeros in the other rows are fillers.
struct W3dSizeCase {
    double width;
    double height;
    bool valid;
    double distance;
};

// GoogleTest finds this by argument lookup and uses it to name the parameter in failure messages
// instead of dumping its bytes.
void PrintTo(const W3dSizeCase &c, std::ostream *os) { *os << c.width << " x " << c.height; }

class Window3DCameraSize : public ::testing::TestWithParam<W3dSizeCase> {};

TEST_P(Window3DCameraSize, KeepsTheCameraInFrontOfTinyDesignsAndDrawsNothingWithoutSize) {
    const W3dSizeCase &c = GetParam();
    const Window3DCamera camera(Design::single(c.width, c.height), QSizeF(800, 600), -0.55, 0.16);
    EXPECT_EQ(camera.valid(), c.valid);
    // An invalid camera promises nothing about its other numbers, so they are left unchecked.
    if (c.valid) {
        EXPECT_DOUBLE_EQ(camera.distance(), c.distance);
        EXPECT_TRUE(std::isfinite(camera.scale()));
        EXPECT_GT(camera.scale(), 0);
    }
}

// The distance has a floor of 640, which 3.2 times the larger side reaches at 200: a side of 150
// would give 480 and is raised to 640, while 250 gives 800. Zero, negative and NaN sizes must all
// be refused, on either side.
INSTANTIATE_TEST_SUITE_P(Sizes, Window3DCameraSize,
                         ::testing::Values(W3dSizeCase{1, 1, true, 640}, W3dSizeCase{150, 60, true, 640},
                                           W3dSizeCase{250, 100, true, 800}, W3dSizeCase{0, 1000, false, 0},
                                           W3dSizeCase{1000, 0, false, 0}, W3dSizeCase{-500, 1000, false, 0},
                                           W3dSizeCase{1000, -1, false, 0},
                                           W3dSizeCase{std::numeric_limits<double>::quiet_NaN(), 1000, false, 0}));

// One side without extent is enough to make the view unusable, whether it is zero or negative.
TEST(Window3DCamera, AViewWithoutAreaDrawsNothing) {
    EXPECT_FALSE(Window3DCamera(Design::single(1000, 1000), QSizeF(0, 300), 0, 0).valid());
    EXPECT_FALSE(Window3DCamera(Design::single(1000, 1000), QSizeF(300, -1), 0, 0).valid());
}

// --- faces of the parts ------------------------------------------------------------------

TEST(Window3DScene, BoxesAndBarsFaceOutwardsWithTheOuterFaceInTheOutsideColour) {
    // A two-colour window with a mullion: every face's normal points away from its solid's
    // middle, and only faces looking to the outside take the outside colour.
    const auto built = w3dBuilt(Design::columns({Opening::fixed, Opening::fixed}, 1300, 1400));
    // The four colours are, in order, inside, outside, shutter and panel. Only the outside one
    // differs here, so a face that takes it by mistake stands out.
    const Window3DSceneColors colors{kW3dWhite, kW3dAnthracite, kW3dWhite, kW3dWhite};
    const auto faces = Window3DScene::build(*built, colors, nullptr, 0);
    ASSERT_EQ(faces.size(), 16u + 6u + 2u); // frame ring, mullion, two glass faces

    // The mullion is 84 wide around x = 650 and runs between the inner edges of the 64 wide frame
    // bars, from 64 to 1400 - 64 = 1336.
    const auto mullion = w3dFacesWithin(faces, 608, 692, 64, 1336, 0, 70);
    ASSERT_EQ(mullion.size(), 6u);
    int outer = 0;
    for (const int i : mullion) {
        const auto &f = faces[static_cast<std::size_t>(i)];
        const Window3DPoint n = w3dNormal(f);
        const Window3DPoint fromMiddle = w3dCentre(f) - Window3DPoint{650, 700, 35};
        // For a box, a normal points outwards exactly when it agrees with the way from the middle
        // to the face. The left face at x = 608 has normal (-1, 0, 0) and lies at (-42, 0, 0) from
        // the middle, which gives 42; wound the other way it would give -42.
        EXPECT_GT(n.dot(fromMiddle), 0) << i;
        if (w3dNear(n, {0, 0, -1})) {
            ++outer;
            EXPECT_EQ(f.color, kW3dAnthracite);
        } else {
            // The left and right faces too: they show inside the window, not from the street.
            EXPECT_EQ(f.color, kW3dWhite) << i;
        }
        EXPECT_FALSE(f.translucent);
        EXPECT_EQ(f.layer, 0);
    }
    EXPECT_EQ(outer, 1);

    // The frame ring: 16 faces, 4 facing out (outside colour), 4 facing in, 8 walls.
    int out = 0, in = 0, walls = 0;
    // The frame's faces come first in the list, so the first 16 are the ring. Its normals run
    // along the axes, and a limit of 0.5 on z is enough to sort them.
    for (int i = 0; i < 16; ++i) {
        const auto &f = faces[static_cast<std::size_t>(i)];
        const Window3DPoint n = w3dNormal(f);
        if (n.z < -0.5) {
            ++out;
            EXPECT_EQ(f.color, kW3dAnthracite);
        } else if (n.z > 0.5) {
            ++in;
            EXPECT_EQ(f.color, kW3dWhite);
        } else {
            ++walls;
            EXPECT_EQ(f.color, kW3dWhite);
        }
    }
    EXPECT_EQ(out, 4);
    EXPECT_EQ(in, 4);
    EXPECT_EQ(walls, 8);
}

TEST(Window3DScene, AThresholdFrameHasSquareSidesDownToTheFloor) {
    // The threshold replaces the lower bar of the ring, so the mitred corners at the foot go away
    // and the side bars get a foot face of their own.
    const auto built = w3dBuilt(Design::single(1000, 2100, Opening::fixed).copyWith({.threshold = true}));
    const auto faces = Window3DScene::build(*built, {kW3dWhite, kW3dWhite, kW3dWhite, kW3dWhite}, nullptr, 0);
    // Left bar: o0-i0-(64, 2100)-o3 with walls on its inner side, its foot and its outer side.
    const auto &leftInner = faces[4];
    EXPECT_TRUE(w3dNear(leftInner.points[0], {0, 0, 70}));
    EXPECT_TRUE(w3dNear(leftInner.points[1], {64, 64, 70}));
    EXPECT_TRUE(w3dNear(leftInner.points[2], {64, 2100, 70}));
    EXPECT_TRUE(w3dNear(leftInner.points[3], {0, 2100, 70}));
    // The bottom bar lies between the sides, 20 high.
    const auto bottom = w3dFacesWithin(faces, 64, 936, 2080, 2100, 0, 70);
    EXPECT_EQ(bottom.size(), 4u);
    // 4 + 5 + 5 + 4 faces, and the glass.
    EXPECT_EQ(faces.size(), 18u + 1u);
}

// What a design should produce: the total number of faces, and the number of handles, each of
// which is a box of six faces.
struct W3dPartCase {
    const char *name;
    Design design;
    int faces;
    int handles;
};

void PrintTo(const W3dPartCase &c, std::ostream *os) { *os << c.name; }

class Window3DParts : public ::testing::TestWithParam<W3dPartCase> {};

TEST_P(Window3DParts, BuildsTheFacesOfEachPart) {
    const W3dPartCase &c = GetParam();
    const auto built = w3dBuilt(c.design);
    // With white for all four colours, the handle colour alone is enough to pick out the handles
    // below.
    const auto faces = Window3DScene::build(*built, {kW3dWhite, kW3dWhite, kW3dWhite, kW3dWhite}, nullptr, 0);
    EXPECT_EQ(static_cast<int>(faces.size()), c.faces);
    const auto handles = std::count_if(faces.begin(), faces.end(),
                                       [](const auto &f) { return f.color == Window3DScene::kHandleColor; });
    EXPECT_EQ(handles, c.handles * 6);
}

// Two equal leaves that meet without a mullion. The division is put together by hand because
// Design::columns gives a mullion between its leaves, and the last two arguments make the
// difference.
Design w3dAdapterPair() {
    const auto a1 = std::make_shared<const Leaf>("A1", Opening::tiltTurnLeft);
    const auto a2 = std::make_shared<const Leaf>("A2", Opening::tiltTurnRight);
    return Design(1300, 1400,
                  std::make_shared<const Division>("S1", SplitAxis::vertical,
                                                   std::vector<Part>{Part{650, a1}, Part{650, a2}}, true, 0));
}

// A ring has four bars of four faces, a box has six, and a pane is a single face, so a sash with
// glass and handle counts 16 + 1 + 6 = 23. The last three rows add up to 68, 62 and 47.
INSTANTIATE_TEST_SUITE_P(
    Designs, Window3DParts,
    ::testing::Values(
        // frame 16, glass 1
        W3dPartCase{"fixed", Design::single(1000, 1000, Opening::fixed), 17, 0},
        // frame 16, sash 16, glass 1, no handle on a tilt sash
        W3dPartCase{"tilt", Design::single(1000, 1000, Opening::tilt), 33, 0},
        W3dPartCase{"topHung", Design::single(1000, 1000, Opening::topHung), 33, 0},
        // + a handle
        W3dPartCase{"turn", Design::single(1000, 1000, Opening::turnLeft), 39, 1},
        W3dPartCase{"sliding", Design::single(1000, 1000, Opening::slideRight), 39, 1},
        // frame, mullion, two sashes with glass and handle
        W3dPartCase{"two tilt-turn sashes", Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400),
                    16 + 6 + 2 * 23, 2},
        // no mullion; the passive sash carries the adapter bar instead of a handle
        W3dPartCase{"adapter pair", w3dAdapterPair(), 16 + 2 * 17 + 6 + 6, 1},
        // + shutter box and four extension profiles
        W3dPartCase{"shutter and extensions",
                    Design::single(1000, 1000, Opening::fixed)
                        .copyWith({.shutter = Shutter(false, "right", ShutterMount::top, 200, ShutterDrive::strap),
                                   .extBottom = 30, .extTop = 10, .extLeft = 20, .extRight = 20}),
                    17 + 6 + 4 * 6, 0}));

TEST(Window3DScene, AShutterOnlyDesignHasSlatsRailsAndBoxDrawnOverTheSlatsAndNoFrame) {
    // The box takes 200 of the 1400 in height, which leaves 1200 for the slats.
    const Shutter shutter(false, "right", ShutterMount::top, 200, ShutterDrive::motor);
    const auto built = w3dBuilt(Design::shutterAlone(shutter, 1200, 1400)); // frame height 1200
    const QColor brown(0x6B, 0x4A, 0x2F);
    const auto faces = Window3DScene::build(*built, {kW3dWhite, kW3dWhite, brown, kW3dWhite}, nullptr, 0);
    // Slats every max(1200 / 32, 55) = 55 mm: 0, 55, ... 1155, the last one cut at 1200.
    ASSERT_EQ(faces.size(), 22u * 6 + 2 * 6 + 6);
    // The first 22 * 6 = 132 faces are slats on layer 0; the remaining 18, for the two rails and
    // the box, are on layer 1. The layer is what lets them cover the slats later.
    for (std::size_t i = 0; i < faces.size(); ++i) {
        EXPECT_EQ(faces[i].color, brown) << i;
        EXPECT_EQ(faces[i].layer, i < 22 * 6 ? 0 : 1) << i;
    }
    // In order: slats, left rail, right rail, box.
    const auto span = [&](std::size_t from, std::size_t to) {
        // Copies one part out of the list, so that a range check on it can't be met by faces of
        // its neighbours. Only the number of matches is used, since the indices found refer to the
        // copy.
        return std::vector<Window3DFace>(faces.begin() + static_cast<long>(from), faces.begin() + static_cast<long>(to));
    };
    // This is slat 22, at faces 21 * 6 = 126 to 131. It begins at 1155 and is cut at 1200, so it
    // is 45 high instead of 55, and it lies between the 45 wide rails.
    EXPECT_EQ(w3dFacesWithin(span(126, 132), 45, 1155, 1155, 1200, 14, 26.6).size(), 6u);
    EXPECT_EQ(w3dFacesWithin(span(132, 138), 0, 45, 0, 1200, 0, 42).size(), 6u);
    EXPECT_EQ(w3dFacesWithin(span(138, 144), 1155, 1200, 0, 1200, 0, 42).size(), 6u);
    // The box sits above the opening at negative y and reaches 63 out to the street side.
    EXPECT_EQ(w3dFacesWithin(span(144, 150), 0, 1200, -200, 0, -63, 70).size(), 6u);

    // Drawn rails and box come after every slat, whatever the depth.
    const Window3DPainter painter = w3dPainter(Design::shutterAlone(shutter, 1200, 1400), -0.55, 0.16);
    const auto drawn = painter.drawnFaces(QSizeF(800, 600));
    bool railsStarted = false;
    // Once a face of layer 1 has been seen, none of layer 0 may follow. The flag is checked again
    // after the loop, since without a rail in the list the loop would prove nothing.
    for (const auto &d : drawn) {
        if (d.face.layer == 1) railsStarted = true;
        EXPECT_FALSE(railsStarted && d.face.layer == 0);
    }
    EXPECT_TRUE(railsStarted);
}

TEST(Window3DScene, ATallShutterHasAtMost32Slats) {
    // 3500 less the 300 of the box leaves 3200, and 3200 / 32 = 100 is more than the minimum of
    // 55, so the slats grow instead of becoming more: 32 * 6 + 12 + 6 = 210 faces.
    const Shutter shutter(false, "right", ShutterMount::top, 300, ShutterDrive::strap);
    const auto built = w3dBuilt(Design::shutterAlone(shutter, 2000, 3500));
    const auto faces = Window3DScene::build(*built, {kW3dWhite, kW3dWhite, kW3dWhite, kW3dWhite}, nullptr, 0);
    EXPECT_EQ(faces.size(), 32u * 6 + 2 * 6 + 6);
}

TEST(Window3DScene, ThePassiveSashCarriesTheAdapterBarAndNoHandle) {
    const auto built = w3dBuilt(w3dAdapterPair());
    // One box for the joint between the two sashes. It is centred on x = 650, since 620.6 + 58.8 /
    // 2 = 650, and ends at y = 56 + 1288 = 1344.
    ASSERT_EQ(built->adapterBoxes().size(), 1u); // (620.6, 56, 58.8 × 1288)
    const auto faces = Window3DScene::build(*built, {kW3dWhite, kW3dAnthracite, kW3dWhite, kW3dWhite}, nullptr, 0);
    // The bar is 14 thick and starts at depth 78.4, the same depth at which the handle starts.
    const auto bar = w3dFacesWithin(faces, 620.6, 679.4, 56, 1344, 78.4, 92.4);
    ASSERT_EQ(bar.size(), 6u);
    // The one handle is on the active sash A2 (hinge right): centred 76 / 2 inside its left edge.
    const auto handle = w3dFacesWithin(faces, 0, 1300, 0, 1400, 78.4, 104.4);
    std::vector<int> handleFaces;
    // The range is deep enough for the handle and therefore takes in the adapter bar as well, so
    // the colour has to separate the two.
    for (const int i : handle) {
        if (faces[static_cast<std::size_t>(i)].color == Window3DScene::kHandleColor) handleFaces.push_back(i);
    }
    ASSERT_EQ(handleFaces.size(), 6u);
    // Layouts follow the order of the leaves, so index 1 is A2. The sash can be dereferenced
    // because a tilt-turn leaf has one; a fixed leaf does not.
    const auto &sashA2 = *built->leafLayouts()[1].sash;
    // The handle is 18 wide, 110 high and 26 deep, and sits at half the height, 1400 / 2 = 700.
    const auto handleBox = w3dFacesWithin(faces, sashA2.x + 38 - 9, sashA2.x + 38 + 9, 700 - 55, 700 + 55, 78.4, 104.4);
    EXPECT_EQ(handleBox.size(), 6u);

    // Open, the bar moves with the passive sash A1 (hinged left).
    const auto open = Window3DScene::build(*built, {kW3dWhite, kW3dAnthracite, kW3dWhite, kW3dWhite}, nullptr, 1);
    ASSERT_EQ(open.size(), faces.size());
    const LeafLayout &a1 = built->leafLayouts()[0];
    for (const int i : bar) {
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_TRUE(w3dNear(open[static_cast<std::size_t>(i)].points[c],
                                Window3DScene::moved(a1, 1, faces[static_cast<std::size_t>(i)].points[c])));
        }
    }
}

// An opening and the x of the handle's middle. The sash reaches from 56 to 944 and the handle sits
// 38 in from the free edge, so the two possible values are 944 - 38 = 906 and 56 + 38 = 94.
struct W3dHandleCase {
    Opening opening;
    double centreX; // of the 1000 × 1000 sash (56, 56, 888 × 888)
};

void PrintTo(const W3dHandleCase &c, std::ostream *os) { *os << c.opening; }

class Window3DHandle : public ::testing::TestWithParam<W3dHandleCase> {};

TEST_P(Window3DHandle, SitsOnTheSideAwayFromTheHinge) {
    const auto built = w3dBuilt(Design::single(1000, 1000, GetParam().opening));
    const auto faces = Window3DScene::build(*built, {kW3dWhite, kW3dWhite, kW3dWhite, kW3dWhite}, nullptr, 0);
    const double cx = GetParam().centreX;
    // Vertically the handle is centred on the sash: 56 + 888 / 2 = 500, and 55 to each side gives
    // 445 to 555.
    const auto box = w3dFacesWithin(faces, cx - 9, cx + 9, 445, 555, 78.4, 104.4);
    ASSERT_EQ(box.size(), 6u);
    for (const int i : box) EXPECT_EQ(faces[static_cast<std::size_t>(i)].color, Window3DScene::kHandleColor);
}

// Hinged left puts the handle on the right and the other way round, whichever way the door swings.
// A sliding sash has no hinge and keeps its handle on the left in both directions.
INSTANTIATE_TEST_SUITE_P(Openings, Window3DHandle,
                         ::testing::Values(W3dHandleCase{Opening::turnLeft, 906}, W3dHandleCase{Opening::tiltTurnLeft, 906},
                                           W3dHandleCase{Opening::doorInLeft, 906},
                                           W3dHandleCase{Opening::doorOutLeft, 906},
                                           W3dHandleCase{Opening::turnRight, 94},
                                           W3dHandleCase{Opening::tiltTurnRight, 94},
                                           W3dHandleCase{Opening::doorInRight, 94},
                                           W3dHandleCase{Opening::doorOutRight, 94},
                                           W3dHandleCase{Opening::slideLeft, 94},
                                           W3dHandleCase{Opening::slideRight, 94}));

// --- sash moves --------------------------------------------------------------------------

struct W3dMoveCase {
    // One point of a sash, given in the coordinates of the shut window, and the place it must
    // reach.
    Opening opening;
    Window3DPoint from;
    Window3DPoint at1; // where `from` is when fully open
};

void PrintTo(const W3dMoveCase &c, std::ostream *os) { *os << c.opening; }

class Window3DMove : public ::testing::TestWithParam<W3dMoveCase> {};

// The 1000 × 1200 sash is (56, 56, 888 × 1088).
const double kW3dCos105 = std::cos(1.05);
// 1.05 rad is about 60 degrees, with a cosine of 0.4976 and a sine of 0.8674. Both constants must
// stand above the table of cases, because values at namespace scope are initialised from top to
// bottom.
const double kW3dSin105 = std::sin(1.05);

// At 0 the point must come back unchanged for each kind, the sliding ones included, although their
// change of depth does not grow gradually. The open position is held to a tighter tolerance than
// the default.
TEST_P(Window3DMove, StaysShutAtZeroAndSwingsByItsKindWhenOpen) {
    const W3dMoveCase &c = GetParam();
    const auto built = w3dBuilt(Design::single(1000, 1200, c.opening));
    const LeafLayout &layout = built->leafLayouts().front();
    EXPECT_TRUE(w3dNear(Window3DScene::moved(layout, 0, c.from), c.from));
    EXPECT_TRUE(w3dNear(Window3DScene::moved(layout, 1, c.from), c.at1, 1e-9))
        << Window3DScene::moved(layout, 1, c.from).x << " " << Window3DScene::moved(layout, 1, c.from).y << " "
        << Window3DScene::moved(layout, 1, c.from).z;
}

// Depth grows towards the room, so moves to the street end at negative z. For a sash hinged left,
// x goes from 944 to 56 + 888 * 0.4976 = 497.8 and z from 70 to 840.3. Tilting brings the top edge
// from y = 56 to about 82.2 and to depth 307.4. Sliding left goes from x = 500 to 500 - 728.16 =
// -228.16.
INSTANTIATE_TEST_SUITE_P(
    Openings, Window3DMove,
    ::testing::Values(
        // The free edge of a sash hinged left swings 1.05 rad into the room about x 56, depth 70.
        W3dMoveCase{Opening::turnLeft, {944, 600, 70}, {56 + 888 * kW3dCos105, 600, 70 + 888 * kW3dSin105}},
        W3dMoveCase{Opening::tiltTurnLeft, {944, 600, 70}, {56 + 888 * kW3dCos105, 600, 70 + 888 * kW3dSin105}},
        W3dMoveCase{Opening::doorInLeft, {944, 600, 70}, {56 + 888 * kW3dCos105, 600, 70 + 888 * kW3dSin105}},
        // Hinged right: about x 944.
        W3dMoveCase{Opening::turnRight, {56, 600, 70}, {944 - 888 * kW3dCos105, 600, 70 + 888 * kW3dSin105}},
        W3dMoveCase{Opening::tiltTurnRight, {56, 600, 70}, {944 - 888 * kW3dCos105, 600, 70 + 888 * kW3dSin105}},
        W3dMoveCase{Opening::doorInRight, {56, 600, 70}, {944 - 888 * kW3dCos105, 600, 70 + 888 * kW3dSin105}},
        // Outward doors swing to the street about the outer face, depth 0.
        W3dMoveCase{Opening::doorOutLeft, {944, 600, 0}, {56 + 888 * kW3dCos105, 600, -888 * kW3dSin105}},
        W3dMoveCase{Opening::doorOutRight, {56, 600, 0}, {944 - 888 * kW3dCos105, 600, -888 * kW3dSin105}},
        // Tilt: the top edge leans 0.22 rad into the room about the sash's foot at depth 70.
        W3dMoveCase{Opening::tilt, {500, 56, 70}, {500, 1144 - 1088 * std::cos(0.22), 70 + 1088 * std::sin(0.22)}},
        // Top hung: the foot swings 0.35 rad to the street about the sash's top at depth 0.
        W3dMoveCase{Opening::topHung, {500, 1144, 0}, {500, 56 + 1088 * std::cos(0.35), -1088 * std::sin(0.35)}},
        // Sliding: 0.82 of the sash's width along, on a track 38.5 deeper.
        W3dMoveCase{Opening::slideLeft, {500, 600, 50}, {500 - 0.82 * 888, 600, 88.5}},
        W3dMoveCase{Opening::slideRight, {500, 600, 50}, {500 + 0.82 * 888, 600, 88.5}},
        // A fixed leaf has no sash and never moves.
        W3dMoveCase{Opening::fixed, {500, 600, 35}, {500, 600, 35}}));

TEST(Window3DScene, ASlidingSashStepsOntoItsTrackAsSoonAsItStartsToOpen) {
    const auto built = w3dBuilt(Design::single(1000, 1200, Opening::slideLeft));
    // Opened by one hundredth, the sash has gone only 7.28 sideways but already the full 38.5 in
    // depth. Were the depth to grow with the opening too, the sash would pass through its
    // neighbour.
    const Window3DPoint at = Window3DScene::moved(built->leafLayouts().front(), 0.01, {500, 600, 50});
    EXPECT_NEAR(at.z, 88.5, 1e-12);
    EXPECT_NEAR(at.x, 500 - 0.82 * 888 * 0.01, 1e-9);
}

TEST(Window3DScene, OpeningMovesEverythingOfTheSashAndNothingElse) {
    const auto built = w3dBuilt(Design::columns({Opening::fixed, Opening::turnLeft}, 1300, 1400));
    const Window3DSceneColors colors{kW3dWhite, kW3dWhite, kW3dWhite, kW3dWhite};
    const auto shut = Window3DScene::build(*built, colors, nullptr, 0);
    const auto open = Window3DScene::build(*built, colors, nullptr, 1);
    // The loop pairs faces by index, so both lists must have the same length before it starts.
    ASSERT_EQ(shut.size(), open.size());
    const LeafLayout &sash = built->leafLayouts()[1];
    int moved = 0;
    for (std::size_t i = 0; i < shut.size(); ++i) {
        // Two opposite corners are compared because a single one may lie on the hinge line and
        // stay put while its face turns. Both can't lie on that line unless the face has no area.
        const bool same = w3dNear(shut[i].points[0], open[i].points[0]) && w3dNear(shut[i].points[2], open[i].points[2]);
        if (!same) {
            ++moved;
            // All four corners must follow the same move, or the faces of the sash would come
            // apart when it opens.
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_TRUE(w3dNear(open[i].points[c], Window3DScene::moved(sash, 1, shut[i].points[c])));
            }
        }
    }
    // The sash ring (16), its glass (1) and its handle (6); frame, mullion and the fixed glass stay.
    EXPECT_EQ(moved, 23);
}

// --- colours -----------------------------------------------------------------------------

TEST(Window3DScene, GlassTakesItsTintPanelsTheirOwnColourAndBothFaceTheRoom) {
    // The panel is in a door leaf and the glass in a fixed one, so the two fillings lie at
    // different depths and can be found by depth alone.
    const auto panel = std::make_shared<const Leaf>("A2", Opening::doorInRight, Fill::panel);
    const auto glass = std::make_shared<const Leaf>("A1", Opening::fixed);
    const Design design(1600, 2100, std::make_shared<const Division>(
                                         "S1", SplitAxis::vertical, std::vector<Part>{Part{600, glass}, Part{1000, panel}}));
    const auto built = w3dBuilt(design);
    // Looks are keyed by the id of the leaf and hold a colour with alpha in the top byte. A2 has
    // no entry, as its filling is a panel and takes the panel colour.
    const Window3DPaneLooks looks{{"A1", 0xFFAEB3B8u}};
    const QColor panelColor(0x80, 0x80, 0x80);
    const auto faces = Window3DScene::build(*built, {kW3dWhite, kW3dWhite, kW3dWhite, panelColor}, &looks, 0);
    // The range has no thickness, so a face fits only if it lies flat at depth 35. Profile faces
    // that merely pass through this depth have corners at other depths and are left out.
    const auto fixedGlass = w3dFacesWithin(faces, 0, 1600, 0, 2100, 35, 35);
    ASSERT_EQ(fixedGlass.size(), 1u);
    const auto &g = faces[static_cast<std::size_t>(fixedGlass[0])];
    EXPECT_EQ(g.color, QColor(0xAE, 0xB3, 0xB8));
    EXPECT_TRUE(g.translucent);
    EXPECT_TRUE(w3dNear(w3dNormal(g), {0, 0, 1}));
    // The panel in the door sash lies flat at depth 50.4 and is found the same way.
    const auto panelFace = w3dFacesWithin(faces, 0, 1600, 0, 2100, 50.4, 50.4);
    ASSERT_EQ(panelFace.size(), 1u);
    const auto &p = faces[static_cast<std::size_t>(panelFace[0])];
    EXPECT_EQ(p.color, panelColor);
    EXPECT_FALSE(p.translucent);
    // A panel is opaque, so unlike glass it has to be marked as two-sided to remain visible from
    // the street.
    EXPECT_TRUE(p.twoSided);

    // Without looks, every glass is the plain glass colour.
    const auto plain = Window3DScene::build(*built, {kW3dWhite, kW3dWhite, kW3dWhite, panelColor}, nullptr, 0);
    // Looks affect the colour and not the order of the faces, so the index from the tinted list is
    // still right.
    EXPECT_EQ(plain[static_cast<std::size_t>(fixedGlass[0])].color, Window3DScene::kGlassColor);
}

// The colour chosen for the shutter, if there is one, and the colour its faces should end up with.
struct W3dShutterColourCase {
    std::optional<QColor> shutter;
    QColor drawn;
};

void PrintTo(const W3dShutterColourCase &c, std::ostream *os) {
    *os << (c.shutter ? c.shutter->name().toStdString() : std::string("none"));
}

class Window3DShutterColour : public ::testing::TestWithParam<W3dShutterColourCase> {};

TEST_P(Window3DShutterColour, NearlyWhiteOrMissingShuttersTakeTheInsideColour) {
    // A shutter on its own has no frame or glass, so the loop below can demand the same colour of
    // each face.
    Window3DPainter p = w3dPainter(Design::shutterAlone(Shutter(), 1000, 1400));
    p.colorIn = QColor(0xD9, 0xC9, 0xA8);
    p.shutterColor = GetParam().shutter;
    EXPECT_EQ(p.shutterFaceColor(), GetParam().drawn);
    for (const auto &f : p.faces()) EXPECT_EQ(f.color, GetParam().drawn);
}

// By the usual sRGB formula the grey 0xE8 has a luminance of about 0.807 and 0xE6 about 0.791, so
// these two rows enclose the limit of 0.8. The inside colour is a beige, which can't be confused
// with any of the shutter colours.
INSTANTIATE_TEST_SUITE_P(
    Colours, Window3DShutterColour,
    ::testing::Values(W3dShutterColourCase{std::nullopt, QColor(0xD9, 0xC9, 0xA8)},
                      W3dShutterColourCase{QColor(0xFF, 0xFF, 0xFF), QColor(0xD9, 0xC9, 0xA8)},
                      // luminance just above 0.8
                      W3dShutterColourCase{QColor(0xE8, 0xE8, 0xE8), QColor(0xD9, 0xC9, 0xA8)},
                      // luminance just below
                      W3dShutterColourCase{QColor(0xE6, 0xE6, 0xE6), QColor(0xE6, 0xE6, 0xE6)},
                      W3dShutterColourCase{QColor(0x38, 0x3E, 0x42), QColor(0x38, 0x3E, 0x42)}));

// An even mix of the two, compared without alpha.
TEST(Window3DPainter, APanelIsHalfwayBetweenTheInsideColourAndTheSunkenColour) {
    Window3DPainter p = w3dPainter(Design::single(1000, 2100, Opening::doorInLeft));
    p.colorIn = QColor(0xFF, 0xFF, 0xFF);
    EXPECT_EQ(p.panelColor().rgb(), ColorMath::mix(QColor(0xFF, 0xFF, 0xFF), VColors::lightPalette().sunken, 0.5).rgb());
}

// --- culling and order -------------------------------------------------------------------

TEST(Window3DPainter, HeadOnOnlyTheRoomSideAndTheWallsAroundTheOpeningShow) {
    // The camera stands in front of the middle of the window, so perspective lets it see the walls
    // that look towards the middle, while the outer walls of the frame look away from it.
    const Window3DPainter p = w3dPainter(Design::single(1000, 1000, Opening::fixed));
    const auto faces = p.faces();
    const auto drawn = p.drawnFaces(QSizeF(500, 400));
    ASSERT_EQ(faces.size(), 17u);
    // 4 room-side faces of the frame, the 4 walls around the opening, the glass.
    EXPECT_EQ(drawn.size(), 9u);
    // Drawn faces are looked up in the full list to get their normals in model coordinates, where
    // the room side is z = 1 whatever the camera does.
    for (const auto &d : drawn) {
        const Window3DPoint n = w3dNormal(faces[static_cast<std::size_t>(d.index)]);
        const Window3DPoint c = w3dCentre(faces[static_cast<std::size_t>(d.index)]);
        const bool roomSide = n.z > 0.5;
        // A wall around the opening has no z in its normal and points at the middle. The left one
        // at x = 64 has normal (1, 0, 0) and gives 500 - 32 * 0 - 64 = 436; the outer wall at x =
        // 0 has (-1, 0, 0) and gives -500.
        const bool wallAroundOpening = std::abs(n.z) < 1e-9 && n.dot(Window3DPoint{500, 500, 35} - c) > 0;
        EXPECT_TRUE(roomSide || wallAroundOpening) << d.index;
    }
}

TEST(Window3DPainter, AtRestTheRightSidesAndTheUndersidesOfFrameAndShutterBoxShow) {
    const Design design = Design::single(1000, 1200, Opening::fixed)
                              .copyWith({.shutter = Shutter(false, "right", ShutterMount::top, 200, ShutterDrive::strap)});
    // Uses the constants of the widget itself, so the test follows if the resting view is changed.
    const Window3DPainter p = w3dPainter(design, Window3D::kStartYaw, Window3D::kStartPitch);
    const auto faces = p.faces();
    const auto drawn = p.drawnFaces(QSizeF(800, 600));
    // A range without width, here x from 1000 to 1000, selects faces that lie flat on that plane.
    const int rightSide = w3dFaceFacing(faces, {1, 0, 0}, 1000, 1000, 0, 1200, 0, 70);
    const int leftSide = w3dFaceFacing(faces, {-1, 0, 0}, 0, 0, 0, 1200, 0, 70);
    // Since y counts downwards, a normal of (0, 1, 0) is an underside and (0, -1, 0) a top.
    const int underside = w3dFaceFacing(faces, {0, 1, 0}, 0, 1000, 1200, 1200, 0, 70);
    const int frameTop = w3dFaceFacing(faces, {0, -1, 0}, 0, 1000, 0, 0, 0, 70);
    // The top of the frame lies in the same plane, y = 0, and within this depth range too. Only
    // the opposite normal keeps it from being taken for the underside of the box.
    const int boxUnderside = w3dFaceFacing(faces, {0, 1, 0}, 0, 1000, 0, 0, -63, 70);
    const int boxTop = w3dFaceFacing(faces, {0, -1, 0}, 0, 1000, -200, -200, -63, 70);
    const int boxRight = w3dFaceFacing(faces, {1, 0, 0}, 1000, 1000, -200, 0, -63, 70);
    EXPECT_TRUE(w3dKept(drawn, rightSide));
    EXPECT_TRUE(w3dKept(drawn, underside));
    EXPECT_TRUE(w3dKept(drawn, boxUnderside));
    EXPECT_TRUE(w3dKept(drawn, boxRight));
    EXPECT_FALSE(w3dKept(drawn, leftSide));
    EXPECT_FALSE(w3dKept(drawn, frameTop)); // hidden under the box anyway
    EXPECT_FALSE(w3dKept(drawn, boxTop));
}

TEST(Window3DPainter, GlassStaysVisibleFromBehindWhileTheRoomSideOfProfilesIsDropped) {
    const Window3DPainter front = w3dPainter(Design::single(1000, 1000, Opening::tiltTurnRight), 0.3, 0.1);
    // Turned by almost half a circle, so the camera stands on the street, as far off the axis as
    // the front one.
    const Window3DPainter back = w3dPainter(Design::single(1000, 1000, Opening::tiltTurnRight), std::numbers::pi - 0.3, 0.1);
    const auto faces = front.faces();
    const auto frontDrawn = front.drawnFaces(QSizeF(800, 600));
    const auto backDrawn = back.drawnFaces(QSizeF(800, 600));
    int glass = -1;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // This design has one pane, so keeping the last hit is enough.
        if (faces[i].translucent) glass = static_cast<int>(i);
    }
    ASSERT_NE(glass, -1);
    EXPECT_TRUE(w3dKept(frontDrawn, glass));
    // The faces were listed by the front painter, but the index holds for the back one as well:
    // the design and opening are the same, and the list is in model coordinates.
    EXPECT_TRUE(w3dKept(backDrawn, glass));
    int roomSideFront = 0;
    int roomSideBack = 0;
    // Counts profile faces that look to the room. Glass has the same normal but is left out,
    // because it may be seen from both sides.
    for (const auto &d : frontDrawn) roomSideFront += !d.face.translucent && w3dNormal(faces[static_cast<std::size_t>(d.index)]).z > 0.5;
    for (const auto &d : backDrawn) roomSideBack += !d.face.translucent && w3dNormal(faces[static_cast<std::size_t>(d.index)]).z > 0.5;
    EXPECT_EQ(roomSideFront, 8 + 1); // frame and sash faces, and the handle's front
    EXPECT_EQ(roomSideBack, 0);
    // From behind, the street side shows instead.
    for (const auto &d : backDrawn) {
        if (!d.face.translucent) EXPECT_LT(w3dNormal(faces[static_cast<std::size_t>(d.index)]).z, 0.5);
    }
}

TEST(Window3DPainter, APanelShowsFromBothSidesShadedAsSeen) {
    const auto panelDesign = Design(1000, 2100, std::make_shared<const Leaf>("A1", Opening::doorInLeft, Fill::panel));
    const Window3DPainter front = w3dPainter(panelDesign, -0.3, 0.1);
    const Window3DPainter back = w3dPainter(panelDesign, std::numbers::pi + 0.3, 0.1);
    // Returns a pointer into the list it is given, so the lists below are kept in variables; a
    // list passed as a temporary would be gone before the pointer is used.
    const auto findPanel = [](const std::vector<Window3DDrawnFace> &drawn) -> const Window3DDrawnFace * {
        for (const auto &d : drawn) {
            if (d.face.twoSided) return &d;
        }
        return nullptr;
    };
    const auto frontDrawn = front.drawnFaces(QSizeF(800, 600));
    const auto backDrawn = back.drawnFaces(QSizeF(800, 600));
    const auto *f = findPanel(frontDrawn);
    const auto *b = findPanel(backDrawn);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(b, nullptr);
    // The normal used for light is the seen side's: it points at the camera both times.
    EXPECT_GT(f->normal.z, 0);
    // Seen from the street the panel's model normal points away from the camera, so it must have
    // been turned round. Without that the light would be worked out for the hidden side.
    EXPECT_GT(b->normal.z, 0);
    EXPECT_EQ(f->fill.alpha(), 255);
}

TEST(Window3DPainter, FacesAreDrawnByLayerThenFromFarToNear) {
    // Three kinds of move at once, into the room, out to the street and along a track, together
    // with a box and an extension, so that depths change their order as the window opens.
    const Design design = Design::columns({Opening::turnLeft, Opening::doorOutRight, Opening::slideLeft}, 2400, 1400)
                              .copyWith({.shutter = Shutter(false, "right", ShutterMount::top, 200, ShutterDrive::strap),
                                         .extBottom = 30});
    for (const double open : {0.0, 0.5, 1.0}) {
        const auto drawn = w3dPainter(design, -0.55, 0.16, open).drawnFaces(QSizeF(800, 600));
        ASSERT_FALSE(drawn.empty());
        // Comparing neighbours is enough to prove the order of the whole list. In view coordinates
        // a larger z is nearer; equal depths may come in either order.
        for (std::size_t i = 1; i < drawn.size(); ++i) {
            const auto &a = drawn[i - 1];
            const auto &b = drawn[i];
            EXPECT_TRUE(a.face.layer < b.face.layer || (a.face.layer == b.face.layer && a.centre.z <= b.centre.z)) << i;
        }
    }
}

// --- shading -----------------------------------------------------------------------------

double w3dShade(const Window3DPoint &viewNormal) {
    // The light comes from the upper left in front, y being negative upwards. Clamping the product
    // guards against rounding just beyond 1.
    const Window3DPoint light = Window3DPoint{-0.35, -0.55, 0.75}.unit();
    const double d = std::clamp(viewNormal.dot(light), -1.0, 1.0);
    // The inner term is held between 0.35 and 1, so the result lies between 0.55 + 0.45 * 0.35 =
    // 0.7075 and 1: a face turned away from the light is dimmed but never black.
    return 0.55 + 0.45 * std::clamp(0.62 + 0.38 * d, 0.35, 1.0);
}

TEST(Window3DPainter, AMullionOfATwoColourWindowShowsTheOutsideColourOnlyFromTheStreet) {
    // Seen from the street, a little from the side.
    Window3DPainter p =
        w3dPainter(Design::columns({Opening::fixed, Opening::fixed}, 1300, 1400), std::numbers::pi + 0.3, 0.1);
    // Two colours far apart in lightness, so a face painted with the wrong one misses the expected
    // value by much more than the tolerance.
    p.colorIn = kW3dWhite;
    p.colorOut = kW3dAnthracite;
    const auto faces = p.faces();
    const auto mullion = w3dFacesWithin(faces, 608, 692, 64, 1336, 0, 70);
    ASSERT_EQ(mullion.size(), 6u);
    int outerSeen = 0;
    int sideSeen = 0;
    // Iterating over the returned list directly is fine, since the loop keeps the temporary alive
    // until it ends.
    for (const auto &d : p.drawnFaces(QSizeF(800, 600))) {
        if (std::find(mullion.begin(), mullion.end(), d.index) == mullion.end()) continue;
        const Window3DPoint model = w3dNormal(faces[static_cast<std::size_t>(d.index)]);
        const bool outer = model.z < -0.5;
        const QColor base = outer ? kW3dAnthracite : kW3dWhite;
        // The tolerance absorbs the rounding of the fill to whole channel steps.
        EXPECT_NEAR(ColorMath::lightness(d.fill), ColorMath::lightness(base) * w3dShade(d.normal), 2e-3) << d.index;
        // Shading may change the lightness but not the hue. For white QColor reports -1 on both
        // sides, which compares equal too.
        EXPECT_EQ(d.fill.hue(), base.hue());
        EXPECT_EQ(d.fill.alpha(), 255);
        if (outer) {
            ++outerSeen;
            // Dark faces get a light edge: white at 0.3 blended over the fill.
            EXPECT_LT(ColorMath::luminance(d.fill), 0.18);
            EXPECT_EQ(d.edge.rgba(), ColorMath::mix(d.fill, kW3dWhite, 0.3).rgba());
        } else if (std::abs(model.x) > 0.5) {
            // Light faces take the line colour of the palette for their edge, at 0.4, instead of
            // white at 0.3.
            ++sideSeen;
            EXPECT_EQ(d.edge.rgba(), ColorMath::mix(d.fill, VColors::lightPalette().drawLine, 0.4).rgba());
        }
    }
    // The camera is 0.3 rad off the axis, so one of the two sides of the mullion turns towards it
    // and the other one away.
    EXPECT_EQ(outerSeen, 1);
    EXPECT_EQ(sideSeen, 1);
}

TEST(Window3DPainter, AFaceHeadOnIsLitAtTheLightsFullShare) {
    // Head on, a room-side face: n = (0, 0, 1), n · L = 0.7547, f = 0.9068, lightness × 0.9581.
    const Window3DPainter p = w3dPainter(Design::single(1000, 1000, Opening::fixed));
    const auto drawn = p.drawnFaces(QSizeF(500, 400));
    // The normal is the one in view coordinates, where z = 1 means straight at the camera. Glass
    // lies the same way and has to be excluded, as its fill is translucent.
    const auto inner = std::find_if(drawn.begin(), drawn.end(),
                                    [](const auto &d) { return !d.face.translucent && d.normal.z > 0.999; });
    ASSERT_NE(inner, drawn.end());
    // The factor is 0.55 + 0.45 * 0.9068, written out so that this test does not depend on the
    // helper above.
    EXPECT_NEAR(ColorMath::lightness(inner->fill), ColorMath::lightness(Window3DScene::kProfileColor) * 0.958059, 2e-3);
}

TEST(Window3DPainter, EdgesAreTheDrawingLineBlendedOverTheFillStrongerInTheDarkPalette) {
    const Window3DPainter light = w3dPainter(Design::single(1000, 1000, Opening::fixed), -0.55, 0.16, 0);
    const Window3DPainter dark =
        w3dPainter(Design::single(1000, 1000, Opening::fixed), -0.55, 0.16, 0, VColors::darkPalette());
    const auto l = light.drawnFaces(QSizeF(800, 600));
    const auto d = dark.drawnFaces(QSizeF(800, 600));
    // The palette has no effect on geometry or order, so the same index means the same face in
    // both lists.
    ASSERT_EQ(l.size(), d.size());
    for (std::size_t i = 0; i < l.size(); ++i) {
        // Glass keeps a translucent edge, with alphas of 102 in the light palette and 140 in the
        // dark one, so what lies behind it shows through the line.
        if (l[i].face.translucent) {
            // Plain glass at 0.28, the edge see-through.
            EXPECT_EQ(l[i].fill.alpha(), qRound(0.28 * 255));
            EXPECT_EQ(l[i].edge.alpha(), qRound(0.4 * 255));
            EXPECT_EQ(d[i].edge.alpha(), qRound(0.55 * 255));
            continue;
        }
        // For opaque faces the blending is done beforehand and the edge itself is opaque, so the
        // line looks the same over whatever was painted earlier.
        EXPECT_EQ(l[i].edge.rgba(), ColorMath::mix(l[i].fill, VColors::lightPalette().drawLine, 0.4).rgba());
        EXPECT_EQ(d[i].edge.rgba(), ColorMath::mix(d[i].fill, VColors::darkPalette().drawLine, 0.55).rgba());
        EXPECT_EQ(l[i].edge.alpha(), 255);
    }
}

TEST(Window3DPainter, TintedGlassIsAlmostOpaque) {
    Window3DPainter p = w3dPainter(Design::single(1000, 1000, Opening::fixed));
    // A1 is the id of the leaf in a single design, and the entry must use it to take effect.
    p.paneLooks = std::make_shared<const Window3DPaneLooks>(Window3DPaneLooks{{"A1", 0xFFF6F7F5u}});
    const auto drawn = p.drawnFaces(QSizeF(500, 400));
    const auto glass = std::find_if(drawn.begin(), drawn.end(), [](const auto &d) { return d.face.translucent; });
    ASSERT_NE(glass, drawn.end());
    // 0.88 * 255 = 224.4, so the alpha is 224, against 71 for plain glass.
    EXPECT_EQ(glass->fill.alpha(), qRound(0.88 * 255));
    // The tint arrives unchanged: glass is not shaded, whereas a profile in the same position
    // would be darkened to about 0.958 of its lightness.
    EXPECT_EQ(glass->fill.rgb(), qRgb(0xF6, 0xF7, 0xF5));
}

// --- sizes, shadow and painting ------------------------------------------------------------

TEST(Window3DPainter, TheShadowLiesUnderTheFootGrownAndMovedDown) {
    const Window3DPainter p = w3dPainter(Design::single(1000, 1000, Opening::fixed));
    const auto rect = p.shadowRect(QSizeF(500, 400));
    // Optional, because a design without size has no shadow; it must be checked before it is
    // dereferenced.
    ASSERT_TRUE(rect);
    const Window3DCamera camera(Design::single(1000, 1000), QSizeF(500, 400), 0, 0);
    // The shadow spans two opposite corners on the floor, y = 1000, from 40 behind the outer face
    // to 160 into the room. They project to about (95.3, 354.7) and (414.8, 364.8).
    const QPointF a = camera.project(camera.view({0, 1000, -40}));
    const QPointF b = camera.project(camera.view({1000, 1000, 160}));
    EXPECT_NEAR(rect->left(), a.x() - 12, 1e-9);
    EXPECT_NEAR(rect->right(), b.x() + 12, 1e-9);
    // Growing by 12 and moving down by 16 leaves the top 4 lower and the bottom 28 lower, here
    // about 358.7 and 392.8.
    EXPECT_NEAR(rect->top(), std::min(a.y(), b.y()) - 12 + 16, 1e-9);
    EXPECT_NEAR(rect->bottom(), std::max(a.y(), b.y()) + 12 + 16, 1e-9);
}

TEST(Window3DPainter, ATinyDesignDrawsFiniteFacesAndOneWithoutSizeDrawsNothing) {
    // Fully open is the hard case, since the handle and profiles keep their size and reach far
    // beyond a window of 1 × 1.
    const Window3DPainter tiny = w3dPainter(Design::single(1, 1, Opening::tiltTurnRight), -0.55, 0.16, 1);
    const auto drawn = tiny.drawnFaces(QSizeF(800, 600));
    EXPECT_FALSE(drawn.empty());
    for (const auto &d : drawn) {
        for (const QPointF &s : d.screen) {
            EXPECT_TRUE(std::isfinite(s.x()) && std::isfinite(s.y()));
        }
        // The camera is 640 away for such a small design, and the projection divides by the
        // distance less z. A corner at 640 or beyond would divide by zero or flip to the other
        // side.
        for (const auto &q : d.face.points) EXPECT_LT(q.z, 640);
    }
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image goes out of use. Nothing is compared
        // here; the point is that painting gets through.
        QPainter painter(&image);
        tiny.paint(painter, QSizeF(800, 600));
    }

    // One design without width and one with a negative height, each with a sash opened fully, so
    // refusing them can't depend on there being nothing to move.
    for (const Design &none : {Design::single(0, 1000), Design::single(1000, -20)}) {
        const Window3DPainter p = w3dPainter(none, -0.55, 0.16, 1);
        EXPECT_TRUE(p.drawnFaces(QSizeF(800, 600)).empty());
        EXPECT_FALSE(p.shadowRect(QSizeF(800, 600)));
        QImage blank(200, 150, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        {
            // The painter has to be destroyed before the pixels are read, which is what the block
            // is for.
            QPainter painter(&blank);
            p.paint(painter, QSizeF(200, 150));
        }
        // Starting from a transparent image, a single pixel other than 0 shows that something was
        // painted, the shadow included.
        bool untouched = true;
        for (int y = 0; y < blank.height(); ++y) {
            for (int x = 0; x < blank.width(); ++x) untouched = untouched && blank.pixel(x, y) == 0u;
        }
        EXPECT_TRUE(untouched);
    }
}

TEST(Window3DPainter, RepaintsOnlyWhenSomethingDrawnChanges) {
    const Window3DPainter base = w3dPainter(Design::single(1000, 1000), -0.55, 0.16, 0.3);
    EXPECT_FALSE(base.shouldRepaint(base));
    // A name for the failure message and a change to one field. The new construction has the same
    // content as the old one but is another object, and an empty set of looks stands against none,
    // so both count as changes by identity and not by content.
    const std::vector<std::pair<const char *, std::function<void(Window3DPainter &)>>> changes = {
        {"another construction", [](Window3DPainter &p) { p.construction = w3dBuilt(Design::single(1000, 1000)); }},
        {"yaw", [](Window3DPainter &p) { p.yaw += 0.01; }},
        {"pitch", [](Window3DPainter &p) { p.pitch -= 0.01; }},
        {"open", [](Window3DPainter &p) { p.open = 0.31; }},
        {"inside colour", [](Window3DPainter &p) { p.colorIn = kW3dWhite; }},
        {"outside colour", [](Window3DPainter &p) { p.colorOut = kW3dAnthracite; }},
        {"shutter colour", [](Window3DPainter &p) { p.shutterColor = kW3dAnthracite; }},
        {"pane looks", [](Window3DPainter &p) { p.paneLooks = std::make_shared<const Window3DPaneLooks>(); }},
        {"palette", [](Window3DPainter &p) { p.palette = VColors::darkPalette(); }},
    };
    for (const auto &[name, change] : changes) {
        // A fresh copy for each change, so that a field the comparison misses can't be hidden by
        // an earlier one.
        Window3DPainter changed = base;
        change(changed);
        EXPECT_TRUE(changed.shouldRepaint(base)) << name;
    }
    // Colours and palette are compared by value: rebuilding them with the same contents must not
    // cause a repaint. The construction is shared with the base here, so it stays the same object.
    Window3DPainter sameValues = base;
    sameValues.colorIn = QColor(base.colorIn.rgb());
    sameValues.palette = VColors(VColors::lightPalette());
    EXPECT_FALSE(sameValues.shouldRepaint(base));
}

} // namespace
} // namespace tesmaro
