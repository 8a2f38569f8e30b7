// The segmented switch and the tab strip.
#include "core/v_theme_x.h"
#include "core/v_text.h"
#include "shared/v_abstract_button.h"
#include "shared/v_paint.h"
#include "shared/v_segmented.h"
#include "shared/v_tabs.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace tesmaro {
namespace {

enum class Period { day, week, month };

// The first tap hits segment-1, which is already selected, and must still be reported. The
// callback only records and never calls setValue, which is why the selected index is still 1 after
// the tap on segment-2.
TEST(VSegmented, ATapReportsTheValueAlsoForTheSelectedSegment) {
    test::ManualAnimationDriver driver;
    std::vector<Period> reported;
    VSegmented<Period> segmented({{Period::day, QStringLiteral("Day")},
                                  {Period::week, QStringLiteral("Week")},
                                  {Period::month, QStringLiteral("Month")}},
                                 Period::week, [&reported](Period p) { reported.push_back(p); });
    segmented.resize(300, 32);
    test::showAndWait(&segmented);
    EXPECT_EQ(segmented.selectedIndex(), 1);
    test::clickByName(&segmented, QStringLiteral("segment-1"));
    test::clickByName(&segmented, QStringLiteral("segment-2"));
    EXPECT_EQ(reported, (std::vector<Period>{Period::week, Period::month}));
    // The switch shows what the owner says, not what was tapped.
    EXPECT_EQ(segmented.selectedIndex(), 1);
    auto *segment = test::findByName<QWidget>(&segmented, QStringLiteral("segment-0"));
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->cursor().shape(), Qt::PointingHandCursor);
}

TEST(VSegmented, SegmentsShareTheTrackAndTheSelectionMoves) {
    test::ManualAnimationDriver driver;
    // The option values 1, 2, 3 differ from the positions 0, 1, 2 on purpose: setValue takes a
    // value and selection() a position, so setValue(3) lights position 2.
    VSegmented<int> segmented({{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}, {3, QStringLiteral("Three")}}, 1,
                              [](int) {});
    segmented.resize(302, 32);
    test::showAndWait(&segmented);
    for (int i = 0; i < 3; ++i) {
        auto *segment = test::findByName<QWidget>(&segmented, QStringLiteral("segment-%1").arg(i));
        ASSERT_NE(segment, nullptr);
        // 2 px inset all round, three equal segments of the 298 px inside.
        EXPECT_EQ(segment->y(), 2);
        EXPECT_EQ(segment->height(), 28);
        // 298 / 3 is 99.33, which whole pixels cannot give to each segment, so a width of 99 or
        // 100 passes.
        EXPECT_NEAR(segment->width(), 298 / 3.0, 1.0);
    }
    // The initial value is fully selected without any animation time having passed.
    EXPECT_DOUBLE_EQ(segmented.selection(0), 1.0);
    segmented.setValue(3);
    // Half of the 140 ms the move takes: the new segment must be strictly between off and on here,
    // and exactly on after the second 70 ms.
    driver.advance(70);
    EXPECT_GT(segmented.selection(2), 0.0);
    EXPECT_LT(segmented.selection(2), 1.0);
    driver.advance(70);
    EXPECT_DOUBLE_EQ(segmented.selection(2), 1.0);
    EXPECT_DOUBLE_EQ(segmented.selection(0), 0.0);
    // A value that no option has selects nothing.
    segmented.setValue(7);
    // Runs the fade-out of the old selection to its end, so the loop can ask for exactly 0.
    driver.finish();
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(segmented.selection(i), 0.0);
    }
}

TEST(VSegmented, ALongLabelTakesWhatItNeedsWhenAnEqualShareWouldCutIt) {
    test::ManualAnimationDriver driver;
    const QStringList labels{QStringLiteral("Materials (norms)"), QStringLiteral("Cuts"), QStringLiteral("Glass list")};
    VSegmented<int> segmented({{0, labels[0]}, {1, labels[1]}, {2, labels[2]}}, 0, [](int) {});
    // Inside the 2 px insets 316 px are left, an equal share of about 105 px each. The first label
    // needs more than that with its padding, so the other two have to give up width.
    segmented.resize(320, 32);
    test::showAndWait(&segmented);
    // The expected left edge of the next segment, starting at the inset. Each pass moves it to the
    // right edge of the segment just checked, so after the loop it must be 320 - 2 = 318: the
    // widths add up to the whole track with nothing lost or overflowing.
    int right = 2;
    for (int i = 0; i < 3; ++i) {
        auto *segment = test::findByName<QWidget>(&segmented, QStringLiteral("segment-%1").arg(i));
        ASSERT_NE(segment, nullptr);
        SCOPED_TRACE(labels[i].toStdString());
        EXPECT_GE(segment->width(), VPaint::textWidth(VText::label, labels[i]) + 2 * VSegmentedBase::kPaddingX);
        EXPECT_EQ(segment->x(), right); // side by side, without gaps
        right = segment->x() + segment->width();
    }
    EXPECT_EQ(right, 318);
}

