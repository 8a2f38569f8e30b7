#include "features/quotes/cost/quote_cost.h"

#include "data/catalog/catalog.h"
#include "data/records/record_error.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace tesmaro {

QuoteCost::QuoteCost(std::vector<QuoteItem> items, std::map<QString, Json> costs, double revenue)
    : _items(std::move(items)), _costs(std::move(costs)), _revenue(revenue) {
    for (const auto &[id, row] : _costs) {
        const auto found = row.is_object() ? row.find("unit_cost") : row.end();
        _unitCosts[id] = found != row.end() ? _d(*found) : 0.0;
    }
}

double QuoteCost::unitCost(const QuoteItem &item) const {
    const auto found = _unitCosts.find(QString::fromStdString(item.id));
    return found != _unitCosts.end() ? found->second : 0.0;
}

double QuoteCost::total() const {
    double sum = 0;
    for (const QuoteItem &item : _items) sum += unitCost(item) * item.qty;
    return sum;
}

std::optional<double> QuoteCost::margin() const {
    if (!(_revenue > 0) || !known()) return std::nullopt;
    return (_revenue - total()) / _revenue;
}

bool QuoteCost::known() const {
    return std::any_of(_items.begin(), _items.end(), [this](const QuoteItem &item) { return unitCost(item) > 0; });
}

namespace {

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
    for (const CatalogArticle &article : catalog.articles()) articles.try_emplace(article.id, &article);
    std::map<std::string, const GlassRef *, std::less<>> glasses;
    for (const GlassRef &glass : catalog.glasses()) glasses.try_emplace(glass.id, &glass);

    CostMaterials sum;
    for (const QuoteItem &item : _items) {
        const double n = item.qty;
        const auto row = _costs.find(QString::fromStdString(item.id));
        const Json *bom = nullptr;
        if (row != _costs.end() && row->second.is_object()) {
            const auto found = row->second.find("bom");
            if (found != row->second.end() && found->is_array()) bom = &*found;
        }
        std::set<std::string> billed;
        if (bom != nullptr) {
            for (const Json &entry : *bom) {
                if (!entry.is_object()) continue;
                const std::string key = costKeyOf(entry.value("article_id", Json()));
                billed.insert(key);
                const auto article = articles.find(key);
                const CatalogArticle *a = article != articles.end() ? article->second : nullptr;
                const auto glass = a == nullptr ? glasses.find(key) : glasses.end();
                const GlassRef *g = glass != glasses.end() ? glass->second : nullptr;
                const double q = costNumberOf(entry, "qty");
                std::optional<double> price = a != nullptr ? a->costPrice : std::nullopt;
                if (!price.has_value() && g != nullptr) price = g->costM2;
                const std::optional<double> cost =
                    price.has_value() ? std::optional<double>(*price * q * n) : std::nullopt;
                QString label = a != nullptr ? QString::fromStdString(a->name)
                                             : g != nullptr ? QString::fromStdString(g->name) : QString();
                if (label.isEmpty()) label = costTextOf(entry, "label");
                if (label.isEmpty()) label = QString::fromStdString(key);
                QString unit = costTextOf(entry, "unit");
                if (unit.isEmpty() && a != nullptr) unit = QString::fromStdString(a->unit);

                MaterialLine &line = sum.at(key);
                line.qty += q * n;
                line.label = std::move(label);
                line.unit = std::move(unit);
                if (line.cost.has_value() || cost.has_value()) line.cost = line.cost.value_or(0) + cost.value_or(0);
            }
        }
        for (const ItemExtra &extra : item.extras) {
            // The bill that was saved with the position already holds its add-on articles.
            if (extra.articleId.has_value() && billed.contains(*extra.articleId)) continue;
            MaterialLine &line = sum.at("x:" + extra.articleId.value_or(extra.name));
            line.qty += extra.qty * n;
            line.cost = line.cost.value_or(0) + extra.cost * n;
            line.label = QString::fromStdString(extra.name);
            line.unit = QString::fromStdString(extra.unit);
        }
    }
    std::vector<MaterialLine> lines = std::move(sum.lines);
    std::stable_sort(lines.begin(), lines.end(), [](const MaterialLine &a, const MaterialLine &b) {
        return a.cost.value_or(0) > b.cost.value_or(0);
    });
    return lines;
}

QString QuoteCost::_unit(const QString &code, const S &s, bool single) {
    if (code == u"m" || code == u"meter") return QStringLiteral("m");
    if (code == u"m2" || code == u"sqm") return QStringLiteral("m²");
    if (code == u"pcs" || code == u"piece" || code == QStringLiteral("copë")) {
        return s.t(QStringLiteral("copë"), single ? QStringLiteral("pc") : QStringLiteral("pcs"), QStringLiteral("kom"));
    }
    if (code == u"kg") return QStringLiteral("kg");
    return code;
}

double QuoteCost::_d(const Json &value, const char *key) {
    if (value.is_null()) return 0;
    if (value.is_number()) return value.get<double>();
    throw RecordError(key, "is not a number");
}

} // namespace tesmaro
