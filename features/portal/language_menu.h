#pragma once

#include "l10n/lang.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tesmaro {

// The portal's language menu under `anchor`: the six languages in the order sq, de, it, fr, en,
// sr, each by its own name; answers the one tapped, or none when dismissed.
struct LanguageMenu {
    static constexpr int kRowHeight = 48;
    [[nodiscard]] static QCoro::Task<std::optional<Lang>> show(QWidget *anchor);
};

} // namespace tesmaro
