// The opening buttons of a field and their symbols: the lines of every opening, the outward mark
// of doors that open out, the selected look, tooltip and tap; grabs in both palettes.
#include "features/configurator/panel/opening_button.h"
#include "features/configurator/painting/opening_icon_painter.h"

#include "shared/v_wrap_layout.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"

#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// The icon frame within a 44 x 52 button: (44 - 32) / 2 = 6 from the left and (52 - 24) / 2 = 14
// from the top. The coordinates written out in the cases below depend on these numbers.
const QRectF kIconFrame = OpeningIconPainter::frame(QSizeF(OpeningButton::kWidth, OpeningButton::kHeight));

// The end points of lines, each as a pair of points in either order, sorted for comparing.
std::vector<std::pair<QPointF, QPointF>> endPoints(const std::vector<QLineF> &lines) {
    std::vector<std::pair<QPointF, QPointF>> made;
    for (const QLineF &line : lines) {
        QPointF a = line.p1();
        QPointF b = line.p2();
        // Puts the point with the smaller x first, and the smaller y when x is equal. The line
        // from (38, 14) to (6, 26) is stored as (6, 26), (38, 14), so the direction it was drawn
        // in does not matter.
        if (std::make_pair(b.x(), b.y()) < std::make_pair(a.x(), a.y())) std::swap(a, b);
        made.emplace_back(a, b);
    }
    // QPointF has no order of its own, so the four coordinates are compared one after the other.
    // Repeated lines are kept, and a symbol that draws one twice does not match.
    std::sort(made.begin(), made.end(), [](const auto &l, const auto &r) {
        return std::make_tuple(l.first.x(), l.first.y(), l.second.x(), l.second.y()) <
               std::make_tuple(r.first.x(), r.first.y(), r.second.x(), r.second.y());
    });
    return made;
}

TEST(OpeningIcon, TheFrameIs32By24AroundTheCentre) {
    EXPECT_EQ(kIconFrame, QRectF(6, 14, 32, 24));
}

TEST(OpeningIcon, DoorsInDrawAsTurningSashesAndDoorsOutAddTheirMark) {
    const auto lines = [](Opening o) { return endPoints(OpeningIconPainter::symbolLines(o, kIconFrame)); };
    // Doors share the lines of the turning sashes, so the outward mark is all that distinguishes a
    // door opening out from one opening in.
    EXPECT_EQ(lines(Opening::doorInLeft), lines(Opening::turnLeft));
    EXPECT_EQ(lines(Opening::doorOutLeft), lines(Opening::turnLeft));
    EXPECT_EQ(lines(Opening::doorInRight), lines(Opening::turnRight));
    EXPECT_EQ(lines(Opening::doorOutRight), lines(Opening::turnRight));
    // Goes through all openings, so one that is added later has to be without the mark or be named
    // here.
    for (const Opening o : Opening::values()) {
        const bool out = o == Opening::doorOutLeft || o == Opening::doorOutRight;
        EXPECT_EQ(OpeningIconPainter::outward(o), out) << o;
    }
    // Its top-left corner 1 px right of the frame's top-right corner and 10 px above it.
    EXPECT_EQ(OpeningIconPainter::markOrigin(kIconFrame), QPointF(39, 4));
}

// One opening with its expected lines in button coordinates. They may be listed in any order and
// direction. The door openings are left out because the test above compares them with turnLeft and
// turnRight.
struct OpeningLinesCase {
    Opening opening;
    std::vector<QLineF> lines;
};

void PrintTo(const OpeningLinesCase &c, std::ostream *os) { *os << c.opening; }

class OpeningSymbols : public ::testing::TestWithParam<OpeningLinesCase> {};

TEST_P(OpeningSymbols, MeetWhereTheSashOpens) {
    const auto &c = GetParam();
    // Both sides go through endPoints, or the comparison would depend on drawing order. The empty
    // list for fixed means no lines at all. For slideLeft the shaft runs from x = 11 to 33, 5 px
    // inside the frame at both ends, and its two barbs go 5 px back and 4 px up or down from the
    // tip.
    EXPECT_EQ(endPoints(OpeningIconPainter::symbolLines(c.opening, kIconFrame)), endPoints(c.lines));
}

