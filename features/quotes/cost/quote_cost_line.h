#pragma once

#include "features/quotes/cost/quote_cost.h"
#include "shared/v_abstract_button.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace tesmaro {

// The one line under the quote editor's totals that the roles seeing costs get: a lock, the
// cost and profit of the quote, its margin as a whole percentage and a chevron; a tap anywhere
// on it opens the cost view. It holds no state but its cost figures.
class QuoteCostLine : public VAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSpaceAbove = 12;
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 8;
    static constexpr double kRadius = 6;
    static constexpr int kLockSize = 14;
    static constexpr int kLockGap = 6;
    static constexpr int kChevronSize = 16;
    static constexpr int kChevronGap = 4;
    // The margin from which it shows in the success colour.
    static constexpr double kGoodMargin = 0.2;

    QuoteCostLine(QuoteCost cost, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] const QuoteCost &cost() const { return _cost; }
    // "Cost 1.200,00 € · Profit 300,00 €" in the language of the screen; with costs unknown, the
    // known ones and how many are not: "Cost 900,00 € + 2 positions without a cost".
    [[nodiscard]] QString figuresText() const;
    // "20%", or none without a margin.
    [[nodiscard]] std::optional<QString> marginText() const;
    // The margin's colour: success from 20 % on, warning below, judged on the unrounded fraction.
    [[nodiscard]] QColor marginColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QuoteCost _cost;
};

} // namespace tesmaro
