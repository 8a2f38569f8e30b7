/*
 * Checks the heat-loss coefficient and the weight that thermalOf derives from a window design,
 * against figures whose sums stand beside many of them. Each test makes a SystemRef with
 * systemWith and a Design, and rate lays that design out with Construction::of before thermalOf
 * reads it. Designs are given in millimetres, while the sums use square metres and metres. A
 * missing or unusable coefficient has to surface as an empty uw, never as a number. The expected
 * figures rest on the default SystemGeometry and the two glass constants, so changing either means
 * working the sums out again.
 */
#include "engine/thermal.h"

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

// The weight tests depend on the name: 4 + 4 mm of glass at 2.5 kg per mm gives 20 kg/m², and the
// 16 between the slashes adds nothing. The Uw sums use the 1.1.
const GlassRef kThermalFloat(false, 1.1, "g-float", "4mm Float / 16 / 4mm Float", 30, 18, 0.4);
// Panel leaves take their coefficient 1.4 from here; the weight tests count 12 kg/m² for them.
const GlassRef kThermalPanel(false, 1.4, "demo-pn", "Panel PVC 24 mm", 45, 26, 0.3);

// An empty uf stands for a system without a frame coefficient. Roles absent from profiles are
// weighed with default kg per metre, so a test names just the articles it wants to change.
SystemRef systemWith(std::optional<double> uf, std::map<PieceRole, ArticleRef> profiles = {},
                     SystemGeometry geometry = SystemGeometry()) {
    return SystemRef(uf, "s70", "Series 70", geometry, PriceMode::costPlus, std::move(profiles));
}

ArticleRef profileOf(std::optional<double> kgPerMetre) {
    return ArticleRef(kgPerMetre, "a-frame", "PR-70", "Frame 70", Unit::m, 7.8, 4.5, 0, std::nullopt, true);
}

// Without a glassId the leaf is rated with the position's glass; with one, the id is looked up in
// the map given to rate.
LeafPtr glazedLeaf(const std::string &id, Opening opening, Fill fill = Fill::glass,
             std::optional<std::string> glassId = std::nullopt) {
    return std::make_shared<const Leaf>(id, opening, fill, std::nullopt, std::move(glassId));
}

// Two tilt-and-turn sashes side by side, 1300 × 1400, the second with a glass of its own.
Design twoSashes(std::optional<std::string> secondGlass) {
    auto root = std::make_shared<const Division>(
        "S1", SplitAxis::vertical,
        std::vector<Part>{{650, glazedLeaf("A1", Opening::tiltTurnLeft)},
                          {650, glazedLeaf("A2", Opening::tiltTurnRight, Fill::glass, std::move(secondGlass))}});
    return Design(1300, 1400, root);
}

// The layout uses the geometry of the same system that thermalOf receives, so areas and
// coefficients belong together. To test a position without glass, pass std::nullopt: leaving the
// argument out gives kThermalFloat.
Thermal rate(const Design &design, const SystemRef &system, const std::optional<GlassRef> &glass = kThermalFloat,
             const GlassById &glassById = {}, const GlassRef &panel = kThermalPanel) {
    return thermalOf(Construction::of(design, system.geometry), system, glass, glassById, panel);
}

TEST(ThermalUw, SingleTiltTurnWindow) {
    // Aw 1.2, Ag 0.736 × 0.936 = 0.688896, edge (736 + 936) × 2 = 3.344 m:
    // (0.688896 × 1.1 + 0.511104 × 1.3 + 3.344 × 0.04) ÷ 1.2 = 1.5559808 ÷ 1.2
    const auto t = rate(Design::single(1000, 1200), systemWith(1.3));
    ASSERT_TRUE(t.uw);
    EXPECT_NEAR(*t.uw, 1.29665066666667, 1e-12);
    // The same figure to four decimals: 1.2967 − 1.2966507 is about 0.0000493, just inside the
    // tolerance.
    EXPECT_NEAR(*t.uw, 1.2967, 5e-5);
    EXPECT_EQ(t.uf, 1.3);
    EXPECT_EQ(t.ug, 1.1);
    EXPECT_EQ(t.up, std::nullopt);
}

TEST(ThermalUw, SystemWithoutUfRatesNoWindowButReportsTheGlass) {
    const auto t = rate(Design::single(1000, 1200), systemWith(std::nullopt));
    EXPECT_EQ(t.uw, std::nullopt);
    EXPECT_EQ(t.uf, std::nullopt);
    EXPECT_EQ(t.ug, 1.1);
    EXPECT_EQ(t.up, std::nullopt);
}

