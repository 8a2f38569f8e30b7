#pragma once

#include "engine/color_ref.h"
#include "engine/glass_ref.h"
#include "engine/norm_rule.h"
#include "engine/shutter.h"
#include "engine/system_ref.h"
#include "data/catalog/catalog_article.h"
#include "data/catalog/catalog_norm.h"
#include "data/catalog/catalog_system.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

// The company catalogue in memory, with the price references derived from its rows once and the
// lookups that configurator, documents, production and catalogue screens need. Never changed
// after construction; the process-wide current one is replaced as a whole.
class Catalog {
public:
    // The constructor's named arguments.
    struct Contents {
        std::vector<CatalogSystem> systemsRaw{};  // catalogue order
        std::vector<CatalogArticle> articles{};   // active articles, catalogue order
        std::vector<GlassRef> glasses{};          // favourites first
        std::vector<ColorRef> colors{};
        std::map<std::string, std::uint32_t, std::less<>> colorHex{};  // colour id → ARGB
        std::vector<CatalogNorm> norms{};
        bool isDemo = false;
    };

    explicit Catalog(Contents contents);

    // The built-in demo catalogue, built anew from constant data at every call.
    [[nodiscard]] static Catalog demo();

    // The catalogue every screen prices and draws with; a demo catalogue until replaced.
    [[nodiscard]] static std::shared_ptr<const Catalog> current();
    // Replaces the current catalogue; holders of the previous one keep it. Null is refused.
    static void setCurrent(std::shared_ptr<const Catalog> catalog);

    [[nodiscard]] const std::vector<CatalogSystem> &systemsRaw() const { return _c.systemsRaw; }
    [[nodiscard]] const std::vector<CatalogArticle> &articles() const { return _c.articles; }
    [[nodiscard]] const std::vector<GlassRef> &glasses() const { return _c.glasses; }
    [[nodiscard]] const std::vector<ColorRef> &colors() const { return _c.colors; }
    [[nodiscard]] const std::map<std::string, std::uint32_t, std::less<>> &colorHex() const { return _c.colorHex; }
    [[nodiscard]] const std::vector<CatalogNorm> &norms() const { return _c.norms; }
    // True only for the built-in demo; the configurator then shows its notice.
    [[nodiscard]] bool isDemo() const { return _c.isDemo; }

    // One price reference per system, in the order of `systemsRaw`.
    [[nodiscard]] const std::vector<SystemRef> &systems() const { return _systems; }
    // The reference every panel pane is priced with.
    [[nodiscard]] const GlassRef &panel() const { return _panel; }

    // The first colour with the id, else the first colour of the catalogue.
    [[nodiscard]] ColorRef color(std::string_view id) const;
    // The article with the id; when ids repeat, the first one in catalogue order.
    [[nodiscard]] std::optional<CatalogArticle> article(std::string_view id) const;
    // Articles of kind "shutter"; the first is a position's default shutter.
    [[nodiscard]] const std::vector<CatalogArticle> &shutters() const { return _shutters; }
    // Shutters and add-ons ("blind", "mosquito_net", "sill"), in article order.
    [[nodiscard]] const std::vector<CatalogArticle> &extras() const { return _extras; }
    [[nodiscard]] const std::vector<CatalogArticle> &addOns() const { return _addOns; }
    // None for a strap; the motor "ROL-MOT", or with remote control "ROL-MOT-RC".
    [[nodiscard]] std::optional<CatalogArticle> shutterDrive(ShutterDrive drive) const;
    // The extension profile "EXT-" + the width rounded to whole mm (halves away from zero).
    [[nodiscard]] std::optional<CatalogArticle> extension(double widthMm) const;
    // The norm rules of a system, in norm order; empty for an unknown id.
    [[nodiscard]] const std::vector<NormRule> &normsFor(std::string_view systemId) const;

private:
    [[nodiscard]] std::optional<CatalogArticle> firstWithCode(std::string_view code) const;

    Contents _c;
    std::map<std::string, std::size_t, std::less<>> _articleIndex;
    std::vector<SystemRef> _systems;
    GlassRef _panel;
    std::map<std::string, std::vector<NormRule>, std::less<>> _norms;
    std::vector<CatalogArticle> _shutters;
    std::vector<CatalogArticle> _extras;
    std::vector<CatalogArticle> _addOns;
};

} // namespace tesmaro
