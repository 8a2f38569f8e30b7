// Loading a company's catalogue: the reads, the rows turned into a catalogue, the offline copy
// and the fallbacks.
#include "data/backend/backend_error.h"
#include "data/catalog/catalog_repo.h"
#include "data/catalog/catalog_rows.h"
#include "data/offline.h"
#include "data/records/record_error.h"
#include "tests/data/support/catalog_backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"

#include <chrono>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

// The articles' ids by their test names.
std::vector<std::string> idsOf(const std::vector<CatalogArticle> &articles) {
    // The order is kept, because the tests compare these lists to check the sorting. Ids are
    // turned back into their short names so that a failure can be read.
    std::vector<std::string> ids;
    for (const auto &a : articles) ids.push_back(withNames(a.id));
    return ids;
}

// Gives each test a local backend to fill and a preference store that holds the offline copy. A
// test usually fills the tables, loads once to write the copy, then disturbs the backend and loads
// again. Each load builds a new CatalogRepo, so what the second one finds offline comes from the
// stored preferences.
class CatalogRepoTest : public CatalogBackendTest {
protected:
    // A small catalogue of company c-1, with rows of another company and switched-off rows.
    void fillCatalogue() {
        auto &t = backend.tables();
        // The rows are inserted against their sort order, aluminium (1) before PVC (0), so the
        // right order in a result must come from the query. The inactive system and the one of
        // company c-2 must both stay out.
        t.insert("systems", Json::array({
            {{"id", idFor("s-alu")}, {"company_id", idFor("c-1")}, {"name", "Alu 65"}, {"material", "aluminium"}, {"brand", "ALU"},
             {"geometry", {{"frame_face", 54}, {"welded", false}}}, {"sort", 1}},
            {{"id", idFor("s-pvc")}, {"company_id", idFor("c-1")}, {"name", "PVC 70"}, {"material", "pvc"}, {"brand", nullptr},
             {"geometry", nullptr}, {"uf", 1.3}, {"sort", 0}},
            {{"id", idFor("s-old")}, {"company_id", idFor("c-1")}, {"name", "Old"}, {"material", "pvc"}, {"sort", 2}, {"is_active", false}},
            {{"id", idFor("s-other")}, {"company_id", idFor("c-2")}, {"name", "Theirs"}, {"material", "pvc"}, {"sort", 0}},
        }));
        // The switched-off article has the code AAA, which would put it first if it slipped
        // through. The handle holds nulls where the frame holds values, for the tests of the
        // defaults.
        t.insert("articles", Json::array({
            {{"id", idFor("a-frame")}, {"company_id", idFor("c-1")}, {"code", "P70-R"}, {"name", "Rama"}, {"kind", "frame"},
             {"unit", "m"}, {"system_id", idFor("s-pvc")}, {"sell_price", 7.8}, {"waste_pct", 5}, {"bar_length_mm", 6500},
             {"color_dependent", true}, {"min_stock", 30}},
            {{"id", idFor("a-handle")}, {"company_id", idFor("c-1")}, {"code", "DOR"}, {"name", "Dorezë"}, {"kind", "handle"},
             {"unit", "pcs"}, {"sell_price", nullptr}, {"waste_pct", nullptr}, {"color_dependent", nullptr},
             {"weight_per_unit", 0.2}},
            {{"id", idFor("a-panel")}, {"company_id", idFor("c-1")}, {"code", "PANEL-24"}, {"name", "Panel PVC 24 mm"}, {"kind", "panel"},
             {"unit", "m2"}, {"sell_price", 45}, {"u_value", 1.1}},
            {{"id", idFor("a-off")}, {"company_id", idFor("c-1")}, {"code", "AAA"}, {"name", "Switched off"}, {"kind", "hardware"},
             {"unit", "pcs"}, {"sell_price", 1}, {"is_active", false}},
            {{"id", idFor("a-other")}, {"company_id", idFor("c-2")}, {"code", "B"}, {"name", "Theirs"}, {"kind", "hardware"},
             {"unit", "pcs"}, {"sell_price", 1}},
        }));
        // The glass with the lowest sort has a null favourite flag. Sorting by number alone, or
        // putting nulls first, would move it to the front, so its last place checks both rules.
        t.insert("glass_types", Json::array({
            {{"id", idFor("g-3")}, {"company_id", idFor("c-1")}, {"code", "4-16-4"}, {"name", "Float"}, {"price_m2", 27.42}, {"min_area_m2", 0.4},
             {"ug", 2.6}, {"is_favorite", false}, {"sort", 1}},
            {{"id", idFor("g-2")}, {"company_id", idFor("c-1")}, {"code", "4-16-4 E"}, {"name", "Low-E"}, {"price_m2", 29.97}, {"is_favorite", true}, {"sort", 2}},
            {{"id", idFor("g-1")}, {"company_id", idFor("c-1")}, {"code", "4-12-4-12-4"}, {"name", "Triple"}, {"price_m2", nullptr}, {"min_area_m2", nullptr},
             {"is_favorite", nullptr}, {"sort", 0}},
        }));
        // One hex value has its leading # and the other does not; both forms have to be readable.
        t.insert("colors", Json::array({
            {{"id", idFor("c-white")}, {"company_id", idFor("c-1")}, {"code", "9016"}, {"name", "E bardhë"}, {"hex", "#FFFFFF"}, {"surcharge_pct", 0}, {"sort", 0}},
            {{"id", idFor("c-black")}, {"company_id", idFor("c-1")}, {"code", "9005"}, {"name", "E zezë"}, {"hex", "1E1E1E"}, {"surcharge_pct", nullptr}, {"sort", 1}},
        }));
        // The second norm points at the switched-off article, which the load does not read, so it
        // cannot be resolved to an article.
        t.insert("norms", Json::array({
            {{"id", idFor("n-1")}, {"company_id", idFor("c-1")}, {"article_id", idFor("a-handle")}, {"qty_formula", "HN"}, {"sort", 0}},
            {{"id", idFor("n-2")}, {"company_id", idFor("c-1")}, {"article_id", idFor("a-off")}, {"qty_formula", "N"}, {"opening", "tilt"}, {"sort", 1}},
        }));
        // Two ways of having no cost: the panel has a row with null, and the handle has no row at
        // all.
        t.insert("article_costs", Json::array({
            {{"company_id", idFor("c-1")}, {"article_id", idFor("a-frame")}, {"cost_price", 4.9}},
            {{"company_id", idFor("c-1")}, {"article_id", idFor("a-panel")}, {"cost_price", nullptr}},
        }));
        t.insert("glass_costs", Json::array({{{"company_id", idFor("c-1")}, {"glass_id", idFor("g-3")}, {"cost_m2", 16.45}}}));
    }

