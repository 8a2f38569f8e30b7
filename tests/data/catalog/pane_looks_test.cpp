/*
 * Checks paneLooks, which maps the id of each tinted leaf of a construction to its colour. A
 * leaf's own glass id is used if it has one, otherwise the position's; the id is looked up in the
 * catalogue and the glass found there gives the tint. Leaves without a tint are left out of the
 * map.
 */
#include "engine/construction.h"
#include "data/catalog/catalog.h"
#include "data/catalog/glass_look.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// Two sashes side by side; the second may carry a glass of its own, the first may be a panel.
Construction pair(std::optional<std::string> secondGlass, Fill firstFill = Fill::glass) {
    // The two 650 parts fill the 1300 width. The leaf ids "A1" and "A2" are the keys expected in
    // the results.
    const Design design(1300, 1400,
                        std::make_shared<Division>(
                            "S1", SplitAxis::vertical,
                            std::vector<Part>{
                                Part{650, std::make_shared<Leaf>("A1", Opening::tiltTurnLeft, firstFill)},
                                Part{650, std::make_shared<Leaf>("A2", Opening::tiltTurnRight, Fill::glass,
                                                                 std::nullopt, secondGlass)}}));
    return Construction::of(design, SystemGeometry());
}

using Looks = std::map<std::string, std::uint32_t, std::less<>>;

TEST(PaneLooks, LeavesWithoutOwnGlassTakeThePositionsGlass) {
    const auto demo = Catalog::demo();
    // "demo-XH-10" is "4mm GRIZ (Qorr) / 16 / 4mm Low-E", "demo-XH-07" "4mm MATT (Qumeshte) / 16 / 4mm Low-E".
    EXPECT_EQ(paneLooks(pair("demo-XH-07"), demo, "demo-XH-10"),
              (Looks{{"A1", GlassTint::grey}, {"A2", GlassTint::frosted}}));
    // With no glass of its own, A2 turns from frosted to the position's grey.
    EXPECT_EQ(paneLooks(pair(std::nullopt), demo, "demo-XH-10"),
              (Looks{{"A1", GlassTint::grey}, {"A2", GlassTint::grey}}));
}

TEST(PaneLooks, ClearGlassAndUnknownIdsGiveNoEntry) {
    const auto demo = Catalog::demo();
    EXPECT_EQ(paneLooks(pair("demo-XH-07"), demo, "demo-XH-01"), (Looks{{"A2", GlassTint::frosted}}));
    EXPECT_EQ(paneLooks(pair("demo-XH-07"), demo, "no-such-glass"), (Looks{{"A2", GlassTint::frosted}}));
    // An unknown glass of its own does not fall back to the position's: A2 gets no entry, although
    // "demo-XH-10" would make it grey.
    EXPECT_EQ(paneLooks(pair("no-such-glass"), demo, "demo-XH-10"), (Looks{{"A1", GlassTint::grey}}));
    EXPECT_TRUE(paneLooks(pair(std::nullopt), demo, "demo-XH-01").empty());
}

TEST(PaneLooks, PanelLeavesAreTreatedAlike) {
    const auto demo = Catalog::demo();
    // A1 is a panel here and still gets the position's grey.
    EXPECT_EQ(paneLooks(pair(std::nullopt, Fill::panel), demo, "demo-XH-10"),
              (Looks{{"A1", GlassTint::grey}, {"A2", GlassTint::grey}}));
}

TEST(PaneLooks, TheFirstGlassOfAnIdDecides) {
    // Both glasses share the id "g". "Satin" would give frosted, so the empty result shows that
    // the search stops at "Float" and does not go on to a later tinted one.
    const Catalog c({.glasses = {GlassRef(false, 1.1, "g", "Float", 30, std::nullopt, 0.4),
                                 GlassRef(false, 1.1, "g", "Satin", 30, std::nullopt, 0.4)}});
    EXPECT_TRUE(paneLooks(pair(std::nullopt), c, "g").empty());
}

TEST(PaneLooks, AShutterOnlyDesignHasNoLeaves) {
    const auto design = Design::shutterAlone(Shutter(), 1200, 1400);
    // The position's glass is a tinted one, so the map is empty for want of leaves and not for
    // want of a tint.
    EXPECT_TRUE(paneLooks(Construction::of(design, SystemGeometry()), Catalog::demo(), "demo-XH-10").empty());
}

} // namespace
} // namespace tesmaro