// Uf has to be above zero to count. For 0 and −1 the window stays unrated, yet uf comes back as
// given, so a filled uf is no sign that uw is filled too.
TEST(ThermalUw, UnusableUfIsReportedUnchangedButRatesNothing) {
    for (const double uf : {0.0, -1.0}) {
        SCOPED_TRACE(uf);
        const auto t = rate(Design::single(1000, 1200), systemWith(uf));
        EXPECT_EQ(t.uw, std::nullopt);
        EXPECT_EQ(t.uf, uf);
        EXPECT_EQ(t.ug, 1.1);
    }
}

TEST(ThermalUw, PanelLeafHasNoGlassEdge) {
    // (0.688896 × 1.4 + 0.511104 × 1.3) ÷ 1.2, no ψ term
    const auto t = rate(Design(1000, 1200, glazedLeaf("A1", Opening::tiltTurnRight, Fill::panel)), systemWith(1.3));
    ASSERT_TRUE(t.uw);
    EXPECT_NEAR(*t.uw, 1.357408, 1e-12);
    EXPECT_EQ(t.ug, std::nullopt);
    EXPECT_EQ(t.up, 1.4);
}

// The glass passed to rate plays no part: a design with nothing but a panel reports no ug, and
// without a coefficient on the panel there is no up either.
TEST(ThermalUw, PanelWithoutCoefficientLeavesUwNone) {
    const GlassRef bare(false, std::nullopt, "demo-pn", "Panel PVC 24 mm", 45, 26, 0.3);
    const auto t = rate(Design(1000, 1200, glazedLeaf("A1", Opening::tiltTurnRight, Fill::panel)), systemWith(1.3), kThermalFloat,
                        {}, bare);
    EXPECT_EQ(t.uw, std::nullopt);
    EXPECT_EQ(t.ug, std::nullopt);
    EXPECT_EQ(t.up, std::nullopt);
}

TEST(ThermalUw, EachLeafWeighsItsOwnGlass) {
    // each glass box 408 × 1136: Ag 0.463488, edge 3.088 m; Aw 1.82
    // (0.463488 × 1.1 + 0.463488 × 0.7 + (1.82 − 0.926976) × 1.3 + 6.176 × 0.04) ÷ 1.82
    const GlassById byId{{"g-warm", GlassRef(false, 0.7, "g-warm", "4mm / 16 / 4mm / 16 / 4mm", 55, 33, 0.4)}};
    const auto t = rate(twoSashes("g-warm"), systemWith(1.3), kThermalFloat, byId);
    ASSERT_TRUE(t.uw);
    EXPECT_NEAR(*t.uw, 1.23200527472527, 1e-12);
    EXPECT_EQ(t.ug, 1.1); // the first glass met
}

