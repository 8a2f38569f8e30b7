/*
 * Computes the weight of one unit and its heat loss coefficient Uw from a finished construction.
 * Weight adds up panes, profile pieces and a fixed amount per sash. Uw is an average over the
 * window's area, with the glass edge added as a loss per metre. Missing data is treated
 * differently in each: weight falls back to default figures, while Uw is left empty.
 */
#include "engine/thermal.h"

#include "engine/glass_weight.h"

#include <string>

namespace tesmaro {
namespace {

constexpr double kPanelKgPerM2 = 12;
constexpr double kHardwareKgPerSash = 2;
constexpr double kGlassEdgePsi = 0.04; // W/(m·K) along every glazing opening with glass

// kg per metre of a role whose profile article has no weight.
double defaultKgPerMetre(PieceRole role) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new role here; until it gets a case it weighs 0.
    switch (role) {
    case PieceRole::frame: return 1.25;
    case PieceRole::sash: return 1.35;
    case PieceRole::mullion: return 1.4;
    case PieceRole::transom: return 1.4;
    case PieceRole::adapter: return 0.9;
    case PieceRole::bead: return 0.22;
    case PieceRole::reinforcement: return 1.5;
    case PieceRole::threshold: return 0.9;
    }
    return 0;
}

// The glass of a leaf or pane: its own when the map has it, else the position's.
const GlassRef *glassFor(const std::optional<std::string> &glassId, const std::optional<GlassRef> &glass,
                         const GlassById &glassById) {
    if (glassId) {
        const auto found = glassById.find(*glassId);
        if (found != glassById.end()) return &found->second;
    }
    return glass ? &*glass : nullptr;
}

// Lengths are in millimetres, hence the divisions: a 1000 x 500 panel is 0.5 m² and weighs 6 kg,
// and a 1200 mm frame piece without an article weight counts 1.2 x 1.25 = 1.5 kg.
double weightOf(const Construction &construction, const SystemRef &system, const std::optional<GlassRef> &glass,
                const GlassById &glassById) {
    double fills = 0;
    for (const auto &pane : construction.panes()) {
        const double area = pane.width * pane.height / 1'000'000;
        if (pane.panel) {
            fills += area * kPanelKgPerM2;
        } else {
            const GlassRef *ref = glassFor(pane.glassId, glass, glassById);
            // Without a glass the weight is looked up with an empty name.
            fills += area * glassWeightM2(ref ? std::string_view(ref->name) : std::string_view());
        }
    }
    double profiles = 0;
    for (const auto &piece : construction.pieces()) {
        const auto article = system.profiles.find(piece.role);
        const bool weighed = article != system.profiles.end() && article->second.weightPerUnit.has_value();
        const double kgPerMetre = weighed ? *article->second.weightPerUnit : defaultKgPerMetre(piece.role);
        profiles += piece.length / 1000 * kgPerMetre;
    }
    return fills + profiles + kHardwareKgPerSash * construction.sashCount();
}

} // namespace

Thermal thermalOf(const Construction &construction, const SystemRef &system, const std::optional<GlassRef> &glass,
                  const GlassById &glassById, const GlassRef &panel) {
    // A shutter without a window has nothing to rate, so it returns before any weight is added.
    if (construction.design().shutterOnly()) return Thermal(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);

    const double weightKg = weightOf(construction, system, glass, glassById);
    const std::optional<double> uf = system.uf;
    std::optional<double> uw;
    std::optional<double> ug;
    std::optional<double> up;

    const auto &layouts = construction.leafLayouts();
    if (uf && *uf > 0 && !layouts.empty()) {
        const auto &design = construction.design();
        const double aw = design.width() * design.height() / 1'000'000;
        double weighted = 0;
        double filled = 0;
        double edge = 0;
        bool rated = true;
        for (const auto &layout : layouts) {
            const bool isPanel = layout.leaf->fill() == Fill::panel;
            std::optional<double> coefficient;
            if (isPanel) {
                coefficient = panel.ug;
            } else if (const GlassRef *ref = glassFor(layout.leaf->glassId(), glass, glassById)) {
                coefficient = ref->ug;
            }
            // one leaf that cannot be rated leaves the whole window unrated
            if (!coefficient || !(*coefficient > 0)) {
                // Only Uw is lost; a Ug or Up taken from an earlier leaf is still returned.
                rated = false;
                break;
            }
            const double ag = layout.glass.w * layout.glass.h / 1'000'000;
            weighted += ag * *coefficient;
            filled += ag;
            if (isPanel) {
                if (!up) up = coefficient;
            } else {
                if (!ug) ug = coefficient;
                // Perimeter of the glass in metres; panels add no edge loss.
                edge += (layout.glass.w + layout.glass.h) * 2 / 1000;
            }
        }
        // What the fills leave free counts as frame, so they must cover less than the whole
        // window. Example: 1000 x 1000 with one 800 x 800 glass, Ug 1.1 and Uf 1.2, gives 0.704 +
        // 0.36 x 1.2 + 3.2 x 0.04 = 1.264.
        if (rated && aw > 0 && filled < aw) uw = (weighted + (aw - filled) * *uf + edge * kGlassEdgePsi) / aw;
    }

    bool anyGlass = false;
    for (const auto &layout : layouts) anyGlass = anyGlass || layout.leaf->fill() == Fill::glass;
    if (!anyGlass) {
        ug.reset();
    } else if (!ug) {
        // Reached when the loop was skipped or stopped before a glass leaf was rated; the
        // position's glass then stands in.
        ug = glass ? glass->ug : std::nullopt;
    }
    return Thermal(uw, uf, ug, up, weightKg);
}

} // namespace tesmaro
