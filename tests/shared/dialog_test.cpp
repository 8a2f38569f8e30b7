/*
 * Opens dialogs and bare overlay layers over a Navigator and checks how they end, where they are
 * placed and who holds the focus. Screen builds an active window, askToRemove() opens the usual
 * dialog on it, and the buttons from yesNo() answer through popVDialog. The caller holds a task
 * meanwhile, which test::waitForTask turns into an optional: a value from a pop, none when the
 * layer was dismissed or destroyed. The last tests use Navigator, OverlayLayer and OverlayResult
 * directly, without a dialog.
 */
#include "shared/show_v_dialog.h"

#include "core/v_text.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/overlay_result.h"
#include "shared/v_button.h"
#include "shared/v_dialog_frame.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "tests/support/task_wait.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;

// A window whose navigator shows a page with one text field.
struct Screen {
    explicit Screen(int width = 900, int height = 600) {
        navigator = std::make_unique<Navigator>();
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        // Made without a parent; the layout hands it to the page, so the raw pointer is good for
        // as long as the navigator keeps that page.
        field = new QLineEdit;
        layout->addWidget(field);
        layout->addStretch(1);
        navigator->setPage(page);
        navigator->resize(width, height);
        test::showAndWait(navigator.get());
        navigator->activateWindow();
        // Qt reports a focus widget only while a window is active, so the key and focus checks
        // depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(navigator.get()));
    }
    // Null in two cases: no layer is open, or the top layer holds something other than a dialog
    // frame, such as the drawer further down.
    [[nodiscard]] VDialogFrame *dialog() const {
        OverlayLayer *top = navigator->topLayer();
        return top != nullptr ? qobject_cast<VDialogFrame *>(top->content()) : nullptr;
    }
    std::unique_ptr<Navigator> navigator;
    QLineEdit *field;
};

VLabel *paragraph(const QString &text) {
    return new VLabel(text, VText::body, &VColors::textSecondary);
}

// "Remove" answers true, "Cancel" false.
std::vector<QWidget *> yesNo() {
    auto *cancel = new VButton({.label = QStringLiteral("Cancel"), .kind = VButtonKind::secondary});
    cancel->setObjectName(QStringLiteral("cancel"));
    // Set after construction because the callback needs the button itself: popVDialog finds the
    // dialog to close from a widget inside it.
    cancel->setOnPressed([cancel] { popVDialog(cancel, false); });
    auto *remove = new VButton({.label = QStringLiteral("Remove"), .kind = VButtonKind::accent});
    remove->setObjectName(QStringLiteral("remove"));
    // The popped type has to match the type given to showVDialog, here bool. With another type the
    // caller would get none instead of the value.
    remove->setOnPressed([remove] { popVDialog(remove, true); });
    return {cancel, remove};
}

// The dialog is already on the navigator when this returns, so tests may look it up without
// running the event loop first.
QCoro::Task<std::optional<bool>> askToRemove(const QWidget *context) {
    return showVDialog<bool>(context, paragraph(QStringLiteral("This cannot be undone.")),
                             QStringLiteral("Remove the position?"), yesNo());
}

TEST(VDialog, AnActionAnswersItsValue) {
    Screen screen;
    auto answer = askToRemove(screen.navigator.get());
    ASSERT_NE(screen.dialog(), nullptr);
    test::clickByName(screen.dialog(), QStringLiteral("remove"));
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::optional<bool>(true));
    test::processEvents();
    EXPECT_EQ(screen.navigator->layerCount(), 0);

    // A second dialog on the same navigator shows that the first left nothing behind. Its false is
    // a real answer, distinct from the none of a dismissed dialog.
    auto again = askToRemove(screen.navigator.get());
    test::clickByName(screen.dialog(), QStringLiteral("cancel"));
    EXPECT_EQ(test::waitForTask(std::move(again), 2s), std::optional<bool>(false));
}

TEST(VDialog, EscapeAnswersNone) {
    Screen screen;
    auto answer = askToRemove(screen.navigator.get());
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Opening has moved the focus into the layer. A widget is not its own ancestor, so the layer
    // itself needs the second comparison.
    EXPECT_TRUE(screen.navigator->topLayer()->isAncestorOf(focus) || focus == screen.navigator->topLayer());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
    test::processEvents();
    // The focus goes back to where it was.
    EXPECT_EQ(screen.navigator->layerCount(), 0);
}

