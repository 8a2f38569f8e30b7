#pragma once

#include "features/quotes/cost/quote_cost.h"
#include "l10n/s.h"
#include "shared/v_color_ref.h"

#include <QSize>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tesmaro {

// The internal cost view of one quote, for the roles that may see costs: the four key figures
// (material cost, sale without VAT, profit, margin), a table per position and the summed
// materials of the whole quote. It only reads: everything it shows comes from the cost figures
// it was given and the catalogue current when it is made. Never printed on any document.
class CostView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 800;
    static constexpr int kWideWindow = 840;
    static constexpr double kHeightShare = 0.85;
    static constexpr int kTileMin = 140;
    static constexpr double kGoodMargin = 0.2;

    // Texts in the language of s (the interface's, not the quote's).
    CostView(QuoteCost cost, S s, QWidget *parent = nullptr);

    // One key figure: its label above its value, in the colour the figure calls for.
    struct Figure {
        QString label;
        QString value;
        VColorRef color;
    };

    [[nodiscard]] const QuoteCost &cost() const { return _cost; }
    // Material cost, sale without VAT, profit and margin, in this order.
    [[nodiscard]] const std::vector<Figure> &figures() const { return _figures; }

    // The dialog's size in a window of this size: 800 wide from a window of 840 on, else the
    // window's width; 85 % of the window's height.
    [[nodiscard]] static QSize sizeIn(QSize window);
    // The margin tile: the percentage as every percentage of the screens ("23,5%", "24%"), "—"
    // without a margin.
    [[nodiscard]] static QString marginTileText(std::optional<double> margin);
    // The cost cell of a position whose cost is unknown.
    [[nodiscard]] static QString unknownText(const S &s);
    // Why a position's cost is unknown, as its row says it.
    [[nodiscard]] static QString gapText(const S &s, const PositionCost &gap);
    // The note under the figures when some costs are unknown, naming those positions.
    [[nodiscard]] static QString incompleteText(const S &s, const std::vector<QString> &positions);
    // A position's margin: only with a line total and a unit cost above 0.
    [[nodiscard]] static std::optional<double> rowMargin(const QuoteItem &item, double unitCost);
    // A whole percentage with "%" ("33%"); "-0" never shows.
    [[nodiscard]] static QString wholePercent(double fraction);
    // The position's name, a name the program gave it in the screen's language as the quote's
    // rows show it, or its outer size "W × H" in whole mm when it has none.
    [[nodiscard]] static QString nameOf(const QuoteItem &item, const S &s);
    // "12", "12,50 m", "3 pcs": a quantity as every quantity of the screens, with the money
    // beside it (whole without decimals, others with two and a comma), its unit in the language
    // of `s`.
    [[nodiscard]] static QString quantityText(double qty, const QString &unitCode, const S &s);

private:
    [[nodiscard]] QWidget *header();
    [[nodiscard]] QWidget *positionsTable();
    [[nodiscard]] QWidget *materialsTable(const std::vector<MaterialLine> &lines);

    QuoteCost _cost;
    S _s;
    std::vector<Figure> _figures;
};

// Opens the cost view over the screen that holds `context`; ends when the view is closed.
QCoro::Task<> showQuoteCost(const QWidget *context, QuoteCost cost);

} // namespace tesmaro
