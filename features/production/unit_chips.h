#pragma once

#include "data/records/order_item.h"
#include "l10n/s.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace tesmaro {

// The units of one order position as small chips that wrap: a QR mark, serial/quantity and
// the unit's code, then its stage. Painted in one widget: a large order has thousands.
class UnitChips : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 6;
    static constexpr int kHeight = 24;
    static constexpr int kPaddingX = 7;
    static constexpr int kIcon = 12;
    static constexpr int kInnerGap = 6;
    static constexpr int kRadius = 4;

    struct Chip {
        QString code;   // "1/2 · P-0001-P1-1"
        QString stage;  // the unit's stage, in the screen's language
    };

    UnitChips(std::vector<Chip> chips, QWidget *parent = nullptr);

    // One chip per unit in serial order.
    [[nodiscard]] static std::vector<Chip> of(const OrderItem &item, const S &s);

    [[nodiscard]] const std::vector<Chip> &chips() const { return _chips; }
    // Where each chip lies at `width`.
    [[nodiscard]] std::vector<QRectF> boxes(int width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, _chips.empty() ? 0 : kHeight}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] std::vector<double> chipWidths() const;

    std::vector<Chip> _chips;
    mutable std::vector<double> _widths;  // measured once
};

} // namespace tesmaro