// Whether any pixel of the bottom two rows of `w` has the accent colour.
bool underlined(QWidget *w) {
    // The grab is in device pixels, hence `ratio` below. The colour must match exactly, so pixels
    // blended with the background at an edge do not count.
    const QImage image = w->grab().toImage();
    const QColor accent = VThemeX::v().accent;
    const int ratio = static_cast<int>(w->devicePixelRatio());
    // Starts three logical pixels above the bottom edge: an image 46 rows high is read from row 43
    // at ratio 1, one of 92 rows from row 86 at ratio 2.
    for (int y = image.height() - 3 * ratio; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == accent) {
                return true;
            }
        }
    }
    return false;
}

TEST(VTabs, ATapReportsThePositionAlsoForTheSelectedTab) {
    std::vector<int> selected;
    VTabs tabs({QStringLiteral("Agenda"), QStringLiteral("Site measurements")}, 0,
               [&selected](int i) { selected.push_back(i); });
    tabs.resize(400, tabs.sizeHint().height());
    test::showAndWait(&tabs);
    test::clickByName(&tabs, QStringLiteral("tab-0"));
    test::clickByName(&tabs, QStringLiteral("tab-1"));
    EXPECT_EQ(selected, (std::vector<int>{0, 1}));
    // 11 + 22 + 11 px of tab, its 2 px underline and the strip's 1 px hairline.
    EXPECT_EQ(tabs.height(), 47);
    EXPECT_EQ(tabs.tab(0)->x(), 16);
    // Tab 1 was tapped last, but the callback only records it, so the underline stays on the index
    // given at construction.
    EXPECT_TRUE(underlined(tabs.tab(0)));
    EXPECT_FALSE(underlined(tabs.tab(1)));
}

TEST(VTabs, AnIndexOutsideTheLabelsUnderlinesNoTab) {
    // With two labels the valid positions are 0 and 1: the list takes one below, the first one
    // past the end, and one far beyond.
    for (const int index : {-1, 2, 9}) {
        SCOPED_TRACE(index);
        VTabs tabs({QStringLiteral("Glass"), QStringLiteral("Colours")}, index, [](int) {});
        tabs.resize(400, tabs.sizeHint().height());
        test::showAndWait(&tabs);
        EXPECT_FALSE(underlined(tabs.tab(0)));
        EXPECT_FALSE(underlined(tabs.tab(1)));
        // The painted line and the button state are checked apart, since either could be wrong
        // without the other.
        EXPECT_FALSE(tabs.tab(0)->state().checked);
        EXPECT_FALSE(tabs.tab(1)->state().checked);
    }
}

TEST(VTabs, ScrollsSidewaysWhenTheTabsDoNotFit) {
    VTabs tabs({QStringLiteral("Profiles and articles"), QStringLiteral("Glass"), QStringLiteral("Colours"),
                QStringLiteral("Systems"), QStringLiteral("Norms"), QStringLiteral("Company")},
               5, [](int) {});
    tabs.resize(260, tabs.sizeHint().height());
    test::showAndWait(&tabs);
    QWidget *last = tabs.tab(5);
    const int before = last->mapTo(&tabs, QPoint(0, 0)).x();
    // The last tab is the selected one, yet it begins past the right edge of the 260 px strip:
    // selecting a tab at creation does not scroll to it, and the wheel has something to bring in.
    EXPECT_GT(before, 260);
    // A plain vertical wheel with no pixel delta: -600 is five notches of 120 downwards, which the
    // strip has to turn into sideways movement.
    QWheelEvent wheel(QPointF(100, 20), tabs.mapToGlobal(QPointF(100, 20)), QPoint(), QPoint(0, -600), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The tab's parent is the scrolled content and that one's parent the viewport, so another
    // widget put between them breaks this lookup.
    QWidget *viewport = last->parentWidget()->parentWidget();
    QApplication::sendEvent(viewport, &wheel);
    // Only the direction is checked, since the distance of a notch depends on scroll settings.
    EXPECT_LT(last->mapTo(&tabs, QPoint(0, 0)).x(), before);
}

} // namespace
} // namespace tesmaro