    // Runs the load to its end and returns the catalogue. The default limit is generous, so that a
    // slow machine does not fall back to the copy by accident; the time-out test passes 100 ms
    // instead.
    [[nodiscard]] Catalog load(bool canManage, bool withCosts, std::chrono::milliseconds limit = 20s) {
        return runTask(CatalogRepo(qidFor("c-1"), limit).load(canManage, withCosts));
    }

    // Reads the stored text straight from the preferences, past the repository, so a test can tell
    // whether a copy was written and under which key. The key ends in true or false for the cost
    // visibility; nothing is returned if no such copy exists.
    [[nodiscard]] std::optional<QString> copy(bool withCosts) {
        const auto found = prefs.values().find(withIds(QStringLiteral("qm.c.catalog.c-1.")) + (withCosts ? "true" : "false"));
        if (found == prefs.values().end()) return std::nullopt;
        return found->second;
    }

    // Lives as long as the test, so a copy written by one load is there for the next and does not
    // reach another test.
    FakePreferences prefs;
};

TEST_F(CatalogRepoTest, ReadsTheActiveRowsOfTheCompanyInCatalogueOrder) {
    fillCatalogue();
    const Catalog catalog = load(false, true);
    // The systems first; then the other reads together, in whatever order they arrive.
    QStringList lines;
    for (const QByteArray &line : withNames(backend.requestLines())) lines << QString::fromUtf8(line);
    // One read for the systems and six for the other tables, costs included.
    ASSERT_EQ(lines.size(), 7);
    // Every read pages through the row cap, ordered uniquely by the table's key last.
    EXPECT_EQ(lines.takeFirst(), "GET /rest/v1/systems?select=*&company_id=eq.c-1&is_active=eq.true&order=sort.asc%2Cid.asc&limit=1000");
    // Sorting makes the comparison independent of arrival, so a new expected line belongs at its
    // sorted place: article_costs stands before articles because the underscore sorts before the
    // letter s.
    lines.sort();
    EXPECT_EQ(lines, QStringList({
                         "GET /rest/v1/article_costs?select=*&company_id=eq.c-1&order=article_id.asc&limit=1000",
                         "GET /rest/v1/articles?select=*&company_id=eq.c-1&is_active=eq.true&order=code.asc%2Cid.asc&limit=1000",
                         "GET /rest/v1/colors?select=*&company_id=eq.c-1&is_active=eq.true&order=sort.asc%2Cid.asc&limit=1000",
                         "GET /rest/v1/glass_costs?select=*&company_id=eq.c-1&order=glass_id.asc&limit=1000",
                         "GET /rest/v1/glass_types?select=*&company_id=eq.c-1&is_active=eq.true"
                         "&order=is_favorite.desc.nullslast%2Csort.asc%2Cid.asc&limit=1000",
                         "GET /rest/v1/norms?select=*&company_id=eq.c-1&is_active=eq.true&order=sort.asc%2Cid.asc&limit=1000",
                     }));
    ASSERT_EQ(catalog.systemsRaw().size(), 2u);
    EXPECT_EQ(catalog.systemsRaw()[0].id, idFor("s-pvc"));
    EXPECT_EQ(catalog.systemsRaw()[1].id, idFor("s-alu"));
    EXPECT_FALSE(catalog.isDemo());
    // The codes are DOR, P70-R and PANEL-24; a digit sorts before a letter, so the frame precedes
    // the panel. The frame was inserted first, which shows that insertion order plays no part.
    EXPECT_EQ(idsOf(catalog.articles()), (std::vector<std::string>{"a-handle", "a-frame", "a-panel"}));  // by code
    ASSERT_EQ(catalog.glasses().size(), 3u);
    EXPECT_EQ(catalog.glasses()[0].id, idFor("g-2"));  // favourites first, then by sort
    EXPECT_EQ(catalog.glasses()[1].id, idFor("g-3"));
    EXPECT_EQ(catalog.glasses()[2].id, idFor("g-1"));  // no flag: not a favourite
    // The norm of the switched-off article is dropped.
    EXPECT_EQ(catalog.normsFor(idFor("s-pvc")).size(), 1u);
    // The raw list keeps both norms; the unresolved one is missing from the rules of a system
    // alone.
    EXPECT_EQ(catalog.norms().size(), 2u);
}

