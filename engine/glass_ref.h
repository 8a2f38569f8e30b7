#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tesmaro {

// A glass type, or the panel (an opaque infill priced by area like glass).
struct GlassRef {
    bool isFavorite;
    std::optional<double> ug;     // W/(m²·K)
    std::string id;               // for the panel, the id of the panel article
    std::string name;             // also decides the drawing tint and the pane weight
    double priceM2;
    std::optional<double> costM2; // none when costs were not loaded or none is filled in
    double minArea;               // the least area charged for one pane, m²

    GlassRef(bool isFavorite, std::optional<double> ug, std::string id, std::string name, double priceM2,
             std::optional<double> costM2, double minArea)
        : isFavorite(isFavorite), ug(ug), id(std::move(id)), name(std::move(name)), priceM2(priceM2),
          costM2(costM2), minArea(minArea) {}
};

// Glasses for panes that carry a glass id of their own.
using GlassById = std::map<std::string, GlassRef, std::less<>>;

} // namespace tesmaro
