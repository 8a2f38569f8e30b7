#pragma once

// A small catalogue for the configurator's tests: two systems, three glasses (the second a
// Low-E one), two colours, a roller shutter, the motor, an insect screen, a sill and the 50 mm
// extension profile.
#include "data/catalog/catalog.h"

#include <memory>

namespace tesmaro::test {

inline CatalogArticle configuratorArticle(std::string id, std::string code, std::string name, std::string kind,
                                          std::string unit, double sell) {
    return CatalogArticle{.id = std::move(id), .code = std::move(code), .name = std::move(name),
                          .kind = std::move(kind), .unit = std::move(unit), .sellPrice = sell, .costPrice = sell / 2};
}

// `badNorm`: the sill has a quantity formula of the first system that cannot be evaluated.
// `bare`: no colours at all.
inline std::shared_ptr<const Catalog> configuratorCatalog(bool demo = false, bool withShutter = true,
                                                          bool badNorm = false, bool bare = false) {
    Catalog::Contents c;
    c.systemsRaw.push_back(CatalogSystem{.uf = 1.3, .id = "sys-70", .name = "PVC 70"});
    c.systemsRaw.push_back(CatalogSystem{.uf = 1.6, .id = "sys-al", .name = "Alu 65"});
    c.articles.push_back(configuratorArticle("frame", "F-70", "Frame 70", "frame", "m", 7.5));
    c.articles.back().systemId = "sys-70";
    if (withShutter) {
        c.articles.push_back(configuratorArticle("rol", "ROL-PVC", "Roller PVC", "shutter", "m2", 50));
        c.articles.push_back(configuratorArticle("mot", "ROL-MOT", "Motor", "shutter_drive", "pcs", 80));
    }
    c.articles.push_back(configuratorArticle("net", "NET-1", "Insect screen", "mosquito_net", "m2", 20));
    c.articles.push_back(configuratorArticle("sill", "SILL-1", "Outer sill", "sill", "m", 12));
    c.articles.push_back(configuratorArticle("ext50", "EXT-50", "Extension 50", "extension", "m", 6));
    c.glasses.emplace_back(false, 2.8, "g-float", "4/16/4 Float", 20, 12, 0.3);
    c.glasses.emplace_back(false, 1.1, "g-lowe", "4/16/4 Low-E", 30, 18, 0.3);
    c.glasses.emplace_back(true, 1.0, "g-matt", "4 MATT / 16 / 4 Low-E", 36, 20, 0.3);
    if (!bare) {
        c.colors.emplace_back("c-white", "White", 0);
        c.colors.emplace_back("c-anth", "Anthracite", 18);
    }
    if (badNorm) {
        c.norms.push_back(CatalogNorm{.id = "n-bad", .articleId = "sill", .qtyFormula = "W * (", .systemId = "sys-70"});
    }
    c.colorHex["c-white"] = 0xFFFFFFFFu;
    c.colorHex["c-anth"] = 0xFF383E42u;
    c.isDemo = demo;
    return std::make_shared<const Catalog>(std::move(c));
}

} // namespace tesmaro::test