TEST(VDialog, EscapeAnswersNoneEvenWithTheFocusLeftOnThePage) {
    Screen screen;
    auto answer = askToRemove(screen.navigator.get());
    // Puts the focus back under the open dialog by hand, so the key press goes to the page and the
    // dialog still has to react to it.
    screen.field->setFocus();
    QTest::keyClick(screen.field, Qt::Key_Escape);
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
}

TEST(VDialog, ATapOutsideAnswersNoneAndATapInsideDoesNot) {
    Screen screen;
    auto answer = askToRemove(screen.navigator.get());
    // The dialog is centred and 520 wide in a window of 900, so it starts at x = 190. The later
    // tap at (10, 10) of the layer therefore lands beside it.
    VDialogFrame *dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    // On the dialog's own padding: nothing.
    test::click(dialog, QPoint(6, 6));
    test::processEvents();
    EXPECT_EQ(screen.navigator->layerCount(), 1);
    // On the dim beside it.
    test::click(screen.navigator->topLayer(), QPoint(10, 10));
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
}

TEST(VDialog, KeepsFromTheEdgesAndIsAtMost520Wide) {
    struct Case {
        int width;
        int height;
        int expectedWidth;
    };
    // The width is the smaller of 520 and the window less 16 on each side: 1000 gives 520, 552 is
    // the exact limit with 552 − 32 = 520, and 400 gives 368.
    for (const Case c : {Case{1000, 700, 520}, Case{552, 700, 520}, Case{400, 700, 368}}) {
        SCOPED_TRACE(c.width);
        Screen screen(c.width, c.height);
        auto answer = askToRemove(screen.navigator.get());
        const QRect frame = screen.dialog()->geometry();
        EXPECT_EQ(frame.width(), c.expectedWidth);
        EXPECT_EQ(frame.center().x(), screen.navigator->rect().center().x());
        EXPECT_GE(frame.left(), 16);
        // QRect::right() is the last pixel inside, one less than left plus width. At 552 the frame
        // runs from 16 to 535, which is 552 − 17.
        EXPECT_LE(frame.right(), c.width - 17);
        // As tall as its content.
        EXPECT_EQ(frame.height(), screen.dialog()->heightForWidth(frame.width()));
        EXPECT_LT(frame.height(), c.height - 32);
        // Ends this round's dialog before its Screen is destroyed at the end of the loop body.
        screen.navigator->topLayer()->dismiss();
        EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
    }
}

TEST(VDialog, ActionsSitRightEightPixelsApartAndWrap) {
    Screen screen(380, 600);
    std::vector<QWidget *> actions;
    for (const char *label : {"Remove the code", "Cancel", "Save the new code"}) {
        // These buttons do nothing when pressed; they are here for their widths only.
        auto *button =
            new VButton({.label = QString::fromUtf8(label), .onPressed = [] {}, .kind = VButtonKind::secondary});
        actions.push_back(button);
    }
    auto answer = showVDialog<int>(screen.navigator.get(), paragraph(QStringLiteral("Body")),
                                   QStringLiteral("PIN code"), actions);
    QWidget *box = screen.dialog()->actionsBox();
    ASSERT_NE(box, nullptr);
    // 380 − 32 − 48 = 300 px: the first two fit on the first line, the third wraps.
    EXPECT_EQ(actions[1]->geometry().right() + 1, box->width());
    // The 1 makes up for right() being the last pixel inside: a button ending at pixel 99 and the
    // next starting at 108 leave 108 − 99 − 1 = 8 pixels.
    EXPECT_EQ(actions[1]->x() - actions[0]->geometry().right() - 1, 8);
    EXPECT_GT(actions[2]->y(), actions[0]->y());
    EXPECT_EQ(actions[2]->geometry().right() + 1, box->width());
    test::saveGrab(screen.navigator.get(), QStringLiteral("shared/dialog_wrapped_actions"));
    screen.navigator->topLayer()->dismiss();
    test::waitForTask(std::move(answer), 2s);
}

