#include "engine/pricing.h"

#include "engine/design_validation.h"
#include "engine/formula.h"
#include "engine/money.h"
#include "engine/white_space.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro {
namespace {

// Collects the lines and their sums; a cost is known for the whole product or not at all.
class LineSink {
public:
    explicit LineSink(std::size_t expected) { _lines.reserve(expected); }

    void add(std::string name, double qty, Unit unit, double total, const std::string &articleId,
             std::optional<double> cost) {
        _total += total;
        if (cost) {
            _cost += *cost;
        } else {
            _allCosts = false;
        }
        _lines.emplace_back(std::move(name), qty, unit, total, articleId, cost);
    }

    [[nodiscard]] Quote1 finish(Construction construction, std::vector<std::string> warnings) {
        const std::optional<double> cost = _allCosts ? std::optional(roundCents(_cost)) : std::nullopt;
        return Quote1(std::move(_lines), roundCents(_total), cost, std::move(construction), std::move(warnings));
    }

private:
    std::vector<PriceLine> _lines;
    double _total = 0;
    double _cost = 0;
    bool _allCosts = true;
};

std::optional<double> times(const std::optional<double> &price, double qty) {
    return price ? std::optional(*price * qty) : std::nullopt;
}

// The price factor of an article: colour-dependent articles carry the surcharge, costs never do.
double priceFactor(const ArticleRef &article, double surcharge) {
    return article.colorDependent ? 1 + surcharge / 100 : 1;
}

// Whole millimetres for a pane's name, halves away from zero. Stored designs hold only lengths
// that fit an integer, but one built in memory may hold any number: that is written out in full
// rather than converted, which would be undefined.
std::string wholeMm(double mm) {
    const double whole = std::round(mm);
    if (std::abs(whole) < 1e15) return std::to_string(static_cast<long long>(whole));
    const int size = std::snprintf(nullptr, 0, "%.0f", whole);
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.0f", whole);
    return text;
}

void priceProfiles(const Construction &construction, const SystemRef &system, double surcharge, LineSink &sink) {
    // lengths per role, the roles in the order they first occur in the cut list
    constexpr std::size_t roleCount = allPieceRoles.size();
    std::array<double, roleCount> lengths{};
    std::array<PieceRole, roleCount> order{};
    std::array<bool, roleCount> present{};
    std::size_t seen = 0;
    for (const auto &piece : construction.pieces()) {
        const auto index = static_cast<std::size_t>(piece.role);
        if (!present[index]) {
            present[index] = true;
            order[seen++] = piece.role;
        }
        lengths[index] += piece.length;
    }
    for (std::size_t i = 0; i < seen; ++i) {
        const auto found = system.profiles.find(order[i]);
        if (found == system.profiles.end()) continue; // no profile article: not priced
        const ArticleRef &article = found->second;
        const double metres = lengths[static_cast<std::size_t>(order[i])] / 1000 * (1 + article.wastePct / 100);
        const bool inBars = article.unit == Unit::bar;
        const bool barKnown = article.barLength && *article.barLength > 0;
        // a fraction of a bar: offcuts serve other products
        const double qty = inBars && barKnown ? metres * 1000 / *article.barLength : metres;
        const double unitPrice = article.sellPrice * priceFactor(article, surcharge);
        sink.add(article.name, qty, inBars ? Unit::bar : Unit::m, unitPrice * qty, article.id, times(article.cost, qty));
    }
}

void pricePanes(const Construction &construction, const PricingInput &input, LineSink &sink) {
    for (const auto &pane : construction.panes()) {
        const GlassRef *ref = &input.glass;
        if (pane.panel) {
            ref = &input.panel;
        } else if (pane.glassId) {
            const auto found = input.glassById.find(*pane.glassId);
            if (found != input.glassById.end()) ref = &found->second;
        }
        const double qty = std::max(pane.width * pane.height / 1'000'000, ref->minArea);
        sink.add(ref->name + " · " + wholeMm(pane.width) + "×" + wholeMm(pane.height), qty, Unit::m2,
                 ref->priceM2 * qty, ref->id, times(ref->costM2, qty));
    }
}

void priceNorms(const Construction &construction, const PricingInput &input, double surcharge, LineSink &sink,
                std::vector<std::string> &warnings) {
    if (input.norms.empty()) return;
    const VariableMap measures = construction.variables(input.qty);
    // "N" is set only while the quantity of a rule with an opening family is evaluated
    std::optional<double> n;
    const FormulaLookup lookup = [&measures, &n](const std::string &name) -> std::optional<double> {
        if (n && name == "N") return n;
        return measures.find(name);
    };

    for (const auto &rule : input.norms) {
        n.reset(); // the condition never sees "N"
        int count = 0;
        if (rule.opening) {
            count = construction.openingCount(*rule.opening);
            if (count == 0) continue;
        }
        const ArticleRef &article = rule.article;
        try {
            if (rule.condition && !isBlank(*rule.condition) && Formula::parse(*rule.condition)->eval(lookup) == 0)
                continue;
            if (rule.opening) n = count;
            const double q = Formula::parse(rule.qtyFormula)->eval(lookup);
            if (!(q > 0)) continue;
            const double qty = q * (1 + article.wastePct / 100);
            const double unitPrice = article.sellPrice * priceFactor(article, surcharge);
            sink.add(article.name, qty, article.unit, unitPrice * qty, article.id, times(article.cost, qty));
        } catch (const FormulaError &error) {
            warnings.push_back("norm:" + article.code + ":" + error.message());
        }
    }
}

} // namespace

Quote1 priceProduct(const PricingInput &input) {
    Construction construction = Construction::of(input.design, input.system.geometry);
    std::vector<std::string> warnings = validateDesign(construction);
    // the shutter of a stand-alone shutter is priced by the position pricer
    if (input.design.shutterOnly()) return Quote1({}, 0, 0.0, std::move(construction), std::move(warnings));

    const double surcharge = std::max(input.colorIn.surchargePct, 0.0) + std::max(input.colorOut.surchargePct, 0.0);
    // at most one line per role, one per pane and one per norm
    LineSink sink(allPieceRoles.size() + construction.panes().size() + input.norms.size());
    priceProfiles(construction, input.system, surcharge, sink);
    pricePanes(construction, input, sink);
    priceNorms(construction, input, surcharge, sink, warnings);
    return sink.finish(std::move(construction), std::move(warnings));
}

} // namespace tesmaro
