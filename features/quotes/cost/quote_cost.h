#pragma once

#include "data/records/quote_item.h"
#include "engine/format_error.h"
#include "l10n/s.h"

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
// cost to make (their stored unit costs), what it sells for without VAT, the profit and the
// margin. An immutable value, made by the quote editor from its loaded positions, cost rows and
// the quote's subtotal minus discount; never shown to the customer.
class QuoteCost {
public:
    // `costs`: position id → its `quote_item_costs` row; `revenue`: subtotal − discount. Raises
    // RecordError when a row's "unit_cost" is neither a number nor null.
    QuoteCost(std::vector<QuoteItem> items, std::map<QString, Json> costs, double revenue);

    [[nodiscard]] const std::vector<QuoteItem> &items() const { return _items; }
    [[nodiscard]] const std::map<QString, Json> &costs() const { return _costs; }
    [[nodiscard]] double revenue() const { return _revenue; }

    // The cost of one piece: the row's "unit_cost", 0 without a row or a value.
    [[nodiscard]] double unitCost(const QuoteItem &item) const;
    // Unit cost × quantity of every position, added in list order.
    [[nodiscard]] double total() const;
    [[nodiscard]] double profit() const { return _revenue - total(); }
    // (revenue − total) / revenue as a fraction; none unless the revenue is above 0 and some
    // cost is known (a quote without costs has no margin to show, not one of 100 %).
    [[nodiscard]] std::optional<double> margin() const;
    // At least one position has a unit cost above 0.
    [[nodiscard]] bool known() const;

    // The bills of materials and the add-ons of every position summed over the quote, priced
    // from the current catalogue, dearest first (no cost counts as 0; equal costs keep the order
    // in which the materials first appear). An add-on whose article the position's bill already
    // lists is counted there only.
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
    std::vector<QuoteItem> _items;
    std::map<QString, Json> _costs;
    std::map<QString, double> _unitCosts; // read once, when made
    double _revenue;
};

} // namespace tesmaro
