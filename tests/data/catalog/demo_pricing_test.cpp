#include "engine/pricing.h"
#include "engine/thermal.h"
#include "data/catalog/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tesmaro {
namespace {

const GlassRef &glassOf(const Catalog &catalog, std::string_view id) {
    const auto &glasses = catalog.glasses();
    return *std::find_if(glasses.begin(), glasses.end(), [&](const GlassRef &g) { return g.id == id; });
}

// A demo-catalogue window priced as the position pricer prices its base: PVC 70, one
// tilt-and-turn sash of 1000 × 1200, glass XH-02, white inside, anthracite (18 %) outside.
//
// Cut lengths (PVC 70 geometry): frame 4424 mm, sash 3976, beads 3344, reinforcement 7952;
// one pane of 712 × 912 = 0.649344 m². Colour factor 1.18 for colour-dependent profiles.
//   Rama PVC 70      4.424 × 1.06 = 4.68944 m × 7.80 × 1.18 = 43.16160576   cost × 4.90 = 22.978256
//   Krah PVC 70      3.976 × 1.06 = 4.21456 m × 8.60 × 1.18 = 42.76935488   cost × 5.40 = 22.758624
//   Llajsne PVC      3.344 × 1.08 = 3.61152 m × 1.40 × 1.18 =  5.96623104   cost × 0.80 =  2.889216
//   Armaturë         7.952 × 1.04 = 8.27008 m × 2.10        = 17.367168     cost × 1.30 = 10.751104
//   glass XH-02      0.649344 m² × 29.97                     = 19.46083968   cost × 17.98 = 11.67520512
//   Dorezë           HN = 1                   × 9.00         =  9            cost 4.20
//   Mekanizëm hap-kip N = 1 (tilt_turn)       × 38.00        = 38            cost 22
//   (Mekanizëm hapje, Bravë: no turn or door leaf, skipped)
//   Gomë EPDM        FL + ML + 2·SL = 4.424 + 0 + 7.952 = 12.376 × 1.05 = 12.9948 × 0.55 = 7.14714   cost 3.638544
//   Vida             1 + S = 2                × 3.50         =  7            cost 2.80
//   Prodhimi         1 + 0.5·S + 0.3·M = 1.5  × 18.00        = 27            cost 13.50
// total 216.87233936 → 216.87; cost 117.19094912 → 117.19.
TEST(DemoCatalogPricing, AWindowPricesToTheHandComputedTotal) {
    const auto demo = Catalog::demo();
    const auto &system = demo.systems().at(0);
    const PricingInput input(Design::single(1000, 1200, Opening::tiltTurnRight), system, 1,
                             glassOf(demo, "demo-XH-02"), demo.panel(), demo.color("demo-c-white"),
                             demo.color("demo-c-anth"), demo.normsFor(system.id));
    const auto quote = priceProduct(input);

    EXPECT_TRUE(quote.warnings.empty());
    EXPECT_DOUBLE_EQ(quote.total, 216.87);
    ASSERT_TRUE(quote.cost);
    EXPECT_DOUBLE_EQ(*quote.cost, 117.19);

    const struct {
        const char *name;
        double qty;
        double total;
    } lines[] = {
        {"Rama PVC 70", 4.68944, 43.16160576},
        {"Krah PVC 70", 4.21456, 42.76935488},
        {"Llajsne PVC", 3.61152, 5.96623104},
        {"Armaturë çeliku 1.5 mm", 8.27008, 17.367168},
        {"4mm Float / 16 / 4mm Low-E (CG Premium) · 712×912", 0.649344, 19.46083968},
        {"Dorezë dritareje", 1, 9},
        {"Mekanizëm hap-kip", 1, 38},
        {"Gomë EPDM", 12.9948, 7.14714},
        {"Vida dhe kapëse", 2, 7},
        {"Prodhimi (punë)", 1.5, 27},
    };
    ASSERT_EQ(quote.lines.size(), std::size(lines));
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i].name);
        EXPECT_EQ(quote.lines[i].name, lines[i].name);
        EXPECT_NEAR(quote.lines[i].qty, lines[i].qty, 1e-9);
        EXPECT_NEAR(quote.lines[i].total, lines[i].total, 1e-9);
    }
}

std::vector<std::string> lineNames(const Quote1 &quote) {
    std::vector<std::string> names;
    for (const auto &line : quote.lines) names.push_back(line.name);
    return names;
}

TEST(DemoCatalogPricing, TiltOnlySashGetsNoMechanism) {
    const auto demo = Catalog::demo();
    const auto &system = demo.systems().at(0);
    const auto price = [&](Opening opening) {
        return lineNames(priceProduct(PricingInput(Design::single(1000, 1200, opening), system, 1,
                                                   glassOf(demo, "demo-XH-01"), demo.panel(), demo.color("demo-c-white"),
                                                   demo.color("demo-c-white"), demo.normsFor(system.id))));
    };
    const auto tilt = price(Opening::tilt);
    EXPECT_EQ(std::count_if(tilt.begin(), tilt.end(), [](const auto &n) { return n.starts_with("Mekanizëm"); }), 0);
    const auto turn = price(Opening::turnLeft);
    EXPECT_EQ(std::count(turn.begin(), turn.end(), "Mekanizëm hapje"), 1);
}

TEST(DemoCatalogPricing, GlassWithoutUgGivesNoUw) {
    const auto demo = Catalog::demo();
    const auto &system = demo.systems().at(0);
    const auto construction = Construction::of(Design::single(1000, 1200), system.geometry);
    EXPECT_FALSE(thermalOf(construction, system, glassOf(demo, "demo-XH-28"), {}, demo.panel()).uw);
    EXPECT_TRUE(thermalOf(construction, system, glassOf(demo, "demo-XH-02"), {}, demo.panel()).uw);
}

} // namespace
} // namespace tesmaro
