// The position pricer: the product's own price plus shutter, drive, extension profiles and
// add-ons, as stored extras and as lines of one price result.
#include "features/configurator/page/position_pricer.h"

#include "engine/pricing.h"
#include "engine/pricing_input.h"

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro {
namespace {

// Prices one position against a small catalogue built for the test. pricerCatalog makes the
// catalogue, makePricer joins it with a design and the chosen add-ons, and the tests then read
// three results: base() is the product alone, extras() the records for shutter, drive, extensions
// and add-ons, and result() the base lines followed by one line per extra. Quantities and amounts
// are rounded to two decimals before they are added. An unknown cost counts as 0 in an extra but
// leaves the line and the whole position without a cost. English is the language wherever a test
// does not name another.
const S kPricerEn(Lang::en);

// Has no default for the cost, so each article states whether its cost is known; without a
// systemId the article is not bound to a system.
CatalogArticle pricerArticle(std::string id, std::string code, std::string name, std::string kind, std::string unit,
                             double sell, std::optional<double> cost, std::optional<std::string> systemId = {}) {
    return CatalogArticle{.id = std::move(id), .code = std::move(code), .name = std::move(name), .kind = std::move(kind),
                          .unit = std::move(unit), .systemId = std::move(systemId), .sellPrice = sell,
                          .costPrice = cost};
}

// A system with a frame profile (cost known unless `frameCost` is none) and a handle norm, two
// colours, one glass, and the articles given.
std::shared_ptr<const Catalog> pricerCatalog(std::vector<CatalogArticle> more, std::optional<double> frameCost = 4.0,
                                             bool withColours = true) {
    // The contents are filled first and then moved into the catalogue, which is shared as const; a
    // test cannot change it after a pricer holds it.
    Catalog::Contents c;
    c.systemsRaw.push_back(CatalogSystem{.uf = 1.3, .id = "sys", .name = "PVC 70"});
    c.articles.push_back(pricerArticle("frame", "F-70", "Frame 70", "frame", "m", 7.5, frameCost, "sys"));
    c.articles.push_back(pricerArticle("handle", "HD", "Handle", "handle", "pcs", 9, 4.2));
    // The given articles keep their order behind the frame and the handle. Tests rely on it: the
    // first shutter article is the fallback, and add-ons are listed in catalogue order.
    for (auto &article : more) c.articles.push_back(std::move(article));
    c.glasses.emplace_back(false, 1.1, "g-1", "4/16/4 Low-E", 30, 18, 0.3);
    if (withColours) {
        c.colors.emplace_back("c-white", "White", 0);
        c.colors.emplace_back("c-anth", "Anthracite", 18);
    }
    // Ties the handle to the system through a norm, so that the product price contains a line
    // whose quantity comes from a formula.
    c.norms.push_back(CatalogNorm{.id = "n-1", .articleId = "handle", .qtyFormula = "HN", .systemId = "sys"});
    return std::make_shared<const Catalog>(std::move(c));
}

// Takes the first system and glass, so the catalogue needs at least one of each. The two colours
// are passed directly and do not depend on the catalogue's colour list; Anthracite, the second, is
// the one a shutter without its own colour is named after.
PositionPricer makePricer(const std::shared_ptr<const Catalog> &catalog, const Design &design,
                          PositionPricer::ExtraIds extraIds = {}) {
    return PositionPricer(catalog, design, catalog->systems().front(), catalog->glasses().front(),
                          ColorRef("c-white", "White", 0), ColorRef("c-anth", "Anthracite", 18), "window", 1,
                          std::move(extraIds));
}

// The height is that of the frame and the box comes on top: 1400 with a box of 220 is 1620
// outside.
Design pricerShuttered(double width, double height, Shutter shutter) {
    return Design::single(width, height).copyWith({.shutter = std::move(shutter)});
}

// The box is fixed at 220 because the expected areas are worked out with it. By default neither
// article nor colour is chosen, which leaves both to the pricer's fallbacks.
Shutter pricerShutter(ShutterDrive drive = ShutterDrive::strap, std::string side = "right",
                      std::optional<std::string> articleId = {}, std::optional<std::string> colorId = {},
                      bool raff = false) {
    return Shutter(raff, std::move(side), ShutterMount::top, 220, drive, std::move(articleId), std::move(colorId));
}

// Sold by area at 50 with a cost of 30, so 1.94 m² gives 97.00 and 58.20, the figures that recur
// below.
CatalogArticle pricerRoller() { return pricerArticle("rol", "ROL-PVC", "Roller PVC", "shutter", "m2", 50, 30); }

// Amounts are compared with the tolerance of EXPECT_DOUBLE_EQ, as the expected values are decimal
// literals and may differ in the last binary digits.
void expectExtra(const ItemExtra &extra, const ItemExtra &expected) {
    EXPECT_EQ(extra.kind, expected.kind);
    EXPECT_EQ(extra.name, expected.name);
    EXPECT_DOUBLE_EQ(extra.qty, expected.qty);
    EXPECT_EQ(extra.unit, expected.unit);
    EXPECT_DOUBLE_EQ(extra.price, expected.price);
    EXPECT_DOUBLE_EQ(extra.cost, expected.cost);
    EXPECT_EQ(extra.articleId, expected.articleId);
}

// Compares exactly, without tolerance, as a line's figures must be the rounded ones and the cost
// must also agree on being absent.
void expectSameLine(const PriceLine &line, const PriceLine &expected) {
    EXPECT_EQ(line.name, expected.name);
    EXPECT_EQ(line.qty, expected.qty);
    EXPECT_EQ(line.unit, expected.unit);
    EXPECT_EQ(line.total, expected.total);
    EXPECT_EQ(line.articleId, expected.articleId);
    EXPECT_EQ(line.cost, expected.cost);
}

TEST(PositionPricer, WithoutExtrasTheResultIsTheProductPrice) {
    const auto catalog = pricerCatalog({pricerRoller()});
    const Design design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400);
    // The id belongs to no article. It must be passed over without an extra, a line or an error.
    const PositionPricer pricer = makePricer(catalog, design, {"not-an-add-on"});

    // Prices the same design directly, without the pricer, as an independent reference; the norms
    // are those of the system, as otherwise the handle line would be lacking.
    const Quote1 expected = priceProduct(PricingInput(design, catalog->systems().front(), 1, catalog->glasses().front(),
                                                      catalog->panel(), ColorRef("c-white", "White", 0),
                                                      ColorRef("c-anth", "Anthracite", 18), catalog->normsFor("sys")));
    const Quote1 result = pricer.result(kPricerEn);
    EXPECT_TRUE(pricer.extras(kPricerEn).empty());
    ASSERT_EQ(result.lines.size(), expected.lines.size());
    for (std::size_t i = 0; i < result.lines.size(); ++i) expectSameLine(result.lines[i], expected.lines[i]);
    EXPECT_EQ(result.total, expected.total);
    EXPECT_EQ(result.cost, expected.cost);
    EXPECT_EQ(result.warnings, expected.warnings);
    // The handle norm (two handles) made it into the base.
    EXPECT_EQ(result.lines.back().name, "Handle");
    EXPECT_EQ(result.lines.back().qty, 2);
}

TEST(PositionPricer, ShutterLineCoversTheBoxAndDriveFollows) {
    const auto catalog = pricerCatalog({pricerRoller()});
    const PositionPricer pricer = makePricer(catalog, pricerShuttered(1200, 1400, pricerShutter()));

    // The shutter names no article, so the pricer takes the first shutter article of the
    // catalogue.
    ASSERT_EQ(pricer.shutterArticle()->id, "rol");
    const auto extras = pricer.extras(kPricerEn);
    ASSERT_EQ(extras.size(), 2u);
    // 1.2 m × (1.4 + 0.22) m = 1.944 m², to 1.94; at 50.00 per m² 97.00.
    expectExtra(extras[0], {"shutter", "Roller PVC · Anthracite", 1.94, "m²", 97.00, 58.20, "rol"});
    expectExtra(extras[1], {"shutter_drive", "Strap (manual) · right", 1, "pcs", 0, 0, std::nullopt});

    const Quote1 base = pricer.base();
    const Quote1 result = pricer.result(kPricerEn);
    // Extras are appended behind the product's lines, so base.lines.size() is the index of the
    // first one; several tests below address lines this way.
    ASSERT_EQ(result.lines.size(), base.lines.size() + 2);
    const PriceLine &shutter = result.lines[base.lines.size()];
    expectSameLine(shutter, PriceLine("Roller PVC · Anthracite", 1.94, Unit::m2, 97.00, "rol", 58.20));
    // The strap has no article: pieces, no id.
    expectSameLine(result.lines.back(), PriceLine("Strap (manual) · right", 1, Unit::pcs, 0, std::nullopt, 0.0));
    EXPECT_DOUBLE_EQ(result.total, base.total + 97.00);
    // Both costs are read without a check: the frame, the handle and the roller all have a cost
    // price here, so the optionals are filled.
    EXPECT_DOUBLE_EQ(*result.cost, *base.cost + 58.20);
}

TEST(PositionPricer, ShutterArticleAndColourChoice) {
    // Two shutter articles and two motors, so that a wrong choice shows in the name and the price.
    // The remote motor has no cost price and its extra must therefore show 0.
    const auto catalog = pricerCatalog({pricerRoller(),
                                        pricerArticle("rol-pcs", "ROL-ALU", "Roller alu", "shutter", "pcs", 310, 190),
                                        pricerArticle("mot", "ROL-MOT", "Motor", "accessory", "pcs", 85, 55),
                                        pricerArticle("mot-rc", "ROL-MOT-RC", "Motor RC", "accessory", "pcs", 125,
                                                      std::nullopt)});
    // One shutter together with the two extras expected from it, always in the order shutter, then
    // drive.
    struct Case {
        const char *what;
        Shutter shutter;
        ItemExtra shutterLine;
        ItemExtra driveLine;
    };
    const Case cases[] = {
        // Sold per piece: quantity 1 in the article's unit, whatever the size.
        {"per piece", pricerShutter(ShutterDrive::motor, "left", "rol-pcs", "c-white"),
         {"shutter", "Roller alu · White", 1, "pcs", 310, 190, "rol-pcs"},
         {"shutter_drive", "Motor with wall switch · left", 1, "pcs", 85, 55, "mot"}},
        // An id that names no shutter takes the first shutter; an unknown colour the first colour.
        {"unknown ids", pricerShutter(ShutterDrive::remote, "right", "frame", "c-none"),
         {"shutter", "Roller PVC · White", 1.94, "m²", 97, 58.2, "rol"},
         {"shutter_drive", "Motor with remote control · right", 1, "pcs", 125, 0, "mot-rc"}},
        // The raff name is the same text in every language.
        {"raff", pricerShutter(ShutterDrive::strap, "right", "rol", std::nullopt, true),
         {"shutter", "Raff store · Anthracite", 1.94, "m²", 97, 58.2, "rol"},
         {"shutter_drive", "Strap (manual) · right", 1, "pcs", 0, 0, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The window stays 1200 × 1400 in all cases, so a difference in quantity comes only from
        // the article's unit: 1 for pieces, 1.94 for m².
        const auto extras = makePricer(catalog, pricerShuttered(1200, 1400, c.shutter)).shutterExtras(kPricerEn);
        ASSERT_EQ(extras.size(), 2u);
        expectExtra(extras[0], c.shutterLine);
        expectExtra(extras[1], c.driveLine);
    }
}

TEST(PositionPricer, ShutterWordsInTheLanguageOfThePricing) {
    // No shutter article: the shutter's own words, area in m², price 0.
    const auto catalog = pricerCatalog({});
    // One pricer serves all languages, as the language is handed over with each call and not kept
    // in the pricer.
    const PositionPricer pricer = makePricer(catalog, pricerShuttered(1200, 1400, pricerShutter()));
    EXPECT_FALSE(pricer.shutterArticle().has_value());
    const std::pair<Lang, std::pair<const char *, const char *>> cases[] = {
        {Lang::sq, {"Roletë · Anthracite", "Me shirit (manual) · djathtas"}},
        {Lang::en, {"Roller shutter · Anthracite", "Strap (manual) · right"}},
        {Lang::sr, {"Roletna · Anthracite", "Traka (ručno) · desno"}},
        // German has a drive name but no side word: the side reads in English.
        {Lang::de, {"Roller shutter · Anthracite", "Gurtband (manuell) · right"}},
        {Lang::it, {"Roller shutter · Anthracite", "Cinghia (manuale) · right"}},
        {Lang::fr, {"Roller shutter · Anthracite", "Sangle (manuel) · right"}},
    };
    for (const auto &[lang, names] : cases) {
        SCOPED_TRACE(lang.code().toStdString());
        const auto extras = pricer.shutterExtras(S(lang));
        ASSERT_EQ(extras.size(), 2u);
        // The colour still follows the shutter's name and is the same in each language, since it
        // comes from the catalogue and not from the word list.
        expectExtra(extras[0], {"shutter", names.first, 1.94, "m²", 0, 0, std::nullopt});
        EXPECT_EQ(extras[1].name, names.second);
    }
    // The missing article makes both lines pieces in the price result, whatever the extra says.
    const Quote1 result = pricer.result(kPricerEn);
    // The shutter's extra says 1.94 m², but its line reads pieces: the line takes its unit from
    // the article, and there is none.
    EXPECT_EQ(result.lines[result.lines.size() - 2].unit, Unit::pcs);
    EXPECT_EQ(result.lines.back().unit, Unit::pcs);
}

TEST(PositionPricer, CatalogueWithoutColoursNamesTheShutterAlone) {
    // The pricer still gets its two colours from makePricer. With an empty colour list in the
    // catalogue they do not reach the name, and no separator is left behind.
    const auto catalog = pricerCatalog({pricerRoller()}, 4.0, false);
    const auto extras = makePricer(catalog, pricerShuttered(1200, 1400, pricerShutter())).shutterExtras(kPricerEn);
    ASSERT_EQ(extras.size(), 2u);
    EXPECT_EQ(extras[0].name, "Roller PVC");
}

// The order is bottom, top, left, right. Bottom and top run over the frame width of 1000 alone.
// Left and right take 1400 + 50 + 100 = 1550, so 1.55 m at 4 is 6.20, and the cost 1.55 × 2.5 =
// 3.875 becomes 3.88.
TEST(PositionPricer, ExtensionProfilesAlongTheirSides) {
    const auto catalog = pricerCatalog({pricerArticle("ext30", "EXT-30", "Profile 30", "accessory", "m", 4, 2.5),
                                        pricerArticle("ext100", "EXT-100", "Profile 100", "accessory", "m", 9, 5.4)});
    // Left and right run over the frame height and the top and bottom profiles, never over the
    // shutter box; a size that rounds to 30 finds EXT-30.
    const Design design = pricerShuttered(1000, 1400, pricerShutter())
                              .copyWith({.extBottom = 50, .extTop = 100, .extLeft = 30.4, .extRight = 30});
    const auto extras = makePricer(catalog, design).extensionExtras(kPricerEn);
    ASSERT_EQ(extras.size(), 4u);
    // No article matches 50 mm, so the profile is named by its size and priced at 0, while its
    // length is still recorded.
    expectExtra(extras[0], {"extension", "Extension profile 50 mm · below", 1.00, "m", 0, 0, std::nullopt});
    expectExtra(extras[1], {"extension", "Profile 100 · above", 1.00, "m", 9, 5.4, "ext100"});
    expectExtra(extras[2], {"extension", "Profile 30 · left", 1.55, "m", 6.2, 3.88, "ext30"});
    expectExtra(extras[3], {"extension", "Profile 30 · right", 1.55, "m", 6.2, 3.88, "ext30"});
}

// Only the word for the side is translated into German, Italian and French; the profile's own name
// stays English there. The shutter's side behaves the other way round and stays English too.
TEST(PositionPricer, ExtensionWithoutArticleInEveryLanguage) {
    const auto catalog = pricerCatalog({});
    const PositionPricer pricer = makePricer(catalog, Design::single(1000, 1400).copyWith({.extBottom = 50}));
    const std::pair<Lang, const char *> cases[] = {
        {Lang::sq, "Profil shtesë 50 mm · poshtë"},   {Lang::en, "Extension profile 50 mm · below"},
        {Lang::sr, "Proširni profil 50 mm · dole"},    {Lang::de, "Extension profile 50 mm · unten"},
        {Lang::it, "Extension profile 50 mm · sotto"}, {Lang::fr, "Extension profile 50 mm · en bas"},
    };
    for (const auto &[lang, name] : cases) {
        const auto extras = pricer.extensionExtras(S(lang));
        ASSERT_EQ(extras.size(), 1u);
        EXPECT_EQ(extras[0].name, name);
    }
    // No article: pieces in the price result.
    EXPECT_EQ(pricer.result(kPricerEn).lines.back().unit, Unit::pcs);
}

// An article's unit and kind, the size of the frame in millimetres and the quantity expected from
// them.
struct PricerAddOnCase {
    const char *what;
    const char *unit;
    const char *kind;
    double width;
    double height;
    double qty;
};
// Prints the case by its label, so a failing parameter can be told apart by name.
void PrintTo(const PricerAddOnCase &c, std::ostream *os) { *os << c.what; }

class PositionPricerAddOnQty : public ::testing::TestWithParam<PricerAddOnCase> {};

// The article is handed to extraQty directly and is not in the catalogue: the quantity depends on
// unit, kind and frame size alone.
TEST_P(PositionPricerAddOnQty, FollowsTheUnit) {
    const PricerAddOnCase &c = GetParam();
    const auto catalog = pricerCatalog({});
    const auto article = pricerArticle("a", "A", "A", c.kind, c.unit, 10, 5);
    EXPECT_DOUBLE_EQ(makePricer(catalog, Design::single(c.width, c.height)).extraQty(article), c.qty);
}

// A sill gets 100 mm more than the frame width, so 1000 gives 1.10 m, while a blind sold by the
// metre gives 1.00. Halves go up: 1.005 to 1.01 and 1.205 to 1.21, although 1.005 is stored in
// binary slightly below the half. A unit that is not a length or an area counts as one piece.
INSTANTIATE_TEST_SUITE_P(
    Units, PositionPricerAddOnQty,
    ::testing::Values(PricerAddOnCase{"sill", "m", "sill", 1000, 1400, 1.10},
                      PricerAddOnCase{"screen", "m2", "mosquito_net", 1000, 1200, 1.20},
                      PricerAddOnCase{"pieces", "pcs", "blind", 1000, 1200, 1},
                      PricerAddOnCase{"blind_in_metres", "m", "blind", 1000, 1200, 1.00},
                      PricerAddOnCase{"half_up", "m", "blind", 1005, 1200, 1.01},
                      PricerAddOnCase{"area_half_up", "m2", "blind", 1000, 1205, 1.21},
                      PricerAddOnCase{"unknown_unit", "set", "blind", 2000, 2000, 1}));

TEST(PositionPricer, ChosenAddOnsInCatalogueOrder) {
    const auto catalog = pricerCatalog({pricerArticle("net", "RRJ", "Insect screen", "mosquito_net", "m2", 24, 13),
                                        pricerArticle("sill", "PRG", "Sill", "sill", "m", 15, std::nullopt),
                                        pricerArticle("blind", "BL", "Blind", "blind", "pcs", 40, 22)});
    // The ids are given in another order than the catalogue's, and the frame is a catalogue
    // article but no add-on, so it is left out.
    const PositionPricer pricer = makePricer(catalog, Design::single(1000, 1200), {"blind", "net", "sill", "frame"});
    const auto extras = pricer.extras(kPricerEn);
    ASSERT_EQ(extras.size(), 3u);
    // 1.0 × 1.2 m is 1.20 m²; at 24 that is 28.80, and at a cost of 13 it is 15.60.
    expectExtra(extras[0], {"mosquito_net", "Insect screen", 1.20, "m²", 28.80, 15.60, "net"});
    // A missing cost price counts as 0 on the extra.
    expectExtra(extras[1], {"sill", "Sill", 1.10, "m", 16.50, 0, "sill"});
    expectExtra(extras[2], {"blind", "Blind", 1, "pcs", 40, 22, "blind"});

    const Quote1 result = pricer.result(kPricerEn);
    const Quote1 base = pricer.base();
    EXPECT_EQ(result.lines[base.lines.size()].unit, Unit::m2);
    EXPECT_EQ(result.lines[base.lines.size() + 1].unit, Unit::m);
    // The sill counts fully in the selling total, because only the cost side is unknown.
    EXPECT_DOUBLE_EQ(result.total, base.total + 28.80 + 16.50 + 40);
    // The sill's article has no cost: neither has its line nor the position, whose cost is not
    // the others' with the sill's counted as 0.
    EXPECT_FALSE(result.cost.has_value());
    EXPECT_FALSE(result.lines[base.lines.size() + 1].cost.has_value());
    // The lines keep their own known costs; only the sum for the position is withheld.
    EXPECT_DOUBLE_EQ(*result.lines[base.lines.size()].cost, 15.60);
    // Without the sill every cost is known.
    const Quote1 costed = makePricer(catalog, Design::single(1000, 1200), {"blind", "net", "frame"}).result(kPricerEn);
    ASSERT_TRUE(costed.cost.has_value());
    // 15.60 for the screen and 22 for the blind on top of the product's cost.
    EXPECT_DOUBLE_EQ(*costed.cost, *base.cost + 15.60 + 22);
}

TEST(PositionPricer, ShutterOnlyGetsShutterLinesAlone) {
    // The profile has no cost, yet a shutter alone has a cost: the window is not priced.
    const auto catalog = pricerCatalog({pricerRoller(), pricerArticle("net", "RRJ", "Insect screen", "mosquito_net",
                                                                      "m2", 24, 13)},
                                       std::nullopt);
    // 1620 is the outer height with the box, so the frame is 1400. The extensions are set to show
    // that they give no lines of their own on a shutter alone.
    const Design design = Design::shutterAlone(pricerShutter(), 1200, 1620).copyWith({.extBottom = 50, .extLeft = 30});
    const PositionPricer pricer = makePricer(catalog, design, {"net"});
    // The chosen net is dropped as well: without a window there is nothing to hang it on, so just
    // shutter and drive remain.
    const auto extras = pricer.extras(kPricerEn);
    ASSERT_EQ(extras.size(), 2u);
    EXPECT_EQ(extras[0].kind, "shutter");
    EXPECT_EQ(extras[1].kind, "shutter_drive");
    // The left profile widens the curtain, the bottom one does not lengthen it: 1.23 × 1.62 m.
    EXPECT_DOUBLE_EQ(extras[0].qty, 1.99);

    const Quote1 result = pricer.result(kPricerEn);
    // No product lines come before the two, unlike with a window, where the base lines lead.
    EXPECT_EQ(result.lines.size(), 2u);
    ASSERT_TRUE(result.cost.has_value());
    // 1.23 × 1.62 = 1.9926 becomes 1.99 m²; at 30 that is 59.70 and at 50 it is 99.50. The strap
    // adds nothing to either.
    EXPECT_DOUBLE_EQ(*result.cost, 59.70);
    EXPECT_DOUBLE_EQ(result.total, 99.50);
}

// Without an article the price and the cost are both 0. The cost is a known 0 and not an empty
// one, which would mean that a cost price is unknown.
TEST(PositionPricer, ShutterOnlyWithoutShutterArticlesCostsNothing) {
    const auto catalog = pricerCatalog({});
    const Quote1 result = makePricer(catalog, Design::shutterAlone(pricerShutter(), 1200, 1620)).result(kPricerEn);
    EXPECT_EQ(result.total, 0);
    EXPECT_EQ(result.cost, std::optional(0.0));
}

TEST(PositionPricer, UnknownCostOfTheProductCarriesThrough) {
    // Leaves the frame without a cost price, so the product's cost is unknown before a shutter is
    // added.
    const auto catalog = pricerCatalog({pricerRoller()}, std::nullopt);
    const PositionPricer pricer = makePricer(catalog, pricerShuttered(1200, 1400, pricerShutter()));
    ASSERT_FALSE(pricer.base().cost.has_value());
    const Quote1 result = pricer.result(kPricerEn);
    EXPECT_FALSE(result.cost.has_value());
    // Starts behind the product's lines: shutter and drive lose their cost on the price lines
    // although the roller has one, because a partial cost could be mistaken for the whole.
    for (std::size_t i = pricer.base().lines.size(); i < result.lines.size(); ++i) {
        EXPECT_FALSE(result.lines[i].cost.has_value()) << result.lines[i].name;
    }
    // The extras keep their own cost for the quote's records.
    EXPECT_DOUBLE_EQ(pricer.extras(kPricerEn)[0].cost, 58.20);
}

TEST(PositionPricer, TotalStaysInCents) {
    // 0.10 + 0.20 added in binary is 0.30000000000000004; the stored total must be 0.30.
    const auto catalog = pricerCatalog({pricerArticle("rol", "ROL", "Roller", "shutter", "pcs", 0.1, 0.1),
                                        pricerArticle("mot", "ROL-MOT", "Motor", "accessory", "pcs", 0.2, 0.2)});
    const Quote1 result =
        makePricer(catalog, Design::shutterAlone(pricerShutter(ShutterDrive::motor), 1200, 1620)).result(kPricerEn);
    // Compared with EXPECT_EQ on purpose: EXPECT_DOUBLE_EQ would accept 0.30000000000000004 as
    // equal and the test could not tell a rounded total from a plain sum.
    EXPECT_EQ(result.total, 0.3);
    EXPECT_EQ(result.cost, std::optional(0.3));
}

TEST(PositionPricer, WarningsAndConstructionAreTheProducts) {
    const auto catalog = pricerCatalog({pricerRoller()});
    // A frame 250 wide draws the product's warning, and the result must pass it on once and
    // unchanged, with a shutter attached.
    const PositionPricer pricer = makePricer(catalog, pricerShuttered(250, 1400, pricerShutter()));
    const Quote1 result = pricer.result(kPricerEn);
    EXPECT_EQ(result.warnings, std::vector<std::string>{"too_small"});
    // The construction describes the window's single field; the shutter adds no layout to it.
    EXPECT_EQ(result.construction.leafLayouts().size(), 1u);
}

// The system and the glass are taken from a real catalogue, so the arguments can be formed and the
// null pointer is what the constructor meets. It throws at once, before any price is asked for.
TEST(PositionPricer, RefusesAMissingCatalogue) {
    const auto catalog = pricerCatalog({});
    EXPECT_THROW(PositionPricer(nullptr, Design::single(1000, 1000), catalog->systems().front(),
                                catalog->glasses().front(), ColorRef("", "", 0), ColorRef("", "", 0), "window", 1, {}),
                 std::invalid_argument);
}

} // namespace
} // namespace tesmaro