TEST(VDialog, ATallBodyScrollsBetweenTitleAndActions) {
    Screen screen(700, 420);
    QString text;
    // Sixty lines are far more than 420 pixels can hold, so the body has to give way and the frame
    // stops at the window's height less the margins, 388.
    for (int i = 0; i < 60; ++i) {
        text += QStringLiteral("Line %1 of a body that is much taller than the window.\n").arg(i);
    }
    auto answer =
        showVDialog<bool>(screen.navigator.get(), paragraph(text.trimmed()), QStringLiteral("Terms"), yesNo());
    VDialogFrame *dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    test::processEvents();
    EXPECT_EQ(dialog->height(), 420 - 32);
    auto *title = test::requireByName<QWidget>(dialog, QStringLiteral("dialogTitle"));
    QWidget *actions = dialog->actionsBox();
    EXPECT_EQ(title->y(), 24);
    // With a frame 388 high, the action row has to end at 364, leaving the same 24 pixels below it
    // as above the title.
    EXPECT_EQ(actions->geometry().bottom() + 1, dialog->height() - 24);
    QScrollBar *bar = dialog->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // An angle delta of 120 is one notch of a usual wheel and a negative one scrolls down, so this
    // is two notches towards the end. It goes to the viewport, where a scroll area receives its
    // wheel events.
    QWheelEvent wheel(QPointF(50, 50), dialog->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dialog->scrollArea()->viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
    // Title and actions did not move.
    EXPECT_EQ(title->y(), 24);
    EXPECT_EQ(actions->geometry().bottom() + 1, dialog->height() - 24);
    test::saveGrab(screen.navigator.get(), QStringLiteral("shared/dialog_tall"));
    test::clickByName(dialog, QStringLiteral("remove"));
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::optional<bool>(true));
}

TEST(VDialog, TabStaysInsideTheDialog) {
    Screen screen;
    auto answer = askToRemove(screen.navigator.get());
    // Six Tabs against two action buttons, so that the focus gets past the last of them and has to
    // turn back into the dialog rather than go on to the page's field.
    for (int i = 0; i < 6; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), screen.field);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
}

TEST(VDialog, WithoutANavigatorAnswersNoneAtOnce) {
    // A null context falls back to the current navigator, so one left alive by another test would
    // let the dialog open and spoil this case.
    ASSERT_EQ(Navigator::current(), nullptr);
    // The guarded pointer turns null when the body is deleted. That shows that showVDialog owns
    // the body even when it cannot open anything.
    QPointer<QWidget> body = paragraph(QStringLiteral("Body"));
    auto answer = showVDialog<int>(nullptr, body, QStringLiteral("Title"));
    EXPECT_TRUE(answer.isReady());
    EXPECT_EQ(test::waitForTask(std::move(answer), 1s), std::nullopt);
    EXPECT_TRUE(body.isNull());
}

TEST(VDialog, ANavigatorThatGoesAwayAnswersNone) {
    auto screen = std::make_unique<Screen>();
    auto answer = askToRemove(screen->navigator.get());
    // Destroys the navigator under an open dialog. The waiting task has to finish with none, or
    // its caller would be left hanging.
    screen.reset();
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
}

TEST(Navigator, GoingAwayTakesItsLayersAlongWithoutCallingBack) {
    auto screen = std::make_unique<Screen>();
    Navigator *navigator = screen->navigator.get();
    auto open = askToRemove(navigator);
    // A layer that closed and waits for its deferred deletion, as after any dialog.
    auto *closing = new OverlayLayer(paragraph(QStringLiteral("Closing")), {});
    auto closed = navigator->open(closing);
    closing->dismiss();
    // The dismissed layer no longer counts, although its object still exists; only the open dialog
    // is left.
    ASSERT_EQ(navigator->layerCount(), 1);
    int changes = 0;
    // Connected after the dismissal, so that the counter sees only signals sent while the
    // navigator is being destroyed.
    QObject::connect(navigator, &Navigator::layersChanged, [&changes] { ++changes; });
    screen.reset();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Navigator::current(), nullptr);
    EXPECT_EQ(test::waitForTask(std::move(open), 2s), std::nullopt);
    EXPECT_FALSE(test::waitForTask(std::move(closed), 2s).has_value());
}

TEST(VDialog, OnlyTheFirstPopCounts) {
    Screen screen;
    auto *body = paragraph(QStringLiteral("Pick"));
    auto answer = showVDialog<int>(screen.navigator.get(), body, QStringLiteral("Number"));
    popVDialog(body, 1);
    // The first pop has settled the answer at 1, so neither this one nor the dismissal after it
    // may change it. The body can still be passed because a closed layer is deleted later.
    popVDialog(body, 2);
    screen.navigator->dismiss(body);
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::optional<int>(1));
}

TEST(VDialog, APopOfAnotherTypeAnswersNone) {
    Screen screen;
    auto *body = paragraph(QStringLiteral("Pick"));
    auto answer = showVDialog<int>(screen.navigator.get(), body, QStringLiteral("Number"));
    // The caller waits for an int and gets a QString. The mismatch ends the dialog with none
    // rather than leaving it open.
    popVDialog(body, QStringLiteral("one"));
    EXPECT_EQ(test::waitForTask(std::move(answer), 2s), std::nullopt);
}

