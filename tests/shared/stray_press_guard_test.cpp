// The presses of one series belong to the widget that took the first: the second press of a double
// press that lands on what replaced that widget under the pointer (a page, a dialog, another
// button) reaches nothing, nor do its moves and release, whether Qt reports it as a double click
// or, the hand having moved a little, as a plain press. A double press on one widget, a press once
// the double-click time is over, and another window are left alone.
#include "shared/stray_press_guard.h"
#include "tests/support/ui_harness.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tesmaro {
namespace {

// Counts what reaches it; `goes` hides it on its first release, as a button whose page is replaced.
class Recorder : public QWidget {
public:
    explicit Recorder(QWidget *parent, bool goes = false) : QWidget(parent), _goes(goes) {}

    int presses = 0;
    int doubleClicks = 0;
    int releases = 0;
    int heldMoves = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        ++presses;
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
        ++doubleClicks;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        ++releases;
        event->accept();
        if (_goes) hide();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (event->buttons() != Qt::NoButton) ++heldMoves;
        event->accept();
    }

private:
    bool _goes;
};

// Raw pointer events at window coordinates with the given times, as the platform sends them.
class Pointer {
public:
    explicit Pointer(QWidget *window) : _window(window->windowHandle()) {}

    void press(QPoint at, int time) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, time); }
    void release(QPoint at, int time) { send(QEvent::MouseButtonRelease, at, Qt::NoButton, time); }
    void heldMove(QPoint at, int time) { send(QEvent::MouseMove, at, Qt::LeftButton, time, Qt::NoButton); }

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons held, int time, Qt::MouseButton button = Qt::LeftButton) {
        qt_handleMouseEvent(_window, QPointF(at), _window->mapToGlobal(QPointF(at)), held, button, type, Qt::NoModifier, time);
        QCoreApplication::processEvents();
    }

    QWindow *_window;
};

class StrayPressGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        guard = new StrayPressGuard(&window);
        // The pressed widget and, under it, what takes its place once it goes.
        after = new Recorder(&window);
        after->setGeometry(50, 50, 200, 100);
        before = new Recorder(&window, true);
        before->setGeometry(50, 50, 200, 100);
        test::showAndWait(&window);
        // Every test starts far from the presses of the one before.
        time = QTest::lastMouseTimestamp + 10 * QTest::mouseDoubleClickInterval;
        QTest::lastMouseTimestamp = time + 10 * QTest::mouseDoubleClickInterval;
    }

    [[nodiscard]] static int interval() { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

    QWidget window;
    StrayPressGuard *guard = nullptr;
    Recorder *before = nullptr;
    Recorder *after = nullptr;
    int time = 0;
    const QPoint at{120, 90};
};

TEST_F(StrayPressGuardTest, TheSecondPressOfADoublePressBegunOnWhatWentReachesNothingOfItsGesture) {
    Pointer pointer(&window);
    pointer.press(at, time);
    pointer.release(at, time + 30);
    ASSERT_FALSE(before->isVisible());
    // Qt's double click, then the hand moves a little with the button held, and lets go.
    pointer.press(at, time + 120);
    pointer.heldMove(at + QPoint(4, 1), time + 150);
    pointer.release(at + QPoint(4, 1), time + 170);
    EXPECT_EQ(before->presses, 1);
    EXPECT_EQ(after->presses + after->doubleClicks + after->releases + after->heldMoves, 0);
    // The next press, once the double-click time is over, is the user's own.
    pointer.press(at, time + 170 + interval() + 50);
    pointer.release(at, time + 170 + interval() + 70);
    EXPECT_EQ(after->presses, 1);
    EXPECT_EQ(after->releases, 1);
}

// A hand that moved a few pixels between the two presses makes Qt report a plain press, which
// is still the second press of the same double press; so is a third press (a triple click).
TEST_F(StrayPressGuardTest, APlainSecondPressAFewPixelsAwayAndAThirdPressReachNothing) {
    ASSERT_LT(QGuiApplication::styleHints()->mouseDoubleClickDistance(), 8);
    Pointer pointer(&window);
    pointer.press(at, time);
    pointer.release(at, time + 30);
    pointer.press(at + QPoint(7, 0), time + 120);
    pointer.release(at + QPoint(7, 0), time + 140);
    pointer.press(at + QPoint(7, 0), time + 260);
    pointer.release(at + QPoint(7, 0), time + 280);
    EXPECT_EQ(after->presses + after->doubleClicks + after->releases, 0);
}

// A press far from the one before, even at once, is aimed elsewhere.
TEST_F(StrayPressGuardTest, APressElsewhereAtOnceReachesItsWidget) {
    auto *other = new Recorder(&window);
    other->setGeometry(300, 200, 80, 60);
    other->show();
    Pointer pointer(&window);
    pointer.press(at, time);
    pointer.release(at, time + 30);
    pointer.press(QPoint(340, 230), time + 90);
    pointer.release(QPoint(340, 230), time + 110);
    EXPECT_EQ(other->presses, 1);
    EXPECT_EQ(other->releases, 1);
}

// Nothing changes under the pointer: both presses of a double press reach the widget, and a
// text field selects the word double-clicked.
TEST_F(StrayPressGuardTest, ADoublePressOnOneWidgetReachesItTwiceAndSelectsAWord) {
    before->hide();
    Pointer pointer(&window);
    pointer.press(at, time);
    pointer.release(at, time + 30);
    pointer.press(at, time + 120);
    pointer.release(at, time + 140);
    EXPECT_EQ(after->presses, 1);
    EXPECT_EQ(after->doubleClicks, 1);
    EXPECT_EQ(after->releases, 2);

    auto *field = new QLineEdit(&window);
    field->setText(QStringLiteral("Dritare Alumini"));
    field->setGeometry(20, 200, 300, 30);
    field->show();
    const QPoint word(32, 215);
    const int later = time + 140 + 2 * interval();
    pointer.press(word, later);
    pointer.release(word, later + 30);
    pointer.press(word, later + 120);
    pointer.release(word, later + 140);
    EXPECT_EQ(field->selectedText(), QStringLiteral("Dritare"));
}

// The guard keeps to its window: another window's widgets get every press.
TEST_F(StrayPressGuardTest, AnotherWindowIsLeftAlone) {
    QWidget second;
    second.resize(400, 300);
    auto *gone = new Recorder(&second, true);
    gone->setGeometry(50, 50, 200, 100);
    auto *below = new Recorder(&second);
    below->setGeometry(50, 50, 200, 100);
    gone->raise();
    test::showAndWait(&second);
    Pointer pointer(&second);
    pointer.press(at, time);
    pointer.release(at, time + 30);
    pointer.press(at, time + 120);
    pointer.release(at, time + 140);
    EXPECT_EQ(below->doubleClicks, 1);
}

} // namespace
} // namespace tesmaro
