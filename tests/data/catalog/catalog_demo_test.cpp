/*
 * Pins the built-in demo catalogue and the starter tables value by value, so that a changed price,
 * id or order shows up as a failed test. Each demo test builds its own catalogue with
 * Catalog::demo() and compares it with a table of expected rows, walking both by index. The
 * articles lie in one list whose blocks the tests rely on: 11 profiles at 0 to 10, 9 extras at 11
 * to 19 and 7 hardware articles at 20 to 26. An article added in the middle therefore shifts the
 * offsets used further down. The last test reads the starter tables directly and checks where they
 * differ from the demo.
 */
#include "data/catalog/catalog.h"
#include "data/catalog/starter_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tesmaro {
namespace {

// Searches by id and returns a reference into the catalogue, which must outlive it; the tests bind
// it to a local catalogue that lives to their end. An unknown id throws with the id as its text,
// so the test fails with a name instead of reading past the last glass.
const GlassRef &glass(const Catalog &c, const std::string &id) {
    const auto found = std::find_if(c.glasses().begin(), c.glasses().end(), [&](const GlassRef &g) { return g.id == id; });
    if (found == c.glasses().end()) throw std::out_of_range(id);
    return *found;
}

TEST(CatalogDemo, HoldsTheCountsOfTheStarterData) {
    const auto demo = Catalog::demo();
    EXPECT_TRUE(demo.isDemo());
    EXPECT_EQ(demo.systemsRaw().size(), 2u);
    EXPECT_EQ(demo.systems().size(), 2u);
    // The sum of the three blocks tested below: 11 profiles + 9 extras + 7 hardware articles = 27.
    EXPECT_EQ(demo.articles().size(), 27u);
    EXPECT_EQ(demo.glasses().size(), 37u);
    EXPECT_EQ(demo.colors().size(), 4u);
    EXPECT_EQ(demo.norms().size(), 7u);
    // Articles of kind accessory do exist in the demo, yet they are not counted as add-ons.
    EXPECT_TRUE(demo.addOns().empty());
    ASSERT_EQ(demo.shutters().size(), 2u);
    EXPECT_EQ(demo.shutters()[0].code, "ROL-PVC");
    EXPECT_EQ(demo.shutters()[1].code, "ROL-ALU");
    EXPECT_EQ(demo.panel().name, "Panel PVC 24 mm");
    EXPECT_EQ(demo.panel().id, "demo-pn");
}

TEST(CatalogDemo, EveryCallBuildsANewCatalogue) {
    const auto a = Catalog::demo();
    const auto b = Catalog::demo();
    // Both catalogues are alive here, so different addresses mean separate storage, while the
    // equal ids below show the same content.
    EXPECT_NE(&a.articles().front(), &b.articles().front());
    EXPECT_EQ(a.articles().front().id, b.articles().front().id);
}

TEST(CatalogDemo, Systems) {
    const auto demo = Catalog::demo();
    const auto &pvc = demo.systemsRaw()[0];
    EXPECT_EQ(pvc.id, "demo-pvc70");
    EXPECT_EQ(pvc.name, "PVC 70 · 5 dhoma (demo)");
    EXPECT_EQ(pvc.uf, 1.3);
    EXPECT_EQ(pvc.brand, "");
    EXPECT_EQ(pvc.material, "pvc");
    // The geometry is compared as a whole and its values are given by position, so a reordered
    // constructor would change what this line checks.
    EXPECT_EQ(pvc.geometry, SystemGeometry(64, 84, 76, 8, 20, 3, 2, 12, 12, 25, true));
    const auto &alu = demo.systemsRaw()[1];
    EXPECT_EQ(alu.id, "demo-alu65");
    EXPECT_EQ(alu.name, "Alumin 65 termik (demo)");
    // A system without a value has none at all; it is not reported as 0.
    EXPECT_EQ(alu.uf, std::nullopt);
    // The demo gives this system the material pvc, whereas the seed table's second system has
    // aluminium, as the last test checks.
    EXPECT_EQ(alu.material, "pvc");
    EXPECT_EQ(alu.geometry, SystemGeometry(54, 74, 72, 6, 20, 0, 2, 12, 12, 0, false));
}

// One expected profile article. The bar length is optional because the thresholds have none, which
// must stay distinct from a length of 0.
struct DemoProfileCase {
    const char *id;
    const char *code;
    const char *name;
    const char *kind;
    double sell;
    double cost;
    std::optional<int> bar;
    double waste;
    bool colorDependent;
};

// Article ids are the system's id joined to the profile's own id. The threshold shows why: both
// systems hold demo-th with the code D-PRAG-AL, and the prefix alone keeps the two articles apart.
TEST(CatalogDemo, ProfileArticlesWithComposedIds) {
    const DemoProfileCase cases[] = {
        {"demo-pvc70-demo-pf", "D-PVC70-R", "Rama PVC 70", "frame", 7.80, 4.90, 6500, 6, true},
        {"demo-pvc70-demo-ps", "D-PVC70-K", "Krah PVC 70", "sash", 8.60, 5.40, 6500, 6, true},
        {"demo-pvc70-demo-pm", "D-PVC70-M", "Mbajtëse PVC 70", "mullion", 9.20, 5.80, 6500, 6, true},
        {"demo-pvc70-demo-pb", "D-PVC70-L", "Llajsne PVC", "glazing_bead", 1.40, 0.80, 6000, 8, true},
        {"demo-pvc70-demo-st", "D-ARM-15", "Armaturë çeliku 1.5 mm", "reinforcement", 2.10, 1.30, 6000, 4, false},
        {"demo-pvc70-demo-th", "D-PRAG-AL", "Prag alumini", "threshold", 14.00, 8.50, std::nullopt, 3, false},
        {"demo-alu65-demo-af", "D-ALU65-R", "Rama alumini 65 termik", "frame", 19.50, 12.80, 6500, 5, true},
        {"demo-alu65-demo-as", "D-ALU65-K", "Krah alumini 65 termik", "sash", 21.00, 13.90, 6500, 5, true},
        {"demo-alu65-demo-am", "D-ALU65-M", "Mbajtëse alumini 65", "mullion", 22.50, 14.60, 6500, 5, true},
        {"demo-alu65-demo-ab", "D-ALU-L", "Llajsne alumini", "glazing_bead", 3.20, 1.90, 6500, 6, true},
        {"demo-alu65-demo-th", "D-PRAG-AL", "Prag alumini", "threshold", 14.00, 8.50, std::nullopt, 3, false},
    };
    const auto demo = Catalog::demo();
    // The table is in catalogue order and starts at article 0, so a row's index is also the
    // article's. at() throws if the catalogue is shorter than the table.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.id);
        const auto &a = demo.articles().at(i);
        EXPECT_EQ(a.id, c.id);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.name, c.name);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.unit, "m");
        // Both system ids are ten characters long, so the prefix is the system: demo-pvc70-demo-pf
        // gives demo-pvc70. A system with a longer or shorter id would need another way to cut it.
        EXPECT_EQ(a.systemId, std::string(c.id).substr(0, 10));
        EXPECT_EQ(a.sellPrice, c.sell);
        EXPECT_EQ(a.costPrice, c.cost);
        EXPECT_EQ(a.barLengthMm, c.bar);
        EXPECT_EQ(a.wastePct, c.waste);
        EXPECT_EQ(a.colorDependent, c.colorDependent);
        EXPECT_EQ(a.weightPerUnit, std::nullopt);
        EXPECT_EQ(a.uValue, std::nullopt);
        EXPECT_EQ(a.minStock, std::nullopt);
    }
}