// A null column and an absent one are treated alike: the PVC brand is null and the aluminium uf is
// not given, and neither fails the load.
TEST_F(CatalogRepoTest, RowsWithoutOptionalValuesTakeTheDefaults) {
    fillCatalogue();
    const Catalog catalog = load(false, true);
    const CatalogSystem &pvc = catalog.systemsRaw()[0];
    EXPECT_EQ(pvc.brand, "");
    EXPECT_EQ(pvc.uf, 1.3);
    // A null geometry gives the default one as a whole.
    EXPECT_EQ(pvc.geometry, SystemGeometry());
    // This geometry names two fields, and the value given for the frame face is the one read.
    EXPECT_EQ(catalog.systemsRaw()[1].geometry.frameFace, 54);
    EXPECT_EQ(catalog.systemsRaw()[1].uf, std::nullopt);

    const CatalogArticle handle = *catalog.article(idFor("a-handle"));
    // A missing sell price counts as 0, unlike a missing cost, which stays unknown.
    EXPECT_EQ(handle.sellPrice, 0);
    EXPECT_EQ(handle.wastePct, 0);
    EXPECT_FALSE(handle.colorDependent);
    EXPECT_EQ(handle.systemId, std::nullopt);
    EXPECT_EQ(handle.weightPerUnit, 0.2);
    const CatalogArticle frame = *catalog.article(idFor("a-frame"));
    EXPECT_EQ(frame.barLengthMm, 6500);
    EXPECT_EQ(frame.systemId, idFor("s-pvc"));
    EXPECT_EQ(frame.minStock, 30);

    const GlassRef &triple = catalog.glasses()[2];
    EXPECT_EQ(triple.priceM2, 0);
    EXPECT_EQ(triple.minArea, 0);
    EXPECT_FALSE(triple.isFavorite);
    // Index 1 is black, whose surcharge is stored as null.
    EXPECT_EQ(catalog.colors()[1].surchargePct, 0);
    // The panel article becomes the catalogue's panel.
    EXPECT_EQ(catalog.panel().id, idFor("a-panel"));
    // The panel's figure comes from the article's u_value column.
    EXPECT_EQ(catalog.panel().ug, 1.1);
}

