#pragma once

#include "engine/design.h"
#include "engine/shutter.h"
#include "l10n/s.h"

#include <QString>

namespace tesmaro {

// The words under which a position and its extra lines appear on screen, in stored extras and
// in documents, in the language of `s`. None of them fails.

// The kind's label ("window" for any kind it does not know), then " · " and the number of
// fields when the design has two or more leaves: "Window · 2 fields".
[[nodiscard]] QString autoPositionName(const S &s, const QString &kind, const Design &design);
// "bottom", "top", "left"; any other text is the right side.
[[nodiscard]] QString extensionSide(const S &s, const QString &side);
[[nodiscard]] QString shutterDriveName(const S &s, ShutterDrive drive);
[[nodiscard]] QString shutterMountName(const S &s, ShutterMount mount);

} // namespace tesmaro