// No article has a transom kind; the system's role for it points at the mullion article, so both
// are cut from the same bar.
TEST(CatalogDemo, TransomsAreCutFromTheMullion) {
    const auto demo = Catalog::demo();
    EXPECT_EQ(demo.systems()[0].profiles.at(PieceRole::transom).name, "Mbajtëse PVC 70");
    EXPECT_EQ(demo.systems()[1].profiles.at(PieceRole::transom).name, "Mbajtëse alumini 65");
    // Six profile articles fill seven roles, since the mullion serves as the transom too.
    EXPECT_EQ(demo.systems()[0].profiles.size(), 7u);
    // The aluminium system has no reinforcement article, and its role is absent from the map
    // rather than present and empty. Looking it up with at() would throw.
    EXPECT_EQ(demo.systems()[1].profiles.count(PieceRole::reinforcement), 0u);
    EXPECT_EQ(demo.systems()[1].profiles.at(PieceRole::threshold).id, "demo-alu65-demo-th");
}

// One expected extra. Waste, colour dependence and system are the same for all nine, so the loop
// checks them as constants.
struct DemoExtraCase {
    const char *code;
    const char *kind;
    const char *unit;
    double sell;
    double cost;
};

TEST(CatalogDemo, ExtrasWithoutAddOns) {
    const DemoExtraCase cases[] = {
        {"ROL-PVC", "shutter", "m2", 68, 42},       {"ROL-ALU", "shutter", "m2", 95, 61},
        {"ROL-MOT", "accessory", "pcs", 85, 55},    {"ROL-MOT-RC", "accessory", "pcs", 125, 82},
        {"EXT-10", "accessory", "m", 2.00, 1.20},   {"EXT-30", "accessory", "m", 3.50, 2.10},
        {"EXT-50", "accessory", "m", 5.00, 3.00},   {"EXT-100", "accessory", "m", 9.00, 5.40},
        {"EXT-150", "accessory", "m", 13.00, 7.80},
    };
    const auto demo = Catalog::demo();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.code);
        // The extras follow the 11 profiles: ROL-PVC is article 11 and EXT-150 article 19.
        const auto &a = demo.articles().at(11 + i);
        // Extras belong to no system, so their id is just the prefix and the code, such as
        // demo-ROL-MOT.
        EXPECT_EQ(a.id, std::string("demo-") + c.code);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.unit, c.unit);
        EXPECT_EQ(a.sellPrice, c.sell);
        EXPECT_EQ(a.costPrice, c.cost);
        EXPECT_EQ(a.wastePct, 0);
        EXPECT_FALSE(a.colorDependent);
        EXPECT_EQ(a.systemId, std::nullopt);
    }
    EXPECT_EQ(demo.shutterDrive(ShutterDrive::motor)->name, "Motor rolete me ndërprerës");
    EXPECT_EQ(demo.shutterDrive(ShutterDrive::remote)->name, "Motor rolete me telekomandë");
    // A width need not match exactly: 29.6 finds the 30 mm profile. The last case, 20, lies ten
    // away from both 10 and 30 and finds nothing, so the lookup does not simply take the nearest.
    EXPECT_EQ(demo.extension(29.6)->name, "Profil shtesë 30 mm");
    EXPECT_EQ(demo.extension(100)->id, "demo-EXT-100");
    EXPECT_FALSE(demo.extension(20));
}

