// The large dialog: its own size on a large window, the window less a margin on a small one,
// answers by pop, none by Escape or a tap outside.
#include "shared/v_large_dialog.h"

#include "tests/shared/dialog_screen.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

struct LargeDialogRun {
    std::optional<int> answer;
    bool done = false;
};

QCoro::Task<> runLargeDialog(const QWidget *context, QWidget *content, LargeDialogRun *run) {
    run->answer = co_await showVLargeDialog<int>(context, content, QSize(760, 620));
    run->done = true;
}

QRect shownRect(const test::DialogScreen &screen) {
    QWidget *frame = screen.top();
    return frame != nullptr ? QRect(frame->mapTo(screen.navigator, QPoint(0, 0)), frame->size()) : QRect();
}

TEST(VLargeDialog, ItsOwnSizeOrTheWindowLessAMargin) {
    struct Case {
        QSize window;
        QSize shown;
    };
    for (const Case &c : {Case{{1200, 800}, {760, 620}}, Case{{700, 640}, {668, 608}}, Case{{700, 500}, {668, 468}}}) {
        test::DialogScreen screen(Lang::en, c.window);
        LargeDialogRun run;
        auto *content = new QWidget;
        runLargeDialog(screen.navigator, content, &run);
        const QRect shown = shownRect(screen);
        EXPECT_EQ(shown.size(), c.shown);
        EXPECT_EQ(shown.center(), screen.navigator->rect().center());
        // The content fills the frame inside its outline.
        EXPECT_EQ(content->size(), c.shown - QSize(2, 2));
        QTest::keyClick(screen.navigator->topLayer(), Qt::Key_Escape);
        test::processEvents();
        EXPECT_TRUE(run.done);
        EXPECT_FALSE(run.answer.has_value());
    }
}

TEST(VLargeDialog, FollowsTheWindowAndAnswersWhatItIsPoppedWith) {
    test::DialogScreen screen(Lang::en, QSize(1200, 800));
    LargeDialogRun run;
    auto *content = new QWidget;
    runLargeDialog(screen.navigator, content, &run);
    screen.scope->resize(700, 800);
    test::processEvents();
    EXPECT_EQ(shownRect(screen).width(), 668);
    Navigator::pop(content, std::any(7));
    test::processEvents();
    ASSERT_TRUE(run.done);
    EXPECT_EQ(run.answer, 7);

    LargeDialogRun outside;
    runLargeDialog(screen.navigator, new QWidget, &outside);
    screen.tapOutside();
    test::processEvents();
    EXPECT_TRUE(outside.done);
    EXPECT_FALSE(outside.answer.has_value());
}

} // namespace
} // namespace tesmaro
