// The 3-D view as a widget: the swing-in, turning by dragging (also during the swing-in), the
// caller's opening controller, repaints, and grabs of the view in its main states.
#include "features/configurator/view_3d/window_3d.h"
#include "features/configurator/view_3d/window_3d_open_controller.h"

#include "core/theme_controller.h"
#include "core/v_theme_x.h"
#include "engine/construction.h"
#include "engine/design.h"
#include "engine/design_ops.h"
#include "engine/field.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace tesmaro {
namespace {

// The page behind the view, as the configurator and the portal show it.
class W3dViewStage : public QWidget {
public:
    // Zero margins make the view as large as the stage, so a drag from its centre starts at (320,
    // 240) and a grab holds nothing but the view over the page colour. The stage is the view's Qt
    // parent and deletes it, so `view` is valid just as long as the stage.
    explicit W3dViewStage(Window3D::Fields fields) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new Window3D(std::move(fields), this);
        layout->addWidget(view);
        resize(640, 480);
    }
    Window3D *view = nullptr;

protected:
    // The colour is read at paint time, so a palette scope has to be alive while the stage is
    // painted or grabbed, not just while it is built.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), VThemeX::v().bg); }
};

// Builds a new Construction on each call, so two calls with the same design never share a pointer;
// the repaint test relies on that difference. `open` is passed on as a raw pointer and stays the
// caller's.
Window3D::Fields w3dViewFields(const Design &design, Window3DOpenController *open = nullptr) {
    Window3D::Fields f;
    f.construction = std::make_shared<const Construction>(Construction::of(design, SystemGeometry()));
    f.open = open;
    return f;
}

// Sends the event synchronously, so its effect can be checked on the next line. `buttons` is the
// state after the event: the left button on a press, none on a release. A move names no button of
// its own, as Qt does, and tells of the held ones through `buttons` alone.
void w3dViewMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A drag from the middle of the view by `by`, in `steps` moves.
void w3dViewDrag(QWidget *w, QPoint by, int steps = 1) {
    const QPoint from = w->rect().center();
    w3dViewMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the last step exact: with i == steps the pointer
        // stands at `from + by`, whatever rounding the steps between had. The release then comes
        // at that same point and adds no movement.
        w3dViewMouse(w, QEvent::MouseMove, from + by * i / steps, Qt::LeftButton);
    }
    w3dViewMouse(w, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

// Puts this suite's pictures into one folder and passes on the result of saveGrab, whose emptiness
// the parameterised test checks.
QString w3dViewGrab(QWidget *w, const QString &name) { return test::saveGrab(w, QStringLiteral("window_3d/") + name); }

Design w3dViewDefault() { return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400); }

