/*
 * Checks how a Catalog built from plain lists, without a backend, answers lookups of profiles,
 * norms, colours, extras, units and the panel. Small helpers build the input and each test reads
 * the derived views back. The order of the input is part of the rules: the first article wins for
 * a repeated id, a repeated code and the panel, while the last mullion of a system wins. The final
 * test replaces the current catalogue shared by the whole process, so it has to put the old one
 * back.
 */
#include "data/catalog/catalog.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

// The id doubles as the code unless one is given, and the name is derived from it, as in "Artikull
// p1". Prices are fixed at 10 and 6, so a test sets only the values it is about.
CatalogArticle article(std::string id, std::string kind, std::optional<std::string> systemId = std::nullopt,
                       std::string code = {}) {
    return CatalogArticle{.id = id, .code = code.empty() ? id : code, .name = "Artikull " + id, .kind = kind,
                          .unit = "m", .systemId = systemId, .sellPrice = 10, .costPrice = 6};
}

CatalogSystem system(std::string id) { return CatalogSystem{.id = id, .name = "Sistemi " + id, .material = "pvc"}; }

// Two systems are there by default so that tests can tell what belongs to one from what applies to
// both. White is listed before anthracite, which the colour fallback relies on.
Catalog catalog(std::vector<CatalogArticle> articles, std::vector<CatalogNorm> norms = {},
                std::vector<CatalogSystem> systems = {system("s1"), system("s2")}) {
    return Catalog({.systemsRaw = std::move(systems),
                    .articles = std::move(articles),
                    .colors = {ColorRef("white", "E bardhë", 0), ColorRef("anth", "Antracit", 18)},
                    .norms = std::move(norms)});
}

// Returns null when the system has no profile for the role, and at() throws for a system index out
// of range. The pointer leads into the catalogue, so the catalogue must outlive it.
const ArticleRef *profile(const Catalog &c, std::size_t system, PieceRole role) {
    const auto &profiles = c.systems().at(system).profiles;
    const auto found = profiles.find(role);
    return found == profiles.end() ? nullptr : &found->second;
}

TEST(Catalog, LastMullionIsAlsoTheTransomWithoutATransomArticle) {
    const auto c = catalog({article("M1", "mullion", "s1"), article("M2", "mullion", "s1")});
    ASSERT_NE(profile(c, 0, PieceRole::mullion), nullptr);
    EXPECT_EQ(profile(c, 0, PieceRole::mullion)->id, "M2");
    ASSERT_NE(profile(c, 0, PieceRole::transom), nullptr);
    EXPECT_EQ(profile(c, 0, PieceRole::transom)->id, "M2");

    // The transom stands between the two mullions on purpose: M2 comes after it and must still
    // replace M1 as mullion without pushing T out of the transom role.
    const auto withTransom =
        catalog({article("M1", "mullion", "s1"), article("T", "transom", "s1"), article("M2", "mullion", "s1")});
    EXPECT_EQ(profile(withTransom, 0, PieceRole::transom)->id, "T");
    EXPECT_EQ(profile(withTransom, 0, PieceRole::mullion)->id, "M2");
}

TEST(Catalog, ProfilesBelongToTheirSystemByKind) {
    const auto c = catalog({article("F", "frame", "s1"), article("B", "glazing_bead", "s1"),
                            article("R", "reinforcement", "s1"), article("TH", "threshold", "s1"),
                            article("AD", "adapter", "s1"), article("SA", "sash", "s2"),
                            article("loose", "frame"), article("H", "hardware", "s1")});
    const auto &first = c.systems().at(0);
    EXPECT_EQ(first.priceMode, PriceMode::costPlus);
    // Of the eight articles, the five on s1 with a profile kind count: frame, bead, reinforcement,
    // threshold and adapter. The hardware has no piece role, the sash belongs to s2 and the loose
    // frame has no system.
    EXPECT_EQ(first.profiles.size(), 5u);
    EXPECT_EQ(profile(c, 0, PieceRole::bead)->id, "B");
    EXPECT_EQ(profile(c, 0, PieceRole::threshold)->id, "TH");
    EXPECT_EQ(profile(c, 0, PieceRole::adapter)->id, "AD");
    EXPECT_EQ(profile(c, 0, PieceRole::sash), nullptr);
    EXPECT_EQ(profile(c, 0, PieceRole::transom), nullptr);  // no mullion to fall back on
    // An article without a system is never a profile.
    EXPECT_EQ(c.systems().at(1).profiles.size(), 1u);
    EXPECT_EQ(profile(c, 1, PieceRole::sash)->id, "SA");
}

