/*
 * Checks how the pricing records are constructed: what they hold after construction and which
 * parts may be absent. Compile-time assertions rule out default construction, and the tests then
 * build records from literal values and read the fields back. One article builder is shared by the
 * system and the norm rule tests.
 */
#include "engine/color_ref.h"
#include "engine/glass_ref.h"
#include "engine/norm_rule.h"
#include "engine/price_line.h"
#include "engine/pricing_input.h"
#include "engine/system_ref.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace tesmaro {
namespace {

// Records are made whole: no record can be default-constructed with fields left out.
static_assert(!std::is_default_constructible_v<ArticleRef>);
// Checked by the compiler, so adding a default constructor to one of these records stops the
// build.
static_assert(!std::is_default_constructible_v<GlassRef>);
static_assert(!std::is_default_constructible_v<ColorRef>);
static_assert(!std::is_default_constructible_v<NormRule>);
static_assert(!std::is_default_constructible_v<SystemRef>);
static_assert(!std::is_default_constructible_v<PricingInput>);
static_assert(!std::is_default_constructible_v<PriceLine>);

// Returns a new article on each call; 6500 is the bar length that the system test reads back.
ArticleRef frameArticle() {
    return ArticleRef(1.3, "a-frame", "PR-70", "Frame 70", Unit::bar, 7.8, 4.1, 6, 6500, true);
}

TEST(PriceRefs, SystemRefKeepsItsProfilesByRole) {
    const SystemRef system(1.3, "s1", "Series 70", SystemGeometry(), PriceMode::costPlus,
                           {{PieceRole::frame, frameArticle()}});
    EXPECT_EQ(system.uf, 1.3);
    EXPECT_EQ(system.priceMode, PriceMode::costPlus);
    // Stops here on a wrong count, before at() could throw for a missing role.
    ASSERT_EQ(system.profiles.size(), 1u);
    EXPECT_EQ(system.profiles.at(PieceRole::frame).barLength, 6500);
    // contains() only asks; operator[] on a standard map would add the missing role.
    EXPECT_FALSE(system.profiles.contains(PieceRole::transom));
}

TEST(PriceRefs, PricingInputWithoutGlassByIdHasAnEmptyMap) {
    const SystemRef system(std::nullopt, "s1", "Series 70", SystemGeometry(), PriceMode::costPlus, {});
    const GlassRef glass(false, 1.1, "g1", "4mm Float / 16 / 4mm Float", 30, 18, 0.4);
    const GlassRef panel(false, std::nullopt, "demo-pn", "Panel PVC 24 mm", 45, 26, 0.3);
    const ColorRef white("c1", "White", 0);
    const PricingInput input(Design::single(1000, 1200), system, 3, glass, panel, white, white, {});
    EXPECT_TRUE(input.glassById.empty());
    EXPECT_EQ(input.qty, 3);
    EXPECT_TRUE(input.norms.empty());
}

TEST(PriceRefs, NormRuleOptionalFieldsMayBeNone) {
    // The two empty values are the condition and the opening.
    const NormRule rule(frameArticle(), "1 + S", std::nullopt, std::nullopt);
    EXPECT_EQ(rule.qtyFormula, "1 + S");
    EXPECT_FALSE(rule.condition.has_value());
    EXPECT_FALSE(rule.opening.has_value());
}

} // namespace
} // namespace tesmaro
