#pragma once

#include "engine/article_ref.h"
#include "engine/cutting.h"
#include "engine/price_mode.h"
#include "engine/system_geometry.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tesmaro {

// A profile system as priced.
struct SystemRef {
    std::optional<double> uf;                 // W/(m²·K) of the frame profiles
    std::string id;
    std::string name;
    SystemGeometry geometry;                  // what the construction is laid out on
    PriceMode priceMode;                      // always costPlus
    std::map<PieceRole, ArticleRef> profiles; // a role without an entry has no profile article

    SystemRef(std::optional<double> uf, std::string id, std::string name, SystemGeometry geometry,
              PriceMode priceMode, std::map<PieceRole, ArticleRef> profiles)
        : uf(uf), id(std::move(id)), name(std::move(name)), geometry(std::move(geometry)), priceMode(priceMode),
          profiles(std::move(profiles)) {}
};

} // namespace tesmaro
