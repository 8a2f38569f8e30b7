#pragma once

#include "data/records/item_meta.h"
#include "engine/design.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tesmaro {

// One position of an order sheet or a sketch sheet.
struct SheetItem {
    // The order's position label; none on sketch sheets, where positions count from 1.
    std::optional<QString> position;
    // The position's name as printed.
    QString name;
    double qty = 1;
    Design design;
    // System, glass and colours.
    ItemMeta meta;
    // Names of the position's extras other than shutters; empty on sketch sheets.
    QStringList extras;
};

} // namespace tesmaro
