#pragma once

#include "engine/unit.h"

#include <optional>
#include <string>
#include <utility>

namespace tesmaro {

// An article as priced, built by the catalogue from its row. Amounts in euro.
struct ArticleRef {
    std::optional<double> weightPerUnit; // kg per unit (per metre for profiles)
    std::string id;
    std::string code;                    // used in warnings
    std::string name;                    // the name of its price lines
    Unit unit;
    double sellPrice;                    // per unit
    std::optional<double> cost;          // per unit; none when costs were not loaded
    double wastePct;                     // added to every quantity of the article
    std::optional<int> barLength;        // mm, for articles counted in bars
    bool colorDependent;                 // the price carries the colour surcharge

    ArticleRef(std::optional<double> weightPerUnit, std::string id, std::string code, std::string name,
               Unit unit, double sellPrice, std::optional<double> cost, double wastePct,
               std::optional<int> barLength, bool colorDependent)
        : weightPerUnit(weightPerUnit), id(std::move(id)), code(std::move(code)), name(std::move(name)),
          unit(unit), sellPrice(sellPrice), cost(cost), wastePct(wastePct), barLength(barLength),
          colorDependent(colorDependent) {}
};

} // namespace tesmaro
