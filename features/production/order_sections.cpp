/*
 * Builds the three tab contents of an order as separate widgets: unit cards, cut sections and the
 * glass table. Each builder makes a parentless widget, gives it the shared column layout, fills it
 * from the data passed in and returns it. Nothing is kept between calls, so changed data needs a
 * newly built widget, and the caller has to place the result in a parent or delete it.
 */
#include "features/production/order_sections.h"

#include "features/production/cut_section.h"
#include "features/production/glass_table.h"
#include "features/production/unit_card.h"

#include <QVBoxLayout>

namespace tesmaro {
namespace {

QVBoxLayout *sectionColumn(QWidget *content) {
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OrderSections::kSpacing);
    return column;
}

} // namespace

QWidget *OrderSections::positions(const std::vector<OrderItem> &items, const Catalog &catalog, const S &s) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderPositions"));
    QVBoxLayout *column = sectionColumn(content);
    // The layout makes each card a child of the content widget, so deleting the content deletes
    // its cards; with no items only the stretch remains.
    for (const OrderItem &item : items) column->addWidget(new UnitCard(item, catalog, s));
    column->addStretch(1);
    return content;
}

QWidget *OrderSections::cutList(const ProductionPlan &plan, const S &s) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderCutList"));
    QVBoxLayout *column = sectionColumn(content);
    for (const ArticlePlan &article : plan.articles()) column->addWidget(new CutSection(article, s));
    column->addStretch(1);
    return content;
}

QWidget *OrderSections::glassList(const ProductionPlan &plan, const S &s) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderGlassList"));
    QVBoxLayout *column = sectionColumn(content);
    column->addWidget(new GlassTable(plan.glass(), s));
    column->addStretch(1);
    return content;
}

} // namespace tesmaro