// A cost that was never filled in, or was emptied, is no cost of 0: a figure that counts on it is
// unknown.
TEST_F(CatalogRepoTest, WithCostsAMissingOrEmptyCostIsNoneWithoutCostsThereIsNoCost) {
    fillCatalogue();
    const Catalog withCosts = load(false, true);
    EXPECT_EQ(withCosts.article(idFor("a-frame"))->costPrice, 4.9);
    EXPECT_EQ(withCosts.article(idFor("a-handle"))->costPrice, std::nullopt);  // no cost row
    EXPECT_EQ(withCosts.article(idFor("a-panel"))->costPrice, std::nullopt);   // a cost row with null
    // Index 1 is g-3, the glass with a cost row; the favourite g-2 stands before it although its
    // sort number is higher.
    EXPECT_EQ(withCosts.glasses()[1].costM2, 16.45);
    EXPECT_EQ(withCosts.glasses()[0].costM2, std::nullopt);

    // Clears the log so that the count at the end covers the second load alone.
    backend.clearRequests();
    const Catalog without = load(false, false);
    EXPECT_EQ(without.article(idFor("a-frame"))->costPrice, std::nullopt);
    EXPECT_EQ(without.article(idFor("a-handle"))->costPrice, std::nullopt);
    EXPECT_EQ(without.glasses()[1].costM2, std::nullopt);
    // The cost tables are not asked for.
    EXPECT_EQ(backend.requestLines().size(), 5);
}

// A colour text and the value it must give, with the opaque FF in the top byte.
struct ColourCase {
    const char *hex;
    std::uint32_t argb;
};

// GoogleTest finds this overload through the argument's type, so it has to stay in the same
// namespace as the struct. The quotes keep the empty text visible in a failure message.
void PrintTo(const ColourCase &c, std::ostream *out) { *out << '"' << c.hex << '"'; }

class ColourValue : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourValue, ReadsTheHexText) {
    EXPECT_EQ(CatalogRows::colorValue(GetParam().hex), GetParam().argb);
}

// A # is dropped wherever it stands, so ##1E#1E1E leaves the six digits 1E1E1E and is read as a
// colour. Lower-case digits count as well. What remains must be six hex digits: #12 456 has six
// characters, but one is a space, so it turns white like a word or an empty text.
INSTANTIATE_TEST_SUITE_P(Catalog, ColourValue,
                         ::testing::Values(ColourCase{"#FFFFFF", 0xFFFFFFFFu}, ColourCase{"#3B4045", 0xFF3B4045u},
                                           ColourCase{"1E1E1E", 0xFF1E1E1Eu}, ColourCase{"#1E1E1E", 0xFF1E1E1Eu},
                                           ColourCase{"#b47a3c", 0xFFB47A3Cu}, ColourCase{"##1E#1E1E", 0xFF1E1E1Eu},
                                           ColourCase{"oak", 0xFFFFFFFFu}, ColourCase{"", 0xFFFFFFFFu},
                                           ColourCase{"#12 456", 0xFFFFFFFFu},
                                           // Too short or too long to be a colour: white, not a
                                           // see-through or garbled swatch.
                                           ColourCase{"#FFF", 0xFFFFFFFFu}, ColourCase{"#803B4045", 0xFFFFFFFFu},
                                           ColourCase{"#3B40451", 0xFFFFFFFFu}));

// Checks the same reading through a whole load, where the values are found by the colour's id. The
// black row is the one stored without a #.
TEST_F(CatalogRepoTest, ColourRowsPaintTheirHex) {
    fillCatalogue();
    const Catalog catalog = load(false, false);
    EXPECT_EQ(catalog.colorHex().at(idFor("c-white")), 0xFFFFFFFFu);
    EXPECT_EQ(catalog.colorHex().at(idFor("c-black")), 0xFF1E1E1Eu);
}

TEST_F(CatalogRepoTest, TheCopyIsWrittenUnderTheCostVisibilityKey) {
    fillCatalogue();
    // The catalogue itself is not needed, just the copy that loading leaves behind; the cast
    // quiets the warning about an unused result.
    static_cast<void>(load(false, true));
    ASSERT_TRUE(copy(true));
    // A load with costs must not leave a copy under the key without them, or a user who may not
    // see costs could be served figures from it.
    EXPECT_FALSE(copy(false));
    const Json stored = Json::parse(copy(true)->toStdString());
    ASSERT_EQ(stored["systems"].size(), 2u);
    EXPECT_EQ(stored["systems"][0]["id"], idFor("s-pvc"));
    // The results are stored by position, not by name. Whoever writes and whoever reads the copy
    // must agree on this order of six, so a new table changes the stored format.
    ASSERT_EQ(stored["results"].size(), 6u);
    EXPECT_EQ(stored["results"][0].size(), 3u);  // articles
    EXPECT_EQ(stored["results"][1].size(), 3u);  // glass types
    EXPECT_EQ(stored["results"][2].size(), 2u);  // colours
    EXPECT_EQ(stored["results"][3].size(), 2u);  // norms
    EXPECT_EQ(stored["results"][4].size(), 2u);  // article costs
    EXPECT_EQ(stored["results"][5].size(), 1u);  // glass costs

    static_cast<void>(load(false, false));
    const Json without = Json::parse(copy(false)->toStdString());
    // The two cost reads are skipped, but their places are kept as empty arrays, so the positions
    // mean the same in both kinds of copy.
    EXPECT_EQ(without["results"][4], Json::array());
    EXPECT_EQ(without["results"][5], Json::array());
}

