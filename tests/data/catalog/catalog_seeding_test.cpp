// Seeding an empty company with the starter catalogue and the extras check, through loads of
// the catalogue by users who may manage it.
#include "data/backend/backend_error.h"
#include "data/catalog/catalog_repo.h"
#include "data/offline.h"
#include "tests/data/support/catalog_backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"

#include <QSet>

#include <chrono>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

// Keeps the order of the articles, so comparing the result with a list of codes checks their order
// as well as their presence.
std::vector<std::string> codesOf(const std::vector<CatalogArticle> &articles) {
    std::vector<std::string> codes;
    for (const auto &a : articles) codes.push_back(a.code);
    return codes;
}

// Tests look at a seeding from two sides: the Catalog that a load returns, and the rows left in
// the tables of the fake backend. The second view is needed where a load fails or where a
// duplicate row would not show in the catalogue.
class CatalogSeedingTest : public CatalogBackendTest {
protected:
    // Builds a new CatalogRepo for each call, so nothing held in an earlier repo object can help a
    // later load. The limit is how long the load waits; tests that expect a failure build the repo
    // themselves.
    [[nodiscard]] Catalog load(bool canManage, std::chrono::milliseconds limit = 20s) {
        return runTask(CatalogRepo(qidFor("c-1"), limit).load(canManage, true));
    }

    [[nodiscard]] std::size_t count(const char *table) { return backend.tables().rows(table).size(); }

    [[nodiscard]] std::vector<Json> rowsOf(const char *table) { return backend.tables().rows(table); }

    // Returns the first row with the code, or a null Json when there is none. A second row of the
    // same code would go unnoticed here, which is why the counts are checked separately.
    [[nodiscard]] Json article(const std::string &code) {
        for (const Json &row : rowsOf("articles")) {
            if (row["code"] == code) return row;
        }
        return nullptr;
    }

    // The rows the seeding writes, table by table.
    void expectOneStarterCatalogue() {
        EXPECT_EQ(count("colors"), 4u);
        EXPECT_EQ(count("glass_types"), 37u);
        EXPECT_EQ(count("glass_costs"), 37u);
        EXPECT_EQ(count("systems"), 2u);
        EXPECT_EQ(count("articles"), 11u + 1u + 9u + 12u);  // profiles, panel, hardware, extras
        // The sum above is 33, so there are as many cost rows as articles, just as there are 37 of
        // each for glass. A cost row lost or written twice shows up here.
        EXPECT_EQ(count("article_costs"), 33u);
        EXPECT_EQ(count("norms"), 9u);
        EXPECT_EQ(count("warehouses"), 1u);
    }

    FakePreferences prefs;
};

// The order of the loads matters. The sales load has to meet the empty company first; once the
// owner load has written the systems, the same load(false) returns the company's catalogue instead
// of the demo.
TEST_F(CatalogSeedingTest, ASalesUserGetsTheDemoAndAnOwnerSeedsTheCompany) {
    EXPECT_TRUE(load(false).isDemo());
    EXPECT_EQ(backend.requestLines().size(), 1);  // the systems, nothing written

    const Catalog seeded = load(true);
    EXPECT_FALSE(seeded.isDemo());
    // Asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(seeded.systemsRaw().size(), 2u);
    EXPECT_EQ(seeded.systemsRaw()[0].name, "PVC 70 · 5 dhoma");
    EXPECT_EQ(seeded.systemsRaw()[1].name, "Alumin 65 termik");

    // Any later load finds the two systems.
    const Catalog later = load(false);
    EXPECT_FALSE(later.isDemo());
    EXPECT_EQ(later.systemsRaw().size(), 2u);
}

TEST_F(CatalogSeedingTest, AFreshOwnerLoadSeedsAndThenAddsTheExtras) {
    const Catalog catalog = load(true);
    expectOneStarterCatalogue();
    std::vector<std::string> shutters = codesOf(catalog.shutters());
    // The loaded order is not the order of writing: ROL-PVC is the first extra written, as the
    // failed extras check below shows, yet ROL-ALU comes first here.
    EXPECT_EQ(shutters, (std::vector<std::string>{"ROL-ALU", "ROL-PVC"}));
    EXPECT_EQ(codesOf(catalog.addOns()), (std::vector<std::string>{"PRG-B", "PRG-J", "RRJ"}));
    ASSERT_TRUE(catalog.shutterDrive(ShutterDrive::remote));
    EXPECT_EQ(catalog.shutterDrive(ShutterDrive::remote)->sellPrice, 125);
    // The width is rounded before the lookup, so 29.6 becomes 30 and finds EXT-30.
    ASSERT_TRUE(catalog.extension(29.6));
    EXPECT_EQ(catalog.extension(29.6)->code, "EXT-30");
    EXPECT_EQ(catalog.extension(29.6)->costPrice, 2.1);
}

