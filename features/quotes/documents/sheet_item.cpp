/*
 * Turns an order position or a quote position into the one form a sheet prints, copying what it
 * needs into the result.
 */
#include "features/quotes/documents/sheet_item.h"

#include "features/quotes/documents/document_names.h"

#include <algorithm>

namespace tesmaro {

SheetItem SheetItem::ofOrder(const OrderItem &item, const std::vector<QuoteItem> &quoteItems) {
    QStringList extras;
    // The first quote position with the same label wins.
    const auto quoted = std::find_if(quoteItems.begin(), quoteItems.end(),
                                     [&item](const QuoteItem &q) { return q.position == item.position; });
    if (quoted != quoteItems.end()) {
        for (const ItemExtra &extra : quoted->extras) {
            if (extra.kind != "shutter") {
                extras.append(QString::fromStdString(extra.name));
            }
        }
    }
    // The design is dereferenced without a check, so the order position must have one.
    return {QString::fromStdString(item.position), QString::fromStdString(item.name), static_cast<double>(item.qty),
            *item.design, item.meta, extras};
}

SheetItem SheetItem::ofQuote(const QuoteItem &item, const S &s) {
    // Both position and extras stay empty here.
    return {std::nullopt, itemName(item, s), static_cast<double>(item.qty), item.design, item.meta, {}};
}

} // namespace tesmaro
