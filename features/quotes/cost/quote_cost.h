#pragma once

#include "data/records/quote_item.h"
#include "engine/format_error.h"
#include "l10n/s.h"
#include "features/configurator/page/position_cost.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tesmaro {

class Catalog;

// One material of a whole quote: the summed quantity of an article, a glass type or an add-on
// over every position, and what it costs at the catalogue's current prices (none when no price
// is known).
struct MaterialLine {
    std::optional<double> cost;
    QString label;
    double qty = 0;
    QString unit;
};

// The internal economics of one quote, for the roles that may see costs: what its positions
// cost to make, what it sells for without VAT, the profit and the margin. A position's cost is its
// stored unit cost, else the one its reader priced (PositionCost); a position whose cost cannot be
// known counts in no figure as 0: the total sums the known costs and says it is incomplete, and
// then there is no profit or margin to show. An immutable value, made by the quote editor from its
// loaded positions, cost rows and priced costs and the quote's subtotal minus discount; never
// shown to the customer.
class QuoteCost {
public:
    // `costs`: position id → its `quote_item_costs` row; `revenue`: subtotal − discount;
    // `priced`: position id → the cost priced for a position whose row holds none. Raises
    // RecordError when a row's "unit_cost" is neither a number nor null.
    QuoteCost(std::vector<QuoteItem> items, std::map<QString, Json> costs, double revenue,
              std::map<QString, PositionCost> priced = {});

    [[nodiscard]] const std::vector<QuoteItem> &items() const { return _items; }
    [[nodiscard]] const std::map<QString, Json> &costs() const { return _costs; }
    [[nodiscard]] double revenue() const { return _revenue; }

    // The cost of one piece: the row's "unit_cost", else the priced one; none when unknown.
    [[nodiscard]] std::optional<double> unitCost(const QuoteItem &item) const;
    // Why a position's cost is unknown (notPriced when nobody priced it), with what lacks; none
    // when it is known.
    [[nodiscard]] std::optional<PositionCost> gap(const QuoteItem &item) const;
    // The known unit costs × quantities, added in list order.
    [[nodiscard]] double total() const;
    // Every position's cost is known.
    [[nodiscard]] bool complete() const;
    // The labels of the positions whose cost is unknown, in list order.
    [[nodiscard]] std::vector<QString> unknownPositions() const;
    // revenue − total, only when every cost is known.
    [[nodiscard]] std::optional<double> profit() const;
    // (revenue − total) / revenue as a fraction, only when every cost is known and the revenue
    // is above 0.
    [[nodiscard]] std::optional<double> margin() const;

    // The bills of materials and the add-ons of every position summed over the quote, priced
    // from the current catalogue, dearest first (no cost counts as 0; equal costs keep the order
    // in which the materials first appear). An add-on whose article the position's bill already
    // lists is counted there only; one without an article, or whose article has no cost, has no
    // cost (its line's cost is not stored).
    [[nodiscard]] std::vector<MaterialLine> materials() const;
    [[nodiscard]] std::vector<MaterialLine> materials(const Catalog &catalog) const;
    // The label of a stored unit code in the language of `s`: "m", "m²", pieces as the rest of
    // the program writes them ("copë", "pcs", "kom"; "pc" after a single one), "kg", or the code
    // itself.
    [[nodiscard]] static QString _unit(const QString &code, const S &s, bool single = false);

    // A stored number as a real number: null (or nothing) gives 0, any JSON number its value;
    // anything else raises RecordError naming `key`.
    [[nodiscard]] static double _d(const Json &value, const char *key = "unit_cost");

private:
    // The bill of a position: the stored one, else the priced one; null without either.
    [[nodiscard]] const Json *billOf(const QuoteItem &item) const;

    std::vector<QuoteItem> _items;
    std::map<QString, Json> _costs;
    std::map<QString, std::optional<double>> _stored;  // read once, when made: null stays unknown
    double _revenue;
    std::map<QString, PositionCost> _priced;
};

} // namespace tesmaro