TEST(Catalog, NormsWithoutSystemApplyToEverySystemAndMissingArticlesDrop) {
    // The three norms cover one case each: n0 has no system, n1 names an article that does not
    // exist and n2 belongs to s2. So s1 gets n0 alone, and s2 gets n0 followed by n2.
    const auto c = catalog({article("H", "hardware"), article("G", "gasket")},
                           {CatalogNorm{.id = "n0", .articleId = "H", .qtyFormula = "N", .opening = "tilt_turn"},
                            CatalogNorm{.id = "n1", .articleId = "gone", .qtyFormula = "1"},
                            CatalogNorm{.id = "n2", .articleId = "G", .qtyFormula = "FL", .systemId = "s2",
                                        .condition = "W > 1000"}});
    ASSERT_EQ(c.normsFor("s1").size(), 1u);
    EXPECT_EQ(c.normsFor("s1")[0].article.id, "H");
    EXPECT_EQ(c.normsFor("s1")[0].opening, "tilt_turn");
    ASSERT_EQ(c.normsFor("s2").size(), 2u);
    EXPECT_EQ(c.normsFor("s2")[1].article.id, "G");
    EXPECT_EQ(c.normsFor("s2")[1].qtyFormula, "FL");
    EXPECT_EQ(c.normsFor("s2")[1].condition, "W > 1000");
    // Even n0, which has no system of its own, is not returned here: norms are given out only for
    // systems the catalogue holds.
    EXPECT_TRUE(c.normsFor("s3").empty());
    EXPECT_TRUE(c.normsFor("").empty());
}

// The lookup by id and the articles inside norms must agree on a duplicate. If they differed, a
// norm could be priced from another article than the one article() returns.
TEST(Catalog, DuplicateIdsFollowTheFirstArticleEverywhere) {
    auto second = article("A", "hardware");
    second.name = "second";
    auto first = article("A", "hardware");
    first.name = "first";
    const auto c = catalog({first, second}, {CatalogNorm{.id = "n0", .articleId = "A", .qtyFormula = "1"}});
    EXPECT_EQ(c.article("A")->name, "first");
    EXPECT_EQ(c.normsFor("s1").at(0).article.name, "first");
}

TEST(Catalog, ColourFallsBackToTheFirst) {
    const auto c = catalog({});
    EXPECT_EQ(c.color("anth").name, "Antracit");
    EXPECT_EQ(c.color("nope").id, "white");
    // With no colours at all there is no first one to fall back on, yet color() still returns a
    // usable colour, with no surcharge.
    const Catalog colourless({});
    EXPECT_EQ(colourless.color("white").surchargePct, 0);
}

TEST(Catalog, ArticleIsNoneForAnUnknownId) {
    const auto c = catalog({article("A", "hardware")});
    EXPECT_TRUE(c.article("A"));
    EXPECT_FALSE(c.article("B"));
}

struct ExtensionCase {
    double width;
    const char *code;  // null: nothing found
};
// GoogleTest finds this through the namespace of the type and uses it to show the parameter in its
// messages; without it a plain struct is printed as raw bytes.
void PrintTo(const ExtensionCase &c, std::ostream *os) { *os << c.width; }

class Extension : public ::testing::TestWithParam<ExtensionCase> {};

// The case 10.5 is the telling one: away from zero gives 11, while rounding halves to even would
// give 10. For 9.5 both ways lead to 10.
TEST_P(Extension, RoundsHalvesAwayFromZero) {
    const auto c = catalog({article("e10", "accessory", {}, "EXT-10"), article("e11", "accessory", {}, "EXT-11"),
                            article("e30", "accessory", {}, "EXT-30"), article("e30b", "accessory", {}, "EXT-30")});
    const auto found = c.extension(GetParam().width);
    if (GetParam().code == nullptr) {
        EXPECT_FALSE(found);
    } else {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->code, GetParam().code);
    }
}

