#pragma once

#include "data/records/item_meta.h"
#include "data/records/order_item.h"
#include "data/records/quote_item.h"
#include "engine/design.h"
#include "l10n/s.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

    // An order position with a design: its label, name, quantity, design and meta, with the names
    // of the extras other than shutters of the quote position with the same label (none when the
    // order's quote positions are not at hand).
    [[nodiscard]] static SheetItem ofOrder(const OrderItem &item, const std::vector<QuoteItem> &quoteItems);
    // A quote position, unlabelled, named as the quote document names it in the language of s.
    [[nodiscard]] static SheetItem ofQuote(const QuoteItem &item, const S &s);
};

} // namespace tesmaro
