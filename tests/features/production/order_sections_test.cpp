// The order page's sections: unit cards (summary, chips per unit), cut sections (summary, bars
// to scale with their remainders, tooltips found by position, pieces that fit no bar) and the
// glass table with its total area.
#include "features/production/order_sections.h"

#include "features/production/cut_section.h"
#include "features/production/glass_table.h"
#include "features/production/production_plan.h"
#include "features/production/unit_card.h"
#include "features/production/unit_chips.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "tests/features/production/production_fixture.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace tesmaro::test {
namespace {

using namespace production_test;

// A section on a padded page of the screen's width, for grabs.
class SectionScreen {
public:
    // Laying the section into the column reparents it to the page, so a test hands over a section
    // made with new and doesn't delete it itself. The stretch below takes up spare height, and the
    // closing processEvents lets layout and first paint run, so that geometry and paint state can
    // be read right after construction.
    SectionScreen(QWidget *section, QSize size) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(section);
        column->addStretch(1);
        screen = std::make_unique<DialogScreen>(Lang::en, size, page);
        processEvents();
    }
    // Saves the same screen twice, once per palette, as for example production/unit_cards_light
    // and production/unit_cards_dark. Each PaletteScope lives for one pass of the loop, and events
    // are processed inside it so that pending repaints happen under that palette before the grab.
    void grabBoth(const QString &name) const {
        for (const VColors *palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
            PaletteScope scope(*palette);
            processEvents();
            saveGrab(screen->scope.get(),
                     QStringLiteral("production/") + name + (palette->dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        }
    }
    // Set in the constructor body because the page has to be filled first. The screen lives as
    // long as this object, so a test keeps its SectionScreen until it has finished with the
    // section.
    std::unique_ptr<DialogScreen> screen;
};

// Builds a bar with 20 mm of the stock not usable, so 6500 gives 6480. The used length sums the
// cuts alone, without kerfs, and is added up before the vector is moved into the bar.
CutBar bar(double stock, std::vector<CutRequest> cuts) {
    CutBar made{.stock = StockPiece{.length = stock}, .usable = stock - 20};
    for (const CutRequest &cut : cuts) made.used += cut.length;
    made.cuts = std::move(cuts);
    return made;
}

// Wraps bars in a plan for one fixed frame article of 6500 mm stock. The length sits on the
// article too, which is how a plan without bars can still be summarised as "0 × 6500 mm".
ArticlePlan articlePlan(std::vector<CutBar> bars, std::vector<CutRequest> unplaced = {}) {
    ArticleRef article(std::nullopt, "frame-a", "C-frame-a", "Frame 70", Unit::m, 0, std::nullopt, 0, 6500, false);
    return ArticlePlan{.article = article, .role = PieceRole::frame, .plan = CutPlan(std::move(bars), std::move(unplaced))};
}

// --- unit cards ---

TEST(UnitCard, AQuantityOfTwoShowsTwoChipsInSerialOrderWithTheirOwnStages) {
    // Unit 1 gets its status first and is then swapped to index 1. The chips must therefore be
    // ordered by serial rather than by index, and each stage must travel with its unit: "1/2"
    // still reads Welding although that unit now comes second.
    OrderItem item = position("P1", 2, Design::single(1300, 1400));
    item.units[0].status = "welding";
    std::swap(item.units[0], item.units[1]);  // as the backend may answer them
    const std::vector<UnitChips::Chip> chips = UnitChips(item, S(Lang::en)).chips();
    ASSERT_EQ(chips.size(), 2U);
    EXPECT_EQ(chips[0].code, QStringLiteral("1/2 · U-P1-1"));
    EXPECT_EQ(chips[0].stage, QStringLiteral("Welding"));
    EXPECT_EQ(chips[1].code, QStringLiteral("2/2 · U-P1-2"));
    EXPECT_EQ(chips[1].stage, QStringLiteral("New"));
}

// The expected summary is UTF-8 text, since it holds signs such as × and ·, and is decoded with
// fromUtf8 before the comparison.
struct SummaryCase {
    const char *name;
    OrderItem item;
    const char *summary;
};
// GoogleTest finds this overload through the namespace of SummaryCase, so the two must stay
// together. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const SummaryCase &c, std::ostream *os) { *os << c.name; }

class UnitCardSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(UnitCardSummary, NamesSizeQuantityAndSystem) {
    EXPECT_EQ(UnitCard::summary(GetParam().item, planCatalog(), S(Lang::en)), QString::fromUtf8(GetParam().summary));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, UnitCardSummary,
    ::testing::Values(
        SummaryCase{"two", position("P1", 2, Design::single(1300, 1400)), "1300 × 1400 mm · 2 pcs · Alpha 70"},
        SummaryCase{"other_system", position("P1", 1, Design::single(900, 1000), "sys-b"), "900 × 1000 mm · 1 pc · Beta 82"},
        SummaryCase{"unknown_system", position("P1", 1, Design::single(900, 1000), "gone"), "900 × 1000 mm · 1 pc · Alpha 70"},
        SummaryCase{"extensions",
                    position("P1", 1, Design::single(1000, 1200).copyWith({.extBottom = 30, .extLeft = 20.4, .extRight = 20.4})),
                    "1041 × 1230 mm · 1 pc · Alpha 70"},
        SummaryCase{"shutter_alone", position("P1", 3, Design::shutterAlone(Shutter(), 1200, 1400)), "1200 × 1400 mm · 3 pcs"},
        SummaryCase{"no_design",
                    [] {
                        // The design can only be cleared once the item exists, so a lambda called
                        // on the spot builds the item within the list of cases.
                        OrderItem item = position("P1", 2, Design::single(1300, 1400));
                        item.design.reset();
                        return item;
                    }(),
                    "2 pcs · No drawing: this position has no cut pieces or glass."}));

// A position without a design is shown without a drawing, and nothing of it is cut or glazed.
TEST(UnitCard, APositionWithoutADesignHasNoDrawingAndNothingToCut) {
    // One position with a design stands beside one without, so that the checks on glass and cuts
    // can tell whose pieces ended up in the plan.
    OrderItem drawn = position("P1", 1, Design::single(1000, 1200));
    OrderItem bare = position("P2", 2, Design::single(1000, 1200));
    bare.design.reset();
    const Catalog catalog = planCatalog();
    QWidget *content = OrderSections::positions({drawn, bare}, catalog, S(Lang::en));
    SectionScreen shown(content, {900, 420});
    auto *card = findByName<UnitCard>(content, QStringLiteral("unitCard-P2"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->units().chips().size(), 2U);
    (void)card->grab();
    // The drawing is made on first paint, so the grab above forces one. Without it, false could
    // simply mean that the card had not been painted yet.
    EXPECT_FALSE(card->drawn());
    EXPECT_TRUE(findByName<UnitCard>(content, QStringLiteral("unitCard-P1"))->drawn());
    const ProductionPlan plan = ProductionPlan::of({drawn, bare}, catalog);
    for (const GlassLine &line : plan.glass()) EXPECT_EQ(line.position, "P1");
    for (const ArticlePlan &article : plan.articles()) {
        for (const CutBar &b : article.plan.bars()) {
            // rfind with start position 0 can match only at the very beginning, so this tests that
            // the label starts with "P1".
            for (const CutRequest &cut : b.cuts) EXPECT_EQ(cut.label.rfind("P1", 0), 0U) << cut.label;
        }
    }
    EXPECT_EQ(UnitCard::summary(bare, catalog, S(Lang::sq)), QStringLiteral("2 copë · Pa vizatim: ky pozicion nuk ka copa për prerje as xhama."));
    shown.grabBoth(QStringLiteral("unit_card_no_design"));
}

// The position's own status and the status of its units are set apart here: the card's chip must
// read Cutting while the second unit's chip reads Ready.
TEST(UnitCard, ShowsLabelNameChipAndUnits) {
    OrderItem first = position("P1", 2, Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1300, 1400));
    first.name = "Living room";
    first.status = "cutting";
    first.units[1].status = "ready";
    OrderItem second = position("P2", 1, Design::single(800, 2100, Opening::doorInLeft), "gone");
    second.name = "Balcony door";
    const Catalog catalog = planCatalog();
    QWidget *content = OrderSections::positions({first, second}, catalog, S(Lang::en));
    SectionScreen shown(content, {900, 420});
    auto *card = findByName<UnitCard>(content, QStringLiteral("unitCard-P1"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->position(), QStringLiteral("P1"));
    EXPECT_EQ(card->name(), QStringLiteral("Living room"));
    EXPECT_EQ(card->statusLabel(), QStringLiteral("Cutting"));
    EXPECT_EQ(card->summaryText(), QStringLiteral("1300 × 1400 mm · 2 pcs · Alpha 70"));
    const UnitChips &units = card->units();
    ASSERT_EQ(units.chips().size(), 2U);
    EXPECT_EQ(units.chips()[1].stage, QStringLiteral("Ready"));
    // Chips wrap rather than run out of the card, and the card grows with them.
    const std::vector<QRectF> narrow = units.boxes(200);
    ASSERT_EQ(narrow.size(), 2U);
    EXPECT_GT(narrow[1].top(), narrow[0].top());
    // At 200 px each chip takes a line of its own, so the height is two chips and the one gap
    // between them, with no gap after the last.
    EXPECT_EQ(units.heightForWidth(200), 2 * UnitChips::kHeight + UnitChips::kGap);
    EXPECT_GT(card->heightForWidth(360), card->heightForWidth(900));
    EXPECT_EQ(card->thumbBox().width(), UnitCard::kThumb);
    EXPECT_LE(card->chipsBox().bottom(), card->height());
    // The drawing is laid out when the card is first painted, not before.
    EXPECT_TRUE(card->drawn());
    // The card paints thumbnail, texts and chips itself and has no child widgets, which is why the
    // test asks for boxes and texts through its methods instead of looking up children.
    EXPECT_TRUE(card->children().isEmpty());
    shown.grabBoth(QStringLiteral("unit_cards"));
}

// --- cut sections ---

struct CutSummaryCase {
    // Also becomes the last part of the test's name through the generator passed to the suite, so
    // names must be unique and consist of letters, digits and underscores.
    const char *name;
    std::vector<CutBar> bars;
    Lang lang;
    const char *summary;
};
void PrintTo(const CutSummaryCase &c, std::ostream *os) { *os << c.name; }

class CutSectionSummary : public ::testing::TestWithParam<CutSummaryCase> {};

TEST_P(CutSectionSummary, NamesBarsYieldOffcutsAndWasteInTheLanguageOfTheScreen) {
    EXPECT_EQ(CutSection::summary(articlePlan(GetParam().bars), S(GetParam().lang)), QString::fromUtf8(GetParam().summary));
}

// 6480 usable, 6000 cut, one kerf: 476 left, no offcut; waste 6500 - 6000 = 500 mm.
const std::vector<CutBar> kNoOffcut{bar(6500, {{6000, "P1 · Frame", 45, 45}})};
// 6480 usable - 5000 cut - 4 kerf = 1476 left, which counts as an offcut. Offcuts are not waste:
// 6500 - 5000 - 1476 = 24 mm, shown as 0.02 m. The yield is taken on the full stock length, 5000 /
// 6500 = 76.9%.
const std::vector<CutBar> kOneOffcut{bar(6500, {{5000, "P1 · Frame", 45, 45}})};
// The second bar also has 5000 mm cut, but in two pieces, so it loses two kerfs: 6480 - 5000 - 8 =
// 1472. Waste is 24 + 28 = 52 mm, shown as 0.05 m, and the yield stays 10000 / 13000 = 76.9%.
const std::vector<CutBar> kTwoOffcuts{bar(6500, {{5000, "P1 · Frame", 45, 45}}),
                                      bar(6500, {{3000, "P2 · Frame", 45, 45}, {2000, "P3", 90, 90}})};

// Without an offcut the summary names none; one offcut is "Offcut", more are "Offcuts".
INSTANTIATE_TEST_SUITE_P(
    Plans, CutSectionSummary,
    ::testing::Values(
        CutSummaryCase{"no_offcut", kNoOffcut, Lang::en, "1 × 6500 mm · Yield 92.3% · Waste 0.50 m"},
        CutSummaryCase{"one_offcut", kOneOffcut, Lang::en, "1 × 6500 mm · Yield 76.9% · Offcut 1476 mm · Waste 0.02 m"},
        CutSummaryCase{"two_offcuts", kTwoOffcuts, Lang::en, "2 × 6500 mm · Yield 76.9% · Offcuts 1476, 1472 mm · Waste 0.05 m"},
        CutSummaryCase{"no_bars", {}, Lang::en, "0 × 6500 mm · Yield 100.0% · Waste 0.00 m"},
        CutSummaryCase{"no_offcut_sq", kNoOffcut, Lang::sq, "1 × 6500 mm · Shfrytëzimi 92.3% · Humbje 0.50 m"},
        CutSummaryCase{"one_offcut_sq", kOneOffcut, Lang::sq, "1 × 6500 mm · Shfrytëzimi 76.9% · Mbetje 1476 mm · Humbje 0.02 m"},
        CutSummaryCase{"two_offcuts_sq", kTwoOffcuts, Lang::sq,
                       "2 × 6500 mm · Shfrytëzimi 76.9% · Mbetje 1476, 1472 mm · Humbje 0.05 m"},
        CutSummaryCase{"one_offcut_sr", kOneOffcut, Lang::sr, "1 × 6500 mm · Iskorišćenost 76.9% · Ostatak 1476 mm · Otpad 0.02 m"},
        CutSummaryCase{"two_offcuts_sr", kTwoOffcuts, Lang::sr,
                       "2 × 6500 mm · Iskorišćenost 76.9% · Ostaci 1476, 1472 mm · Otpad 0.05 m"}),
    [](const ::testing::TestParamInfo<CutSummaryCase> &info) { return std::string(info.param.name); });

// The text is the remainder rounded to whole millimetres, while the offcut flag depends on the
// unrounded value. The two can disagree: 499.6 reads "500" and is still no offcut.
struct RemainderCase {
    double cut;
    const char *text;
    bool offcut;
};
void PrintTo(const RemainderCase &c, std::ostream *os) { *os << c.cut; }

class CutSectionRemainder : public ::testing::TestWithParam<RemainderCase> {};

TEST_P(CutSectionRemainder, KeepsTheAccentTintForOffcutsFromFiveHundredMillimetres) {
    // The section is never shown here. barCells takes the width as an argument, so cells can be
    // computed without a layout. One cut gives two cells, the piece and then the remainder.
    CutSection section(articlePlan({bar(6500, {{GetParam().cut, "P1 · Frame", 45, 45}})}), S(Lang::en));
    const std::vector<CutSection::Cell> cells = section.barCells(0, 872);
    ASSERT_EQ(cells.size(), 2U);
    EXPECT_TRUE(cells[1].remainder);
    EXPECT_EQ(cells[1].text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(cells[1].offcut, GetParam().offcut);
}

// 6480 usable less one kerf: 5976 leaves 500, 5976.4 leaves 499.6, 5977 leaves 499.
INSTANTIATE_TEST_SUITE_P(Remainders, CutSectionRemainder,
                         ::testing::Values(RemainderCase{5976, "500", true}, RemainderCase{5976.4, "500", false},
                                           RemainderCase{5977, "499", false}, RemainderCase{1000, "5476", true}));

TEST(CutSection, CellsAreToScaleAndTheirLabelsAreTooltips) {
    const ArticlePlan plan = articlePlan({bar(6500, {{3250, "P1/1 · Frame top", 45, 45}, {1625, "P1/2 · Frame side", 45, 90}}),
                                          bar(6500, {{6000, "P2 · Frame top", 45, 45}})},
                                         {{7000, "P3 · Frame top", 45, 45}});
    auto *section = new CutSection(plan, S(Lang::en));
    SectionScreen shown(section, {1000, 560});
    // toolTipAt takes only a point and goes by the section as laid out, so the boxes used to find
    // points must be computed for that same width.
    const int width = section->width();
    const QRectF box = section->barBox(0, width);
    const std::vector<CutSection::Cell> cells = section->barCells(0, width);
    ASSERT_EQ(cells.size(), 3U);
    // The scale is the whole stock length, not the usable part: 3250 of 6500 is half the bar and
    // 1625 a quarter. The remainder cell then runs to the bar's right edge.
    EXPECT_NEAR(cells[0].box.width(), box.width() / 2, 0.01);
    EXPECT_NEAR(cells[1].box.width(), box.width() / 4, 0.01);
    EXPECT_NEAR(cells[2].box.right(), box.right(), 0.01);
    EXPECT_EQ(cells[0].text, QStringLiteral("3250"));
    // Each bar named in the singular, by its number; the summary names the one offcut.
    EXPECT_EQ(section->barName(0), QStringLiteral("Bar 1"));
    EXPECT_EQ(section->barName(1), QStringLiteral("Bar 2"));
    // The first bar leaves 6480 - 4875 - 8 = 1597, an offcut; the second leaves 476, too short for
    // one. Waste is 13000 - 10875 - 1597 = 528 mm, and the yield 10875 / 13000 = 83.7%. The
    // unplaced 7000 mm piece enters neither figure.
    EXPECT_EQ(CutSection::summary(plan, S(Lang::en)), QStringLiteral("2 × 6500 mm · Yield 83.7% · Offcut 1597 mm · Waste 0.53 m"));
    EXPECT_EQ(section->toolTipAt(cells[1].box.center().toPoint()), QStringLiteral("P1/2 · Frame side"));
    EXPECT_EQ(section->toolTipAt(cells[2].box.center().toPoint()), std::nullopt);  // the remainder
    const QRectF second = section->barCells(1, width)[0].box;
    EXPECT_EQ(section->toolTipAt(second.center().toPoint()), QStringLiteral("P2 · Frame top"));
    EXPECT_EQ(section->toolTipAt(QPoint(width / 2, static_cast<int>(box.bottom()) + 3)), std::nullopt);  // between bars
    // The piece that no bar holds is shown as not placed, with its label as tooltip.
    const std::vector<CutSection::Cell> pieces = section->unplacedCells(width);
    ASSERT_EQ(pieces.size(), 1U);
    EXPECT_EQ(pieces[0].text, QStringLiteral("7000: P3 · Frame top"));
    EXPECT_GT(pieces[0].box.top(), section->barBox(1, width).bottom());
    EXPECT_EQ(section->toolTipAt(pieces[0].box.center().toPoint()), QStringLiteral("P3 · Frame top"));
    EXPECT_GE(section->height(), static_cast<int>(pieces[0].box.bottom()));
    // A real tooltip event shows the label of the cell under the pointer.
    const QPoint at = cells[0].box.center().toPoint();
    // sendEvent delivers the event before it returns, so the tooltip's text can be read on the
    // next line. The tooltip belongs to the whole application, hence hideText before the grabs.
    QHelpEvent help(QEvent::ToolTip, at, section->mapToGlobal(at));
    QApplication::sendEvent(section, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("P1/1 · Frame top"));
    QToolTip::hideText();
    shown.grabBoth(QStringLiteral("cut_section"));
}

TEST(CutSection, APlanWithoutBarsStillNamesThePiecesThatFitNone) {
    CutSection section(articlePlan({}, {{6600, "P1 · Frame top", 45, 45}, {6600, "P1 · Frame bottom", 45, 45}}), S(Lang::en));
    // With no layout to size it, the section is given the height it asks for at 900 px. The
    // tooltip lookup below then works on the same geometry as unplacedCells(900).
    section.resize(900, section.heightForWidth(900));
    const std::vector<CutSection::Cell> pieces = section.unplacedCells(900);
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_EQ(pieces[1].text, QStringLiteral("6600: P1 · Frame bottom"));
    EXPECT_LE(pieces[1].box.bottom(), section.height());
    EXPECT_EQ(section.toolTipAt(pieces[0].box.center().toPoint()), QStringLiteral("P1 · Frame top"));
    // Narrow, the pieces wrap onto lines of their own and the section grows with them.
    const std::vector<CutSection::Cell> narrow = section.unplacedCells(260);
    EXPECT_GT(narrow[1].box.top(), narrow[0].box.top());
    EXPECT_GT(section.heightForWidth(260), section.heightForWidth(900));
}

TEST(CutSection, TheCutListTabHoldsOneSectionPerArticlePlan) {
    // The second position is 7000 mm wide, longer than the 6500 mm stock, so the real planner has
    // to leave its long frame pieces unplaced.
    const ProductionPlan plan = ProductionPlan::of(
        {position("P1", 2, Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1300, 1400)),
         position("P2", 1, Design::single(7000, 1000))},
        planCatalog());
    QWidget *content = OrderSections::cutList(plan, S(Lang::en));
    SectionScreen shown(content, {1200, 1400});
    const auto sections = content->findChildren<CutSection *>();
    ASSERT_EQ(static_cast<std::size_t>(sections.size()), plan.articles().size());
    // Gathered over all sections, because the test doesn't depend on which article holds the
    // pieces or on the order in which the sections are found.
    bool unplaced = false;
    for (CutSection *section : sections) unplaced = unplaced || !section->plan().plan.unplaced().empty();
    EXPECT_TRUE(unplaced);  // the 7000 mm frame pieces
    shown.grabBoth(QStringLiteral("cut_list"));
}

// --- glass table ---

struct AreaCase {
    std::vector<GlassLine> lines;
    const char *total;
};
// These cases have no name, so a failing one is identified by its number of lines.
void PrintTo(const AreaCase &c, std::ostream *os) { *os << c.lines.size() << " lines"; }

class GlassTotal : public ::testing::TestWithParam<AreaCase> {};

TEST_P(GlassTotal, SumsTheRowsAreas) {
    EXPECT_EQ(GlassTable::total(GetParam().lines, S(Lang::en)), QString::fromUtf8(GetParam().total));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GlassTotal,
    ::testing::Values(AreaCase{{}, "Total: 0.00 m²"},
                      AreaCase{{{"P1", "A1", "Clear", 1000, 500, 3}}, "Total: 1.50 m²"},
                      AreaCase{{{"P1", "A1", "Clear", 1000, 500, 3}, {"P2", "A2", "Frosted", 333, 333, 1}}, "Total: 1.61 m²"},
                      AreaCase{{{"P1", "A1", "Clear", 999, 1001, 10}, {"P1", "A2", "Clear", 1, 1, 1}}, "Total: 10.00 m²"}));

TEST(GlassTable, RowsShowPaneSizeQuantityAndArea) {
    const std::vector<GlassLine> lines{{"P1", "A1", "Clear 4-16-4", 1000, 500, 3}, {"P1", "A2", "Sandwich panel 24", 620, 1410, 3}};
    auto *table = new GlassTable(lines, S(Lang::en));
    SectionScreen shown(table, {900, 360});
    EXPECT_TRUE(table->table()->painted());
    EXPECT_EQ(table->table()->rowCount(), 2);
    QStringList headers;
    for (const VCol &col : table->table()->columns()) {
        // Packs each column into one string: label, then a positive fixed width or, where none is
        // set, the negated flex share, then "r" if numeric. "Dimensions/-2r" is thus a numeric
        // column with flex 2.
        headers << col.label + u'/' + QString::number(col.width.value_or(-col.flex)) + (col.numeric ? "r" : "");
    }
    EXPECT_EQ(headers, (QStringList{"Pos./70", "Glass/-3", "Dimensions/-2r", "Quantity/70r", "m²/80r"}));
    EXPECT_EQ(table->table()->columns()[4].header(), QStringLiteral("m²"));  // a unit, not capitals
    EXPECT_EQ(table->table()->columns()[0].header(), QStringLiteral("POS."));
    EXPECT_EQ(table->rowTexts(0), (QStringList{"P1·A1", "Clear 4-16-4", "1000 × 500", "3", "1.50"}));
    // 620 × 1410 × 3 = 2622600 mm², so 2.62 m²; with the 1.50 of the first row the total below is
    // 4.1226, shown as 4.12.
    EXPECT_EQ(table->rowTexts(1), (QStringList{"P1·A2", "Sandwich panel 24", "620 × 1410", "3", "2.62"}));
    EXPECT_EQ(findByName<VLabel>(table, QStringLiteral("glassTotal"))->text(), QStringLiteral("Total: 4.12 m²"));
    shown.grabBoth(QStringLiteral("glass_table"));
}

TEST(GlassTable, AnEmptyListShowsTheHeaderAndAZeroTotal) {
    auto *table = new GlassTable({}, S(Lang::en));
    SectionScreen shown(table, {900, 240});
    EXPECT_EQ(table->table()->rowCount(), 0);
    EXPECT_EQ(table->totalText(), QStringLiteral("Total: 0.00 m²"));
    // Even without rows the table must keep at least the height of its header.
    EXPECT_GE(table->table()->height(), VTable::kHeaderHeight);
}

} // namespace
} // namespace tesmaro::test