TEST_F(CatalogSeedingTest, TheSeededCatalogueHasTheStarterValues) {
    const Catalog catalog = load(true);
    // The panel article replaces the built-in panel, at the same price.
    EXPECT_EQ(catalog.panel().name, "Panel PVC 24 mm");
    EXPECT_EQ(catalog.panel().priceM2, 45);
    EXPECT_EQ(catalog.panel().costM2, 26);
    // Glass: the cost of XH-01 is 27.42 × 0.6 rounded to cents; XH-28 has no Ug.
    std::map<std::string, GlassRef> glass;
    // Glasses are looked up by name because their ids come from the backend. A missing name makes
    // at() throw, so a lost glass ends the test instead of being compared with a default value.
    for (const GlassRef &g : catalog.glasses()) glass.emplace(g.name, g);
    EXPECT_EQ(glass.at("4mm Float / 16 / 4mm Float").costM2, 16.45);
    EXPECT_EQ(glass.at("4mm Parsoll GREY / 16 / 4mm Float / 16 / 4mm Low-E").ug, std::nullopt);
    EXPECT_EQ(glass.at("4mm Float / 16 / 4mm Float").minArea, 0.4);
    // Colours in their order, painted from their hex.
    ASSERT_EQ(catalog.colors().size(), 4u);
    EXPECT_EQ(catalog.colors()[1].name, "Antracit RAL 7016");
    EXPECT_EQ(catalog.colors()[1].surchargePct, 18);
    // The expected value has an opaque alpha byte, FF, in front of the six hex digits 3B4045, and
    // the map is keyed by colour id.
    EXPECT_EQ(catalog.colorHex().at(catalog.colors()[1].id), 0xFF3B4045u);
    // Each system has its profiles; transoms are cut from the mullion.
    const SystemRef &pvc = catalog.systems()[0];
    EXPECT_EQ(pvc.profiles.at(PieceRole::transom).name, "Mbajtëse PVC 70");
    EXPECT_EQ(pvc.profiles.at(PieceRole::reinforcement).name, "Armaturë çeliku 1.5 mm");
    EXPECT_EQ(catalog.systems()[1].profiles.count(PieceRole::reinforcement), 0u);
    // A seeded company charges the tilt mechanism, which the demo lacks.
    bool tilt = false;
    for (const NormRule &rule : catalog.normsFor(catalog.systemsRaw()[0].id)) {
        tilt = tilt || (rule.article.name == "Mekanizëm kip" && rule.opening == "tilt");
    }
    EXPECT_TRUE(tilt);
    // The company has nine norm rows in total, so getting nine for the second system means that
    // none of them is tied to the first.
    EXPECT_EQ(catalog.normsFor(catalog.systemsRaw()[1].id).size(), 9u);
}

