/*
 * Reads one position of a production order together with its units and its bill of materials. The
 * plain fields and both lists are filled first, and the design with its meta follows only if the
 * row holds one.
 */
#include "data/records/order_item.h"

#include "data/records/row_reader.h"
#include "data/records/stored_design.h"

#include <algorithm>

namespace tesmaro {
namespace {

std::vector<OrderUnit> unitsOf(const RowReader &row) {
    std::vector<OrderUnit> units;
    for (const auto &unit : row.objects("units")) {
        units.push_back(OrderUnit{
            .code = unit.text("code"),
            .id = unit.text("id"),
            .serial = unit.whole("serial"),
            .status = unit.text("status"),
        });
    }
    // The order of the units in the row is not relied on. Units with equal serials keep the order
    // they came in.
    std::stable_sort(units.begin(), units.end(), [](const auto &a, const auto &b) { return a.serial < b.serial; });
    return units;
}

// Lines without an article are skipped.
std::vector<BomLine> bomOf(const RowReader &row) {
    std::vector<BomLine> bom;
    for (const auto &line : row.objects("bom")) {
        auto articleId = line.optText("article_id");
        // Read before the article is looked at, so the quantity of a line that is then skipped is
        // still read as a number.
        const auto qty = line.number("qty");
        if (articleId) bom.push_back(BomLine{.articleId = std::move(*articleId), .qty = qty});
    }
    return bom;
}

} // namespace

OrderItem OrderItem::fromJson(const Json &json) {
    const RowReader row(json);
    // Neither is kept, but a row without them is no order position.
    (void)row.text("id");
    (void)row.text("kind");
    OrderItem item{
        .position = row.text("position"),
        .name = row.textOr("name", ""),
        .status = row.text("status"),
        .qty = row.whole("qty"),
        .units = unitsOf(row),
        .bom = bomOf(row),
    };
    const auto *design = row.find("design");
    // An absent design and a null one are treated alike: the item keeps no design and the default
    // meta.
    if (design != nullptr && !design->is_null()) {
        auto stored = StoredDesign::of(row);
        item.design = std::move(stored.design);
        item.meta = std::move(stored.meta);
    }
    return item;
}

} // namespace tesmaro
