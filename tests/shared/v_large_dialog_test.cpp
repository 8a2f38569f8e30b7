// The large dialog: its own size on a large window, the window less a margin on a small one,
// answers by pop, none by Escape or a tap outside; the shadow under a layer's content.
#include "shared/v_large_dialog.h"

#include "shared/v_paint.h"

#include "tests/shared/dialog_screen.h"

#include <QPainter>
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

// A dialog's shadow is drawn once and stretched along its edges: it must look exactly like the
// shadow drawn whole, on every side and at the corners, for large and small contents.
TEST(VLargeDialog, TheShadowStretchedAlongItsEdgesEqualsTheShadowDrawnWhole) {
    test::ManualAnimationDriver driver;
    for (const QSize contentSize : {QSize(520, 380), QSize(60, 40), QSize(300, 90)}) {
        auto *content = new QWidget;
        OverlayLayer::Options options = VLargeDialogFrame::layerOptions();
        options.placement = [contentSize](const QRect &area, QWidget *) {
            return QRect(area.center() - QPoint(contentSize.width() / 2, contentSize.height() / 2), contentSize);
        };
        OverlayLayer layer(content, options);
        layer.resize(800, 600);
        layer.show();
        driver.finish();
        const QRect placed = content->geometry();
        ASSERT_EQ(placed.size(), contentSize);
        QImage shown(layer.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        {
            QPainter painter(&shown);
            // The layer alone, without its content: the dim and the shadow.
            layer.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        }
        // The shadow's many faint layers drawn whole on their own (straight over the dim they
        // would round away), then laid over the dim.
        QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter painter(&shadow);
            VPaint::shadow(painter, QRectF(placed), options.shadowRadius, QColor(0, 0, 0, 60), QPointF(0, 8),
                           options.shadowBlur);
        }
        QImage whole(layer.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            painter.fillRect(whole.rect(), QColor(0, 0, 0, static_cast<int>(255 * options.dim)));
            painter.drawImage(0, 0, shadow);
        }
        // The shadow shows beside the content.
        EXPECT_GT(qAlpha(shown.pixel(placed.left() - 2, placed.center().y())),
                  qAlpha(shown.pixel(2, placed.center().y())));
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (placed.contains(x, y)) continue;
                worst = std::max(worst, std::abs(qAlpha(shown.pixel(x, y)) - qAlpha(whole.pixel(x, y))));
            }
        }
        EXPECT_LE(worst, 1) << contentSize.width() << " x " << contentSize.height();
    }
}

} // namespace
} // namespace tesmaro