// The first load succeeds and stores the copy; the backend then refuses, so the second catalogue
// can come from the copy alone. It must match the first in order and in costs, not just in its
// number of rows.
TEST_F(CatalogRepoTest, WithoutNetworkTheCopyOfTheSameCostVisibilityIsUsed) {
    fillCatalogue();
    const Catalog online = load(false, true);
    backend.refuse();
    const Catalog offline = load(false, true);
    EXPECT_FALSE(offline.isDemo());
    EXPECT_EQ(idsOf(offline.articles()), idsOf(online.articles()));
    EXPECT_EQ(offline.article(idFor("a-frame"))->costPrice, 4.9);
    EXPECT_EQ(offline.glasses()[0].id, idFor("g-2"));

    // No copy without costs yet: the failure reaches the caller, which shows the demo.
    const auto error = runFailure<BackendError>(CatalogRepo(qidFor("c-1")).load(false, false));
    // The backend could not be reached at all, as opposed to having answered with an error status.
    // This is the kind of failure for which the copy is tried first.
    EXPECT_TRUE(error.isTransport());
}

TEST_F(CatalogRepoTest, AFetchThatOutlastsTheLimitFallsBackToTheCopy) {
    fillCatalogue();
    // Runs with the default limit, before the delay is set, so that a copy exists for the slow
    // load to fall back on.
    static_cast<void>(load(false, true));
    // The articles take 500 ms against a limit of 100 ms. One slow read among the seven is enough
    // to give up on the fetch.
    backend.fault("GET", "/rest/v1/articles", Fault::delay(500));
    const Catalog slow = load(false, true, 100ms);
    EXPECT_FALSE(slow.isDemo());
    EXPECT_EQ(slow.articles().size(), 3u);

    // Without a copy the time-out reaches the caller.
    const auto error = runFailure<BackendError>(CatalogRepo(qidFor("c-1"), 100ms).load(false, false));
    // Reported as a time-out, so a caller can tell a slow backend from one that cannot be reached.
    EXPECT_TRUE(error.isTimeout());
}

// An answer with an error status means that the backend was reached and rejected the query. The
// matching copy does exist here, and the error is raised all the same: serving old rows would hide
// a fault that waiting for the network does not cure.
TEST_F(CatalogRepoTest, ARefusedReadIsRaisedWithoutLookingAtTheCopy) {
    fillCatalogue();
    static_cast<void>(load(false, true));
    backend.fault("GET", "/rest/v1/colors", Fault::respond(400, {{"code", "42703"}, {"message", "column colors.sort does not exist"}}));
    const auto error = runFailure<BackendError>(CatalogRepo(qidFor("c-1")).load(false, true));
    EXPECT_EQ(error.status(), 400);
}

// Rows that the backend's schema would not let a write store: answered by a backend whose
// columns differ from what the client expects.
TEST_F(CatalogRepoTest, AMissingRequiredColumnFailsTheLoadAndTheCopyFailsTheSameWay) {
    fillCatalogue();
    // Replaces the whole answer to the articles read with one row that lacks a code; the other
    // tables still answer with their good rows.
    backend.fault("GET", "/rest/v1/articles",
                  Fault::respond(200, Json::array({{{"id", idFor("a-bad")}, {"company_id", idFor("c-1")}, {"name", "No code"},
                                                    {"kind", "other"}, {"unit", "pcs"}}})));
    const auto error = runFailure<RecordError>(CatalogRepo(qidFor("c-1")).load(false, true));
    // The key names the table and the column, which leads straight to the faulty data.
    EXPECT_EQ(error.key(), "articles.code");
    // The copy was written before the rows were built.
    ASSERT_TRUE(copy(true));
    backend.refuse();
    // The copy holds the rows as they were received, so building from it hits the same missing
    // column. Getting this error, and not one about the connection, shows that the copy was found
    // and read.
    EXPECT_EQ(runFailure<RecordError>(CatalogRepo(qidFor("c-1")).load(false, true)).key(), "articles.code");
}

