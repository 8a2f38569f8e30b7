// The internal cost view of a quote: the materials summed over the positions, the figures of
// the tiles and the table per position, and the dialog itself in both palettes.
#include "features/quotes/cost/cost_view.h"

#include "data/catalog/catalog.h"
#include "engine/opening.h"
#include "shared/navigator.h"
#include "shared/overline.h"
#include "shared/v_label.h"
#include "shared/v_large_dialog.h"
#include "shared/v_table.h"
#include "tests/features/quotes/quote_block_sheet.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tesmaro::test {
namespace {

// The id does double duty: it keys the item in the cost maps handed to QuoteCost, and "P" plus the
// id is the position's printed name, so "1" shows as P1. lineTotal is the sale price of the whole
// line, not of one piece: two pieces with a total of 300 sell at 150 each.
QuoteItem costViewItem(const char *id, int qty, double lineTotal, std::string name = "Kitchen",
                       std::vector<ItemExtra> extras = {}) {
    return QuoteItem{.extras = std::move(extras),
                     .id = id,
                     .position = std::string("P") + id,
                     .kind = "window",
                     .name = std::move(name),
                     .qty = qty,
                     .design = Design::single(1000, 1000),
                     .lineTotal = lineTotal};
}

// 1300 × 1400 with an extension of 40 below and no shutter.
Design costViewExtended() {
    // The extension counts towards the printed height: an unnamed position with this design is
    // called "1300 × 1440", that is 1400 + 40.
    return Design(1300, 1400, Design::single(1300, 1400, Opening::fixed).root(), false, std::nullopt, false, 40);
}

// Both unit_cost and the bill are for one piece; the expected figures come from multiplying them
// by the item's qty. With the default empty bill the position has a cost but contributes no
// material line.
Json costViewRow(const char *id, double unitCost, Json bom = Json::array()) {
    return Json{{"item_id", id}, {"unit_cost", unitCost}, {"bom", std::move(bom)}};
}

// qty is what one piece of the position uses. The label matters only where the catalogue doesn't
// know the article id; otherwise the line carries the catalogue's name.
Json costViewEntry(const std::string &article, double qty, const char *unit = "m", const char *label = "Profile") {
    return Json{{"article_id", article}, {"qty", qty}, {"unit", unit}, {"label", label}};
}

// An article of the demo catalogue with a cost price, and a glass type with a cost per m².
struct CostViewCatalog {
    // The three pointers below point into this catalogue's own lists, so they are good only while
    // this object lives. A copy of the struct would still point into the original.
    Catalog catalog = Catalog::demo();
    const CatalogArticle *article = nullptr;
    const CatalogArticle *other = nullptr;
    const GlassRef *glass = nullptr;

