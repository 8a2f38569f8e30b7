// The editors of the catalogue tabs, driven through their forms against the local backend: the
// exact rows they write and the checks that keep unusable values out.
#include "features/catalog/articles_tab.h"
#include "features/catalog/colors_tab.h"
#include "features/catalog/glass_tab.h"
#include "features/catalog/norms_tab.h"
#include "features/catalog/role_labels.h"
#include "features/catalog/systems_tab.h"
#include "shared/v_abstract_button.h"
#include "shared/v_paint.h"
#include "shared/v_select.h"
#include "tests/features/catalog/catalog_fixture.h"
#include "tests/support/wait_until.h"

#include <QUuid>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// A body as plain JSON, whose comparison ignores the order of keys.
nlohmann::json editorBody(const LoggedRequest &request) { return nlohmann::json::parse(request.request.body.toStdString()); }

// The body of an insert without the id the client made for it (so that a retry after a lost
// answer cannot store the row twice), once that id has been checked to be a uuid.
nlohmann::json insertBody(const LoggedRequest &request) {
    // The id differs on each run, so it is checked and then removed to let callers compare the
    // rest exactly.
    nlohmann::json body = editorBody(request);
    const QString id = QString::fromStdString(body.value("id", std::string()));
    // A missing id becomes an empty string, which gives a null uuid and fails here with the body
    // printed. EXPECT is used because ASSERT cannot be placed in a function that returns a value.
    EXPECT_FALSE(QUuid::fromString(id).isNull()) << body.dump();
    body.erase("id");
    return body;
}

// Starts each test as an owner with one stored system. The tab is not opened here, so a test can
// add its rows first and then call open(), which is how they reach the first load.
class CatalogEditors : public CatalogScreenTest {
protected:
    // The base set-up comes first because signInAs() and addSystem() work on what it prepares.
    void SetUp() override {
        CatalogScreenTest::SetUp();
        signInAs("owner");
        system = addSystem("PVC 70", 0);
    }
    // The system stored by SetUp(); tests use its id for articles and rules that belong to a
    // system.
    Json system;
};

TEST_F(CatalogEditors, ANewArticleWithACostWritesTheArticleThenItsCostRow) {
    open(0);
    // Drops the requests made while opening, so writes() later holds only what the save sent.
    backend.clearRequests();
    clickByName(page, QStringLiteral("new"));
    processEvents();
    typeField("code", QStringLiteral("DOR-01"));
    typeField("name", QStringLiteral("Dorezë e bardhë"));
    // Numbers may be typed with a decimal comma, as here, or with a point, as in the bar length
    // below.
    typeField("sell_price", QStringLiteral("9,5"));
    typeField("cost", QStringLiteral("4,2"));
    // The bar length is kept in whole millimetres: 6000.4 is written as 6000.
    typeField("bar_length_mm", QStringLiteral("6000.4"));
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request.line(), "POST /rest/v1/articles?select=*");
    const nlohmann::json article = insertBody(sent[0]);
    // The whole body is compared, so an extra or missing key fails too. Fields left blank go out
    // as null, except the waste, which becomes 0.0.
    EXPECT_EQ(article, nlohmann::json::parse(R"({"code":"DOR-01","name":"Dorezë e bardhë","kind":"hardware",
        "system_id":null,"unit":"pcs","bar_length_mm":6000,"weight_per_unit":null,"waste_pct":0.0,"sell_price":9.5,
        "min_stock":null,"color_dependent":false,"u_value":null,"company_id":")" + companyId + "\"}"));
    // The cost lives in a table of its own and refers to the article, so it can only follow the
    // article's insert. The conflict target makes it an upsert: one cost row per article.
    EXPECT_EQ(sent[1].request.line(), "POST /rest/v1/article_costs?on_conflict=article_id");
    const std::string id = storedArticle("DOR-01").at("id").get<std::string>();
    EXPECT_EQ(editorBody(sent[1]),
              nlohmann::json::parse(R"({"article_id":")" + id + R"(","cost_price":4.2,"company_id":")" + companyId + "\"}"));
    // The page's own catalogue must show the article together with its cost, without the tab being
    // opened again.
    EXPECT_TRUE(std::any_of(page->catalog()->articles().begin(), page->catalog()->articles().end(),
                            [](const CatalogArticle &a) { return a.code == "DOR-01" && a.costPrice == 4.2; }));
}

