#pragma once

#include <QString>

class QWidget;

namespace tesmaro {

// Shows a floating message at the bottom of the screen that holds `context` (any widget of
// it; nullptr for the application's navigator) and returns at once. An error shows the error
// mark. Nothing happens while there is no navigator.
void showVToast(const QWidget *context, const QString &text, bool error = false);

} // namespace tesmaro
