#pragma once

#include "l10n/s.h"

class QWidget;

namespace tesmaro {

// The interface strings for a dialog or toast opened over the screen that holds `context`
// (nullptr: the application's navigator): those of the navigator's StringsScope, else Albanian.
[[nodiscard]] S stringsOf(const QWidget *context);

} // namespace tesmaro
