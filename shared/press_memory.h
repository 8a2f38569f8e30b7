#pragma once

#include <QMouseEvent>

#include <optional>

namespace tesmaro {

// Qt reports the second press of a double press as a double click to whatever lies under the
// pointer by then, also when the first press went to something that is gone since (the button of
// a dialog that closed on it). A widget whose press opens a dialog keeps the time of its own last
// press, to tell a double click that goes on from it from a stray one that began elsewhere.
class PressMemory {
public:
    void pressed(const QMouseEvent &event) { _at = event.timestamp(); }
    // Whether the double click's first press was this widget's own.
    [[nodiscard]] bool continues(const QMouseEvent &doubleClick) const;

private:
    std::optional<quint64> _at;
};

} // namespace tesmaro