TEST(Window3DView, SwingsInFromStraightOnToTheRestPose) {
    // The driver is made before the stage, so the swing starts under its clock and stands still
    // until advance() is called. That is what lets the first frame be checked at exactly zero.
    test::ManualAnimationDriver driver;
    W3dViewStage stage(w3dViewFields(w3dViewDefault()));
    test::showAndWait(&stage);
    EXPECT_EQ(stage.view->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_TRUE(stage.view->introRunning());
    EXPECT_DOUBLE_EQ(stage.view->painter().yaw, 0);
    EXPECT_DOUBLE_EQ(stage.view->painter().pitch, 0);
    w3dViewGrab(&stage, QStringLiteral("intro_first_frame"));

    driver.advance(450);
    // The painter holds the angles being shown, which differ from the rest pose while the swing
    // runs.
    const double halfway = stage.view->painter().yaw;
    EXPECT_LT(halfway, -0.5); // the swing eases out: most of the way after half the time
    // The upper bound shows that the swing is under way and has not yet reached −0.55. Together
    // the two bounds ask for more than 90 % of the turn (0.5 of 0.55) at this point.
    EXPECT_GT(halfway, -0.55);
    // 450 + 460 = 910 ms goes just past the end of the swing, so the last tick must land on the
    // rest angles exactly and not near them.
    driver.advance(460);
    EXPECT_FALSE(stage.view->introRunning());
    EXPECT_DOUBLE_EQ(stage.view->painter().yaw, -0.55);
    EXPECT_DOUBLE_EQ(stage.view->painter().pitch, 0.16);
    w3dViewGrab(&stage, QStringLiteral("rest_pose"));
}

TEST(Window3DView, DraggingTurnsTheViewWithThePitchClampedAndTheYawWrapped) {
    test::ManualAnimationDriver driver;
    W3dViewStage stage(w3dViewFields(w3dViewDefault()));
    test::showAndWait(&stage);
    // Ends the swing first, so the drags below start from the rest pose, yaw −0.55 and pitch 0.16.
    driver.finish();

    // 200 px upwards: 0.16 − 1.2 = −1.04, held at −0.5.
    w3dViewDrag(stage.view, {0, -200}, 4);
    EXPECT_DOUBLE_EQ(stage.view->pitch(), -0.5);
    // 500 px downwards add 500 × 0.006 = 3 rad in a single move. From −0.5 that would be 2.5, held
    // at the upper limit 0.6; the range is not symmetric.
    w3dViewDrag(stage.view, {0, 500});
    EXPECT_DOUBLE_EQ(stage.view->pitch(), 0.6);

    // 1000 px sideways is 8 rad, more than a full turn.
    w3dViewDrag(stage.view, {1000, 0}, 10);
    // −0.55 + 8 = 7.45 lies above π, so one full turn comes off: about 1.167.
    const double expected = -0.55 + 8 - 2 * std::numbers::pi;
    EXPECT_NEAR(stage.view->yaw(), expected, 1e-9);
    EXPECT_NEAR(stage.view->painter().yaw, expected, 1e-9);
    // −800 px are −6.4 rad: 1.167 − 6.4 = −5.233, below −π, so this time a turn is added and the
    // yaw ends near 1.05. The two drags cross the wrap in opposite directions.
    w3dViewDrag(stage.view, {-800, 0}, 10);
    // The range is half open, −π excluded and π included, so each direction has just one value.
    EXPECT_GT(stage.view->yaw(), -std::numbers::pi);
    EXPECT_LE(stage.view->yaw(), std::numbers::pi);
    EXPECT_NEAR(stage.view->yaw(), expected - 6.4 + 2 * std::numbers::pi, 1e-9);

    // Other buttons do not turn it.
    const double before = stage.view->yaw();
    // The helper always presses with the left button, so this press is built by hand. The move
    // after it covers 100 px with the right button held, which would be 0.8 rad if it turned the
    // view.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(100, 100), stage.view->mapToGlobal(QPointF(100, 100)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(stage.view, &right);
    w3dViewMouse(stage.view, QEvent::MouseMove, {200, 100}, Qt::RightButton);
    EXPECT_DOUBLE_EQ(stage.view->yaw(), before);
}

TEST(Window3DView, ADragDuringTheIntroTakesOverFromTheAnglesShownWithoutAJump) {
    test::ManualAnimationDriver driver;
    W3dViewStage stage(w3dViewFields(w3dViewDefault()));
    test::showAndWait(&stage);
    // Stops early in the swing, when the angles shown are neither the start nor the rest pose.
    driver.advance(120);
    ASSERT_TRUE(stage.view->introRunning());
    const double yaw0 = stage.view->painter().yaw;
    const double pitch0 = stage.view->painter().pitch;
    // Guards the checks below: the yaw has to be clearly away from zero, or a drag that wrongly
    // began at the start angles could not be told from one that began at the angles shown.
    ASSERT_LT(yaw0, -0.1);

    w3dViewDrag(stage.view, {5, 0});
    EXPECT_FALSE(stage.view->introRunning());
    // 5 px × 0.008 = 0.04 rad on top of the yaw shown at the press. The drag is purely sideways,
    // so the pitch must keep its unfinished value too.
    EXPECT_NEAR(stage.view->painter().yaw, yaw0 + 0.04, 1e-9);
    EXPECT_NEAR(stage.view->painter().pitch, pitch0, 1e-9);

    // The swing does not pick up again, and the angles stay as dragged.
    driver.advance(1000);
    EXPECT_NEAR(stage.view->painter().yaw, yaw0 + 0.04, 1e-9);
    EXPECT_NEAR(stage.view->painter().pitch, pitch0, 1e-9);
    // A second drag counts from where the first one ended: +0.04 − 10 × 0.008 = −0.04 against
    // yaw0.
    w3dViewDrag(stage.view, {-10, 0});
    EXPECT_NEAR(stage.view->painter().yaw, yaw0 - 0.04, 1e-9);
}

TEST(Window3DView, TheCallersControllerOpensTheSashesEasedAndRepaintsEveryTick) {
    test::ManualAnimationDriver driver;
    Window3DOpenController open;
    W3dViewStage stage(w3dViewFields(w3dViewDefault(), &open));
    test::showAndWait(&stage);
    // Finishes the view's own swing, so that the paints counted below come from the opening
    // controller.
    driver.finish();
    EXPECT_DOUBLE_EQ(stage.view->painter().open, 0);

    const int before = stage.view->paints();
    open.forward();
    driver.advance(225);
    // 225 ms give 0.25, so a full run takes 900 ms and the controller's own value is linear. The
    // easing is applied by the view, which passes that value through kOpenCurve.
    EXPECT_NEAR(open.value(), 0.25, 1e-9);
    EXPECT_NEAR(stage.view->painter().open, Window3D::kOpenCurve.transform(0.25), 1e-12);
    EXPECT_LT(stage.view->painter().open, 0.1); // eased in
    // A lower bound rather than an exact number: it shows repaints during the advance and not just
    // one at its end.
    EXPECT_GE(stage.view->paints() - before, 10);
    driver.advance(225);
    EXPECT_NEAR(stage.view->painter().open, Window3D::kOpenCurve.transform(0.5), 1e-9);
    w3dViewGrab(&stage, QStringLiteral("default_half_open"));

    // Turned back half-way, it takes half the time.
    open.reverse();
    // From 0.5 the way back takes 450 ms. After 448 ms it must still run, and 16 ms more, one
    // tick's worth, carry it past the end.
    driver.advance(448);
    EXPECT_TRUE(open.running());
    driver.advance(16);
    EXPECT_FALSE(open.running());
    EXPECT_DOUBLE_EQ(stage.view->painter().open, 0);

    // A view follows the controller it is given.
    Window3DOpenController other;
    other.set(1);
    Window3D::Fields fields = stage.view->fields();
    fields.open = &other;
    stage.view->setFields(fields);
    // The new controller's value is taken over by setFields itself, before any event is processed.
    EXPECT_DOUBLE_EQ(stage.view->painter().open, 1);
    // Counted before the repaint asked for by setFields has happened, so that one is still to come
    // and explains the + 1 below.
    const int withOther = stage.view->paints();
    // Runs the controller the view has let go of. Were the view still listening to it, 100 ms of
    // ticks would add more paints.
    open.forward();
    driver.advance(100);
    EXPECT_EQ(stage.view->paints(), withOther + 1); // the field change, nothing from the old one
}

TEST(Window3DView, NewFieldsRepaintOnlyWhenThePictureChanges) {
    test::ManualAnimationDriver driver;
    W3dViewStage stage(w3dViewFields(w3dViewDefault()));
    test::showAndWait(&stage);
    driver.finish();
    // Lets paints left over from showing and from the swing happen now, so they are not counted
    // against the field changes.
    test::processEvents();
    const int settled = stage.view->paints();

    // Setting equal fields must not cause a repaint, nor must a difference that leaves the picture
    // the same.
    stage.view->setFields(stage.view->fields());
    Window3D::Fields sameColour = stage.view->fields();
    sameColour.colorOut = Window3DScene::kProfileColor; // none means the inside colour, the default
    stage.view->setFields(sameColour);
    test::processEvents();
    EXPECT_EQ(stage.view->paints(), settled);

    Window3D::Fields other = stage.view->fields();
    // The design is the same, but the Construction is a new object, and that counts as a change.
    // It must lead to one repaint exactly.
    other.construction = std::make_shared<const Construction>(Construction::of(w3dViewDefault(), SystemGeometry()));
    stage.view->setFields(other);
    test::processEvents();
    EXPECT_EQ(stage.view->paints(), settled + 1);
}

// --- grabs -------------------------------------------------------------------------------

struct W3dGrabCase {
    // Serves both as the end of the grab's file name and as the text printed for the parameter, so
    // it has to differ from case to case.
    const char *name;
    Opening opening;
    double height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// W3dGrabCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const W3dGrabCase &c, std::ostream *os) { *os << c.name; }

class Window3DOpenGrab : public ::testing::TestWithParam<W3dGrabCase> {};

TEST_P(Window3DOpenGrab, ShowsTheSashOpenByItsKind) {
    test::ManualAnimationDriver driver;
    Window3DOpenController open;
    // Set before the view exists, so the sash is fully open from the first frame and no opening
    // animation has to run.
    open.set(1);
    W3dViewStage stage(w3dViewFields(Design::single(1000, GetParam().height, GetParam().opening), &open));
    stage.resize(480, 400);
    test::showAndWait(&stage);
    driver.finish();
    // The test asks just for a non-empty result from the grab; it does not compare the picture
    // with an earlier one.
    EXPECT_FALSE(w3dViewGrab(&stage, QStringLiteral("open_") + QString::fromLatin1(GetParam().name)).isEmpty());
}

// No name generator is passed, so the test names end in the index of the case. A new case is best
// added at the end, or the later indices shift.
INSTANTIATE_TEST_SUITE_P(Openings, Window3DOpenGrab,
                         ::testing::Values(W3dGrabCase{"turnLeft", Opening::turnLeft, 1200},
                                           W3dGrabCase{"turnRight", Opening::turnRight, 1200},
                                           W3dGrabCase{"tiltTurnLeft", Opening::tiltTurnLeft, 1200},
                                           W3dGrabCase{"tiltTurnRight", Opening::tiltTurnRight, 1200},
                                           W3dGrabCase{"tilt", Opening::tilt, 1200},
                                           W3dGrabCase{"topHung", Opening::topHung, 1200},
                                           W3dGrabCase{"slideLeft", Opening::slideLeft, 2100},
                                           W3dGrabCase{"slideRight", Opening::slideRight, 2100},
                                           W3dGrabCase{"doorInLeft", Opening::doorInLeft, 2100},
                                           W3dGrabCase{"doorInRight", Opening::doorInRight, 2100},
                                           W3dGrabCase{"doorOutLeft", Opening::doorOutLeft, 2100},
                                           W3dGrabCase{"doorOutRight", Opening::doorOutRight, 2100}));

TEST(Window3DViewGrab, ShutterOnlyWhiteShutterTwoColoursPanelAndTheDarkPalette) {
    // One driver serves the blocks below. Each stage starts its own swing when shown, so each
    // needs its own finish() before its grab.
    test::ManualAnimationDriver driver;
    const Shutter shutter(false, "right", ShutterMount::top, 220, ShutterDrive::motor);

    {
        Window3D::Fields f = w3dViewFields(Design::shutterAlone(shutter, 1400, 1600));
        // A colour other than white, so the shutter keeps it; the next block shows what white
        // does.
        f.shutterColor = QColor(0x6B, 0x6D, 0x72);
        W3dViewStage stage(f);
        test::showAndWait(&stage);
        driver.finish();
        w3dViewGrab(&stage, QStringLiteral("shutter_only"));
    }
    {
        // White shutter: drawn in the inside profile colour (here a light oak tone).
        Window3D::Fields f = w3dViewFields(w3dViewDefault().copyWith({.shutter = shutter, .extBottom = 30}));
        f.colorIn = QColor(0xD9, 0xC9, 0xA8);
        f.shutterColor = QColor(0xFF, 0xFF, 0xFF);
        W3dViewStage stage(f);
        test::showAndWait(&stage);
        driver.finish();
        EXPECT_EQ(stage.view->painter().shutterFaceColor(), QColor(0xD9, 0xC9, 0xA8));
        w3dViewGrab(&stage, QStringLiteral("white_shutter"));
    }
    {
        // Two colours: white inside, anthracite outside; turned to show the street side too.
        Window3D::Fields f = w3dViewFields(
            Design::columns({Opening::fixed, Opening::tiltTurnRight, Opening::fixed}, 2100, 1400).copyWith(
                {.extLeft = 40, .extRight = 40}));
        f.colorIn = QColor(0xFF, 0xFF, 0xFF);
        f.colorOut = QColor(0x38, 0x3E, 0x42);
        W3dViewStage stage(f);
        test::showAndWait(&stage);
        driver.finish();
        w3dViewGrab(&stage, QStringLiteral("two_colours_inside"));
        // 400 px add 3.2 rad: −0.55 + 3.2 = 2.65, not far from π, where the view would be straight
        // from behind.
        w3dViewDrag(stage.view, {400, 0}, 8);
        w3dViewGrab(&stage, QStringLiteral("two_colours_outside"));
    }
    {
        // A door with a panel below and glass above, and an adapter pair, open.
        const auto top = std::make_shared<const Leaf>("A1", Opening::fixed);
        const auto panel = std::make_shared<const Leaf>("A2", Opening::doorInRight, Fill::panel);
        // The parts run from top to bottom and add up to the full height: 500 + 1700 = 2200.
        const Design door(1000, 2200, std::make_shared<const Division>(
                                          "S1", SplitAxis::horizontal, std::vector<Part>{Part{500, top}, Part{1700, panel}}),
                          true);
        // Shared by both stages in this block and declared before them, so it is destroyed after
        // them.
        Window3DOpenController open;
        open.set(1);
        W3dViewStage stage(w3dViewFields(door, &open));
        test::showAndWait(&stage);
        driver.finish();
        w3dViewGrab(&stage, QStringLiteral("panel_door_open"));

        const Design pair = DesignOps::setAdapter(w3dViewDefault(), "S1", true, 0);
        W3dViewStage pairStage(w3dViewFields(pair, &open));
        test::showAndWait(&pairStage);
        // The second stage was shown after the first finish() and has a swing of its own to end.
        driver.finish();
        w3dViewGrab(&pairStage, QStringLiteral("adapter_pair_open"));
    }
    {
        // Made before the stage and alive until the end of the block, so that the view, its
        // painter and the page behind are all drawn in the dark palette.
        test::PaletteScope dark(VColors::darkPalette());
        Window3DOpenController open;
        // Partly open, a state between the closed and fully open ones of the other grabs.
        open.set(0.6);
        Window3D::Fields f = w3dViewFields(w3dViewDefault().copyWith({.shutter = shutter}), &open);
        W3dViewStage stage(f);
        test::showAndWait(&stage);
        driver.finish();
        EXPECT_TRUE(stage.view->painter().palette.dark);
        w3dViewGrab(&stage, QStringLiteral("dark_palette"));
    }
}

} // namespace
} // namespace tesmaro
