/*
 * Prices a position in two parts and joins them: the engine prices the product from the stored
 * input, and the extras are built here from the design's measures and the catalogue. The extras
 * come as shutter and drive, extension profiles, then add-ons, and the combined result turns each
 * into a price line. Measures are in millimetres and become m² or metres before they are
 * multiplied by a price. Nothing is cached, so every call works the prices out again.
 */
#include "features/configurator/page/position_pricer.h"

#include "engine/money.h"
#include "engine/pricing.h"
#include "engine/pricing_input.h"
#include "engine/unit.h"
#include "features/configurator/page/position_names.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tesmaro {
namespace {

// Quantities take the same decimal rounding as money: to 0.01, halves away from zero.
double pricerHundredths(double value) { return roundCents(value); }

// The unit text an extra stores: the catalogue's "m2" reads "m²" on quotes.
std::string pricerExtraUnit(const std::string &articleUnit) { return articleUnit == "m2" ? "m²" : articleUnit; }

// Bridges the two string types: translated words come as QString, while the lines store UTF-8 in
// std::string.
std::string pricerText(const QString &value) { return value.toStdString(); }

// Quantity times price, to cents; without an article or a price, 0.
double pricerAmount(double qty, std::optional<double> unitPrice) {
    // A missing price gives 0 here, the same as a price of zero; whoever must tell the two apart
    // has to ask the article.
    return unitPrice ? roundCents(qty * *unitPrice) : 0.0;
}

// Hands the pointer back so that the check can run inside the initialiser list, before anything
// reads the catalogue.
std::shared_ptr<const Catalog> pricerCatalogRequired(std::shared_ptr<const Catalog> catalog) {
    if (!catalog) throw std::invalid_argument("PositionPricer needs a catalogue");
    return catalog;
}

} // namespace

// The catalogue member is declared first and so is set first; the input's initialiser already
// reads the panel and the norms through it. The system is copied, not moved, because its id is
// still needed for the norms in the same argument list.
PositionPricer::PositionPricer(std::shared_ptr<const Catalog> catalog, Design design, SystemRef system, GlassRef glass,
                               ColorRef colorIn, ColorRef colorOut, std::string kind, int qty, ExtraIds extraIds)
    : _catalog(pricerCatalogRequired(std::move(catalog))),
      _input(std::move(design), system, qty, std::move(glass), _catalog->panel(), std::move(colorIn),
             std::move(colorOut), _catalog->normsFor(system.id)),
      _kind(std::move(kind)), _extraIds(std::move(extraIds)) {}

Quote1 PositionPricer::base() const { return priceProduct(_input); }

std::optional<CatalogArticle> PositionPricer::shutterArticle() const {
    const auto &shutter = design().shutter();
    if (!shutter) return std::nullopt;
    const auto &shutters = _catalog->shutters();
    if (shutter->articleId()) {
        // An id the catalogue no longer lists is not an error here: the search falls through to
        // the first shutter.
        const auto found = std::find_if(shutters.begin(), shutters.end(),
                                        [&](const CatalogArticle &a) { return a.id == *shutter->articleId(); });
        if (found != shutters.end()) return *found;
    }
    if (shutters.empty()) return std::nullopt;
    return shutters.front();
}

std::vector<ItemExtra> PositionPricer::shutterExtras(const S &s) const {
    const auto &shutter = design().shutter();
    if (!shutter) return {};
    const auto article = shutterArticle();

    // The shutter covers the side extensions and what lies above the window too. With a width of
    // 1200 plus 50 on each side, and a height of 1400 plus 200 above, it is 1300 by 1600 mm, or
    // 2.08 m².
    const double width = design().width() + design().extLeft() + design().extRight();
    const double area = std::max(pricerHundredths(width * (design().height() + design().above()) / 1'000'000.0), 0.0);
    // Without an article the line is still measured by area, at price 0. This also means that the
    // article's unit is read further down only when there is an article.
    const bool perArea = !article || article->unit == "m2";
    const double qty = perArea ? area : 1.0;

    std::string name;
    if (shutter->raff()) {
        name = "Raff store";
    } else if (article) {
        name = article->name;
    } else {
        name = pricerText(s.t(QStringLiteral("Roletë"), QStringLiteral("Roller shutter"), QStringLiteral("Roletna")));
    }
    // A catalogue whose colours are all switched off names the shutter alone.
    if (!_catalog->colors().empty()) {
        // A shutter without a colour of its own is named with the outside colour of the position.
        name += " · " + _catalog->color(shutter->colorId().value_or(colorOut().id)).name;
    }

    std::vector<ItemExtra> lines;
    // An article without a cost is stored here with cost 0, since the field cannot say "unknown";
    // result() asks the catalogue again to tell the two apart.
    lines.push_back(ItemExtra{
        .kind = "shutter",
        .name = std::move(name),
        .qty = qty,
        .unit = perArea ? "m²" : article->unit,
        .price = article ? pricerAmount(qty, article->sellPrice) : 0.0,
        .cost = article ? pricerAmount(qty, article->costPrice) : 0.0,
        .articleId = article ? std::optional(article->id) : std::nullopt,
    });

    // The drive is one piece whatever the size of the shutter. If the catalogue has no article for
    // it, the line stays, with its name and a price of 0.
    const auto drive = _catalog->shutterDrive(shutter->drive());
    const QString side = shutter->side() == "left"
                             ? s.t(QStringLiteral("majtas"), QStringLiteral("left"), QStringLiteral("levo"))
                             : s.t(QStringLiteral("djathtas"), QStringLiteral("right"), QStringLiteral("desno"));
    lines.push_back(ItemExtra{
        .kind = "shutter_drive",
        .name = pricerText(shutterDriveName(s, shutter->drive()) + QStringLiteral(" · ") + side),
        .qty = 1,
        .unit = "pcs",
        .price = drive ? roundCents(drive->sellPrice) : 0.0,
        .cost = drive ? pricerAmount(1, drive->costPrice) : 0.0,
        .articleId = drive ? std::optional(drive->id) : std::nullopt,
    });
    return lines;
}