TEST_F(CatalogSeedingTest, TheStarterRowsAreWrittenAsTheBackendExpectsThem) {
    // The catalogue is dropped on purpose: this test reads the stored rows. Many are picked by
    // position, so it also fixes the order in which they are written.
    static_cast<void>(load(true));
    EXPECT_EQ(rowsOf("colors")[0]["code"], "9016");
    Json colour = rowsOf("colors")[3];
    // The columns filled in by the backend are removed so that the rest can be compared as a
    // whole. A column too many in the written row then fails the test, just like a wrong value.
    for (const char *generated : {"id", "created_at", "is_active"}) colour.erase(generated);
    EXPECT_EQ(colour, Json({{"company_id", idFor("c-1")}, {"code", "9005"}, {"name", "E zezë mat RAL 9005"}, {"hex", "#1E1E1E"},
                            {"surcharge_pct", 20}, {"is_foil", true}, {"sort", 3}}));

    const auto glass = rowsOf("glass_types");
    // Glass is numbered from 1, while the other tables start at 0: the fourth colour has sort 3,
    // the second system 1 and the ninth norm 8.
    EXPECT_EQ(glass[0]["sort"], 1);
    EXPECT_EQ(glass[36]["sort"], 37);
    EXPECT_EQ(glass[0]["composition"], glass[0]["name"]);
    EXPECT_TRUE(glass[27]["ug"].is_null());  // XH-28
    EXPECT_EQ(glass[27]["code"], "XH-28");
    // The cost row points to its glass by the id the backend gave it, so the glass has to be
    // written before its cost.
    EXPECT_EQ(rowsOf("glass_costs")[0]["glass_id"], glass[0]["id"]);
    EXPECT_EQ(rowsOf("glass_costs")[0]["cost_m2"], 16.45);

    const auto systems = rowsOf("systems");
    EXPECT_EQ(systems[1]["brand"], "ALU");
    EXPECT_EQ(systems[1]["material"], "aluminium");
    EXPECT_EQ(systems[1]["sort"], 1);
    EXPECT_EQ(systems[1]["geometry"]["frame_face"], 54);
    EXPECT_EQ(systems[1]["geometry"]["welded"], false);

    const Json frame = article("P70-R");
    EXPECT_EQ(frame["system_id"], systems[0]["id"]);
    EXPECT_EQ(frame["unit"], "m");
    EXPECT_EQ(frame["bar_length_mm"], 6500);
    EXPECT_EQ(frame["waste_pct"], 5);
    EXPECT_EQ(frame["color_dependent"], true);
    EXPECT_EQ(frame["min_stock"], 30);
    EXPECT_EQ(article("P70-L")["waste_pct"], 8);
    EXPECT_EQ(article("P70-ARM")["color_dependent"], false);
    EXPECT_EQ(article("A65-PRAG")["name"], "Prag alumini termik");
    EXPECT_EQ(article("A65-PRAG")["sell_price"], 16);
    EXPECT_EQ(article("A65-PRAG")["bar_length_mm"], 6000);
    EXPECT_EQ(article("PANEL-24")["kind"], "panel");
    EXPECT_EQ(article("DOR")["min_stock"], 10);
    // An article without a minimum stock stores null, which is different from a minimum of 0.
    EXPECT_TRUE(article("PUNA")["min_stock"].is_null());
    EXPECT_EQ(article("GOM")["kind"], "gasket");
    EXPECT_EQ(article("ROL-MOT")["kind"], "accessory");
    EXPECT_TRUE(article("ROL-MOT")["system_id"].is_null());

    const auto norms = rowsOf("norms");
    EXPECT_EQ(norms[0]["article_id"], article("DOR")["id"]);
    EXPECT_EQ(norms[0]["opening"], nullptr);
    EXPECT_EQ(norms[3]["opening"], "tilt");
    // The formula is stored as text. With one sash (S = 1) and no mullion (M = 0) it comes to 1.5.
    EXPECT_EQ(norms[8]["qty_formula"], "1 + S*0.5 + M*0.3");
    EXPECT_EQ(norms[8]["sort"], 8);

    const Json warehouse = rowsOf("warehouses")[0];
    EXPECT_EQ(warehouse["name"], "Magazina");
    EXPECT_EQ(warehouse["is_default"], true);
    // The cost tables carry the company id too, not just a reference to their glass or article.
    // The table name is streamed into the message because the loop would otherwise hide which one
    // failed.
    for (const char *table : {"colors", "glass_types", "glass_costs", "systems", "articles", "article_costs", "norms",
                              "warehouses"}) {
        for (const Json &row : rowsOf(table)) EXPECT_EQ(row["company_id"], idFor("c-1")) << table;
    }
}

TEST_F(CatalogSeedingTest, ASwitchedOffShutterArticleBlocksTheExtras) {
    // A single system row is enough for the company to count as seeded, so the load skips the
    // starter rows and goes on to the extras check.
    backend.tables().insert("systems", {{"id", idFor("s-1")}, {"company_id", idFor("c-1")}, {"name", "PVC"}, {"material", "pvc"}, {"sort", 0}});
    backend.tables().insert("articles", {{"id", idFor("a-1")}, {"company_id", idFor("c-1")}, {"code", "ROL-OLD"}, {"name", "Old shutter"},
                                         {"kind", "shutter"}, {"unit", "m2"}, {"is_active", false}});
    const Catalog catalog = load(true);
    EXPECT_EQ(count("articles"), 1u);
    EXPECT_TRUE(catalog.shutters().empty());
    // The check asks by company and kind without filtering on is_active, and one hit is enough.
    // That is how the switched-off ROL-OLD blocks the extras although the catalogue does not list
    // it as a shutter.
    EXPECT_TRUE(withNames(backend.requestLines()).contains(
        "GET /rest/v1/articles?select=id&company_id=eq.c-1&kind=in.%28shutter%2Cblind%2Cmosquito_net%2Csill%29&limit=1"));
}