    // Picks by property instead of by a fixed id, so the tests hold for whatever the demo
    // catalogue contains. A pointer stays null when nothing fits, which is why tests assert on it
    // before they dereference it.
    CostViewCatalog() {
        for (const CatalogArticle &a : catalog.articles()) {
            // A cost of 0 is skipped as well as a missing one: with it each expected amount would
            // be 0, and a wrong quantity would go unnoticed.
            if (!a.costPrice.has_value() || *a.costPrice <= 0) continue;
            if (article == nullptr) article = &a;
            else if (other == nullptr && a.id != article->id) other = &a;
        }
        for (const GlassRef &g : catalog.glasses()) {
            // A glass whose id is also an article's is passed over, so the line can only get its
            // price per m² from the glass list.
            if (g.costM2.has_value() && !catalog.article(g.id).has_value()) {
                glass = &g;
                break;
            }
        }
    }
};

TEST(QuoteCostMaterials, TheSameArticleInTwoPositionsIsOneLineWithSummedQuantityAndCost) {
    const CostViewCatalog c;
    ASSERT_NE(c.article, nullptr);
    // Different quantities per piece and different piece counts, so that forgetting either factor
    // changes the result. The unit cost of 100 must have no influence on the materials, which are
    // priced from the catalogue.
    const QuoteCost cost({costViewItem("1", 2, 500), costViewItem("2", 3, 600)},
                         {{"1", costViewRow("1", 100, Json::array({costViewEntry(c.article->id, 1.5)}))},
                          {"2", costViewRow("2", 100, Json::array({costViewEntry(c.article->id, 2)}))}},
                         1100);
    const std::vector<MaterialLine> lines = cost.materials(c.catalog);
    ASSERT_EQ(lines.size(), 1u);
    // 1.5 m for each of 2 pieces and 2 m for each of 3: 3 + 6 = 9 m. Adding the bills without the
    // piece counts would give 3.5.
    EXPECT_DOUBLE_EQ(lines[0].qty, 1.5 * 2 + 2 * 3);
    ASSERT_TRUE(lines[0].cost.has_value());
    EXPECT_NEAR(*lines[0].cost, *c.article->costPrice * 9, 1e-9);
    // The catalogue's name wins over the entry's own "Profile".
    EXPECT_EQ(lines[0].label, QString::fromStdString(c.article->name));
    EXPECT_EQ(lines[0].unit, QStringLiteral("m"));
}

// Five lines are left of six inputs: glass, "Old handle", "no-label", "Sill" and "Free". The two
// "Sill" add-ons share article, name and unit and merge into one.
TEST(QuoteCostMaterials, GlassUnknownEntriesAndAddOnsAreKeyedAndPricedAsTheirKind) {
    const CostViewCatalog c;
    ASSERT_NE(c.glass, nullptr);
    ASSERT_NE(c.other, nullptr);
    // Add-on lines are priced as the bill is, at their article's cost now (a line's own cost is
    // not stored): one without an article has no cost.
    const std::vector<ItemExtra> extras{
        ItemExtra{.name = "Sill", .qty = 1, .unit = "m", .cost = 10, .articleId = c.other->id},
        ItemExtra{.name = "Sill", .qty = 2, .unit = "m", .cost = 15, .articleId = c.other->id},
        ItemExtra{.name = "Free", .qty = 1, .unit = "pcs", .cost = 7},
    };
    // With a qty of 2, the bill's quantities and those of the add-ons are both doubled. The last
    // bill entry has neither unit nor label, so its article id has to serve as the label.
    const QuoteCost cost({costViewItem("1", 2, 500, "Kitchen", extras)},
                         {{"1", costViewRow("1", 100,
                                            Json::array({costViewEntry(c.glass->id, 1.25, "m2", "Glass"),
                                                         costViewEntry("gone-article", 4, "pcs", "Old handle"),
                                                         Json{{"article_id", "no-label"}, {"qty", 1}}}))}},
                         500);
    const std::vector<MaterialLine> lines = cost.materials(c.catalog);
    ASSERT_EQ(lines.size(), 5u);
    // Dearest first; the lines without a price count as 0 and keep the order they came in.
    std::optional<MaterialLine> glass, sill;
    // The two priced lines are looked up by label, because which of them is dearer depends on the
    // prices in the demo catalogue. The unpriced ones have fixed places from index 2 on.
    for (const MaterialLine &line : lines) {
        if (line.label == QString::fromStdString(c.glass->name)) glass = line;
        if (line.label == QStringLiteral("Sill")) sill = line;
    }
    ASSERT_TRUE(glass.has_value());
    // 1.25 m² for each of 2 pieces: 2.5 m² at the glass's cost per m².
    EXPECT_NEAR(*glass->cost, *c.glass->costM2 * 1.25 * 2, 1e-9);
    ASSERT_TRUE(sill.has_value());
    EXPECT_DOUBLE_EQ(sill->qty, 6);                              // (1 + 2) × 2
    EXPECT_NEAR(*sill->cost, *c.other->costPrice * 6, 1e-9);     // at the article's cost, not the lines' 10 and 15
    // Lines without a cost follow in input order, the bill's entries before the add-ons: "Old
    // handle", "no-label", then "Free". An article gone from the catalogue is still listed with
    // its quantity, 4 × 2 = 8, but with an empty cost instead of 0.
    EXPECT_EQ(lines[2].label, QStringLiteral("Old handle"));
    EXPECT_FALSE(lines[2].cost.has_value());
    EXPECT_DOUBLE_EQ(lines[2].qty, 8);
    EXPECT_EQ(lines[3].label, QStringLiteral("no-label"));
    EXPECT_FALSE(lines[3].cost.has_value());
    EXPECT_EQ(lines[4].label, QStringLiteral("Free"));
    EXPECT_FALSE(lines[4].cost.has_value());
    // Closes the gap left by the lookup by label: whichever of glass and sill comes first, it must
    // not be the cheaper one.
    EXPECT_GE(lines[0].cost.value_or(0), lines[1].cost.value_or(0));
}

// A position without a cost row lists the bill its reader priced for it.
TEST(QuoteCostMaterials, APricedPositionListsItsPricedBill) {
    const CostViewCatalog c;
    ASSERT_NE(c.article, nullptr);
    // The row does exist here, but its unit_cost is null and its bill empty, which has to count as
    // having no cost. The fourth argument, keyed by item id like the rows, then supplies both the
    // unit cost and the bill.
    const QuoteCost cost({costViewItem("1", 2, 500)}, {{"1", Json{{"item_id", "1"}, {"unit_cost", nullptr}, {"bom", Json::array()}}}}, 500,
                         {{"1", PositionCost{.unitCost = 80, .bom = Json::array({costViewEntry(c.article->id, 1.5)})}}});
    const std::vector<MaterialLine> lines = cost.materials(c.catalog);
    ASSERT_EQ(lines.size(), 1u);
    // The priced bill is per piece as well: 1.5 × 2 = 3.
    EXPECT_DOUBLE_EQ(lines[0].qty, 3);
    EXPECT_NEAR(*lines[0].cost, *c.article->costPrice * 3, 1e-9);
}

// The bill's entry stands for the add-on when both name the same article. Adding them up would
// give a quantity of 2 and charge the material twice.
TEST(QuoteCostMaterials, AnAddOnWhoseArticleIsInTheBillIsCountedOnce) {
    const CostViewCatalog c;
    ASSERT_NE(c.article, nullptr);
    const std::vector<ItemExtra> extras{ItemExtra{.name = "Net", .qty = 1, .unit = "pcs", .cost = 30, .articleId = c.article->id}};
    const QuoteCost cost({costViewItem("1", 1, 500, "Kitchen", extras)},
                         {{"1", costViewRow("1", 100, Json::array({costViewEntry(c.article->id, 1, "pcs")}))}}, 500);
    const std::vector<MaterialLine> lines = cost.materials(c.catalog);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].qty, 1);
    // Without the bill the add-on is its own line.
    const QuoteCost bare({costViewItem("1", 1, 500, "Kitchen", extras)}, {}, 500);
    ASSERT_EQ(bare.materials(c.catalog).size(), 1u);
    EXPECT_EQ(bare.materials(c.catalog)[0].label, QStringLiteral("Net"));
}