std::vector<ItemExtra> PositionPricer::extensionExtras(const S &s) const {
    if (design().shutterOnly()) return {};
    // The upright profiles run past the top and bottom ones, while those keep the bare width. A
    // height of 1400 with 50 on top and 30 below gives sides of 1480 mm.
    const double sideLength = design().height() + design().extTop() + design().extBottom();
    struct SideProfile {
        const char *side;
        double size;
        double length;
    };
    const SideProfile sides[] = {
        {"bottom", design().extBottom(), design().width()},
        {"top", design().extTop(), design().width()},
        {"left", design().extLeft(), sideLength},
        {"right", design().extRight(), sideLength},
    };
    std::vector<ItemExtra> lines;
    for (const auto &[side, size, length] : sides) {
        // Written as a negation so that a size that is not a number is skipped along with zero and
        // negative ones.
        if (!(size > 0)) continue;
        const auto article = _catalog->extension(size);
        // Millimetres are rounded to whole centimetres and then turned into metres: 1234 becomes
        // 123, then 1.23.
        const double qty = std::round(length / 10.0) / 100.0;
        std::string profile;
        if (article) {
            profile = article->name;
        } else {
            // With no article to give a name, the size goes into the text, rounded to whole
            // millimetres.
            const QString mm = QString::number(std::llround(size));
            profile = pricerText(s.t(QStringLiteral("Profil shtesë %1 mm").arg(mm),
                                     QStringLiteral("Extension profile %1 mm").arg(mm),
                                     QStringLiteral("Proširni profil %1 mm").arg(mm)));
        }
        lines.push_back(ItemExtra{
            .kind = "extension",
            .name = profile + " · " + pricerText(extensionSide(s, QString::fromLatin1(side))),
            .qty = qty,
            .unit = "m",
            .price = article ? pricerAmount(qty, article->sellPrice) : 0.0,
            .cost = article ? pricerAmount(qty, article->costPrice) : 0.0,
            .articleId = article ? std::optional(article->id) : std::nullopt,
        });
    }
    return lines;
}

// For a window of 1200 by 1400 mm, an add-on sold by m² takes 1.68, one sold by the metre takes
// 1.2, and a sill takes 1.3 because 100 mm are added to its width. Any other unit counts as one
// piece.
double PositionPricer::extraQty(const CatalogArticle &article) const {
    const double w = design().width();
    const double h = design().height();
    double qty = 1;
    if (article.unit == "m2") {
        qty = w * h / 1'000'000.0;
    } else if (article.unit == "m") {
        qty = article.kind == "sill" ? (w + 100) / 1000.0 : w / 1000.0;
    }
    return pricerHundredths(qty);
}

std::vector<ItemExtra> PositionPricer::extras(const S &s) const {
    std::vector<ItemExtra> lines = shutterExtras(s);
    auto extensions = extensionExtras(s);
    lines.insert(lines.end(), std::make_move_iterator(extensions.begin()), std::make_move_iterator(extensions.end()));
    if (design().shutterOnly()) return lines;
    // Walking the catalogue instead of the chosen ids gives the lines a fixed order and passes
    // over ids that are not among the add-ons.
    for (const auto &article : _catalog->addOns()) {
        if (!_extraIds.contains(article.id)) continue;
        const double qty = extraQty(article);
        lines.push_back(ItemExtra{
            .kind = article.kind,
            .name = article.name,
            .qty = qty,
            .unit = pricerExtraUnit(article.unit),
            .price = pricerAmount(qty, article.sellPrice),
            .cost = pricerAmount(qty, article.costPrice.value_or(0)),
            .articleId = article.id,
        });
    }
    return lines;
}

Quote1 PositionPricer::result(const S &s) const {
    Quote1 quote = base();
    const auto added = extras(s);
    if (added.empty()) return quote;

    double prices = 0;
    double costs = 0;
    bool costsKnown = true;
    for (const auto &extra : added) {
        std::optional<Unit> unit;
        // A line of an article without a cost has no cost, and neither has the position: an
        // unknown cost is never counted as 0. A line without an article costs nothing.
        bool costKnown = true;
        if (extra.articleId) {
            const auto article = _catalog->article(*extra.articleId);
            // The unit is read from the article, not from the extra, whose text may already have
            // been changed from "m2" to "m²". A line without an article counts in pieces.
            if (article) unit = unitFromName(article->unit);
            costKnown = article && article->costPrice.has_value();
        }
        costsKnown = costsKnown && costKnown;
        // Once the product's own cost is unknown, the extras show no cost either, even where their
        // articles have one.
        quote.lines.emplace_back(extra.name, extra.qty, unit.value_or(Unit::pcs), extra.price, extra.articleId,
                                 quote.cost && costKnown ? std::optional(extra.cost) : std::nullopt);
        prices += extra.price;
        costs += extra.cost;
    }
    // The sums go to cents once more: added in binary, 97.00 + 85.00 + 0.10 need not stay cents.
    quote.total = roundCents(quote.total + prices);
    // One article without a cost is enough to leave the whole position without one, while the
    // total price still counts its line.
    quote.cost = quote.cost && costsKnown ? std::optional(roundCents(*quote.cost + costs)) : std::nullopt;
    return quote;
}

} // namespace tesmaro
