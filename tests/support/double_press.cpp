/*
 * Feeds two left-button presses and releases to the window, stamped with made-up times, so the gap
 * between the presses stays 120 ms however long `between` takes.
 */
#include "tests/support/double_press.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace tesmaro::test {

void doublePress(QWidget *window, QPoint at, const std::function<void()> &between) {
    QWindow *handle = window->windowHandle();
    const QPointF global = handle->mapToGlobal(QPointF(at));
    // A full interval after the last mouse event, the first press cannot pair with an earlier one:
    // with 1000 and an interval of 500, the presses fall at 1500 and 1620.
    const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    const auto send = [&](QEvent::Type type, int timestamp) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(handle, QPointF(at), global, held, Qt::LeftButton, type, Qt::NoModifier, timestamp);
    };
    send(QEvent::MouseButtonPress, first);
    send(QEvent::MouseButtonRelease, first + 20);
    QCoreApplication::processEvents();
    if (between) between();
    send(QEvent::MouseButtonPress, first + 120);
    send(QEvent::MouseButtonRelease, first + 140);
    // Later presses of the test make no double click with these.
    QTest::lastMouseTimestamp = first + 140 + QTest::mouseDoubleClickInterval;
    QCoreApplication::processEvents();
}

} // namespace tesmaro::test
