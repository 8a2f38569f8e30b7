#pragma once

#include "data/records/order_item.h"
#include "features/production/production_plan.h"
#include "l10n/s.h"

#include <QWidget>

#include <vector>

namespace tesmaro {

class Catalog;

// The contents of the order page's three tabs, each a column for the page's scrolling list:
// a unit card per position, a cut section per article plan, and the glass table.
class OrderSections {
public:
    OrderSections() = delete;

    static constexpr int kSpacing = 12;

    [[nodiscard]] static QWidget *positions(const std::vector<OrderItem> &items, const Catalog &catalog, const S &s);
    [[nodiscard]] static QWidget *cutList(const ProductionPlan &plan, const S &s);
    [[nodiscard]] static QWidget *glassList(const ProductionPlan &plan, const S &s);
};

} // namespace tesmaro
