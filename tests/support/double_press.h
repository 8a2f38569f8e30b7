#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace tesmaro::test {

// A double press at `at` of the window as a user makes it: the first press and its release, then
// `between` runs (what the first press set off, such as a dialog that closes once its commit is
// done), then the second press and its release at the same place within the double-click
// interval, which Qt reports as a double click to whatever lies there by then.
void doublePress(QWidget *window, QPoint at, const std::function<void()> &between = {});

} // namespace tesmaro::test
