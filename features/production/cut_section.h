#pragma once

#include "features/production/article_plan.h"
#include "l10n/s.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tesmaro {

// The cutting plan of one profile article on the order page: name and code, a summary (bars,
// yield, offcuts, waste), every bar drawn to scale with its cuts and remainder, and the pieces
// that no bar can hold, marked as not placed. One painted widget however many bars it holds;
// the tooltip of a cut (its label) is found by where the pointer is.
class CutSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;
    static constexpr int kHeadingHeight = 24;
    static constexpr int kSummaryHeight = 18;
    static constexpr int kNumberColumn = 72;
    static constexpr int kBarHeight = 34;
    static constexpr int kBarGap = 8;
    static constexpr int kChipHeight = 24;
    static constexpr int kChipGap = 6;
    static constexpr int kRadius = 10;
    // Remainders from this length on are kept as offcuts.
    static constexpr double kOffcutFrom = 500;

    CutSection(ArticlePlan plan, S s, QWidget *parent = nullptr);

    [[nodiscard]] const ArticlePlan &plan() const { return _plan; }

    // "12 × 6500 mm · Yield 87.3% · Offcuts 820, 1200 mm · Waste 1.23 m"; without an offcut,
    // no offcut part.
    [[nodiscard]] static QString summary(const ArticlePlan &plan, const S &s);
    // What stands left of bar `index` (from 0): "Bar 1".
    [[nodiscard]] QString barName(int index) const;

    // Where things are drawn at the widget's width.
    struct Cell {
        QRectF box;
        QString text;     // the length, or the remainder, in whole mm
        QString toolTip;  // the cut's label; empty for a remainder
        bool remainder = false;
        bool offcut = false;  // a remainder long enough to keep
    };
    // The cells of bar `index` (from 0) at `width`: its cuts in order, then the remainder.
    [[nodiscard]] std::vector<Cell> barCells(int index, int width) const;
    // The bar's drawing at `width`.
    [[nodiscard]] QRectF barBox(int index, int width) const;
    // The not-placed pieces' boxes at `width`, in the plan's order.
    [[nodiscard]] std::vector<Cell> unplacedCells(int width) const;
    // What the pointer at `point` shows as tooltip: a cut's or a not-placed piece's label.
    [[nodiscard]] std::optional<QString> toolTipAt(QPoint point) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {240, heightForWidth(240)}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int barsTop() const;
    [[nodiscard]] int unplacedTop() const;

    ArticlePlan _plan;
    S _s;
    QString _summary;
    std::vector<QString> _unplacedTexts;
    std::vector<QString> _unplacedLabels; // each piece's label in the interface language
    std::vector<double> _unplacedWidths;
};

} // namespace tesmaro
