/*
 * Works out what a quote costs, what it earns and which materials it needs. The constructor reads
 * each row's unit cost once into _stored, and unitCost then chooses between that and the priced
 * figure; the totals, gaps, profit and margin build on its answer, so they agree on which
 * positions are known. The materials path is separate: billOf picks a position's bill, and
 * materials merges bills and add-ons at catalogue prices without looking at unit costs. Nothing
 * changes after construction, so the calls can come in any order.
 */
#include "features/quotes/cost/quote_cost.h"

#include "data/catalog/catalog.h"
#include "data/records/record_error.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace tesmaro {

QuoteCost::QuoteCost(std::vector<QuoteItem> items, std::map<QString, Json> costs, double revenue,
                     std::map<QString, PositionCost> priced)
    : _items(std::move(items)), _costs(std::move(costs)), _revenue(revenue), _priced(std::move(priced)) {
    // A row that is not an object, lacks the field or holds null gives an empty entry, which sends
    // unitCost on to the priced figure. A stored 0 is a value and stays a known cost. Because the
    // reading happens here, a malformed number throws from the constructor and not from a later
    // figure.
    for (const auto &[id, row] : _costs) {
        const auto found = row.is_object() ? row.find("unit_cost") : row.end();
        _stored[id] = found != row.end() && !found->is_null() ? std::optional<double>(_d(*found)) : std::nullopt;
    }
}

std::optional<double> QuoteCost::unitCost(const QuoteItem &item) const {
    const QString id = QString::fromStdString(item.id);
    // Finding the id is not enough: an empty entry must fall through, or it would hide the priced
    // cost.
    if (const auto stored = _stored.find(id); stored != _stored.end() && stored->second.has_value()) return stored->second;
    if (const auto priced = _priced.find(id); priced != _priced.end()) return priced->second.unitCost;
    return std::nullopt;
}

std::optional<PositionCost> QuoteCost::gap(const QuoteItem &item) const {
    // A known cost wins over any gap the pricing recorded for the same position.
    if (unitCost(item).has_value()) return std::nullopt;
    const auto priced = _priced.find(QString::fromStdString(item.id));
    if (priced != _priced.end() && priced->second.gap.has_value()) return priced->second;
    return PositionCost::unknown(CostGap::notPriced);
}

double QuoteCost::total() const {
    double sum = 0;
    // Two pieces at 100 and three pieces without a known cost give 200, so the sum means the whole
    // cost only when complete() holds.
    for (const QuoteItem &item : _items) sum += unitCost(item).value_or(0) * item.qty;
    return sum;
}

bool QuoteCost::complete() const {
    // all_of is true for an empty list, so a quote without positions is complete and its profit
    // equals the revenue.
    return std::all_of(_items.begin(), _items.end(), [this](const QuoteItem &item) { return unitCost(item).has_value(); });
}

std::vector<QString> QuoteCost::unknownPositions() const {
    std::vector<QString> labels;
    for (const QuoteItem &item : _items) {
        if (!unitCost(item).has_value()) labels.push_back(QString::fromStdString(item.position));
    }
    return labels;
}

std::optional<double> QuoteCost::profit() const {
    if (!complete()) return std::nullopt;
    return _revenue - total();
}

std::optional<double> QuoteCost::margin() const {
    // Written as a negation so that a NaN revenue is turned away together with 0 and negative ones
    // before the division. Revenue 1500 with a total of 1200 gives 300 / 1500 = 0.2.
    if (!(_revenue > 0) || !complete()) return std::nullopt;
    return (_revenue - total()) / _revenue;
}

// The pointer leads into _costs or _priced, so it is valid only while this object lives. An empty
// stored array counts as no bill and lets the priced one through.
const Json *QuoteCost::billOf(const QuoteItem &item) const {
    const QString id = QString::fromStdString(item.id);
    if (const auto row = _costs.find(id); row != _costs.end() && row->second.is_object()) {
        const auto bom = row->second.find("bom");
        if (bom != row->second.end() && bom->is_array() && !bom->empty()) return &*bom;
    }
    if (const auto priced = _priced.find(id); priced != _priced.end() && priced->second.known()) return &priced->second.bom;
    return nullptr;
}

