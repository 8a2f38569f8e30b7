/*
 * Accepts a double click when it comes no earlier than the remembered press and at most the
 * platform's double-click interval after it.
 */
#include "shared/press_memory.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace tesmaro {

bool PressMemory::continues(const QMouseEvent &doubleClick) const {
    const auto interval = static_cast<quint64>(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    // The order matters: the times are unsigned, so subtracting a later press from an earlier
    // click would wrap to a huge number.
    return _at.has_value() && doubleClick.timestamp() >= *_at && doubleClick.timestamp() - *_at <= interval;
}

} // namespace tesmaro