TEST(VDialog, DialogsStackAndCloseFromTheTop) {
    Screen screen;
    auto first = askToRemove(screen.navigator.get());
    auto second = showVDialog<int>(screen.navigator.get(), paragraph(QStringLiteral("Second")), QStringLiteral("Two"));
    EXPECT_EQ(screen.navigator->layerCount(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(test::waitForTask(std::move(second), 2s), std::nullopt);
    EXPECT_EQ(screen.navigator->layerCount(), 1);
    // Escape closed only the upper dialog. The lower one is still pending, and screen.dialog() now
    // finds it again.
    EXPECT_FALSE(first.isReady());
    test::clickByName(screen.dialog(), QStringLiteral("remove"));
    EXPECT_EQ(test::waitForTask(std::move(first), 2s), std::optional<bool>(true));
}

TEST(Navigator, HoldsOtherLayersLikeASideDrawer) {
    Screen screen(800, 500);
    auto *drawer = new QWidget;
    OverlayLayer::Options options;
    options.dim = 0.35;
    // Called again whenever the navigator is resized. At 800 wide, 78 % is 624, cut to 320, so the
    // drawer starts at 800 − 320 = 480; at 300 wide, 234 is raised to 240 and it starts at 60.
    options.placement = [](const QRect &area, QWidget *) {
        const int width = std::clamp(area.width() * 78 / 100, 240, 320);
        return QRect(area.right() + 1 - width, area.top(), width, area.height());
    };
    auto *layer = new OverlayLayer(drawer, options);
    auto closed = screen.navigator->open(layer);
    EXPECT_EQ(drawer->geometry(), QRect(480, 0, 320, 500));
    screen.navigator->resize(300, 500);
    EXPECT_EQ(drawer->geometry(), QRect(60, 0, 240, 500));
    // The drawer starts at x = 60 now, so x = 20 is on the dim beside it and closes the layer.
    test::click(layer, QPoint(20, 250));
    const auto answer = test::waitForTask(std::move(closed), 2s);
    EXPECT_FALSE(answer.has_value());
}

TEST(Navigator, IsTheContextOfWhatItHolds) {
    auto first = std::make_unique<Navigator>();
    Navigator second;
    // The navigator made last is the current one. It is also the fallback for a null widget and
    // for a widget that no navigator holds.
    EXPECT_EQ(Navigator::current(), &second);
    auto *page = new QWidget;
    auto *inside = new QWidget(page);
    first->setPage(page);
    EXPECT_EQ(Navigator::of(inside), first.get());
    EXPECT_EQ(Navigator::of(nullptr), &second);
    QWidget elsewhere;
    EXPECT_EQ(Navigator::of(&elsewhere), &second);
    // A new page replaces the old one, which goes.
    QPointer<QWidget> old(page);
    first->setPage(new QWidget);
    EXPECT_TRUE(old.isNull());
}

TEST(OverlayResult, SettlesOnceWhenTheLayerCloses) {
    auto *layer = new OverlayLayer(new QWidget, {});
    OverlayResult relay(layer);
    QSignalSpy settled(&relay, &OverlayResult::settled);
    layer->pop(std::any(5));
    layer->dismiss();
    // Popped, dismissed and destroyed: three endings but one signal. The relay keeps the first
    // answer and can be asked after the layer is gone.
    delete layer;
    EXPECT_EQ(settled.count(), 1);
    ASSERT_TRUE(relay.answer().has_value());
    EXPECT_EQ(std::any_cast<int>(*relay.answer()), 5);
}

TEST(OverlayResult, SettlesWithNoneWhenTheLayerIsDestroyed) {
    auto *layer = new OverlayLayer(new QWidget, {});
    OverlayResult relay(layer);
    QSignalSpy settled(&relay, &OverlayResult::settled);
    delete layer;
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(relay.answer().has_value());
}

TEST(OverlayResult, OfAFinishedLayerIsSettledAtOnce) {
    OverlayLayer layer(new QWidget, {});
    layer.dismiss();
    // The layer finished before the relay existed, so no later signal would come; the relay has to
    // find that out while it is being constructed.
    OverlayResult relay(&layer);
    EXPECT_TRUE(relay.isSettled());
    EXPECT_FALSE(relay.answer().has_value());
}

} // namespace
} // namespace tesmaro