namespace {

// Numeric ids become their JSON text, so 12 is looked up as "12". Missing and null ids share the
// empty key, and their entries therefore merge into one line.
std::string costKeyOf(const Json &value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

double costNumberOf(const Json &entry, const char *key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_number() ? found->get<double>() : 0.0;
}

QString costTextOf(const Json &entry, const char *key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

// The lines by key, in the order in which their keys first appear.
struct CostMaterials {
    std::map<std::string, std::size_t> index;
    std::vector<MaterialLine> lines;

    // The index stores positions, not pointers, because lines may reallocate as it grows. For the
    // same reason the returned reference holds only until the next call that adds a key.
    MaterialLine &at(const std::string &key) {
        const auto [found, added] = index.try_emplace(key, lines.size());
        if (added) lines.push_back(MaterialLine{});
        return lines[found->second];
    }
};

} // namespace

std::vector<MaterialLine> QuoteCost::materials() const {
    return materials(*Catalog::current());
}

std::vector<MaterialLine> QuoteCost::materials(const Catalog &catalog) const {
    std::map<std::string, const CatalogArticle *, std::less<>> articles;
    // try_emplace keeps the first entry when an id occurs twice. The maps hold pointers into the
    // catalogue, which must outlive this call.
    for (const CatalogArticle &article : catalog.articles()) articles.try_emplace(article.id, &article);
    std::map<std::string, const GlassRef *, std::less<>> glasses;
    for (const GlassRef &glass : catalog.glasses()) glasses.try_emplace(glass.id, &glass);

    CostMaterials sum;
    for (const QuoteItem &item : _items) {
        const double n = item.qty;
        const Json *bom = billOf(item);
        // Made anew for each position, so a bill suppresses add-ons of its own position and not
        // those of others.
        std::set<std::string> billed;
        if (bom != nullptr) {
            for (const Json &entry : *bom) {
                if (!entry.is_object()) continue;
                const std::string key = costKeyOf(entry.value("article_id", Json()));
                billed.insert(key);
                const auto article = articles.find(key);
                const CatalogArticle *a = article != articles.end() ? article->second : nullptr;
                // Glass is looked up only when no article has the key, so an article without a
                // cost price stays unpriced even if a glass shares its id.
                const auto glass = a == nullptr ? glasses.find(key) : glasses.end();
                const GlassRef *g = glass != glasses.end() ? glass->second : nullptr;
                const double q = costNumberOf(entry, "qty");
                std::optional<double> price = a != nullptr ? a->costPrice : std::nullopt;
                if (!price.has_value() && g != nullptr) price = g->costM2;
                // A price of 12.5 with 2 per piece and 3 pieces gives 75, while the line's
                // quantity grows by 6.
                const std::optional<double> cost =
                    price.has_value() ? std::optional<double>(*price * q * n) : std::nullopt;
                QString label = a != nullptr ? QString::fromStdString(a->name)
                                             : g != nullptr ? QString::fromStdString(g->name) : QString();
                if (label.isEmpty()) label = costTextOf(entry, "label");
                if (label.isEmpty()) label = QString::fromStdString(key);
                QString unit = costTextOf(entry, "unit");
                if (unit.isEmpty() && a != nullptr) unit = QString::fromStdString(a->unit);

                // Quantities and costs add up, but label and unit are overwritten, so the last
                // entry with this key decides both.
                MaterialLine &line = sum.at(key);
                line.qty += q * n;
                line.label = std::move(label);
                line.unit = std::move(unit);
                // The line stays without a cost until one entry has a price; after that, unpriced
                // entries add 0. Known 75 plus an unknown stays 75.
                if (line.cost.has_value() || cost.has_value()) line.cost = line.cost.value_or(0) + cost.value_or(0);
            }
        }
        for (const ItemExtra &extra : item.extras) {
            // The bill that was saved with the position already holds its add-on articles.
            if (extra.articleId.has_value() && billed.contains(*extra.articleId)) continue;
            // Priced as the bill is, at the article's cost now: a line's own cost is not stored.
            const auto article = extra.articleId.has_value() ? articles.find(*extra.articleId) : articles.end();
            const std::optional<double> price = article != articles.end() ? article->second->costPrice : std::nullopt;
            const std::optional<double> cost = price.has_value() ? std::optional<double>(*price * extra.qty * n) : std::nullopt;
            // The "x:" prefix keeps add-ons on lines of their own, even when another position's
            // bill lists the same article.
            MaterialLine &line = sum.at("x:" + extra.articleId.value_or(extra.name));
            line.qty += extra.qty * n;
            if (line.cost.has_value() || cost.has_value()) line.cost = line.cost.value_or(0) + cost.value_or(0);
            line.label = QString::fromStdString(extra.name);
            line.unit = QString::fromStdString(extra.unit);
        }
    }
    std::vector<MaterialLine> lines = std::move(sum.lines);
    // The sort must be stable to keep first-appearance order among equal costs, which includes the
    // unpriced lines compared as 0.
    std::stable_sort(lines.begin(), lines.end(), [](const MaterialLine &a, const MaterialLine &b) {
        return a.cost.value_or(0) > b.cost.value_or(0);
    });
    return lines;
}

// The flag `single` changes only the English word for pieces; the other labels ignore it.
QString QuoteCost::_unit(const QString &code, const S &s, bool single) {
    if (code == u"m" || code == u"meter") return QStringLiteral("m");
    if (code == u"m2" || code == u"sqm") return QStringLiteral("m²");
    if (code == u"pcs" || code == u"piece" || code == QStringLiteral("copë")) {
        return s.t(QStringLiteral("copë"), single ? QStringLiteral("pc") : QStringLiteral("pcs"), QStringLiteral("kom"));
    }
    if (code == u"kg") return QStringLiteral("kg");
    return code;
}

// Null is tested before the type because it is not a JSON number and would otherwise raise the
// error. Text such as "12" is refused, not converted.
double QuoteCost::_d(const Json &value, const char *key) {
    if (value.is_null()) return 0;
    if (value.is_number()) return value.get<double>();
    throw RecordError(key, "is not a number");
}

} // namespace tesmaro
