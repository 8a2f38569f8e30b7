#pragma once

#include "data/records/order_item.h"
#include "features/production/article_plan.h"
#include "features/production/glass_line.h"

#include <vector>

namespace tesmaro {

class Catalog;

// The work of the cutting and glazing benches for an order: per profile article the bars its
// pieces are cut from, and every pane of every position. Pure: the engine and the catalogue only,
// so a large order can be planned off the interface thread.
class ProductionPlan {
public:
    ProductionPlan() = default;
    ProductionPlan(std::vector<ArticlePlan> articles, std::vector<GlassLine> glass);

    // Plans with the current catalogue.
    [[nodiscard]] static ProductionPlan of(const std::vector<OrderItem> &items);
    // A position takes the catalogue's system and glass by its ids, else the first of each. With
    // no system at all nothing of it is planned: a pane or piece laid out on a guessed geometry
    // would be cut to the wrong size. With no glass type its panes carry no glass name.
    [[nodiscard]] static ProductionPlan of(const std::vector<OrderItem> &items, const Catalog &catalog);

    // In role order: adapter, frame, sash, mullion, transom, threshold, bead, reinforcement;
    // articles of one role in the order the positions brought them in.
    [[nodiscard]] const std::vector<ArticlePlan> &articles() const { return _articles; }
    // Positions in order, each one's panes in construction order.
    [[nodiscard]] const std::vector<GlassLine> &glass() const { return _glass; }

private:
    std::vector<ArticlePlan> _articles;
    std::vector<GlassLine> _glass;
};

} // namespace tesmaro
