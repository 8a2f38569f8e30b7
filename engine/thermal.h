#pragma once

#include "engine/construction.h"
#include "engine/glass_ref.h"
#include "engine/glass_weight.h" // the weight of a glass type by its name, which thermalOf uses
#include "engine/system_ref.h"

#include <optional>

namespace tesmaro {

// The customer's rating of a construction, at full precision; views format it.
struct Thermal {
    std::optional<double> uw; // whole window, W/(m²·K)
    std::optional<double> uf; // frame profile
    std::optional<double> ug; // the first glass met
    std::optional<double> up; // the first panel met
    double weightKg;

    Thermal(std::optional<double> uw, std::optional<double> uf, std::optional<double> ug, std::optional<double> up,
            double weightKg)
        : uw(uw), uf(uf), ug(ug), up(up), weightKg(weightKg) {}
};

// Uw, its coefficients and the weight of one unit. `glass` is the position's glass, used for every
// leaf without a glass of its own in `glassById`; `panel` is the catalogue's panel.
[[nodiscard]] Thermal thermalOf(const Construction &construction, const SystemRef &system,
                                const std::optional<GlassRef> &glass, const GlassById &glassById,
                                const GlassRef &panel);

} // namespace tesmaro
