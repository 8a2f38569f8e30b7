/*
 * Checks the page header's geometry by laying it out in a shown window and reading back positions
 * and heights. Each test builds a HeaderWindow of a chosen width and compares edges in the
 * header's own coordinates with the expected paddings and gaps. Tests that later resize the window
 * or change a label run test::processEvents before measuring again, because Qt carries out layout
 * changes through events. Some also save a picture of the window.
 */
#include "shared/page_header.h"

#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "tests/support/ui_harness.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tesmaro {
namespace {

// A window of the given width with the header across its top.
struct HeaderWindow {
    HeaderWindow(int width, PageHeader::Config config) {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        header = new PageHeader(std::move(config));
        layout->addWidget(header);
        // The stretch takes the spare height of the 300 px window, so the header keeps the height
        // it asks for and can be measured.
        layout->addStretch(1);
        window->resize(width, 300);
        test::showAndWait(window.get());
    }
    // Owns the header too, since the layout makes it a child of the window; `header` is valid only
    // while this lives.
    std::unique_ptr<QWidget> window;
    PageHeader *header;
};

// Creates a new button on each call, because a widget has one parent and cannot sit in two
// headers.
PageHeader::Config quotesHeader() {
    return {
        .title = QStringLiteral("Quotes"),
        .subtitle = QStringLiteral("12 OPEN"),
        .actions = {new VButton({.label = QStringLiteral("New quote"), .onPressed = [] {}, .icon = VIcons::plus()})}};
}

struct PaddingCase {
    int window;
    int left;
    int right;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PaddingCase; failures then name the width instead of dumping bytes.
void PrintTo(const PaddingCase &c, std::ostream *os) {
    *os << c.window << " px";
}

class PageHeaderPadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(PageHeaderPadding, FollowsTheWindowWidth) {
    const PaddingCase &c = GetParam();
    EXPECT_EQ(PageHeader::paddingFor(c.window), QMargins(c.left, 12, c.right, 12));
    // The same numbers must hold for the laid-out widgets: at 720 the title group starts at 24 and
    // the actions end at 720 - 56 = 664.
    HeaderWindow w(c.window, quotesHeader());
    EXPECT_EQ(w.header->titleGroup()->mapTo(w.header, QPoint(0, 0)).x(), c.left);
    const QWidget *actions = w.header->actionsBox();
    EXPECT_EQ(actions->mapTo(w.header, QPoint(actions->width(), 0)).x(), c.window - c.right);
}

// The left padding goes from 16 to 24 at 700 and the right one from 56 to 24 at 760, so both sides
// of each step are listed. The width becomes the test's name, so no width may appear twice.
INSTANTIATE_TEST_SUITE_P(Widths, PageHeaderPadding,
                         ::testing::Values(PaddingCase{680, 16, 56}, PaddingCase{699, 16, 56}, PaddingCase{700, 24, 56},
                                           PaddingCase{720, 24, 56}, PaddingCase{759, 24, 56}, PaddingCase{760, 24, 24},
                                           PaddingCase{800, 24, 24}, PaddingCase{1400, 24, 24},
                                           PaddingCase{360, 16, 56}),
                         [](const auto &info) { return std::to_string(info.param.window); });

TEST(PageHeader, FollowsAResizedWindow) {
    HeaderWindow w(800, quotesHeader());
    EXPECT_EQ(w.header->titleGroup()->mapTo(w.header, QPoint(0, 0)).x(), 24);
    w.window->resize(680, 300);
    // Lets the layout react to the new size; 680 lies below both steps, so both paddings change.
    test::processEvents();
    EXPECT_EQ(w.header->titleGroup()->mapTo(w.header, QPoint(0, 0)).x(), 16);
    const QWidget *actions = w.header->actionsBox();
    EXPECT_EQ(actions->mapTo(w.header, QPoint(actions->width(), 0)).x(), 680 - 56);
}

TEST(PageHeader, IsAtLeast64HighWithItsHairline) {
    HeaderWindow w(800, {.title = QStringLiteral("Team")});
    EXPECT_EQ(w.header->height(), 64);
    EXPECT_EQ(w.header->lineCount(), 1);
    // Without actions there is no box at all, so callers have to expect null here.
    EXPECT_EQ(w.header->actionsBox(), nullptr);
    // The title centred in the bar above the hairline.
    const QWidget *title = w.header->titleGroup();
    // The bar is 63 px, the 64 less the hairline, and the division drops the half pixel: a 28 px
    // title would start at 17.
    const int top = title->mapTo(w.header, QPoint(0, 0)).y();
    EXPECT_EQ(top, (63 - title->height()) / 2);
}

TEST(PageHeader, ANarrowWindowMovesTheActionsToASecondLine) {
    PageHeader::Config config{
        .title = QStringLiteral("Production orders"),
        .subtitle = QStringLiteral("4 IN PROGRESS"),
        .actions = {new VButton(
                        {.label = QStringLiteral("Stock check"), .onPressed = [] {}, .kind = VButtonKind::secondary}),
                    new VButton({.label = QStringLiteral("New order"), .onPressed = [] {}, .icon = VIcons::plus()})},
        .leading = new VIconButton(
            VIcons::back(), [] {}, QStringLiteral("Back"))};
    HeaderWindow w(420, std::move(config));
    EXPECT_EQ(w.header->lineCount(), 2);
    const QWidget *title = w.header->titleGroup();
    const QWidget *actions = w.header->actionsBox();
    // Second line, 8 px under the first, starting at the left padding.
    EXPECT_EQ(actions->mapTo(w.header, QPoint(0, 0)).x(), 16);
    // These y values are relative to each widget's parent, so the difference is the gap only while
    // both share one parent.
    EXPECT_EQ(actions->y() - (title->y() + title->height()), 8);
    EXPECT_GT(w.header->height(), 64);
    // Top padding, title, gap, actions, bottom padding and the hairline, from top to bottom.
    EXPECT_EQ(w.header->height(), 12 + title->height() + 8 + actions->height() + 12 + 1);
    // The back button sits before the title, 12 px apart.
    auto *back = w.header->findChild<VIconButton *>();
    auto *titleText = test::requireByName<VLabel>(w.header, QStringLiteral("title"));
    ASSERT_NE(back, nullptr);
    // QRect::right() is left + width - 1, hence the extra 1: a button from 0 with a width of 32
    // has right() 31, and a title at 44 gives 44 - 31 - 1 = 12.
    EXPECT_EQ(titleText->mapTo(title, QPoint(0, 0)).x() - back->geometry().right() - 1, 12);
    test::saveGrab(w.window.get(), QStringLiteral("shared/page_header_narrow"));

    // Widening must bring the actions back beside the title; `title` and `actions` are used again,
    // so the header has to rearrange these same widgets rather than rebuild them.
    w.window->resize(900, 300);
    test::processEvents();
    EXPECT_EQ(w.header->lineCount(), 1);
    // Title and subtitle: 28 + 16 px between the paddings and above the hairline.
    EXPECT_EQ(w.header->height(), 12 + 44 + 12 + 1);
    EXPECT_EQ(actions->mapTo(w.header, QPoint(actions->width(), 0)).x(), 900 - 24);
    test::saveGrab(w.window.get(), QStringLiteral("shared/page_header_wide"));
}

TEST(PageHeader, ActionsThemselvesWrapEightPixelsApart) {
    std::vector<QWidget *> actions;
    for (const char *label : {"Import", "Export", "Print", "New article"}) {
        actions.push_back(
            new VButton({.label = QString::fromUtf8(label), .onPressed = [] {}, .kind = VButtonKind::secondary}));
    }
    // The paddings at this width leave 300 - 16 - 56 = 228 px. The vector is not moved from, so
    // its pointers can still be used for measuring.
    HeaderWindow w(300, {.title = QStringLiteral("Articles"), .actions = actions});
    EXPECT_EQ(actions[1]->x() - actions[0]->geometry().right() - 1, 8);
    // Not all four fit in 228 px: a further line inside the actions.
    EXPECT_GT(actions.back()->y(), actions.front()->y());
    // Compares the first and last button, so it holds only if the four take exactly two lines.
    EXPECT_EQ(actions.back()->y() - actions.front()->geometry().bottom() - 1, 8);
}

// An action whose label grows in place (the order page's "Move to: …" naming the next stage)
// may need another line of the actions: the header grows with it, so the action stays on screen
// inside the header instead of lying cut off below it.
TEST(PageHeader, AnActionWhoseLabelGrowsInPlaceTakesAnotherLineInsideTheHeader) {
    std::vector<QWidget *> actions;
    for (const char *label : {"Print cutting list", "Order sheet", "Print labels"}) {
        actions.push_back(new VButton({.label = QString::fromUtf8(label), .onPressed = [] {}, .kind = VButtonKind::secondary}));
    }
    auto *move = new VButton({.label = QStringLiteral("Move to: Welding"), .onPressed = [] {}, .kind = VButtonKind::accent});
    actions.push_back(move);
    HeaderWindow w(760, {.title = QStringLiteral("Order P-0001"), .actions = actions});
    const int before = w.header->height();
    // Lying within the header's rectangle is not enough, as a widget in between could still cut
    // the button off; the visible region must also span the whole button.
    const auto shown = [&] {
        const QRect inHeader(move->mapTo(w.header, QPoint(0, 0)), move->size());
        return w.header->rect().contains(inHeader) && move->visibleRegion().boundingRect() == move->rect();
    };
    // Stops here if the button is not fully visible to begin with, since the later check would
    // then prove nothing about the label.
    ASSERT_TRUE(shown());
    move->setLabel(QStringLiteral("Move to: Assembly of the hardware and the long fittings"));
    // The window was not resized, so the taller header has to come from the label change alone.
    test::processEvents();
    EXPECT_GT(w.header->height(), before);
    EXPECT_TRUE(shown());
    test::saveGrab(w.window.get(), QStringLiteral("shared/page_header_label_grew"));
}

} // namespace
} // namespace tesmaro