TEST(QuoteCostMaterials, EqualCostsKeepTheOrderInWhichTheyFirstAppear) {
    const CostViewCatalog c;
    std::vector<ItemExtra> extras;
    // The names are out of alphabetical order, so sorting by label would show. There are seventeen
    // of them because a short list can hide an unstable sort: libstdc++'s std::sort, for one, uses
    // plain insertion up to 16 elements, which leaves equal ones in place.
    for (const char *name : {"d", "a", "c", "b", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"}) {
        // Without an article id each line has no cost, so they all compare as 0; the 5 given here
        // is not used. Distinct names keep them from merging.
        extras.push_back(ItemExtra{.name = name, .qty = 1, .unit = "pcs", .cost = 5});
    }
    const QuoteCost cost({costViewItem("1", 1, 100, "Kitchen", extras)}, {}, 100);
    const std::vector<MaterialLine> lines = cost.materials(c.catalog);
    ASSERT_EQ(lines.size(), extras.size());
    for (std::size_t i = 0; i < extras.size(); ++i) EXPECT_EQ(lines[i].label, QString::fromStdString(extras[i].name));
    // Nothing to list at all: no lines.
    EXPECT_TRUE(QuoteCost({costViewItem("1", 1, 100)}, {{"1", costViewRow("1", 50)}}, 100).materials(c.catalog).empty());
}

TEST(CostViewTexts, UnitsQuantitiesPercentagesAndNames) {
    // Pieces in the screen's language, as the rest of the program writes them; the other units
    // are the same in every language.
    struct UnitCase { const char *code; const char *sq; const char *en; const char *sr; };
    // Several stored codes lead to one unit, among them the Albanian word "copë", which must still
    // read as pcs or kom elsewhere. A code that isn't known, such as "bar", passes through
    // unchanged and an empty one stays empty. Only the first element names UnitCase; the type of
    // the others is deduced from it.
    for (const UnitCase &u : {UnitCase{"m", "m", "m", "m"}, {"meter", "m", "m", "m"}, {"m2", "m²", "m²", "m²"},
                              {"sqm", "m²", "m²", "m²"}, {"pcs", "copë", "pcs", "kom"}, {"piece", "copë", "pcs", "kom"},
                              {"copë", "copë", "pcs", "kom"}, {"kg", "kg", "kg", "kg"}, {"bar", "bar", "bar", "bar"},
                              {"", "", "", ""}}) {
        EXPECT_EQ(QuoteCost::_unit(QString::fromUtf8(u.code), S(Lang::sq)), QString::fromUtf8(u.sq)) << u.code;
        EXPECT_EQ(QuoteCost::_unit(QString::fromUtf8(u.code), S(Lang::en)), QString::fromUtf8(u.en)) << u.code;
        EXPECT_EQ(QuoteCost::_unit(QString::fromUtf8(u.code), S(Lang::sr)), QString::fromUtf8(u.sr)) << u.code;
    }
    // Quantities and percentages are written as the money beside them: a comma before decimals.
    const S en(Lang::en);
    // Two decimals unless the number is whole: 12.5 becomes "12,50", while 3 stays "3".
    EXPECT_EQ(CostView::quantityText(12.5, QStringLiteral("m"), en), QStringLiteral("12,50 m"));
    EXPECT_EQ(CostView::quantityText(28.72, QStringLiteral("m"), en), QStringLiteral("28,72 m"));
    // Sums of products in floating point seldom land exactly on a whole number, so a tiny
    // remainder must not turn "2 m" into "2,00 m".
    EXPECT_EQ(CostView::quantityText(2.0000000001, QStringLiteral("m"), en), QStringLiteral("2 m"));
    EXPECT_EQ(CostView::quantityText(3, QStringLiteral("pcs"), S(Lang::sq)), QStringLiteral("3 copë"));
    EXPECT_EQ(CostView::quantityText(3, QStringLiteral("pcs"), en), QStringLiteral("3 pcs"));
    // The singular is chosen after that same tolerance, so a sum a hair above 1 is still "1 pc".
    // 1.5 takes the plural.
    EXPECT_EQ(CostView::quantityText(1.0000000001, QStringLiteral("pcs"), en), QStringLiteral("1 pc"));
    EXPECT_EQ(CostView::quantityText(1.5, QStringLiteral("pcs"), en), QStringLiteral("1,50 pcs"));
    EXPECT_EQ(CostView::quantityText(1, QStringLiteral("pcs"), S(Lang::sr)), QStringLiteral("1 kom"));
    // Without a unit there is no trailing space either.
    EXPECT_EQ(CostView::quantityText(2, QString(), en), QStringLiteral("2"));
    // The argument is a fraction, not a percentage: 0.235 is 23.5 %. One decimal is shown, and it
    // is dropped when it would be 0, as in "24%".
    EXPECT_EQ(CostView::marginTileText(0.235), QStringLiteral("23,5%"));
    EXPECT_EQ(CostView::marginTileText(0.414), QStringLiteral("41,4%"));
    // -5.25 % rounds away from zero, to -5,3.
    EXPECT_EQ(CostView::marginTileText(-0.0525), QStringLiteral("-5,3%"));
    EXPECT_EQ(CostView::marginTileText(0.24), QStringLiteral("24%"));
    // -0.001 % rounds to zero and must lose its sign too, or the tile would read "-0%".
    EXPECT_EQ(CostView::marginTileText(-0.00001), QStringLiteral("0%"));
    EXPECT_EQ(CostView::marginTileText(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(CostView::wholePercent(1.0 / 3), QStringLiteral("33%"));

    // 2 pieces at 100 against a line total of 300: a third.
    const QuoteItem item = costViewItem("1", 2, 300);
    // The second argument is the cost of one piece, so it is multiplied by qty before the
    // comparison: (300 - 2 × 100) / 300.
    EXPECT_NEAR(*CostView::rowMargin(item, 100), 1.0 / 3, 1e-12);
    // A line sold for 0 has no margin, since the division would be by zero. A unit cost of 0 also
    // gives none, instead of a misleading 100 %.
    EXPECT_FALSE(CostView::rowMargin(costViewItem("1", 2, 0), 100).has_value());
    EXPECT_FALSE(CostView::rowMargin(item, 0).has_value());

    // An empty name falls back to the outer size, with the extension below included in the height.
    // A name that is there goes through as it is, whatever the language.
    QuoteItem unnamed = costViewItem("1", 1, 100, "");
    unnamed.design = costViewExtended();
    EXPECT_EQ(CostView::nameOf(unnamed, S(Lang::en)), QStringLiteral("1300 × 1440"));
    EXPECT_EQ(CostView::nameOf(item, S(Lang::sr)), QStringLiteral("Kitchen"));
}

// A name the program gave a position in the language it was drawn in reads in the language of
// the screen, as the quote's rows say it; a typed name stays as typed.
TEST(CostViewTexts, AGeneratedNameIsTheScreensAndATypedOneStays) {
    QuoteItem generated = costViewItem("1", 1, 100, "Window · 2 fields");
    // The generated name says two fields, and the design really has two columns. The name and the
    // design it describes are kept in agreement here.
    generated.design = Design::columns({Opening(Opening::fixed), Opening(Opening::fixed)}, 1300, 1400);
    EXPECT_EQ(CostView::nameOf(generated, S(Lang::sr)), QStringLiteral("Prozor · 2 polja"));
    EXPECT_EQ(CostView::nameOf(generated, S(Lang::sq)), QStringLiteral("Dritare · 2 fusha"));
    EXPECT_EQ(CostView::nameOf(generated, S(Lang::en)), QStringLiteral("Window · 2 fields"));
    // Same design, different name: only the wording decides whether a name is translated. "Window,
    // 2 sashes" is close to the generated form but not equal to it, so it stays.
    QuoteItem typed = generated;
    typed.name = "Window, 2 sashes";
    EXPECT_EQ(CostView::nameOf(typed, S(Lang::sr)), QStringLiteral("Window, 2 sashes"));
}

TEST(CostViewSize, EightHundredWideFromAWindowOf840OnAndEightyFivePercentHigh) {
    // 840 is 800 plus 40 to spare. One pixel below that the dialog takes the full width, so a
    // window of 839 gets a wider dialog than one of 840. The height is a plain 85 %: 1000 gives
    // 850 and 600 gives 510.
    EXPECT_EQ(CostView::sizeIn({840, 1000}), QSize(800, 850));
    EXPECT_EQ(CostView::sizeIn({839, 600}), QSize(839, 510));
}

// Tests that open the real dialog. It is not handed a catalogue, so it depends on the current one,
// which is shared by the whole process: the fixture swaps in the demo catalogue and puts the
// former one back, so that no other test runs with it by accident.
class CostViewDialog : public ::testing::Test {
protected:
    void SetUp() override {
        _before = Catalog::current();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
    }
    void TearDown() override { Catalog::setCurrent(_before); }

    // Opens the view over a screen and answers it.
    CostView *openOn(DialogScreen &screen, QuoteCost cost) {
        task.emplace(showQuoteCost(screen.navigator, std::move(cost)));
        processEvents();
        return findByName<CostView>(screen.top(), QStringLiteral("costView"));
    }

    // Becomes ready when the dialog has closed, which is how the tests wait for the end. It is
    // optional so that it can be emptied and filled again for each palette.
    std::optional<QCoro::Task<>> task;

private:
    std::shared_ptr<const Catalog> _before;
};

TEST_F(CostViewDialog, ShowsTheFiguresTheTableAndTheMaterialsAndClosesWithItsButton) {
    const CostViewCatalog c;
    ASSERT_NE(c.article, nullptr);
    ASSERT_NE(c.other, nullptr);
    const std::vector<ItemExtra> extras{ItemExtra{.name = "Sill", .qty = 1.5, .unit = "m", .cost = 12}};
    QuoteItem unnamed = costViewItem("2", 1, 400, "", extras);
    unnamed.design = costViewExtended();
    // The third position has no cost row: its cost is the one its reader priced.
    const QuoteCost cost({costViewItem("1", 2, 300), unnamed, costViewItem("3", 1, 0, "Without cost row")},
                         {{"1", costViewRow("1", 100, Json::array({costViewEntry(c.article->id, 2.5),
                                                                   costViewEntry(c.other->id, 4, "pcs")}))},
                          {"2", costViewRow("2", 330)}},
                         700, {{"3", PositionCost{.unitCost = 45}}});
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        PaletteScope scope(*palette);
        DialogScreen screen(Lang::en, {1000, 760});
        // The view is opened once per palette from the same const cost, which openOn takes by
        // value, so each round starts from equal data.
        CostView *view = openOn(screen, cost);
        ASSERT_NE(view, nullptr);
        const std::vector<CostView::Figure> &figures = view->figures();
        ASSERT_EQ(figures.size(), 4u);
        EXPECT_EQ(figures[0].label, QStringLiteral("Material cost"));
        // 2 × 100 + 330 + 45 = 575, with the position priced by its reader counted like the
        // others.
        EXPECT_EQ(figures[0].value, QStringLiteral("575,00 €"));
        EXPECT_EQ(figures[0].color.resolve(), palette->text);
        EXPECT_EQ(figures[1].value, QStringLiteral("700,00 €"));
        // 700 - 575 = 125, and 125 / 700 = 17.86 %, shown as 17,9%. Profit and margin are coloured
        // separately: a gain is shown as success while a margin of this size still gets the
        // warning colour.
        EXPECT_EQ(figures[2].value, QStringLiteral("125,00 €"));
        EXPECT_EQ(figures[2].color.resolve(), palette->success);
        EXPECT_EQ(figures[3].value, QStringLiteral("17,9%"));
        EXPECT_EQ(figures[3].color.resolve(), palette->warning);
        // The hint about unknown costs is left out entirely when each position has a cost.
        EXPECT_EQ(findByName(view, QStringLiteral("costHint")), nullptr);
        auto *table = requireByName<VTable>(view, QStringLiteral("positionsTable"));
        ASSERT_EQ(table->rowCount(), 3);
        QStringList headers;
        for (const VCol &column : table->columns()) headers << column.label;
        EXPECT_EQ(headers, QStringList({"Pos.", "Name", "Qty", "Cost", "Sale", "Margin"}));
        QStringList first, second, third;
        // The labels of a row come in the order of its columns, so one list comparison checks both
        // the texts and their places. An additional label in a cell would show up as an additional
        // entry.
        for (auto *label : table->row(0)->findChildren<VLabel *>()) first << label->text();
        for (auto *label : table->row(1)->findChildren<VLabel *>()) second << label->text();
        for (auto *label : table->row(2)->findChildren<VLabel *>()) third << label->text();
        // Cost is that of the whole line, 2 × 100, to match the sale beside it. Margins here are
        // whole percentages: 70 / 400 = 17.5 % reads 18%, and the third line, sold for 0, gets a
        // dash.
        EXPECT_EQ(first, QStringList({"P1", "Kitchen", "2", "200,00 €", "300,00 €", "33%"}));
        EXPECT_EQ(second, QStringList({"P2", "1300 × 1440", "1", "330,00 €", "400,00 €", "18%"}));
        EXPECT_EQ(third, QStringList({"P3", "Without cost row", "1", "45,00 €", "0,00 €", "\u2014"}));
        auto *materials = requireByName<VTable>(view, QStringLiteral("materialsTable"));
        ASSERT_EQ(materials->rowCount(), 3);
        std::vector<QStringList> rows;
        for (int row = 0; row < 3; ++row) {
            QStringList texts;
            for (auto *label : materials->row(row)->findChildren<VLabel *>()) texts << label->text();
            rows.push_back(texts);
        }
        // A length as the money beside it, with a comma.
        EXPECT_EQ(rows, (std::vector<QStringList>{{"Krah PVC 70", "8 pcs", "43,20 €"},
                                                  {"Rama PVC 70", "5 m", "24,50 €"},
                                                  {"Sill", "1,50 m", "\u2014"}}));
        saveGrab(screen.scope.get(), QStringLiteral("quotes/cost_view") + QString::fromUtf8(suffix));
        // The frame is 800 wide in a window of 1000 and 85 % of its height.
        auto *frame = qobject_cast<VLargeDialogFrame *>(screen.top());
        ASSERT_NE(frame, nullptr);
        // 760 × 0.85 = 646.
        EXPECT_EQ(frame->preferredSize(), QSize(800, 646));
        clickByName(view, QStringLiteral("costClose"));
        // Closing is not immediate, so the task is awaited for up to three seconds. Only then can
        // the layers be counted and the task be emptied for the next palette.
        ASSERT_TRUE(waitUntil([&] { return task->isReady(); }, 3000));
        EXPECT_EQ(screen.layers(), 0);
        task.reset();
    }
}

// A quote drawn with an English screen, costed with a Serbian one: the table's name is Serbian,
// as the quote's row above it.
TEST_F(CostViewDialog, ThePositionsTableNamesAGeneratedNameInTheScreensLanguage) {
    QuoteItem generated = costViewItem("1", 1, 346.22, "Window · 2 fields");
    generated.design = Design::columns({Opening(Opening::fixed), Opening(Opening::fixed)}, 1300, 1400);
    const CostViewCatalog c;
    DialogScreen screen(Lang::sr, {1000, 760});
    // The margin is worked out from uneven amounts: (346.22 - 200.21) / 346.22 = 42.17 %, shown as
    // 42%.
    CostView *view = openOn(screen, QuoteCost({generated},
                                              {{"1", costViewRow("1", 200.21, Json::array({costViewEntry(c.other->id, 4, "pcs")}))}},
                                              346.22));
    ASSERT_NE(view, nullptr);
    auto *table = requireByName<VTable>(view, QStringLiteral("positionsTable"));
    ASSERT_EQ(table->rowCount(), 1);
    QStringList texts;
    for (auto *label : table->row(0)->findChildren<VLabel *>()) texts << label->text();
    EXPECT_EQ(texts, QStringList({"P1", "Prozor · 2 polja", "1", "200,21 €", "346,22 €", "42%"}));
    // Pieces as a Serbian reader writes them.
    auto *materials = requireByName<VTable>(view, QStringLiteral("materialsTable"));
    ASSERT_EQ(materials->rowCount(), 1);
    texts.clear();
    for (auto *label : materials->row(0)->findChildren<VLabel *>()) texts << label->text();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[1], QStringLiteral("4 kom"));
    saveGrab(screen.scope.get(), QStringLiteral("quotes/cost_view_serbian_screen"));
    // Closed from outside instead of with its button. The task has to finish this way too, or the
    // wait below fails.
    Navigator::dismiss(view);
    ASSERT_TRUE(waitUntil([&] { return task->isReady(); }, 3000));
    task.reset();
}

// A cost that cannot be known counts in no figure as 0: the material cost is that of the known
// positions and says so, there is no profit and no margin, and the position says why.
TEST_F(CostViewDialog, AnUnknownCostIsNamedAndNoProfitOrMarginIsShown) {
    // The first position has no cost row and its reader reports a gap; the second costs 100. The
    // sale total of 500 still covers both, so setting it against the known cost alone would show a
    // false profit of 400.
    QuoteItem gone = costViewItem("1", 2, 300, "Kitchen");
    QuoteItem known = costViewItem("2", 1, 200, "Bath");
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        PaletteScope scope(*palette);
        DialogScreen screen(Lang::en, {700, 700});
        CostView *view = openOn(screen, QuoteCost({gone, known}, {{"2", costViewRow("2", 100)}}, 500,
                                                  {{"1", PositionCost::unknown(CostGap::noCost, "Profil PVC 70")}}));
        ASSERT_NE(view, nullptr);
        // Only P2's 100 is counted, and the warning colour marks the sum as incomplete.
        EXPECT_EQ(view->figures()[0].value, QStringLiteral("100,00 €"));
        EXPECT_EQ(view->figures()[0].color.resolve(), palette->warning);
        EXPECT_EQ(view->figures()[2].value, QStringLiteral("\u2014"));
        EXPECT_EQ(view->figures()[2].color.resolve(), palette->text);
        EXPECT_EQ(view->figures()[3].value, QStringLiteral("\u2014"));
        EXPECT_EQ(view->figures()[3].color.resolve(), palette->text);
        auto *hint = requireByName<VLabel>(view, QStringLiteral("costHint"));
        EXPECT_EQ(hint->text(), QStringLiteral("Cost unknown for P1: the material cost counts only the other positions, so "
                                               "profit and margin are not shown."));
        auto *table = requireByName<VTable>(view, QStringLiteral("positionsTable"));
        QStringList first, second;
        for (auto *label : table->row(0)->findChildren<VLabel *>()) first << label->text();
        for (auto *label : table->row(1)->findChildren<VLabel *>()) second << label->text();
        // Seven texts instead of six: the reason is a label of its own right after the name. The
        // cost reads "Unknown", never 0, and the sale price is still shown because it doesn't
        // depend on the cost.
        EXPECT_EQ(first, QStringList({"P1", "Kitchen", "Profil PVC 70 has no cost: fill it in the Catalogue", "2", "Unknown",
                                      "300,00 €", "\u2014"}));
        EXPECT_EQ(second, QStringList({"P2", "Bath", "1", "100,00 €", "200,00 €", "50%"}));
        EXPECT_NE(findByName(view, QStringLiteral("costGap-P1")), nullptr);
        // Neither position has a bill or an add-on, so the materials' heading disappears along
        // with their table.
        EXPECT_EQ(findByName(view, QStringLiteral("materialsTable")), nullptr);
        EXPECT_EQ(findByName(view, QStringLiteral("materialsHeading")), nullptr);
        saveGrab(screen.scope.get(), QStringLiteral("quotes/cost_view_unknown") + QString::fromUtf8(suffix));
        Navigator::dismiss(view);
        ASSERT_TRUE(waitUntil([&] { return task->isReady(); }, 3000));
        task.reset();
    }
}

