/*
 * Checks how a sketched position turns into a name, a set of extras, a glass and a price. The
 * pricing tests take the demo catalogue's rows, edit them where a case needs it, freeze them in a
 * shared const Catalog and build a DraftPricing from that catalogue plus choices drawn from the
 * same one. A DraftPosition then goes through priced(), and the returned ConfiguredItem is
 * compared with article ids looked up in that catalogue or with a PositionPricer set up by hand.
 * Edits to the rows have to come before the Catalog is built, since the tests only hold it as
 * const afterwards.
 */
#include "data/catalog/catalog.h"
#include "features/configurator/page/position_pricer.h"
#include "features/quotes/editor/draft_pricing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace tesmaro {
namespace {

// The demo catalogue's rows, with the glasses and add-ons a case needs instead of its own.
Catalog::Contents pricingDemoContents() {
    const Catalog demo = Catalog::demo();
    Catalog::Contents c;
    c.systemsRaw = demo.systemsRaw();
    c.articles = demo.articles();
    c.glasses = demo.glasses();
    c.colors = demo.colors();
    c.colorHex = demo.colorHex();
    c.norms = demo.norms();
    // The add-ons a company adds to the demo's rows: the inner sill before the outer one.
    const auto addOn = [&c](const char *code, const char *name, const char *kind, const char *unit, double price) {
        // The id differs from the code ("t-RRJ" for "RRJ"), so a test that looks at extras has to
        // translate the code first with pricingArticleId(). The cost is half the selling price: 24
        // gives 12.
        c.articles.push_back(CatalogArticle{.id = std::string("t-") + code, .code = code, .name = name, .kind = kind,
                                            .unit = unit, .sellPrice = price, .costPrice = price / 2});
    };
    addOn("RRJ", "Rrjetë kundër insekteve", "mosquito_net", "m2", 24);
    // Both sills share the kind "sill", and the order matters: a lookup that simply took the first
    // would return PRG-B, so getting PRG-J proves that the name was considered.
    addOn("PRG-B", "Prag i brendshëm PVC", "sill", "m", 15);
    addOn("PRG-J", "Prag i jashtëm alumini", "sill", "m", 13);
    return c;
}

// Takes the first system, glass and inside colour but the last colour for the outside, so that
// mixing up the two sides shows wherever the catalogue's first and last colours differ. Systems,
// glasses and colours must not be empty, because front() and back() on an empty list are
// undefined.
DraftChoices pricingChoices(const Catalog &catalog) {
    return DraftChoices{.system = catalog.systems().front(),
                        .glass = catalog.glasses().front(),
                        .colorIn = catalog.colors().front(),
                        .colorOut = catalog.colors().back()};
}

DraftPosition pricingDraft(QString label, int fields, double width = 1200, double height = 1400) {
    DraftPosition d;
    d.label = std::move(label);
    d.width = width;
    d.height = height;
    // Columns start with width 0; fitColumns() is called only once the total width and all the
    // columns are in place.
    for (int i = 0; i < fields; ++i) d.columns.push_back(DraftColumn{.width = 0, .opening = Opening::tiltTurnRight});
    d.fitColumns();
    return d;
}

// Matches on the article's id, not on its code.
bool pricingHasExtra(const ConfiguredItem &item, const std::string &articleId) {
    return std::ranges::any_of(item.extras, [&](const ItemExtra &e) { return e.articleId == articleId; });
}

// Returns the id of the first article with this code, or an empty string when there is none.
std::string pricingArticleId(const Catalog &catalog, const std::string &code) {
    for (const CatalogArticle &a : catalog.articles()) {
        if (a.code == code) return a.id;
    }
    return {};
}

struct DraftNameCase {
    const char *label;
    int fields;
    const char *kind;
    const char *typed;  // nullptr: nothing typed
    const char *expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the case type. It makes a failing case readable by its values.
void PrintTo(const DraftNameCase &c, std::ostream *os) {
    *os << c.kind << " '" << c.label << "' " << c.fields << " fields";
}

class DraftNames : public ::testing::TestWithParam<DraftNameCase> {};

TEST_P(DraftNames, FollowTheTypedNameKindFieldsAndWordyLabel) {
    const DraftNameCase &c = GetParam();
    DraftPosition d = pricingDraft(QString::fromUtf8(c.label), c.fields);
    d.kind = QString::fromUtf8(c.kind);
    // Without a typed name d.name keeps its default, which is a different case from a name made
    // only of blanks.
    if (c.typed != nullptr) d.name = QString::fromUtf8(c.typed);
    EXPECT_EQ(DraftPricing::nameOf(S(Lang::en), d, d.design()), QString::fromUtf8(c.expected));
}

// A typed name wins after trimming, and one of blanks alone counts as not typed. Otherwise the
// name is the kind, then the field count from two fields up, then the label if it is wordy:
// "Sallon" with 2 fields gives "Window · 2 fields · Sallon", while "D1", "F2" and "3a" are
// dropped. "Ëë1" and "Ëëç" are both three characters long, yet only the one made wholly of letters
// is kept. The unknown kind "balcony" reads as Window.
INSTANTIATE_TEST_SUITE_P(
    Sketch, DraftNames,
    ::testing::Values(DraftNameCase{"D1", 1, "window", nullptr, "Window"},
                      DraftNameCase{"Sallon", 1, "window", nullptr, "Window · Sallon"},
                      DraftNameCase{"Sallon", 2, "window", nullptr, "Window · 2 fields · Sallon"},
                      DraftNameCase{"Sallon", 2, "window", "  Kuzhina  ", "Kuzhina"},
                      DraftNameCase{"Sallon", 2, "window", "   ", "Window · 2 fields · Sallon"},
                      DraftNameCase{"F2", 3, "sliding", nullptr, "Sliding · 3 fields"},
                      DraftNameCase{"3a", 1, "door", nullptr, "Door"},
                      DraftNameCase{"Çati", 1, "fixed", nullptr, "Fixed · Çati"},
                      DraftNameCase{"Ëë1", 1, "balcony", nullptr, "Window"},
                      DraftNameCase{"Ëëç", 1, "balcony", nullptr, "Window · Ëëç"}));

TEST(DraftPricingAddOns, SillPrefersTheOuterOneEvenWhenItComesSecond) {
    const auto catalog = std::make_shared<const Catalog>(pricingDemoContents());
    const DraftPricing pricing(catalog, pricingChoices(*catalog));
    // Asserted first because the next line dereferences the optional.
    ASSERT_TRUE(pricing.addOn("sill", "jasht").has_value());
    EXPECT_EQ(pricing.addOn("sill", "jasht")->code, "PRG-J");
    EXPECT_EQ(pricing.addOn("sill")->code, "PRG-B");
    // The second argument is a preference and not a filter: when no name matches, the first
    // article of the kind is still returned. Only an unknown kind gives nothing.
    EXPECT_EQ(pricing.addOn("sill", "nowhere")->code, "PRG-B");
    EXPECT_FALSE(pricing.addOn("no_such_kind").has_value());
}

TEST(DraftPricingAddOns, WithoutAnOuterNameTheFirstSillIsChosen) {
    Catalog::Contents c = pricingDemoContents();
    std::erase_if(c.articles, [](const CatalogArticle &a) { return a.code == "PRG-J"; });
    const auto catalog = std::make_shared<const Catalog>(std::move(c));
    DraftPosition d = pricingDraft("1", 1);
    d.outerSill = true;
    const ConfiguredItem item = DraftPricing(catalog, pricingChoices(*catalog)).priced(S(Lang::en), d);
    EXPECT_TRUE(pricingHasExtra(item, pricingArticleId(*catalog, "PRG-B")));
}

struct DraftSillCase {
    const char *kind;
    double height;
    bool sill;
};
void PrintTo(const DraftSillCase &c, std::ostream *os) { *os << c.kind << " " << c.height; }

class DraftSill : public ::testing::TestWithParam<DraftSillCase> {};

// The height limit is exclusive: a window of 1899 gets the sill and one of 1900 does not. Door and
// fixed go without it even at 1200, so the kind counts as well as the height. The insect net is
// requested in every case to show that refusing the sill leaves the other extras alone.
TEST_P(DraftSill, OnlyWindowsBelow1900GetTheSill) {
    const DraftSillCase &c = GetParam();
    const auto catalog = std::make_shared<const Catalog>(pricingDemoContents());
    DraftPosition d = pricingDraft("1", 1, 1000, c.height);
    d.kind = QString::fromUtf8(c.kind);
    d.outerSill = true;
    d.insectNet = true;
    const ConfiguredItem item = DraftPricing(catalog, pricingChoices(*catalog)).priced(S(Lang::en), d);
    EXPECT_EQ(pricingHasExtra(item, pricingArticleId(*catalog, "PRG-J")), c.sill);
    EXPECT_TRUE(pricingHasExtra(item, pricingArticleId(*catalog, "RRJ")));
}

INSTANTIATE_TEST_SUITE_P(Sketch, DraftSill,
                         ::testing::Values(DraftSillCase{"window", 1899, true}, DraftSillCase{"window", 1900, false},
                                           DraftSillCase{"door", 1200, false}, DraftSillCase{"fixed", 1200, false}));

// The names become the catalogue's whole glass list, in this order. At least one is needed, since
// pricingChoices() takes the first glass.
struct FrostedCase {
    std::vector<const char *> names;
    const char *expected;  // nullptr: none
};
void PrintTo(const FrostedCase &c, std::ostream *os) { *os << (c.expected ? c.expected : "none"); }

class DraftFrostedGlass : public ::testing::TestWithParam<FrostedCase> {};

TEST_P(DraftFrostedGlass, PrefersLowEAmongTheFrosted) {
    const FrostedCase &c = GetParam();
    Catalog::Contents contents = pricingDemoContents();
    // The demo's own glasses are cleared so that only the case's names can be picked.
    contents.glasses.clear();
    for (const char *name : c.names) contents.glasses.emplace_back(false, 1.1, std::string("g-") + name, name, 30, 20, 0.3);
    const auto catalog = std::make_shared<const Catalog>(std::move(contents));
    const auto frosted = DraftPricing(catalog, pricingChoices(*catalog)).frostedGlass();
    if (c.expected == nullptr) {
        EXPECT_FALSE(frosted.has_value());
    } else {
        ASSERT_TRUE(frosted.has_value());
        EXPECT_EQ(frosted->name, c.expected);
    }
}

// Low-E alone does not make a glass frosted: "Float Low-E" loses to "Qumesht 4mm". Among frosted
// ones Low-E beats an earlier plain one, and between two of those the first wins: "MATT Low-E"
// comes before "satin low-e". Upper and lower case make no difference to "MATT".
INSTANTIATE_TEST_SUITE_P(
    Sketch, DraftFrostedGlass,
    ::testing::Values(FrostedCase{{"Float 4/16/4", "Low-E 4/16/4"}, nullptr},
                      FrostedCase{{"Float", "MATT 4/16/4", "Satin Low-E"}, "Satin Low-E"},
                      FrostedCase{{"Qumesht 4mm", "Float Low-E"}, "Qumesht 4mm"},
                      FrostedCase{{"Float", "matt", "MATT Low-E", "satin low-e"}, "MATT Low-E"}));

TEST(DraftPricingFrosted, WithoutFrostedGlassAFrostedFieldKeepsTheChosenGlass) {
    Catalog::Contents contents = pricingDemoContents();
    std::erase_if(contents.glasses, [](const GlassRef &g) {
        return QString::fromStdString(g.name).toLower().contains(QLatin1String("matt"));
    });
    const auto catalog = std::make_shared<const Catalog>(std::move(contents));
    DraftPosition d = pricingDraft("1", 2);
    d.columns[1].frosted = true;
    const ConfiguredItem item = DraftPricing(catalog, pricingChoices(*catalog)).priced(S(Lang::en), d);
    // A leaf without a glass id names no glass of its own, which is how the position's chosen
    // glass stays in force.
    for (const auto &leaf : item.design.leaves()) EXPECT_FALSE(leaf->glassId().has_value());

    // The same draft against the unfiltered rows is the counter-check: only the second leaf, from
    // the column marked frosted, gets its own glass.
    const auto demo = std::make_shared<const Catalog>(pricingDemoContents());
    const ConfiguredItem frosted = DraftPricing(demo, pricingChoices(*demo)).priced(S(Lang::en), d);
    EXPECT_FALSE(frosted.design.leaves()[0]->glassId().has_value());
    EXPECT_EQ(frosted.design.leaves()[1]->glassId(), std::optional<std::string>("demo-XH-07"));
}

// Prices each draft twice, through DraftPricing and through a PositionPricer fed by hand, and
// expects both to agree. The drafts vary in quantity, shutter, net and kind so that each of these
// passes through both routes.
TEST(DraftPricingTotals, EqualThePricersTotalsAndTheirSum) {
    const auto catalog = std::make_shared<const Catalog>(pricingDemoContents());
    const DraftPricing pricing(catalog, pricingChoices(*catalog));
    const S s(Lang::en);
    std::vector<DraftPosition> drafts{pricingDraft("1", 1, 900, 1200), pricingDraft("Sallon", 2, 2000, 1500),
                                      pricingDraft("3", 3, 2400, 2100)};
    drafts[0].qty = 3;
    drafts[1].shutter = true;
    drafts[1].insectNet = true;
    drafts[2].kind = QStringLiteral("sliding");
    double sum = 0;
    for (const DraftPosition &d : drafts) {
        const ConfiguredItem item = pricing.priced(s, d);
        PositionPricer::ExtraIds extras;
        if (d.insectNet) extras.insert(pricingArticleId(*catalog, "RRJ"));
        // The arguments have to repeat what pricingChoices() picks, with the inside colour before
        // the outside one, and the design has to be built with the same designIds(); otherwise the
        // two totals describe different positions.
        const PositionPricer pricer(catalog, d.design(pricing.designIds()), catalog->systems().front(),
                                    catalog->glasses().front(), catalog->colors().front(), catalog->colors().back(),
                                    d.kind.toStdString(), d.qty, extras);
        EXPECT_GT(item.result.total, 0);
        EXPECT_DOUBLE_EQ(item.result.total, pricer.result(s).total);
        EXPECT_EQ(item.extras.size(), pricer.extras(s).size());
        EXPECT_EQ(item.qty, d.qty);
        EXPECT_EQ(item.kind, d.kind.toStdString());
        EXPECT_EQ(item.systemId, catalog->systems().front().id);
        EXPECT_EQ(item.colorOutId, catalog->colors().back().id);
        EXPECT_FALSE(item.manualPrice.has_value());
        // The item's total is for one piece, so the quantity is applied here: the first draft,
        // with qty 3, enters the sum three times.
        sum += item.result.total * d.qty;
    }
    EXPECT_DOUBLE_EQ(pricing.total(s, drafts), sum);
    // The shutter is the catalogue's first, in the outside colour.
    EXPECT_EQ(pricing.designIds().shutterArticle, std::optional<std::string>(catalog->shutters().front().id));
    EXPECT_EQ(pricing.designIds().shutterColor, std::optional<std::string>(catalog->colors().back().id));
}

// A reading may name a kind of its own, which the review card keeps as it came; the position it
// becomes is of a kind the backend holds: a window, as the program names it.
TEST(DraftPricingKinds, AKindOfTheReadingsOwnIsSavedAsAWindow) {
    const auto catalog = std::make_shared<const Catalog>(pricingDemoContents());
    const DraftPricing pricing(catalog, pricingChoices(*catalog));
    const S s(Lang::en);
    DraftPosition draft = pricingDraft("1", 1, 900, 1200);
    // An unknown kind and an empty one both end up as "window", while "door" and "fixed" pass
    // through unchanged, which shows that the fallback does not swallow known kinds.
    for (const auto &[read, saved] : std::vector<std::pair<QString, std::string>>{
             {QStringLiteral("skylight"), "window"}, {QString(), "window"}, {QStringLiteral("door"), "door"}, {QStringLiteral("fixed"), "fixed"}}) {
        draft.kind = read;
        EXPECT_EQ(pricing.priced(s, draft).kind, saved) << read.toStdString();
    }
}

} // namespace
} // namespace tesmaro
