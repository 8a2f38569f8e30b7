/*
 * Turns raw catalogue contents into the lookups that pricing code reads, and holds the catalogue
 * in current use. The constructor does the derivation once: an id index, a profile set and norm
 * rules per system, the panel, and the lists of extras. After that the lookups only read, and a
 * missing entry gives a fallback or nullopt. A new catalogue takes effect by replacing the shared
 * pointer, not by changing the old object.
 */
#include "data/catalog/catalog.h"

#include "data/catalog/starter_catalog.h"

#include <cmath>
#include <stdexcept>

namespace tesmaro {
namespace {

// Kinds that are no profile, such as "panel" or "shutter", give nullopt and stay out of a system's
// profile map.
std::optional<PieceRole> profileRole(std::string_view kind) {
    if (kind == "frame") return PieceRole::frame;
    if (kind == "sash") return PieceRole::sash;
    if (kind == "mullion") return PieceRole::mullion;
    if (kind == "transom") return PieceRole::transom;
    if (kind == "glazing_bead") return PieceRole::bead;
    if (kind == "reinforcement") return PieceRole::reinforcement;
    if (kind == "threshold") return PieceRole::threshold;
    if (kind == "adapter") return PieceRole::adapter;
    return std::nullopt;
}

bool isAddOnKind(std::string_view kind) { return kind == "blind" || kind == "mosquito_net" || kind == "sill"; }

SystemRef systemRef(const CatalogSystem &system, const std::vector<CatalogArticle> &articles) {
    std::map<PieceRole, ArticleRef> profiles;
    std::optional<ArticleRef> lastMullion;
    bool hasTransom = false;
    for (const auto &article : articles) {
        if (article.systemId != system.id) continue;
        const auto role = profileRole(article.kind);
        if (!role) continue;
        // The last article of a role wins.
        profiles.insert_or_assign(*role, article.ref());
        if (*role == PieceRole::mullion) lastMullion = article.ref();
        if (*role == PieceRole::transom) hasTransom = true;
    }
    // Without a transom article, transoms are cut from the mullion profile.
    if (!hasTransom && lastMullion) profiles.insert_or_assign(PieceRole::transom, *lastMullion);
    return SystemRef(system.uf, system.id, system.name, system.geometry, PriceMode::costPlus, std::move(profiles));
}

// Used when the catalogue has no article of kind "panel".
GlassRef builtInPanel() {
    const auto &panel = StarterCatalog::panel();
    return GlassRef(false, std::nullopt, std::string(panel.id), std::string(panel.name), panel.priceM2, panel.costM2,
                    panel.minArea);
}

std::shared_ptr<const Catalog> &currentSlot() {
    static std::shared_ptr<const Catalog> slot;
    return slot;
}

} // namespace

// The order of the steps matters: the id index must be complete before the norms look up their
// articles.
Catalog::Catalog(Contents contents) : _c(std::move(contents)), _panel(builtInPanel()) {
    // When ids repeat, the first article is the one every lookup and every norm rule sees.
    for (std::size_t i = 0; i < _c.articles.size(); ++i) _articleIndex.try_emplace(_c.articles[i].id, i);

    for (const auto &system : _c.systemsRaw) _systems.push_back(systemRef(system, _c.articles));

    for (const auto &system : _c.systemsRaw) {
        std::vector<NormRule> rules;
        for (const auto &norm : _c.norms) {
            // A norm without a system id applies to every system, so its rule is added to each
            // system's list.
            if (norm.systemId && *norm.systemId != system.id) continue;
            const auto found = _articleIndex.find(norm.articleId);
            if (found == _articleIndex.end()) continue;  // switched-off articles drop their norms
            rules.emplace_back(_c.articles[found->second].ref(), norm.qtyFormula, norm.condition, norm.opening);
        }
        _norms.insert_or_assign(system.id, std::move(rules));
    }

    for (const auto &article : _c.articles) {
        if (article.kind == "panel") {
            // The first panel article replaces the built-in one, but the minimum area still comes
            // from the starter panel.
            _panel = GlassRef(false, article.uValue, article.id, article.name, article.sellPrice, article.costPrice,
                              StarterCatalog::panel().minArea);
            break;
        }
    }

    for (const auto &article : _c.articles) {
        const bool shutter = article.kind == "shutter";
        const bool addOn = isAddOnKind(article.kind);
        // A shutter lands in _shutters and _extras, a sill in _addOns and _extras; _extras thus
        // keeps both sorts in catalogue order.
        if (shutter) _shutters.push_back(article);
        if (shutter || addOn) _extras.push_back(article);
        if (addOn) _addOns.push_back(article);
    }
}

std::shared_ptr<const Catalog> Catalog::current() {
    auto &slot = currentSlot();
    // Until setCurrent is called, the first use creates the demo catalogue, and later calls share
    // it.
    if (!slot) slot = std::make_shared<const Catalog>(demo());
    return slot;
}

void Catalog::setCurrent(std::shared_ptr<const Catalog> catalog) {
    if (!catalog) throw std::invalid_argument("Catalog::setCurrent needs a catalogue");
    // Callers still holding the earlier pointer keep that catalogue alive and unchanged; later
    // calls of current() get the new one.
    currentSlot() = std::move(catalog);
}

// An unknown id gives the first colour instead of an error, so callers cannot tell a fallback from
// a hit except by comparing ids.
ColorRef Catalog::color(std::string_view id) const {
    for (const auto &color : _c.colors) {
        if (color.id == id) return color;
    }
    if (!_c.colors.empty()) return _c.colors.front();
    // A catalogue whose colours are all switched off: a nameless colour without surcharge.
    return ColorRef("", "", 0);
}

std::optional<CatalogArticle> Catalog::article(std::string_view id) const {
    const auto found = _articleIndex.find(id);
    if (found == _articleIndex.end()) return std::nullopt;
    return _c.articles[found->second];
}

std::optional<CatalogArticle> Catalog::firstWithCode(std::string_view code) const {
    for (const auto &article : _c.articles) {
        if (article.code == code) return article;
    }
    return std::nullopt;
}

std::optional<CatalogArticle> Catalog::shutterDrive(ShutterDrive drive) const {
    switch (drive) {
    // A strap has no article of its own. The other drives also give nullopt when the catalogue
    // lacks their code, so an empty result does not by itself mean strap.
    case ShutterDrive::strap: return std::nullopt;
    case ShutterDrive::motor: return firstWithCode("ROL-MOT");
    case ShutterDrive::remote: return firstWithCode("ROL-MOT-RC");
    }
    return std::nullopt;
}

std::optional<CatalogArticle> Catalog::extension(double widthMm) const {
    // llround gives no usable result for NaN, infinity or values beyond long long; the 1e12 bound
    // stays well inside that range.
    if (!std::isfinite(widthMm) || std::abs(widthMm) > 1e12) return std::nullopt;
    // The width is rounded to whole numbers first: 49.6 looks for "EXT-50".
    return firstWithCode("EXT-" + std::to_string(std::llround(widthMm)));
}

const std::vector<NormRule> &Catalog::normsFor(std::string_view systemId) const {
    // Static, so that the reference returned for an unknown system stays valid after the call.
    static const std::vector<NormRule> none;
    const auto found = _norms.find(systemId);
    return found == _norms.end() ? none : found->second;
}

} // namespace tesmaro