// One expected norm together with the hardware article it draws on, because the two lists run in
// parallel.
struct DemoNormCase {
    const char *articleId;
    const char *code;
    const char *name;
    const char *unit;
    double sell;
    double cost;
    double waste;
    const char *formula;
    const char *family;  // null: every product
};

TEST(CatalogDemo, HardwareNormsApplyToEverySystem) {
    const DemoNormCase cases[] = {
        {"demo-hd", "D-DOR", "Dorezë dritareje", "pcs", 9, 4.20, 0, "HN", nullptr},
        {"demo-tt", "D-MEK-HK", "Mekanizëm hap-kip", "set", 38, 22, 0, "N", "tilt_turn"},
        {"demo-tu", "D-MEK-H", "Mekanizëm hapje", "set", 26, 15, 0, "N", "turn"},
        {"demo-dl", "D-BRAVA", "Bravë dere me cilindër", "set", 65, 38, 0, "N", "door"},
        {"demo-gm", "D-GOM", "Gomë EPDM", "m", 0.55, 0.28, 5, "FL + ML + 2*SL", nullptr},
        {"demo-vd", "D-VIDA", "Vida dhe kapëse", "set", 3.50, 1.40, 0, "1 + S", nullptr},
        {"demo-lb", "D-PUNA", "Prodhimi (punë)", "pcs", 18, 9, 0, "1 + S*0.5 + M*0.3", nullptr},
    };
    const auto demo = Catalog::demo();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.code);
        // Norm i belongs to article 20 + i, after the 11 profiles and 9 extras; both indexes have
        // to move together if hardware is added.
        const auto &norm = demo.norms().at(i);
        EXPECT_EQ(norm.id, "n" + std::to_string(i));
        EXPECT_EQ(norm.articleId, c.articleId);
        EXPECT_EQ(norm.qtyFormula, c.formula);
        EXPECT_EQ(norm.systemId, std::nullopt);
        EXPECT_EQ(norm.condition, std::nullopt);
        // A null family in the table means that the norm carries no opening, which is different
        // from an empty string.
        EXPECT_EQ(norm.opening, c.family ? std::optional<std::string>(c.family) : std::nullopt);
        const auto &a = demo.articles().at(20 + i);
        EXPECT_EQ(a.id, c.articleId);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.name, c.name);
        EXPECT_EQ(a.kind, "hardware");
        EXPECT_EQ(a.unit, c.unit);
        EXPECT_EQ(a.sellPrice, c.sell);
        EXPECT_EQ(a.costPrice, c.cost);
        EXPECT_EQ(a.wastePct, c.waste);
        EXPECT_FALSE(a.colorDependent);
        for (const auto *systemId : {"demo-pvc70", "demo-alu65"}) {
            // As no norm names a system, both systems get all seven rules, in the order of the
            // norms. Here each rule already carries its article, which the raw norm names by id.
            const auto &rules = demo.normsFor(systemId);
            ASSERT_EQ(rules.size(), 7u);
            EXPECT_EQ(rules[i].article.id, c.articleId);
            // The resolved rule holds the unit as a parsed value, not as text. value() throws if
            // the table names a unit that cannot be parsed, so such a slip cannot pass unnoticed.
            EXPECT_EQ(rules[i].article.unit, unitFromName(c.unit).value());
        }
    }
    // No rule for tilt-only sashes in the demo.
    for (const auto &norm : demo.norms()) EXPECT_NE(norm.opening, "tilt");
}