// A width of 50 is valid but has no article, while zero and negative widths find nothing. NaN and
// infinity must be caught before any conversion to an integer, which is undefined for them in C++.
INSTANTIATE_TEST_SUITE_P(Catalog, Extension, ::testing::Values(
    ExtensionCase{30, "EXT-30"}, ExtensionCase{29.6, "EXT-30"}, ExtensionCase{10.5, "EXT-11"},
    ExtensionCase{10.4, "EXT-10"}, ExtensionCase{9.5, "EXT-10"}, ExtensionCase{50, nullptr},
    ExtensionCase{0, nullptr}, ExtensionCase{-10, nullptr},
    ExtensionCase{std::numeric_limits<double>::quiet_NaN(), nullptr},
    ExtensionCase{std::numeric_limits<double>::infinity(), nullptr}));

// The cases above compare codes, which e30 and e30b share, so the id is needed to tell which of
// the two was taken.
TEST(Catalog, ExtensionTakesTheFirstArticleOfTheCode) {
    const auto c = catalog({article("e30", "accessory", {}, "EXT-30"), article("e30b", "accessory", {}, "EXT-30")});
    EXPECT_EQ(c.extension(30)->id, "e30");
}

TEST(Catalog, ShutterDrivesByCode) {
    // ROL-MOT is the beginning of ROL-MOT-RC, which is listed first, so a match by prefix would
    // return the remote drive for the motor. The second ROL-MOT checks that the first of equal
    // codes wins.
    const auto c = catalog({article("mrc", "accessory", {}, "ROL-MOT-RC"), article("m", "accessory", {}, "ROL-MOT"),
                            article("m2", "accessory", {}, "ROL-MOT")});
    // A drive without a matching article gives an empty result instead of another drive.
    EXPECT_FALSE(c.shutterDrive(ShutterDrive::strap));
    EXPECT_EQ(c.shutterDrive(ShutterDrive::motor)->id, "m");
    EXPECT_EQ(c.shutterDrive(ShutterDrive::remote)->id, "mrc");
    EXPECT_FALSE(catalog({}).shutterDrive(ShutterDrive::motor));
}

std::vector<std::string> ids(const std::vector<CatalogArticle> &articles) {
    std::vector<std::string> out;
    for (const auto &a : articles) out.push_back(a.id);
    return out;
}

// Extras are the shutters, nets, sills and blinds together, and add-ons are the extras without the
// shutters. The kinds are mixed in the input so that grouping by kind would change the order and
// fail.
TEST(Catalog, ShuttersExtrasAndAddOnsInArticleOrder) {
    const auto c = catalog({article("net", "mosquito_net"), article("rol1", "shutter"), article("h", "hardware"),
                            article("sill", "sill"), article("rol2", "shutter"), article("blind", "blind")});
    EXPECT_EQ(ids(c.shutters()), (std::vector<std::string>{"rol1", "rol2"}));
    EXPECT_EQ(ids(c.extras()), (std::vector<std::string>{"net", "rol1", "sill", "rol2", "blind"}));
    EXPECT_EQ(ids(c.addOns()), (std::vector<std::string>{"net", "sill", "blind"}));
    EXPECT_TRUE(catalog({}).extras().empty());
}

struct UnitCase {
    const char *text;
    Unit unit;
};
// The quotes make the empty text and the leading space of " m" visible in test output.
void PrintTo(const UnitCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }

class ArticleUnit : public ::testing::TestWithParam<UnitCase> {};

// Unit text is neither trimmed nor changed in case. Whatever does not match exactly, such as
// "Bar", " m" or the empty text, counts as pieces.
TEST_P(ArticleUnit, IsMatchedExactly) {
    const CatalogArticle a{.id = "a", .unit = GetParam().text};
    EXPECT_EQ(a.ref().unit, GetParam().unit);
}

INSTANTIATE_TEST_SUITE_P(CatalogArticle, ArticleUnit, ::testing::Values(
    UnitCase{"bar", Unit::bar}, UnitCase{"Bar", Unit::pcs}, UnitCase{"", Unit::pcs}, UnitCase{"m", Unit::m},
    UnitCase{"m2", Unit::m2}, UnitCase{"M2", Unit::pcs}, UnitCase{"set", Unit::set}, UnitCase{"pack", Unit::pack},
    UnitCase{" m", Unit::pcs}));

