/*
 * Plays user input into widgets through QTest and hand-made events, and steps animations by hand.
 * Showing, hovering, unhovering, parking the pointer and running a manual frame each end by
 * draining the event queue, so a test can look at the outcome at once; clicks and keys leave that
 * to the caller. While a ManualAnimationDriver lives, its own clock is installed and the shared
 * FrameDriver is in manual mode: advance() moves the clock and then runs a frame, and finish()
 * repeats that until the driver is idle. Problems are reported as non-fatal gtest failures, so the
 * test runs on.
 */
#include "tests/support/ui_harness.h"

#include "tests/support/grab_png.h"

#include "core/frame_driver.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QPixmap>
#include <QTest>

#include <algorithm>

namespace tesmaro::test {
namespace {

// A QPoint of (0, 0) counts as null, so asking for the top left corner gives the centre instead.
QPoint orCentre(QWidget *w, QPoint pos) { return pos.isNull() ? w->rect().center() : pos; }

// Outside every test window (they open at the screen's top left).
constexpr QPoint kParkedPointer(-100, -100);

} // namespace

void showAndWait(QWidget *w) {
    w->show();
    if (!QTest::qWaitForWindowExposed(w->window())) {
        ADD_FAILURE() << "window was not exposed";
    }
    processEvents();
}

void click(QWidget *w, QPoint pos, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(w, Qt::LeftButton, modifiers, orCentre(w, pos));
}

void clickByName(QWidget *root, const QString &name) {
    if (QWidget *w = requireByName(root, name)) {
        click(w);
    }
}

void press(QWidget *w, QPoint pos) { QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, orCentre(w, pos)); }

void release(QWidget *w, QPoint pos) {
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, orCentre(w, pos));
}

void hover(QWidget *w, QPoint pos) {
    const QPoint local = orCentre(w, pos);
    const QPoint global = w->mapToGlobal(local);
    QEnterEvent enter(local, local, global);
    QApplication::sendEvent(w, &enter);
    QTest::mouseMove(w, local);
    processEvents();
}

void unhover(QWidget *w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    processEvents();
}

void parkPointer() {
    QCursor::setPos(kParkedPointer);
    processEvents();
}

void typeText(QWidget *w, const QString &text) {
    // Keys go to the child that holds or would hold the focus in the window, else to `w` itself.
    QWidget *target = w->focusWidget() != nullptr ? w->focusWidget() : w;
    // A character beyond Latin-1 (a zero-width space) has no key of its own: it is typed as the
    // text of a key press, as an input method sends it.
    for (const QChar character : text) {
        if (character.unicode() <= 0xff) {
            QTest::keyClicks(target, QString(character));
        } else {
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }
}

void pressKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget *target = w->focusWidget() != nullptr ? w->focusWidget() : w;
    QTest::keyClick(target, key, modifiers);
}

void processEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

ManualAnimationDriver::ManualAnimationDriver() {
    _wasManual = FrameDriver::instance().manual();
    FrameDriver::instance().setManual(true);
    Clock::install(&_clock);
}

ManualAnimationDriver::~ManualAnimationDriver() {
    // The clock is uninstalled before the member _clock is destroyed, so nothing reads it
    // afterwards through Clock.
    Clock::install(nullptr);
    FrameDriver::instance().setManual(_wasManual);
}

void ManualAnimationDriver::advance(int ms) {
    while (ms > 0) {
        // With frames of 16 ms, advance(40) runs steps of 16, 16 and 8; zero or less runs no
        // frame.
        const int step = std::min(ms, FrameDriver::kFrameMs);
        _clock.advance(step);
        ms -= step;
        frame();
    }
}

void ManualAnimationDriver::finish(int limitMs) {
    // Time is spent in whole frames, so the limit rounds up: a limit of 20 may run two frames, 32
    // ms.
    for (int spent = 0; !FrameDriver::instance().idle() && spent < limitMs; spent += FrameDriver::kFrameMs) {
        advance(FrameDriver::kFrameMs);
    }
    if (!FrameDriver::instance().idle()) {
        ADD_FAILURE() << "animations still running after " << limitMs << " ms";
    }
}

void ManualAnimationDriver::frame() {
    FrameDriver::instance().runFrame();
    processEvents();
}

QString saveGrabTo(QWidget *w, const QString &folder, const QString &name) {
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!writeGrabPng(w->grab().toImage(), path)) {
        ADD_FAILURE() << "could not save " << path.toStdString();
        return {};
    }
    return path;
}

} // namespace tesmaro::test