// Frame corners (6, 14), (38, 14), (6, 38), (38, 38); middles (22, 14), (22, 38), (6, 26), (38, 26).
INSTANTIATE_TEST_SUITE_P(
    Openings, OpeningSymbols,
    ::testing::Values(
        OpeningLinesCase{Opening::fixed, {}},
        OpeningLinesCase{Opening::turnLeft, {QLineF(6, 14, 38, 26), QLineF(6, 38, 38, 26)}},
        OpeningLinesCase{Opening::turnRight, {QLineF(38, 14, 6, 26), QLineF(38, 38, 6, 26)}},
        OpeningLinesCase{Opening::tiltTurnLeft,
                         {QLineF(6, 14, 38, 26), QLineF(6, 38, 38, 26), QLineF(6, 38, 22, 14), QLineF(38, 38, 22, 14)}},
        // Two lines meeting in the middle of the left edge, two in the middle of the top edge.
        OpeningLinesCase{Opening::tiltTurnRight,
                         {QLineF(38, 14, 6, 26), QLineF(38, 38, 6, 26), QLineF(6, 38, 22, 14), QLineF(38, 38, 22, 14)}},
        OpeningLinesCase{Opening::tilt, {QLineF(6, 38, 22, 14), QLineF(38, 38, 22, 14)}},
        OpeningLinesCase{Opening::topHung, {QLineF(6, 14, 22, 38), QLineF(38, 14, 22, 38)}},
        OpeningLinesCase{Opening::slideLeft, {QLineF(11, 26, 33, 26), QLineF(11, 26, 16, 22), QLineF(11, 26, 16, 30)}},
        OpeningLinesCase{Opening::slideRight, {QLineF(11, 26, 33, 26), QLineF(33, 26, 28, 22), QLineF(33, 26, 28, 30)}}));

TEST(OpeningIcon, RepaintsOnlyForAnotherOpeningOrPalette) {
    const OpeningIconPainter a(Opening::tilt, VColors::lightPalette());
    EXPECT_FALSE(OpeningIconPainter(Opening::tilt, VColors::lightPalette()).shouldRepaint(a));
    EXPECT_TRUE(OpeningIconPainter(Opening::topHung, VColors::lightPalette()).shouldRepaint(a));
    EXPECT_TRUE(OpeningIconPainter(Opening::tilt, VColors::darkPalette()).shouldRepaint(a));
}

TEST(OpeningButton, SelectedOnTheSoftAccentAndTappedWithItsTooltip) {
    // Created before the buttons so that their animation moves only when the test calls advance(),
    // not with real time.
    test::ManualAnimationDriver driver;
    int taps = 0;
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *plain = new OpeningButton(Opening::tilt, false, QStringLiteral("Tilt"), [&taps] { ++taps; });
    auto *chosen = new OpeningButton(Opening::tiltTurnRight, true, QStringLiteral("Tilt-turn right"), [] {});
    row->addWidget(plain);
    row->addWidget(chosen);
    row->addStretch(1);
    test::DialogScreen screen(Lang::en, QSize(200, 100), page);
    EXPECT_EQ(plain->size(), QSize(44, 52));

    const VColors p = VThemeX::v();
    // At x = 3 the pixel is left of the icon frame, which starts at 6, and halfway down the
    // button. It shows the button's background and no symbol line.
    EXPECT_EQ(plain->grab().toImage().pixelColor(3, 26), p.surface);
    EXPECT_EQ(chosen->grab().toImage().pixelColor(3, 26), p.accentSoft);

    test::click(plain);
    EXPECT_EQ(taps, 1);
    // The owner marks the new opening; the change animates over 140 ms.
    plain->setSelected(true);
    chosen->setSelected(false);
    // Halfway through the 140 ms the value only has to lie between the ends, so the check does not
    // depend on the easing curve. Another 80 ms make 150 in total, past the end, where exactly 1
    // and 0 are expected.
    driver.advance(70);
    EXPECT_GT(plain->selection(), 0.0);
    EXPECT_LT(plain->selection(), 1.0);
    driver.advance(80);
    EXPECT_EQ(plain->selection(), 1.0);
    EXPECT_EQ(chosen->selection(), 0.0);
    EXPECT_EQ(plain->grab().toImage().pixelColor(3, 26), p.accentSoft);

    // The event is sent directly, which avoids waiting for the hover delay. It needs both the
    // position in the button and the same point on the screen.
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), chosen->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(chosen, &help);
    QString shown;
    // Qt shows tooltips in an internal top-level widget without a public class, so it is found by
    // its class name and read as the QLabel it derives from. Hidden ones are skipped, because Qt
    // may keep an old one around.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible()) shown = qobject_cast<QLabel *>(w)->text();
    }
    EXPECT_EQ(shown, QStringLiteral("Tilt-turn right"));
    // Takes the tooltip down so that it does not stay on screen for the tests that follow.
    QToolTip::hideText();
}

TEST(OpeningButtonGrab, EveryOpeningSelectedAndNotInBothPalettes) {
    for (const bool dark : {false, true}) {
        // Has to exist before the widgets are built and painted. As it is declared before the
        // screen, it is also destroyed after it, at the end of each round.
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        for (const bool selected : {false, true}) {
            auto *run = new QWidget;
            auto *wrap = new VWrapLayout(8, 8, VWrapLayout::Alignment::start, run);
            // One block of buttons for each selected state, in the order of Opening::values(), so
            // a new opening appears in the pictures without a change here.
            for (const Opening opening : Opening::values()) {
                wrap->addWidget(new OpeningButton(opening, selected, S(Lang::en).openingName(opening), [] {}));
            }
            column->addWidget(run);
        }
        column->addStretch(1);
        test::DialogScreen screen(Lang::en, QSize(420, 320), page);
        test::saveGrab(screen.scope.get(),
                       QStringLiteral("configurator/opening_buttons") + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
    }
}

} // namespace
} // namespace tesmaro
