#pragma once

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

// One entry of a row's menu: the value it answers and its label, drawn in the palette's danger
// colour when `danger` is set.
struct ItemMenuEntry {
    QString value;
    QString label;
    bool danger = false;
};

// The menu of a row, opened under (or, without room, above) `anchor` as a layer of the screen's
// navigator; answers the tapped entry's value, or none when dismissed (a tap outside, Escape,
// no navigator).
[[nodiscard]] QCoro::Task<std::optional<QString>> showItemMenu(QWidget *anchor, std::vector<ItemMenuEntry> entries);

} // namespace tesmaro
