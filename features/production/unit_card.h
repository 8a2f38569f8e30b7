#pragma once

#include "data/records/order_item.h"

#include <QString>
#include <QWidget>

namespace tesmaro {

class Catalog;
class S;
struct CatalogSystem;

// One order position on the order page: its label, a small drawing, name and status, its size,
// quantity and system, and a chip per unit. Shows only; nothing on it can be pressed.
class UnitCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumb = 72;
    static constexpr int kLabelColumn = 44;
    static constexpr int kPadding = 14;
    static constexpr int kGap = 14;
    static constexpr int kRadius = 10;

    UnitCard(const OrderItem &item, const Catalog &catalog, const S &s, QWidget *parent = nullptr);

    // The position's system in the catalogue, else the catalogue's first; none without systems.
    [[nodiscard]] static const CatalogSystem *systemOf(const OrderItem &item, const Catalog &catalog);
    // "1200 × 1650 mm · 2 pcs · Alpha 70": outer width and full height, quantity and, unless
    // the position is a roller shutter alone, the system.
    [[nodiscard]] static QString summary(const OrderItem &item, const Catalog &catalog, const S &s);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tesmaro