TEST(CatalogDemo, Glasses) {
    const auto demo = Catalog::demo();
    // Repeated ids collapse in a set, so its size of 37 after the loop proves that the ids are
    // unique.
    std::set<std::string> ids;
    for (const auto &g : demo.glasses()) {
        SCOPED_TRACE(g.id);
        ids.insert(g.id);
        EXPECT_EQ(g.minArea, 0.4);
        EXPECT_FALSE(g.isFavorite);
        // The cost is 60 % of the price, rounded to cents: 70.10 × 60 = 4206, and divided by 100
        // that is 42.06. Rounding before the division gives the double nearest to the decimal
        // figure, which is why exact comparison works here and with the literals below.
        EXPECT_EQ(g.costM2, std::round(g.priceM2 * 60) / 100);
    }
    EXPECT_EQ(ids.size(), 37u);
    EXPECT_EQ(demo.glasses().front().id, "demo-XH-01");
    EXPECT_EQ(demo.glasses().back().id, "demo-XH-37");
    const auto &xh01 = glass(demo, "demo-XH-01");
    EXPECT_EQ(xh01.name, "4mm Float / 16 / 4mm Float");
    EXPECT_EQ(xh01.priceM2, 27.42);
    EXPECT_EQ(xh01.costM2, 16.45);  // 27.42 × 0.6 = 16.452
    EXPECT_EQ(xh01.ug, 2.6);
    // A glass without this value reports none, so that it is not mistaken for a glass rated 0.
    EXPECT_EQ(glass(demo, "demo-XH-28").ug, std::nullopt);
    EXPECT_EQ(glass(demo, "demo-XH-28").priceM2, 70.10);
    EXPECT_EQ(glass(demo, "demo-XH-23").name, "33.1 Solar / 14 / 4mm Float / 14 / 33.1 Low-E");
    EXPECT_EQ(glass(demo, "demo-XH-22").ug, 1);
    EXPECT_EQ(glass(demo, "demo-XH-37").costM2, 26.12);  // 43.53 × 0.6 = 26.118
}