// One faulty row, the table that answers with it and the column the error must name. The name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct BadRowCase {
    const char *name;
    const char *table;
    Json row;
    const char *key;
};

// Prints the short name instead of the struct's raw bytes.
void PrintTo(const BadRowCase &c, std::ostream *out) { *out << c.name; }

// The base fixture is already a GoogleTest class, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BadRow : public CatalogRepoTest, public ::testing::WithParamInterface<BadRowCase> {};

TEST_P(BadRow, FailsTheLoad) {
    fillCatalogue();
    Json row = GetParam().row;
    // The cases leave the company out. It is filled in here so that the column under test is what
    // fails.
    row["company_id"] = idFor("c-1");
    backend.fault("GET", QByteArray("/rest/v1/") + GetParam().table, Fault::respond(200, Json::array({row})));
    // Costs are asked for in each case, because otherwise the article_costs read would not happen
    // and its faulty row would go unseen.
    EXPECT_EQ(runFailure<RecordError>(CatalogRepo(qidFor("c-1")).load(false, true)).key(), GetParam().key);
}

// Besides missing columns, two cases hold values of the wrong kind: a price given as the text "12"
// is not converted, and a bar length of 6500.5 is not rounded to a whole number. Both fail the
// load, so a wrong figure cannot quietly enter a price or a cutting list.
INSTANTIATE_TEST_SUITE_P(
    Catalog, BadRow,
    ::testing::Values(
        BadRowCase{"system_without_material", "systems", {{"id", idFor("s-x")}, {"name", "X"}, {"sort", 5}}, "systems.material"},
        BadRowCase{"article_price_as_text", "articles",
                   {{"id", idFor("a-x")}, {"code", "X"}, {"name", "X"}, {"kind", "other"}, {"unit", "pcs"}, {"sell_price", "12"}},
                   "articles.sell_price"},
        BadRowCase{"article_with_fractional_bar", "articles",
                   {{"id", idFor("a-x")}, {"code", "X"}, {"name", "X"}, {"kind", "sash"}, {"unit", "m"}, {"bar_length_mm", 6500.5}},
                   "articles.bar_length_mm"},
        BadRowCase{"glass_without_name", "glass_types", {{"id", idFor("g-x")}, {"price_m2", 3}}, "glass_types.name"},
        BadRowCase{"colour_without_hex", "colors", {{"id", idFor("c-x")}, {"name", "X"}}, "colors.hex"},
        BadRowCase{"norm_without_formula", "norms", {{"id", idFor("n-x")}, {"article_id", idFor("a-handle")}}, "norms.qty_formula"},
        BadRowCase{"cost_without_article", "article_costs", {{"cost_price", 3}}, "article_costs.article_id"}),
    [](const ::testing::TestParamInfo<BadRowCase> &info) { return std::string(info.param.name); });

TEST_F(CatalogRepoTest, ACopyOfTheWrongShapeFailsToBuild) {
    // The results hold two arrays where a copy has six. The key ends in true to match the load
    // with costs below; under the other key the copy would not be found.
    prefs.values()[withIds(QStringLiteral("qm.c.catalog.c-1.true"))] = QStringLiteral(R"({"systems":[],"results":[[],[]]})");
    backend.refuse();
    // The error is about the record, not the connection: a damaged copy is neither taken for an
    // empty catalogue nor treated as absent.
    EXPECT_THROW(runTask(CatalogRepo(qidFor("c-1")).load(false, true)), RecordError);
}

// The tables are left empty on purpose. Once the systems read returns nothing, the demo is handed
// out without asking for the other tables, as the single request shows.
TEST_F(CatalogRepoTest, AUserWhoMayNotManageGetsTheDemoForACompanyWithoutSystems) {
    const Catalog catalog = load(false, true);
    EXPECT_TRUE(catalog.isDemo());
    EXPECT_EQ(withNames(backend.requestLines()),
              QList<QByteArray>({"GET /rest/v1/systems?select=*&company_id=eq.c-1&is_active=eq.true&order=sort.asc%2Cid.asc&limit=1000"}));
    // The demo is not stored as the company's copy, so a later offline load cannot mistake it for
    // the company's own catalogue.
    EXPECT_FALSE(copy(true));
}

} // namespace
} // namespace tesmaro::test