// Each reason a cost cannot be known, as a position's row says it, in the interface's languages.
TEST(CostViewTexts, EachUnknownCostSaysWhy) {
    // missing is the name of the article a gap is about. It is empty for gaps that concern no
    // article, and may be empty for noCost, which then speaks of "An article".
    struct GapCase {
        CostGap gap;
        const char *missing;
        Lang lang;
        const char *text;
    };
    const GapCase cases[] = {
        {CostGap::notPriced, "", Lang::en, "Not priced yet"},
        {CostGap::noCatalogue, "", Lang::en, "The company's catalogue is not loaded"},
        {CostGap::noDesign, "", Lang::en, "No design to price it from"},
        {CostGap::noDesign, "", Lang::sq, "Pa skicë për ta llogaritur"},
        {CostGap::noSystem, "", Lang::en, "Its profile system is no longer in the Catalogue"},
        {CostGap::noSystem, "", Lang::sr, "Profilni sistem više nije u Katalogu"},
        {CostGap::noGlass, "", Lang::en, "Its glass is no longer in the Catalogue"},
        {CostGap::noArticle, "Roletë alumini", Lang::en, "Roletë alumini is no longer in the Catalogue"},
        {CostGap::noCost, "Profil PVC 70", Lang::sq, "Profil PVC 70 s'ka kosto: plotësojeni te Katalogu"},
        {CostGap::noCost, "Profil PVC 70", Lang::sr, "Profil PVC 70 nema trošak: unesite ga u Katalogu"},
        {CostGap::noCost, "", Lang::en, "An article has no cost: fill it in the Catalogue"},
    };
    for (const GapCase &c : cases) {
        // The texts hold Albanian and Serbian letters in UTF-8, hence fromUtf8 for the expected
        // side.
        EXPECT_EQ(CostView::gapText(S(c.lang), PositionCost::unknown(c.gap, c.missing)), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(CostView::unknownText(S(Lang::sq)), QStringLiteral("E panjohur"));
    // Two positions are joined with a comma inside the sentence; the dialog test covers the case
    // of one.
    EXPECT_EQ(CostView::incompleteText(S(Lang::sr), {QStringLiteral("P2"), QStringLiteral("P3")}),
              QStringLiteral("Nepoznat trošak za P2, P3: trošak materijala obuhvata samo ostale pozicije, pa se dobit i marža "
                             "ne prikazuju."));
}

} // namespace
} // namespace tesmaro::test