TEST_F(CatalogSeedingTest, AFailedExtrasCheckEndsQuietlyAndKeepsWhatItWrote) {
    backend.tables().insert("systems", {{"id", idFor("s-1")}, {"company_id", idFor("c-1")}, {"name", "PVC"}, {"material", "pvc"}, {"sort", 0}});
    // The fault applies to one request. The first extra gets its article row, its cost row fails,
    // and the check stops there without trying the others, so one article and no cost remain.
    backend.fault("POST", "/rest/v1/article_costs", Fault::respond(500, {{"message", "boom"}}, 1));
    const Catalog catalog = load(true);
    EXPECT_FALSE(catalog.isDemo());
    ASSERT_EQ(count("articles"), 1u);
    EXPECT_EQ(rowsOf("articles")[0]["code"], "ROL-PVC");
    EXPECT_EQ(count("article_costs"), 0u);
}

// Unlike a failed extras check, a failed write of the starter rows reaches the caller as a
// BackendError with the status of the response.
TEST_F(CatalogSeedingTest, AFailedSeedingWriteFailsTheLoad) {
    backend.fault("POST", "/rest/v1/glass_types", Fault::respond(400, {{"code", "23502"}, {"message", "null value"}}, 1));
    const auto error = runFailure<BackendError>(CatalogRepo(qidFor("c-1")).load(true, true));
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(count("colors"), 4u);  // written before the failure, and kept
    // With no system written the company still counts as empty, so the next load starts the
    // seeding again.
    EXPECT_EQ(count("systems"), 0u);
}

TEST_F(CatalogSeedingTest, ASecondSeedingWritesOnlyWhatIsMissing) {
    // Systems are written after colours and glass, so failing here leaves those two tables
    // complete and gives the second seeding existing rows to skip.
    backend.fault("POST", "/rest/v1/systems", Fault::respond(503, {{"message", "unavailable"}}, 1));
    EXPECT_THROW(runTask(CatalogRepo(qidFor("c-1")).load(true, true)), BackendError);
    EXPECT_EQ(count("colors"), 4u);
    EXPECT_EQ(count("glass_types"), 37u);
    EXPECT_EQ(count("systems"), 0u);

    const Catalog catalog = load(true);
    // Exact counts show that the second run added nothing twice: 4 colours, not 8, and 37 glasses,
    // not 74.
    expectOneStarterCatalogue();
    EXPECT_EQ(catalog.glasses().size(), 37u);
}

TEST_F(CatalogSeedingTest, AnInterruptedCostRowIsWrittenByTheNextSeeding) {
    backend.fault("POST", "/rest/v1/glass_costs", Fault::respond(503, {{"message", "unavailable"}}, 1));
    EXPECT_THROW(runTask(CatalogRepo(qidFor("c-1")).load(true, true)), BackendError);
    // One glass and no cost means each glass is followed by its own cost row. The next seeding
    // must therefore look for the cost separately: finding the glass does not prove that its cost
    // exists.
    EXPECT_EQ(count("glass_types"), 1u);
    EXPECT_EQ(count("glass_costs"), 0u);

    static_cast<void>(load(true));
    expectOneStarterCatalogue();
}

TEST_F(CatalogSeedingTest, TwoLoadsAtOnceSeedOnce) {
    // Both loads are created before either is waited for, so that they can overlap. Calling load()
    // twice would just let the second find the finished systems. Each has its own repo, so the
    // seeding has to be shared beyond one repo object.
    auto first = CatalogRepo(qidFor("c-1")).load(true, true);
    auto second = CatalogRepo(qidFor("c-1")).load(true, false);
    const Catalog a = runTask(std::move(first));
    const Catalog b = runTask(std::move(second));
    expectOneStarterCatalogue();
    EXPECT_EQ(a.systemsRaw().size(), 2u);
    EXPECT_EQ(b.systemsRaw().size(), 2u);
}

TEST_F(CatalogSeedingTest, ASeedingGoesOnAfterTheLoadGaveUpWaiting) {
    // The wait ends long before the seeding's requests are done.
    backend.fault("POST", "/rest/v1/colors", Fault::delay(100, 1));
    // Giving up is reported as a BackendError that answers isTimeout(), and it ends the waiting
    // but not the seeding.
    const auto error = runFailure<BackendError>(CatalogRepo(qidFor("c-1"), 50ms).load(true, true));
    EXPECT_TRUE(error.isTimeout());
    // The seeding itself writes 21 articles and the extras bring them to 33, so both parts must
    // have gone on. The last extra's cost row may still be on its way, as a cost follows its
    // article.
    ASSERT_TRUE(waitUntil([this] { return count("warehouses") == 1 && count("articles") == 33; }));
    // A load while the check may still be finishing waits for it instead of adding the extras again.
    const Catalog catalog = load(true);
    expectOneStarterCatalogue();
    EXPECT_EQ(catalog.systemsRaw().size(), 2u);
}

} // namespace
} // namespace tesmaro::test