TEST(CatalogDemo, ColoursWithTheirValues) {
    const auto demo = Catalog::demo();
    const struct {
        const char *id;
        const char *name;
        double surcharge;
        std::uint32_t argb;
    } cases[] = {
        {"demo-c-white", "E bardhë", 0, 0xFFFFFFFF},
        {"demo-c-anth", "Antracit RAL 7016", 18, 0xFF3B4045},
        {"demo-c-oak", "Dru lisi (Golden Oak)", 22, 0xFFB47A3C},
        {"demo-c-black", "E zezë mat RAL 9005", 20, 0xFF1E1E1E},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(demo.colors().at(i).id, cases[i].id);
        EXPECT_EQ(demo.colors().at(i).name, cases[i].name);
        EXPECT_EQ(demo.colors().at(i).surchargePct, cases[i].surcharge);
        // Colour values are looked up by colour id, not by position. Each has FF as its top byte,
        // so it is fully opaque.
        EXPECT_EQ(demo.colorHex().at(cases[i].id), cases[i].argb);
    }
    // An unknown id yields white rather than an error, so a caller gets a colour to paint with
    // even when the id is not in the catalogue.
    EXPECT_EQ(demo.color("unknown").id, "demo-c-white");
}

// The starter tables are the wider set: 9 hardware rows against the demo's 7, and 12 extras
// against its 9. Glasses and colours have the same counts in both.
TEST(StarterCatalog, SeedTablesDifferFromTheDemoWhereSaid) {
    EXPECT_EQ(StarterCatalog::hardware().size(), 9u);
    EXPECT_EQ(StarterCatalog::extras().size(), 12u);
    EXPECT_EQ(StarterCatalog::glasses().size(), 37u);
    EXPECT_EQ(StarterCatalog::colours().size(), 4u);
    int inDemo = 0;
    // Each true flag adds 1, so the sum is the number of rows marked for the demo. It has to agree
    // with the seven norms and hardware articles tested above.
    for (const auto &h : StarterCatalog::hardware()) inDemo += h.inDemo;
    EXPECT_EQ(inDemo, 7);
    EXPECT_EQ(StarterCatalog::hardware()[3].code, "MEK-K");
    EXPECT_EQ(StarterCatalog::hardware()[3].opening, "tilt");
    // The tilt mechanism is left out of the demo, which is why no demo norm has the opening tilt.
    EXPECT_FALSE(StarterCatalog::hardware()[3].inDemo);
    EXPECT_EQ(StarterCatalog::hardware()[8].seedKind, "other");

    const auto seeded = StarterCatalog::seedSystems();
    ASSERT_EQ(seeded.size(), 2u);
    // The seed names lack the "(demo)" ending that the demo's systems carry.
    EXPECT_EQ(seeded[0].name, "PVC 70 · 5 dhoma");
    EXPECT_EQ(seeded[1].material, "aluminium");
    EXPECT_EQ(seeded[1].codePrefix, "A65");
    ASSERT_EQ(seeded[0].profiles.size(), 6u);
    ASSERT_EQ(seeded[1].profiles.size(), 5u);
    EXPECT_EQ(seeded[0].profiles[4].codeSuffix, "ARM");
    // The last of the five aluminium profiles. It differs from the demo's threshold, which sells
    // at 14.00, costs 8.50 and has no bar length.
    const auto &aluThreshold = seeded[1].profiles[4];
    EXPECT_EQ(aluThreshold.profile.name, "Prag alumini termik");
    EXPECT_EQ(aluThreshold.profile.sellPrice, 16.00);
    EXPECT_EQ(aluThreshold.profile.costPrice, 9.50);
    EXPECT_EQ(aluThreshold.profile.barLengthMm, 6000);
    EXPECT_EQ(seeded[0].profiles[5].profile.barLengthMm, 6000);
    // Seed waste is looked up by kind alone, so it can differ from the demo's per-article figures:
    // a frame gets 5 here, while the demo's PVC frame has 6.
    EXPECT_EQ(StarterCatalog::seedWastePct("glazing_bead"), 8);
    EXPECT_EQ(StarterCatalog::seedWastePct("frame"), 5);
    EXPECT_FALSE(StarterCatalog::seedColorDependent("threshold"));
    EXPECT_FALSE(StarterCatalog::seedColorDependent("reinforcement"));
    EXPECT_TRUE(StarterCatalog::seedColorDependent("sash"));
    EXPECT_EQ(StarterCatalog::panel().code, "PANEL-24");
    EXPECT_EQ(StarterCatalog::colours()[1].code, "7016");
    EXPECT_TRUE(StarterCatalog::colours()[1].foil);
    EXPECT_FALSE(StarterCatalog::colours()[0].foil);
}

} // namespace
} // namespace tesmaro