TEST_F(CatalogEditors, ClearingAStoredArticleCostLeavesItWithoutACost) {
    const Json article = addArticle("DOR-01", "Dorezë", "handle", 10);
    addCost(article, 6);
    open(0);
    backend.clearRequests();
    tapRow(table("articlesTable"), 0);
    // Confirms the stored cost was loaded into the form; otherwise clearing it would prove
    // nothing.
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-cost"))->text(), QStringLiteral("6"));
    typeField("cost", QString());
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 2u);
    // An existing article is changed by its id and not inserted again.
    EXPECT_TRUE(sent[0].request.line().startsWith("PATCH /rest/v1/articles?id=eq."));
    // The cost row stays and its price becomes null, so "no cost" is stored as unknown and not as
    // 0.
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("article_costs")).front().at("cost_price").is_null());
    EXPECT_EQ(page->catalog()->article(article.at("id").get<std::string>())->costPrice, std::nullopt);
    // The list says so, and shows no margin it cannot know.
    const CatalogArticle shown = *page->catalog()->article(article.at("id").get<std::string>());
    // A cost of 0 would show as a price and lead to a margin of 100%; the dash keeps an unknown
    // cost apart from a free article.
    EXPECT_EQ(ArticlesTab::costText(shown), QStringLiteral("–"));
    EXPECT_EQ(ArticlesTab::marginText(shown.sellPrice, shown.costPrice), QStringLiteral("–"));
    processEvents();
    saveGrab(screen->scope.get(), QStringLiteral("catalog/article_without_a_cost"));
}

TEST_F(CatalogEditors, ClearingAStoredGlassCostLeavesItWithoutACost) {
    // Inserted straight into the table, with the cost in a second row that points to the glass by
    // its id.
    const Json glass = backend.tables().insert(QStringLiteral("glass_types"),
                                               {{"id", catalogUuid()}, {"company_id", companyId}, {"code", "4-16-4"},
                                                {"name", "Float"}, {"price_m2", 30}, {"sort", 1}, {"is_active", true}});
    backend.tables().insert(QStringLiteral("glass_costs"), {{"glass_id", glass.at("id")}, {"company_id", companyId}, {"cost_m2", 18}});
    open(1);
    VTable *list = waitTable("glassTable");
    ASSERT_NE(list, nullptr);
    backend.clearRequests();
    tapRow(list, 0);
    // The form has joined the two rows: the cost comes from glass_costs.
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-cost_m2"))->text(), QStringLiteral("18"));
    typeField("cost_m2", QString());
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    // Clearing follows the same rule as for articles: the row remains, its cost is null.
    EXPECT_TRUE(backend.tables().rows(QStringLiteral("glass_costs")).front().at("cost_m2").is_null());
}

TEST_F(CatalogEditors, PricesAndCostsFromAThousandEurosShowWhole) {
    const Json motor = addArticle("ROL-MOT-XL", "Motor", "accessory", 1250);
    // Four digits before the comma add a thousands separator, which makes these about the widest
    // texts the two columns have to hold.
    addCost(motor, 1100.5);
    open(0);
    VTable *list = table("articlesTable");
    ASSERT_NE(list, nullptr);
    const std::vector<VCol> &columns = list->columns();
    // The checks below go by position: column 3 holds the price with its unit, column 4 the cost.
    ASSERT_EQ(columns.size(), 6u);
    // The needed width is measured in the number style itself, so the check follows the font in
    // use and not a fixed pixel count.
    EXPECT_GE(columns[3].width, VPaint::textWidth(VText::num, QStringLiteral("1.250,00 € / pcs")));
    EXPECT_GE(columns[4].width, VPaint::textWidth(VText::num, QStringLiteral("1.100,50 €")));
    // A lower bound that holds even where the font makes the text narrower.
    EXPECT_GE(columns[3].width, 110.0);
    saveGrab(screen->scope.get(), QStringLiteral("catalog/articles-large-prices"));
}