// The values differ from one another so that two swapped fields would show. Some change their name
// on the way: costPrice becomes cost and barLengthMm becomes barLength.
TEST(CatalogArticle, RefCarriesEveryPricedValue) {
    const CatalogArticle a{.weightPerUnit = 1.2, .uValue = 0.9, .id = "a1", .code = "P70-R", .name = "Rama",
                           .kind = "frame", .unit = "bar", .systemId = "s1", .sellPrice = 7.8, .costPrice = 4.9,
                           .wastePct = 6, .barLengthMm = 6500, .colorDependent = true, .minStock = 30};
    const auto ref = a.ref();
    EXPECT_EQ(ref.weightPerUnit, 1.2);
    EXPECT_EQ(ref.id, "a1");
    EXPECT_EQ(ref.code, "P70-R");
    EXPECT_EQ(ref.name, "Rama");
    EXPECT_EQ(ref.sellPrice, 7.8);
    EXPECT_EQ(ref.cost, 4.9);
    EXPECT_EQ(ref.wastePct, 6);
    EXPECT_EQ(ref.barLength, 6500);
    EXPECT_TRUE(ref.colorDependent);
    // A missing cost stays missing. Turning it into 0 would make an article of unknown cost look
    // free.
    EXPECT_EQ(CatalogArticle{}.ref().cost, std::nullopt);
}

// The panel is there even when no article provides one, so callers can use panel() without
// checking.
TEST(Catalog, BuiltInPanelWithoutAPanelArticle) {
    const auto c = catalog({});
    const auto &panel = c.panel();
    EXPECT_EQ(panel.id, "demo-pn");
    EXPECT_EQ(panel.name, "Panel PVC 24 mm");
    EXPECT_EQ(panel.priceM2, 45);
    EXPECT_EQ(panel.costM2, 26);
    EXPECT_EQ(panel.minArea, 0.3);
    EXPECT_EQ(panel.ug, std::nullopt);
    EXPECT_FALSE(panel.isFavorite);
}

TEST(Catalog, FirstPanelArticleIsThePanel) {
    auto p1 = article("p1", "panel");
    p1.uValue = 1.4;
    p1.sellPrice = 52;
    // The cost is removed to show that a panel article replaces the built-in panel entirely: its
    // missing cost is not filled with the built-in 26. The minimum area of 0.3, which the article
    // does not set, is the same for both.
    p1.costPrice = std::nullopt;
    const auto c = catalog({article("x", "hardware"), p1, article("p2", "panel")});
    EXPECT_EQ(c.panel().id, "p1");
    EXPECT_EQ(c.panel().name, "Artikull p1");
    EXPECT_EQ(c.panel().ug, 1.4);
    EXPECT_EQ(c.panel().priceM2, 52);
    EXPECT_EQ(c.panel().costM2, std::nullopt);
    EXPECT_EQ(c.panel().minArea, 0.3);
}

TEST(Catalog, SystemsFollowTheRawOrder) {
    auto raw = system("b");
    raw.uf = 1.3;
    raw.geometry = SystemGeometry(54, 74, 72, 6, 20, 0, 2, 12, 12, 0, false);
    // System b is placed before a, so sorting by id or name would fail the checks below.
    const auto c = catalog({}, {}, {raw, system("a")});
    ASSERT_EQ(c.systems().size(), 2u);
    EXPECT_EQ(c.systems()[0].id, "b");
    EXPECT_EQ(c.systems()[0].name, "Sistemi b");
    EXPECT_EQ(c.systems()[0].uf, 1.3);
    EXPECT_EQ(c.systems()[0].geometry, raw.geometry);
    EXPECT_EQ(c.systems()[1].id, "a");
    EXPECT_FALSE(c.isDemo());
}

TEST(Catalog, CurrentIsReplacedAsAWhole) {
    const auto first = Catalog::current();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isDemo());
    // Compares the pointers: asking again returns the same object, not an equal copy.
    EXPECT_EQ(Catalog::current(), first);

    const auto company = std::make_shared<const Catalog>(catalog({article("A", "hardware")}));
    Catalog::setCurrent(company);
    EXPECT_EQ(Catalog::current(), company);
    EXPECT_TRUE(first->isDemo());  // a holder of the previous one keeps it
    EXPECT_EQ(first->articles().size(), 27u);
    // Null is refused and the catalogue set before stays in place, so readers of current() do not
    // have to expect null after a failed change.
    EXPECT_THROW(Catalog::setCurrent(nullptr), std::invalid_argument);
    EXPECT_EQ(Catalog::current(), company);
    // Puts the demo catalogue back, as the current one outlives this test and others in the same
    // process may read it.
    Catalog::setCurrent(first);
}

} // namespace
} // namespace tesmaro