// One leaf without a Ug above zero leaves the whole window unrated; no average over the other leaf
// takes its place.
TEST(ThermalUw, ALeafWithoutUsableCoefficientLeavesUwNone) {
    const struct {
        const char *trace;
        std::optional<double> ug;
    } cases[] = {{"no ug", std::nullopt}, {"ug 0", 0.0}, {"ug below 0", -0.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        const GlassById byId{{"g-odd", GlassRef(false, c.ug, "g-odd", "Odd", 30, 18, 0.4)}};
        // the second leaf fails: the first leaf's glass is still reported
        const auto late = rate(twoSashes("g-odd"), systemWith(1.3), kThermalFloat, byId);
        EXPECT_EQ(late.uw, std::nullopt);
        EXPECT_EQ(late.ug, 1.1);
    }
    // the first leaf fails: ug falls back to the position's glass
    const auto root = std::make_shared<const Division>(
        "S1", SplitAxis::vertical,
        std::vector<Part>{{650, glazedLeaf("A1", Opening::tiltTurnLeft, Fill::glass, "g-odd")},
                          {650, glazedLeaf("A2", Opening::tiltTurnRight)}});
    const GlassById byId{{"g-odd", GlassRef(false, std::nullopt, "g-odd", "Odd", 30, 18, 0.4)}};
    const auto early = rate(Design(1300, 1400, root), systemWith(1.3), kThermalFloat, byId);
    EXPECT_EQ(early.uw, std::nullopt);
    EXPECT_EQ(early.ug, 1.1);
}

TEST(ThermalUw, NoPositionGlassLeavesGlassLeavesUnrated) {
    const auto t = rate(Design::single(1000, 1200), systemWith(1.3), std::nullopt);
    EXPECT_EQ(t.uw, std::nullopt);
    EXPECT_EQ(t.ug, std::nullopt);
}

// No map is passed, so g-gone cannot be found. The second leaf then falls back to 1.1 as if it had
// no id, instead of emptying uw as an unusable coefficient does.
TEST(ThermalUw, GlassIdMissingFromTheMapUsesThePositionsGlass) {
    const auto withUnknown = rate(twoSashes("g-gone"), systemWith(1.3));
    const auto plain = rate(twoSashes(std::nullopt), systemWith(1.3));
    ASSERT_TRUE(withUnknown.uw && plain.uw);
    EXPECT_DOUBLE_EQ(*withUnknown.uw, *plain.uw);
}

TEST(ThermalUw, GlazingThatFillsTheWholeFrameIsNotRated) {
    // no frame face: a fixed light's glazing opening is the whole outer rectangle
    const SystemGeometry flush(0, 84, 76, 8, 0, 3, 2, 12, 12, 25, true);
    // Ug and Uf are both usable here, so the empty uw comes from the geometry alone: the glass
    // takes all 1.2 m² and leaves no area for the frame term.
    const auto t = rate(Design::single(1000, 1200, Opening::fixed), systemWith(1.3, {}, flush));
    EXPECT_EQ(t.uw, std::nullopt);
    EXPECT_EQ(t.ug, 1.1);
}

TEST(ThermalWeight, SingleWindowWithDefaultProfileWeights) {
    // pane 0.712 × 0.912 × 20 = 12.98688; frame 4.424 × 1.25; sash 3.976 × 1.35; beads 3.344 × 0.22;
    // reinforcement 7.952 × 1.5; hardware 2
    const auto t = rate(Design::single(1000, 1200), systemWith(1.3));
    EXPECT_NEAR(t.weightKg, 38.54816, 1e-9);
}

TEST(ThermalWeight, ProfileArticleWeightReplacesTheDefault) {
    // frame at 2 kg/m instead of 1.25: 4.424 × 0.75 more
    const auto weighed = rate(Design::single(1000, 1200), systemWith(1.3, {{PieceRole::frame, profileOf(2.0)}}));
    // The extra is 3.318 kg, 41.86616 kg in all; sash, beads and reinforcement keep their defaults
    // because the map names the frame alone.
    EXPECT_NEAR(weighed.weightKg, 38.54816 + 4.424 * 0.75, 1e-9);
    // an article without weight keeps the default
    const auto unweighed =
        rate(Design::single(1000, 1200), systemWith(1.3, {{PieceRole::frame, profileOf(std::nullopt)}}));
    EXPECT_NEAR(unweighed.weightKg, 38.54816, 1e-9);
}

// The fill changes the pane term and nothing else, so both designs share the profile sum. 6 + 6 mm
// of glass gives 30 kg/m², and the final 4 is 2 kg of hardware for each sash.
TEST(ThermalWeight, PanesWeighTheirOwnGlassOrPanel) {
    // panes 384 × 1112 = 0.427008 m² each; profiles: frame 5.424 m, mullion 1.276, sash 7.44,
    // beads 6.176, reinforcement 5.2 + 1.226 + 6.992 = 13.418
    const double profiles = 5.424 * 1.25 + 1.276 * 1.4 + 7.44 * 1.35 + 6.176 * 0.22 + 13.418 * 1.5;
    const GlassById byId{{"g-solar", GlassRef(false, 1.0, "g-solar", "6mm Solar / 16 / 6mm Low-E", 60, 36, 0.4)}};
    const auto own = rate(twoSashes("g-solar"), systemWith(1.3), kThermalFloat, byId);
    EXPECT_NEAR(own.weightKg, 0.427008 * 20 + 0.427008 * 30 + profiles + 4, 1e-9);

    const auto root = std::make_shared<const Division>(
        "S1", SplitAxis::vertical,
        std::vector<Part>{{650, glazedLeaf("A1", Opening::tiltTurnLeft)},
                          {650, glazedLeaf("A2", Opening::tiltTurnRight, Fill::panel)}});
    const auto panel = rate(Design(1300, 1400, root), systemWith(1.3));
    EXPECT_NEAR(panel.weightKg, 0.427008 * 20 + 0.427008 * 12 + profiles + 4, 1e-9);
}

// The weight does not need a rated window: the same input leaves uw empty, yet the weight is
// complete.
TEST(ThermalWeight, WithoutAnyGlassAPaneReadsTheEmptyName) {
    // the empty name gives 20 kg/m², the same as 4 + 4 mm
    const auto t = rate(Design::single(1000, 1200), systemWith(1.3), std::nullopt);
    EXPECT_NEAR(t.weightKg, 38.54816, 1e-9);
}

// uf is empty although the system has 1.3: with no window in the design, the system's value is not
// passed through.
TEST(Thermal, ShutterOnlyDesignWeighsNothing) {
    const Shutter shutter(false, "right", ShutterMount::top, 200, ShutterDrive::strap, std::nullopt, std::nullopt);
    const auto t = rate(Design::shutterAlone(shutter, 1200, 1400), systemWith(1.3));
    EXPECT_EQ(t.weightKg, 0);
    EXPECT_EQ(t.uw, std::nullopt);
    EXPECT_EQ(t.uf, std::nullopt);
    EXPECT_EQ(t.ug, std::nullopt);
    EXPECT_EQ(t.up, std::nullopt);
}

} // namespace
} // namespace tesmaro