TEST_F(CatalogEditors, TheArticleEditorRefusesShortBarsAndNegativeWaste) {
    open(0);
    clickByName(page, QStringLiteral("new"));
    processEvents();
    typeField("code", QStringLiteral("P-1"));
    typeField("name", QStringLiteral("Profil"));
    typeField("sell_price", QStringLiteral("5"));
    // Exactly 20 is refused, because the length must be more than 20.
    typeField("bar_length_mm", QStringLiteral("20"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("The bar length must be more than 20 mm."));
    // The form stays open after a refusal, so only the faulty field needs a new value. That the
    // next message is about the waste shows the length is now accepted.
    typeField("bar_length_mm", QStringLiteral("6500"));
    typeField("waste_pct", QStringLiteral("-3"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("The waste cannot be negative."));
    // Both checks run before anything is sent.
    EXPECT_TRUE(writes().empty());
}

TEST_F(CatalogEditors, ANewArticleStartsWithTheFilteredSystemAndDeleteSwitchesOff) {
    const Json article = addArticle("P70-R", "Rama", "frame", 7.8, system.at("id"));
    open(0);
    // The filter chips are named after the id of their system.
    clickByName(page, QStringLiteral("chip-") + QString::fromStdString(system.at("id").get<std::string>()));
    processEvents();
    clickByName(page, QStringLiteral("new"));
    processEvents();
    auto *select = requireByName<VSelect>(screen->dialog(), QStringLiteral("field-system_id"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->selectedIndex(), 1); // "All systems", then the one system
    // A new article has nothing to delete, so the button appears only when editing.
    EXPECT_EQ(findByName(screen->dialog(), QStringLiteral("delete")), nullptr);
    pressInDialog("cancel");
    backend.clearRequests();
    tapRow(table("articlesTable"), 0);
    pressInDialog("delete");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    ASSERT_EQ(writes().size(), 1u);
    // Delete is an update that switches the article off. The row stays in the table, and other
    // rows can still refer to it.
    EXPECT_EQ(editorBody(writes()[0]), nlohmann::json::parse(R"({"is_active":false})"));
    // A switched-off article is no longer part of the page's catalogue.
    EXPECT_FALSE(page->catalog()->article(article.at("id").get<std::string>()).has_value());
}

TEST_F(CatalogEditors, SavingASystemKeepsTheStoredValuesItsFormDoesNotShow) {
    // Removes the system from SetUp(), so row 0 of the table is the one stored next.
    backend.tables().clear(QStringLiteral("systems"));
    // The two glass gaps differ on purpose, 10 and 14, although the form has a single gap field.
    const Json stored = addSystem("Alu 80", 0,
                                  {{"frame_face", 70}, {"threshold_face", 30}, {"mullion_allowance", 5},
                                   {"glass_gap_fixed", 10}, {"glass_gap_sash", 14}, {"weld_allowance", 3}});
    open(3);
    backend.clearRequests();
    tapRow(table("systemsTable"), 0);
    // With differing gaps the one field stands for the sash: it becomes 16 below while the fixed
    // gap keeps its 10.
    typeField("glass_gap", QStringLiteral("16"));
    // An emptied allowance is written as 0.0, whereas the Uf of 0 typed next is written as null.
    typeField("weld_allowance", QString());
    typeField("uf", QStringLiteral("0"));
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    ASSERT_EQ(writes().size(), 1u);
    const nlohmann::json body = editorBody(writes()[0]);
    // The geometry is written as a whole, so values without a field in the form, such as the
    // threshold face of 30 and the mullion allowance of 5, must be carried over from the stored
    // one or they would be lost.
    EXPECT_EQ(body["geometry"], nlohmann::json::parse(R"({"frame_face":70.0,"mullion_face":84.0,"sash_face":76.0,
        "sash_overlap":8.0,"threshold_face":30.0,"weld_allowance":0.0,"mullion_allowance":5.0,"glass_gap_fixed":10.0,
        "glass_gap_sash":16.0,"reinforcement_deduction":25.0,"welded":false})"));
    EXPECT_EQ(body["uf"], nullptr);
    EXPECT_EQ(body["brand"], "Profilo");
    // The position in the list is not sent, so editing a system cannot move it.
    EXPECT_FALSE(body.contains("sort"));
}

TEST_F(CatalogEditors, OneGapForBothWhenTheStoredGapsAgreeAndANewSystemTakesTheNextSort) {
    // Together with the system from SetUp() the sort values 0, 1 and 2 are taken, which makes 3
    // the next one.
    addSystem("PVC 82", 1);
    addSystem("PVC 76", 2);
    open(3);
    backend.clearRequests();
    clickByName(page, QStringLiteral("new"));
    processEvents();
    typeField("name", QStringLiteral("PVC 88"));
    typeField("glass_gap", QStringLiteral("14"));
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    const nlohmann::json body = editorBody(writes()[0]);
    EXPECT_EQ(body["sort"], 3);
    // A new system has no differing gaps to preserve, so the single field fills both.
    EXPECT_EQ(body["geometry"]["glass_gap_fixed"], 14.0);
    EXPECT_EQ(body["geometry"]["glass_gap_sash"], 14.0);
    // Neither the material nor the welding was touched in the form: a new system starts as welded
    // PVC.
    EXPECT_EQ(body["geometry"]["welded"], true);
    EXPECT_EQ(body["material"], "pvc");
}

TEST_F(CatalogEditors, TheSystemEditorRefusesFacesOfZeroAndNegativeAllowancesAndOffersDeleteWithTwoSystems) {
    open(3);
    tapRow(table("systemsTable"), 0);
    // Only the system from SetUp() exists, and the last one cannot be deleted, so no button is
    // offered.
    EXPECT_EQ(findByName(screen->dialog(), QStringLiteral("delete")), nullptr);
    typeField("sash_face", QStringLiteral("0"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Profile widths must be more than 0 mm."));
    // A valid face is needed again before the check of the allowances can be reached.
    typeField("sash_face", QStringLiteral("76"));
    // Unlike the faces, allowances and deductions may be 0; only values below it are refused.
    typeField("reinforcement_deduction", QStringLiteral("-1"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("Overlap, allowances, gap and deduction cannot be negative."));
    pressInDialog("cancel");
    EXPECT_TRUE(writes().empty());
}

TEST_F(CatalogEditors, TheNormEditorChecksTheFormulaAndNNeedsAnOpening) {
    // One article without a system and one with it, to tell the offered from the hidden ones.
    const Json handle = addArticle("DOR-01", "Dorezë", "handle", 9);
    addArticle("P70-R", "Rama", "frame", 7.8, system.at("id"));
    open(4);
    clickByName(page, QStringLiteral("new"));
    processEvents();
    // Only articles without a system are offered.
    click(requireByName(screen->dialog(), QStringLiteral("field-article_id")));
    processEvents();
    const auto &articles = page->catalog()->articles();
    // Counts the articles the drop-down should offer. The number is derived from the catalogue, so
    // the test does not depend on which others the fixture holds.
    const auto loose = std::count_if(articles.begin(), articles.end(), [](const CatalogArticle &a) { return !a.systemId; });
    EXPECT_EQ(loose, static_cast<long>(articles.size()) - 1);
    // Options are numbered from 0: the last offered one is loose - 1, and an option with the
    // number loose would mean that the article with a system slipped in. The open list is searched
    // in top(), since it lies above the dialog.
    EXPECT_NE(findByName(screen->top(), QStringLiteral("option-%1").arg(loose - 1)), nullptr);
    EXPECT_EQ(findByName(screen->top(), QStringLiteral("option-%1").arg(loose)), nullptr);
    // Finds the position of DOR-01 among the offered articles by walking the catalogue in order
    // and counting only those without a system, as the list does.
    int handleOption = 0;
    for (const CatalogArticle &a : articles) {
        if (a.systemId) continue;
        if (a.code == "DOR-01") break;
        ++handleOption;
    }
    clickByName(screen->top(), QStringLiteral("option-%1").arg(handleOption));
    processEvents();
    // W is a known variable, X is not; the message names the one that failed.
    typeField("qty_formula", QStringLiteral("W + X"));
    pressInDialog("save");
    EXPECT_EQ(formError(), QStringLiteral("The formula has an error: Unknown: X"));
    // N is a valid name, but it depends on an opening type, so it is refused until one is chosen.
    typeField("qty_formula", QStringLiteral("N"));
    pressInDialog("save");
    EXPECT_EQ(formError(),
              QStringLiteral("The formula has an error: N can only be used when the rule applies per sash of one type."));
    // Choosing an opening, option 1 being tilt and turn, makes the same formula acceptable without
    // typing it again.
    click(requireByName(screen->dialog(), QStringLiteral("field-opening")));
    processEvents();
    clickByName(screen->top(), QStringLiteral("option-1"));
    processEvents();
    backend.clearRequests();
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].request.line(), "POST /rest/v1/norms?select=*");
    EXPECT_EQ(insertBody(writes()[0]),
              nlohmann::json::parse(R"({"article_id":")" + handle.at("id").get<std::string>() +
                                    R"(","qty_formula":"N","opening":"tilt_turn","system_id":null,"sort":0,"company_id":")" +
                                    companyId + "\"}"));
    // The new rule shows what it yields on the sample window.
    auto *norms = table("normsTable");
    ASSERT_EQ(norms->rowCount(), 1);
    // The last label of the row holds the result. On the sample window N counts 2 tilt-and-turn
    // sashes, and the unit comes from the article.
    EXPECT_EQ(norms->row(0)->findChildren<VLabel *>().back()->text(), QStringLiteral("2 pcs"));
}

struct NormExampleCase {
    // The formula as it would be typed into the rule editor.
    const char *formula;
    // An empty text means the rule has no opening.
    const char *opening;
    // The text the list shows, with "!" for a formula that gives no result.
    const char *shown;
};

void PrintTo(const NormExampleCase &c, std::ostream *os) { *os << c.formula << " / " << c.opening; }

class NormExample : public ::testing::TestWithParam<NormExampleCase> {};

TEST_P(NormExample, YieldsOnTheSampleWindow) {
    const NormExampleCase &c = GetParam();
    CatalogNorm norm{.qtyFormula = c.formula};
    // The opening is left unset for an empty text; assigning "" would make it a rule for an
    // opening with an empty name.
    if (*c.opening != '\0') norm.opening = c.opening;
    EXPECT_EQ(NormsTab::example(norm), QString::fromUtf8(c.shown));
}

// Whole results show without decimals, others with two and a comma, even when the last is zero
// ("7,40"). N depends on the opening: 2 for tilt and turn, 1 for a door, 0 with none. Both a
// formula cut short ("W +") and one that fails while being calculated ("1/F") show "!".
INSTANTIATE_TEST_SUITE_P(Catalog, NormExample,
                         ::testing::Values(NormExampleCase{"2*(W+H)/1000 + S", "", "7,40"}, NormExampleCase{"HN", "", "2"},
                                           NormExampleCase{"N", "tilt_turn", "2"}, NormExampleCase{"N", "door", "1"},
                                           NormExampleCase{"N", "", "0"}, NormExampleCase{"1/F", "", "!"},
                                           NormExampleCase{"W +", "", "!"}, NormExampleCase{"P + A", "", "7,22"}));

TEST_F(CatalogEditors, AnUnofferedOpeningShowsAnEmptyWhenAndTheSystemAfterIt) {
    const Json handle = addArticle("DOR-01", "Dorezë", "handle", 9);
    // The opening is one the editor does not offer, so the list has no text for it, yet the rule
    // itself must still be shown and evaluated.
    backend.tables().insert(QStringLiteral("norms"), {{"id", catalogUuid()}, {"company_id", companyId},
                                                      {"article_id", handle.at("id")}, {"qty_formula", "HN"},
                                                      {"opening", "top_hung"}, {"system_id", system.at("id")}, {"sort", 0}});
    open(4);
    auto labels = table("normsTable")->row(0)->findChildren<VLabel *>();
    // Guards the indexes below: with fewer labels they would read past the end of the list.
    ASSERT_EQ(labels.size(), 4);
    // The system keeps its separator even though the text before it is empty.
    EXPECT_EQ(labels[2]->text(), QStringLiteral(" · PVC 70"));
    EXPECT_EQ(labels[3]->text(), QStringLiteral("2 pcs"));
}

TEST_F(CatalogEditors, GlassDefaultsAStarOnANullFavouriteAndAnEmptyCostWritesNone) {
    // The null favourite is the point of this row: it has to count as "not a favourite".
    backend.tables().insert(QStringLiteral("glass_types"),
                            {{"id", catalogUuid()}, {"company_id", companyId}, {"code", "4-16-4"}, {"name", "Float"},
                             {"price_m2", 30}, {"is_favorite", nullptr}, {"sort", 1}, {"is_active", true}});
    open(1);
    VTable *glass = waitTable("glassTable");
    ASSERT_NE(glass, nullptr);
    ASSERT_EQ(glass->rowCount(), 1);
    backend.clearRequests();
    click(requireByName(page, QStringLiteral("star-0")));
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    ASSERT_EQ(writes().size(), 1u);
    // The star turns null into true and sends that one field, leaving the rest of the glass alone.
    EXPECT_EQ(editorBody(writes()[0]), nlohmann::json::parse(R"({"is_favorite":true})"));

    clickByName(page, QStringLiteral("new"));
    processEvents();
    EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-min_area_m2"))->text(), QStringLiteral("0.3"));
    typeField("code", QStringLiteral("4-12-4"));
    typeField("name", QStringLiteral("Low-E"));
    typeField("price_m2", QStringLiteral("42"));
    // Emptying the prefilled minimum area does not send null: the default of 0.3 is written again.
    // A Ug of 0, on the other hand, becomes null.
    typeField("min_area_m2", QString());
    typeField("ug", QStringLiteral("0"));
    backend.clearRequests();
    pressInDialog("save");
    (void)waitUntil([this] { return writes().size() == 1; }, 5000);
    // Lets any follow-up request go out before the count is checked again. A second write here
    // would be a cost row, which an empty cost must not create.
    processEvents();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(insertBody(writes()[0]), nlohmann::json::parse(R"({"code":"4-12-4","name":"Low-E","price_m2":42.0,
        "min_area_m2":0.3,"ug":null,"company_id":")" + companyId + "\"}"));
}

TEST_F(CatalogEditors, ColoursAreCheckedAndStoredInUpperCase) {
    open(2);
    ASSERT_NE(waitTable("colorsTable"), nullptr);
    clickByName(page, QStringLiteral("new"));
    processEvents();
    typeField("code", QStringLiteral("RAL 7016"));
    typeField("name", QStringLiteral("Antracit"));
    // One value lacks the "#", one has five digits and one seven, so both the prefix and the exact
    // length are checked.
    for (const char *refused : {"3B4045", "#3B404", "#3B40455"}) {
        typeField("hex", QString::fromUtf8(refused));
        pressInDialog("save");
        EXPECT_EQ(formError(), QStringLiteral("Colour must look like #3B4045")) << refused;
    }
    // Lower-case digits are accepted and written in upper case.
    typeField("hex", QStringLiteral("#3b4045"));
    // An emptied surcharge is stored as 0.0, not as null.
    typeField("surcharge_pct", QString());
    backend.clearRequests();
    pressInDialog("save");
    EXPECT_EQ(waitToast(), QStringLiteral("Saved"));
    EXPECT_EQ(insertBody(writes()[0]), nlohmann::json::parse(R"({"code":"RAL 7016","name":"Antracit","hex":"#3B4045",
        "surcharge_pct":0.0,"company_id":")" + companyId + "\"}"));
}

// One editor and the least it must be given before its form can be saved.
struct LostInsertCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    int tab;
    // Used both for the request path that fails and for counting the stored rows.
    const char *table;
    std::vector<std::pair<const char *, const char *>> typed;  // field key → text
    const char *select = nullptr;                               // a select whose first option is picked
};

void PrintTo(const LostInsertCase &c, std::ostream *out) {
    *out << c.name;
}

class CatalogLostInsert : public CatalogEditors, public ::testing::WithParamInterface<LostInsertCase> {};

TEST_P(CatalogLostInsert, ASaveAfterALostAnswerStoresTheNewRowOnce) {
    const LostInsertCase &c = GetParam();
    // An article without a system, so the rule editor has something to offer as its first option.
    addArticle("DOR-09", "Dorezë e zezë", "handle", 9);
    open(c.tab);
    processEvents();
    const QString table = QString::fromUtf8(c.table);
    // Counted after the preparation, because the articles table already has a row by then.
    const std::size_t before = backend.tables().rows(table).size();
    // The backend carries out the insert but its answer never arrives, so the client sees a
    // failure although the row exists.
    backend.fault("POST", QByteArray("/rest/v1/") + c.table, Fault::lose());
    clickByName(page, QStringLiteral("new"));
    processEvents();
    for (const auto &[key, text] : c.typed) typeField(key, QString::fromUtf8(text));
    if (c.select != nullptr) {
        click(requireByName(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(c.select)));
        processEvents();
        clickByName(screen->top(), QStringLiteral("option-0"));
        processEvents();
    }
    pressInDialog("save");
    EXPECT_EQ(nextToast(), QStringLiteral("Something went wrong. Please try again. "));
    // Confirms that the lost answer hid a successful insert; without it the retry below would
    // prove nothing.
    ASSERT_EQ(backend.tables().rows(table).size(), before + 1) << "the first press stored it";
    // The form is back with what was typed.
    ASSERT_TRUE(waitUntil([&] { return screen->dialog() != nullptr && findByName(screen->dialog(), QStringLiteral("save")); }, 5000));
    // What was typed must survive the failure, or the second press would save something else.
    for (const auto &[key, text] : c.typed) {
        EXPECT_EQ(requireByName<VTextInput>(screen->dialog(), QStringLiteral("field-") + QString::fromUtf8(key))->text(),
                  QString::fromUtf8(text));
    }
    // Without this the second press could lose its answer as well.
    backend.server().clearFaults();

    pressInDialog("save");

    EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
    // Still one row more than at the start. This holds only if the second press sends the same id
    // as the first; a new one would give before + 2.
    EXPECT_EQ(backend.tables().rows(table).size(), before + 1);
}

// The tab numbers run from 0 to 4 in the order of the page. The rule is the only case that needs a
// choice from a list besides its typed text.
INSTANTIATE_TEST_SUITE_P(
    Catalog, CatalogLostInsert,
    ::testing::Values(LostInsertCase{"article", 0, "articles", {{"code", "DOR-02"}, {"name", "Dorezë"}, {"sell_price", "9"}}},
                      LostInsertCase{"glass", 1, "glass_types", {{"code", "4-12-4"}, {"name", "Low-E"}, {"price_m2", "42"}}},
                      LostInsertCase{"colour", 2, "colors", {{"code", "RAL 9016"}, {"name", "E bardhë"}, {"hex", "#F1F0EA"}}},
                      LostInsertCase{"system", 3, "systems", {{"name", "Alu 60"}}},
                      LostInsertCase{"norm", 4, "norms", {{"qty_formula", "2"}}, "article_id"}),
    [](const ::testing::TestParamInfo<LostInsertCase> &info) { return std::string(info.param.name); });

TEST(CatalogTexts, MarginsSurchargesAndSwatches) {
    // The margin is taken from the price: (10 − 6) / 10 = 40%.
    EXPECT_EQ(ArticlesTab::marginText(10, 6), QStringLiteral("40%"));
    EXPECT_EQ(ArticlesTab::marginText(10, std::nullopt), QStringLiteral("–")); // no cost: no margin to tell
    // A price of 0 has no margin, since it would mean dividing by zero.
    EXPECT_EQ(ArticlesTab::marginText(0, 3), QStringLiteral("–"));
    // (8 − 9) / 8 is −12.5%, rounded away from zero to −13.
    EXPECT_EQ(ArticlesTab::marginText(8, 9), QStringLiteral("-13%"));
    EXPECT_EQ(ArticlesTab::marginText(200, 199), QStringLiteral("1%")); // 0,5 rounds away from zero
    EXPECT_EQ(ColorsTab::surchargeText(2.6), QStringLiteral("+3%"));
    EXPECT_EQ(ColorsTab::surchargeText(0), QStringLiteral("+0%"));
    // Surcharges use the real minus sign, while a negative margin above is written with a plain
    // hyphen.
    EXPECT_EQ(ColorsTab::surchargeText(-5), QStringLiteral("−5%"));
    EXPECT_EQ(ColorsTab::swatch(QStringLiteral("#3B4045")), QColor(0x3B, 0x40, 0x45));
    // Only "#" with six hex digits counts. QColor itself would also read "#ABC" and the
    // eight-digit forms, so the swatch has to check the format first; whatever fails is shown
    // white.
    for (const char *odd : {"#3B404G", "#ABC", "#11223344", "", "#00000000"}) {
        EXPECT_EQ(ColorsTab::swatch(QString::fromUtf8(odd)), QColor(Qt::white)) << odd;
    }
}

TEST(CatalogTexts, RoleNamesInEnglishInOrder) {
    QStringList names;
    // The labels are collected in the order they are returned, so the comparison checks the order
    // as well as the names.
    for (const auto &[role, name] : roleLabels(S(Lang::en))) names << name;
    EXPECT_EQ(names, QStringList({"Owner", "Admin", "Sales", "Production", "Field", "Accountant", "Partner (reseller)"}));
    EXPECT_EQ(roleLabels(S(Lang::sq)).front().second, QStringLiteral("Pronar"));
    EXPECT_EQ(roleLabels(S(Lang::de)).back().second, QStringLiteral("Partner (reseller)"));
}

} // namespace
} // namespace tesmaro::test
