#pragma once

#include "data/records/order_item.h"
#include "engine/system_geometry.h"
#include "features/production/unit_chips.h"
#include "shared/v_color_ref.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace tesmaro {

class Catalog;
class Construction;
class S;
struct CatalogSystem;

// One order position on the order page: its label, a small drawing, name and status, its size,
// quantity and system, and a chip per unit. Shows only; nothing on it can be pressed. Painted
// whole, and its drawing laid out only when first shown: an order may hold hundreds.
class UnitCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumb = 72;
    static constexpr int kLabelColumn = 44;
    static constexpr int kPadding = 14;
    static constexpr int kGap = 14;
    static constexpr int kRadius = 10;
    static constexpr int kLineGap = 4;

    UnitCard(const OrderItem &item, const Catalog &catalog, const S &s, QWidget *parent = nullptr);
    ~UnitCard() override;

    // The position's system in the catalogue, else the catalogue's first; none without systems.
    [[nodiscard]] static const CatalogSystem *systemOf(const OrderItem &item, const Catalog &catalog);
    // "1200 × 1650 mm · 2 pcs · Alpha 70": outer width and full height, quantity and, unless
    // the position is a roller shutter alone, the system. A position without a design: its
    // quantity and the note that it has no drawing.
    [[nodiscard]] static QString summary(const OrderItem &item, const Catalog &catalog, const S &s);
    [[nodiscard]] static QString noDrawingText(const S &s);

    [[nodiscard]] const QString &position() const { return _position; }
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &statusLabel() const { return _statusLabel; }
    [[nodiscard]] const QString &summaryText() const { return _summary; }
    [[nodiscard]] const UnitChips &units() const { return _units; }
    // Where things are drawn at the card's width.
    [[nodiscard]] QRectF thumbBox() const;
    [[nodiscard]] QRectF chipsBox() const;
    // The drawing, once the card was painted (never for a position without a design).
    [[nodiscard]] bool drawn() const { return _construction != nullptr; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {320, heightForWidth(320)}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double textLeft() const { return kPadding + kLabelColumn + kGap + kThumb + kGap; }
    [[nodiscard]] int textWidth(int width) const;

    std::optional<Design> _design; // none: the position has no drawing
    SystemGeometry _geometry;  // the position's system's, the default one without systems
    QString _position;
    QString _name;
    QString _statusLabel;
    VColorRef _statusColor;
    VColorRef _statusBackground;
    QString _summary;
    UnitChips _units;
    std::shared_ptr<const Construction> _construction;  // made at the first paint
};

} // namespace tesmaro
