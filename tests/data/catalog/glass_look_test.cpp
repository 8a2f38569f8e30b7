/*
 * Checks that glassLook reads a tint from the free text of a glass name, and gives none when the
 * name holds no word it knows. One parameterised test runs over a table of names and expected
 * tints, and a separate test pins the colour values themselves.
 */
#include "data/catalog/glass_look.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

struct TintCase {
    const char *name;  // null: no name at all
    std::optional<std::uint32_t> tint;
};
// The null check comes first, since reading *c.name or streaming a null char pointer is undefined.
void PrintTo(const TintCase &c, std::ostream *os) { *os << (c.name == nullptr ? "(none)" : *c.name == 0 ? "(empty)" : c.name); }

class GlassLook : public ::testing::TestWithParam<TintCase> {};

TEST_P(GlassLook, ReadsTheTintFromTheName) {
    const auto &c = GetParam();
    // Keeps a missing name (nullopt) apart from an empty one, so both inputs are tried.
    const auto name = c.name ? std::optional<std::string_view>(c.name) : std::nullopt;
    EXPECT_EQ(glassLook(name), c.tint);
}

// The tinted pane may stand anywhere in the build-up: "GRIZ" is found in the last pane, "MATT" in
// the middle one. Other rows vary case, the letter ë and the language.
INSTANTIATE_TEST_SUITE_P(Tints, GlassLook, ::testing::Values(
    TintCase{"4mm MATT (Qumeshte) / 16 / 4mm Low-E", GlassTint::frosted},
    TintCase{"4mm Parsoll GREY / 16 / 4mm Low-E (CG Premium)", GlassTint::grey},
    TintCase{"4mm Solar / 16 / 4mm GRIZ (Qorr)", GlassTint::grey},
    TintCase{"4mm Stopsoll (Kaft, Kalter, Gjelbert) / 16 / 4mm Low-E", GlassTint::green},
    TintCase{"4mm Float / 16 / 4mm Float", std::nullopt},
    TintCase{"4mm Solar / 16 / 4mm MATT (Qumeshte) / 16 / 4mm Low-E", GlassTint::frosted},
    TintCase{"Satin grey", GlassTint::frosted},  // frosted is tried before grey
    TintCase{"Bronzë", GlassTint::bronze},
    TintCase{"BRONZË", GlassTint::bronze},
    TintCase{"Greyline", GlassTint::grey},
    TintCase{"Xham QUMËSHT", GlassTint::frosted},
    TintCase{"Milchglas", GlassTint::frosted},
    TintCase{"Ornament 504", GlassTint::frosted},
    TintCase{"Gray tint", GlassTint::grey},
    TintCase{"Bronce", GlassTint::bronze},
    TintCase{"Green 6 mm", GlassTint::green},
    TintCase{"", std::nullopt},
    TintCase{nullptr, std::nullopt}));

// The top byte FF is full alpha in 0xAARRGGBB form, so grey is AE, B3, B8 in red, green and blue.
TEST(GlassTint, ValuesAreOpaqueColours) {
    EXPECT_EQ(GlassTint::frosted, 0xFFF6F7F5u);
    EXPECT_EQ(GlassTint::grey, 0xFFAEB3B8u);
    EXPECT_EQ(GlassTint::bronze, 0xFFCDB091u);
    EXPECT_EQ(GlassTint::green, 0xFFC3DDBEu);
}

} // namespace
} // namespace tesmaro
