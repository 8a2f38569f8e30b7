// The price card driven with real mouse and key events: its lines for quantities, manual prices,
// VAT and margins; the blocked add button with its problem texts; the price dialog's answers;
// the breakdown opening upwards with its tabs; grabs of every state in both palettes.
#include "features/configurator/panel/price_card.h"

#include "data/catalog/catalog.h"
#include "features/configurator/page/position_pricer.h"
#include "features/configurator/panel/price_breakdown.h"
#include "features/configurator/panel/qty_stepper.h"
#include "shared/animation_controller.h"
#include "shared/counting_text.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_segmented.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// The demo catalogue's price of the default window: lines, cuts and panes to show.
Quote1 cardDemoResult(const Design &design = Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400)) {
    const auto catalog = std::make_shared<const Catalog>(Catalog::demo());
    const PositionPricer pricer(catalog, design, catalog->systems().front(), catalog->glasses().front(),
                                catalog->colors().front(), catalog->colors().front(), "window", 1, {});
    return pricer.result(S(Lang::en));
}

// Starts from the priced demo position and overwrites three fields, so tests can choose round
// figures. The lines and the construction stay those of the demo, so the lines need not add up to
// `total`.
Quote1 cardResult(double total, std::optional<double> cost, std::vector<std::string> warnings = {}) {
    Quote1 result = cardDemoResult();
    result.total = total;
    result.cost = cost;
    result.warnings = std::move(warnings);
    return result;
}

// The side column's foot: the card at the bottom of a 380 px column, as the page has it.
struct CardPage {
    explicit CardPage(PriceCard::Config config, Lang lang = Lang::en, QSize size = {380, 640}) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes up the free height above the card. When the card grows, the stretch
        // shrinks and the card's foot stays put, which the breakdown test relies on.
        column->addStretch(1);
        card = new PriceCard(std::move(config));
        column->addWidget(card);
        screen = std::make_unique<test::DialogScreen>(lang, size, page);
    }
    // A missing label, a hidden one and an empty one all read as an empty string, so a misspelt
    // name also passes a comparison with an empty text. isVisible() needs the whole page on
    // screen, so call this after `screen` is built.
    [[nodiscard]] QString shown(const char *name) const {
        auto *label = test::findByName<VLabel>(card, QString::fromUtf8(name));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    [[nodiscard]] QString total() const { return card->total()->shownText(); }
    // The number of pixels of `label` drawn exactly in `colour`.
    [[nodiscard]] int inked(const char *name, const QColor &colour) const {
        auto *label = test::findByName<VLabel>(card, QString::fromUtf8(name));
        if (label == nullptr) return 0;
        const QImage image = label->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Exact equality leaves out the blended pixels at the edges of antialiased glyphs.
                // The count depends on font and size, so the tests compare it with 0 and not with
                // a fixed number.
                if (image.pixelColor(x, y) == colour) ++count;
            }
        }
        return count;
    }

    PriceCard *card = nullptr;
    std::unique_ptr<test::DialogScreen> screen;
};

// `total` and `cost` go in per piece, while `shownTotal` is the text for all pieces: 500 with
// `qty` 3 gives "1.500,00 €". The texts are compared letter by letter, with a comma before the
// decimals.
struct CardTextCase {
    const char *name;
    int qty;
    double total;
    std::optional<double> cost;
    std::optional<double> manual;
    double vat;
    bool showCosts;
    const char *shownTotal;
    const char *perPiece;
    const char *manualNote; // empty: not shown
    const char *margin;     // empty: not shown
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's raw bytes. It has to stay in the namespace of CardTextCase.
void PrintTo(const CardTextCase &c, std::ostream *os) { *os << c.name; }

class PriceCardLines : public ::testing::TestWithParam<CardTextCase> {};

TEST_P(PriceCardLines, ShowTheTotalThePiecePriceTheManualNoteAndTheMargin) {
    const auto &c = GetParam();
    // Designated initialisers must follow the order in which PriceCard::Config declares its
    // fields. `onAdd` is left out, so the card has no add button in these cases.
    CardPage page({.showCosts = c.showCosts,
                   .vatPercent = c.vat,
                   .manualPrice = c.manual,
                   .result = cardResult(c.total, c.cost),
                   .qty = c.qty});
    EXPECT_EQ(page.total(), QString::fromUtf8(c.shownTotal));
    EXPECT_EQ(page.shown("perPiece"), QString::fromUtf8(c.perPiece));
    EXPECT_EQ(page.shown("manualNote"), QString::fromUtf8(c.manualNote));
    EXPECT_EQ(page.shown("margin"), QString::fromUtf8(c.margin));
}

// VAT is taken on all pieces: 18% of 3 × 500 is 270, not 90. The margin is measured against the
// price in force, so a manual 450 with a cost of 300 gives 150 / 450, shown as 33%, where the
// catalogue price would give 40%. 150 / 400 is 37.5% and shows as 38%. The cost in the margin line
// is for all pieces, 2 × 300 = 600. A unit price of 0 would mean dividing by zero, so no margin
// appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceCardLines,
    ::testing::Values(
        CardTextCase{"three pieces", 3, 500, 300, std::nullopt, 0, false, "1.500,00 €", "500,00 € per piece", "", ""},
        CardTextCase{"with VAT", 3, 500, 300, std::nullopt, 18, false, "1.500,00 €",
                     "500,00 € per piece · VAT 18%: 270,00 €", "", ""},
        CardTextCase{"VAT with a decimal", 1, 100, std::nullopt, std::nullopt, 8.1, true, "100,00 €",
                     "100,00 € per piece · VAT 8,1%: 8,10 €", "", ""},
        CardTextCase{"manual price", 2, 500, 300, 450.0, 0, true, "900,00 €", "450,00 € per piece",
                     "Manual price · catalogue 500,00 €", "Margin 33% · Cost 600,00 €"},
        CardTextCase{"margin for those who see costs", 2, 400, 250, std::nullopt, 0, true, "800,00 €",
                     "400,00 € per piece", "", "Margin 38% · Cost 500,00 €"},
        CardTextCase{"no cost, no margin", 2, 400, std::nullopt, std::nullopt, 0, true, "800,00 €",
                     "400,00 € per piece", "", ""},
        CardTextCase{"a unit price of 0, no margin", 1, 0, 10, std::nullopt, 0, true, "0,00 €", "0,00 € per piece",
                     "", ""},
        CardTextCase{"costs hidden", 1, 400, 250, std::nullopt, 0, false, "400,00 €", "400,00 € per piece", "", ""}));

TEST(PriceCard, LinesThatWrapBesideTheStepperShowWhole) {
    Quote1 result = cardDemoResult();
    result.cost = result.total * 0.7;
    CardPage page({.showCosts = true, .vatPercent = 18, .manualPrice = 1234.5, .result = result, .qty = 2,
                   .onAdd = [] {}, .blocked = true});
    auto *perPiece = test::findByName<VLabel>(page.card, QStringLiteral("perPiece"));
    ASSERT_NE(perPiece, nullptr);
    // Guards the premise: if the text fitted on one line, the checks below would say nothing about
    // wrapping.
    EXPECT_GT(perPiece->lines(perPiece->width()).size(), 1);
    for (VLabel *label : page.card->findChildren<VLabel *>()) {
        if (!label->isVisible()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
        const QRect shown(label->mapTo(page.card, QPoint(0, 0)), label->size());
        EXPECT_TRUE(page.card->rect().contains(shown)) << label->objectName().toStdString();
    }
    // The stepper stands at the foot of the column of lines.
    const QRect stepper(page.card->stepper()->mapTo(page.card, QPoint(0, 0)), page.card->stepper()->size());
    auto *margin = test::findByName<VLabel>(page.card, QStringLiteral("margin"));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the margin
    // label's end needs the same - 1: a label at y 100 that is 20 high ends at 119.
    EXPECT_EQ(stepper.bottom(), margin->mapTo(page.card, QPoint(0, 0)).y() + margin->height() - 1);
}

// Both halves show the same rounded "20%" in different colours: a cost of 80 leaves exactly 20, a
// cost of 79.9 leaves 20.1. The colour must be chosen from the unrounded margin; taking it from
// the displayed number would fail the second half.
TEST(PriceCard, MarginsAbove20PercentShowAsGoodAndExactly20AsAWarning) {
    const VColors p = VThemeX::v();
    {
        CardPage page({.showCosts = true, .result = cardResult(100, 80), .qty = 1});
        EXPECT_EQ(page.shown("margin"), QStringLiteral("Margin 20% · Cost 80,00 €"));
        EXPECT_GT(page.inked("margin", p.warning), 0);
        EXPECT_EQ(page.inked("margin", p.success), 0);
    }
    {
        CardPage page({.showCosts = true, .result = cardResult(100, 79.9), .qty = 1});
        EXPECT_EQ(page.shown("margin"), QStringLiteral("Margin 20% · Cost 79,90 €"));
        EXPECT_GT(page.inked("margin", p.success), 0);
        EXPECT_EQ(page.inked("margin", p.warning), 0);
    }
}

// A warning is a code, in some cases followed by a colon and a detail. The two field_too_small
// entries differ in the detail alone and give one sentence, too_small gives the second, and norm:1
// gives none. The advice to enlarge the product closes the text.
TEST(PriceCard, ABlockedPositionNamesEachProblemOnceAndCannotBeAdded) {
    int adds = 0;
    const Quote1 result = cardResult(500, 300, {"field_too_small:S1", "field_too_small:S2", "norm:1", "too_small"});
    ASSERT_TRUE(PriceCard::isBlocked(result));
    CardPage page({.result = result, .qty = 1, .onAdd = [&adds] { ++adds; }, .blocked = true});
    VButton *add = page.card->addButton();
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->enabled());
    EXPECT_EQ(page.shown("problems"), QStringLiteral("A field is narrower than 250 mm. The product is too small. "
                                                     "Make it larger or remove a division, then add it."));
    test::click(add);
    EXPECT_EQ(adds, 0);
    const int blockedWidth = add->sizeHint().width();

    // Norm formulas alone leave the price usable.
    const Quote1 normsOnly = cardResult(500, 300, {"norm:1", "norm:2"});
    // isBlocked() looks at the kind of warning and not at whether the list is empty.
    EXPECT_FALSE(PriceCard::isBlocked(normsOnly));
    // Copying the card's present configuration keeps the add callback, so the click further down
    // still counts into `adds`.
    PriceCard::Config config = page.card->config();
    config.result = normsOnly;
    config.blocked = PriceCard::isBlocked(normsOnly);
    page.card->setConfig(config);
    test::processEvents();
    add = page.card->addButton();
    EXPECT_TRUE(add->enabled());
    EXPECT_EQ(page.shown("problems"), QString());
    // The key hint "↵" shows again after the caption.
    EXPECT_GT(add->sizeHint().width(), blockedWidth);
    test::click(add);
    EXPECT_EQ(adds, 1);
}

// An empty `onAdd` outweighs `blocked` and the too_small warning: the problem text explains the
// add button and goes with it.
TEST(PriceCard, WithoutAnAddActionNoButtonAndNoProblemText) {
    CardPage page({.result = cardResult(500, 300, {"too_small"}), .qty = 1, .blocked = true});
    EXPECT_EQ(page.card->addButton(), nullptr);
    EXPECT_EQ(page.shown("problems"), QString());
    EXPECT_EQ(test::findByName<VButton>(page.card, QStringLiteral("addToQuote")), nullptr);
}

TEST(PriceCard, TheProblemTextsInAlbanian) {
    CardPage page({.result = cardResult(500, 300, {"adapter_needs_two_sashes:S1", "too_large"}), .qty = 1,
                   .onAdd = [] {}, .blocked = true},
                  Lang::sq);
    EXPECT_EQ(page.shown("problems"),
              QStringLiteral("Adapteri kërkon dy krahë që hapen. Produkti është shumë i madh për këtë sistem. "
                             "Rriteni masën ose hiqni një ndarje, pastaj shtojeni."));
}

// An answer that reaches the owner becomes one entry: a number for a new price, nullopt for a
// return to the catalogue price. A dismissed dialog adds none, so the length of `set` tells
// dismissal and reset apart.
struct CardPriceRun {
    std::vector<std::optional<double>> set;
};

TEST(PriceCard, ThePriceDialogSetsResetsOrLeavesTheManualPrice) {
    CardPriceRun run;
    CardPage page({.onManualPrice = [&run](std::optional<double> price) { run.set.push_back(price); },
                   .result = cardResult(500, 300),
                   .qty = 3});
    const auto openDialog = [&page] {
        test::clickByName(page.card, QStringLiteral("price"));
        test::processEvents();
        return page.screen->dialog();
    };
    QWidget *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto *input = test::requireByName<VTextInput>(dialog, QStringLiteral("priceInput"));
    ASSERT_NE(input, nullptr);
    // The field starts with the price of one piece, 500, and not with the 1.500 for all three.
    EXPECT_EQ(input->text(), QStringLiteral("500,00"));
    input->lineEdit()->selectAll();
    test::typeAny(input->lineEdit(), QStringLiteral("450"));
    test::clickByName(dialog, QStringLiteral("save"));
    test::processEvents();
    ASSERT_EQ(run.set.size(), 1u);
    EXPECT_EQ(run.set[0], 450.0);

    // The test plays the owner here: it writes the reported 450 back, so the next dialogs open
    // with a manual price in force.
    PriceCard::Config config = page.card->config();
    config.manualPrice = 450.0;
    page.card->setConfig(config);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Dismissed: the manual price stays.
    page.screen->tapOutside();
    test::processEvents();
    EXPECT_EQ(run.set.size(), 1u);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    test::clickByName(dialog, QStringLiteral("backToCatalogue"));
    test::processEvents();
    ASSERT_EQ(run.set.size(), 2u);
    EXPECT_EQ(run.set[1], std::nullopt);
}

// The header click and the tab click are reported to the owner, played by the test, and the card
// follows when setConfig() brings the new state. Time moves by hand, so heights partway through
// the motion can be checked without waiting.
TEST(PriceCard, TheBreakdownUnfoldsUpwardsOver220MsAndSwitchesTabs) {
    // Declared before the page, so it is in place when the card is built and outlives it.
    test::ManualAnimationDriver driver;
    int toggles = 0;
    std::vector<int> tabs;
    CardPage page({.result = cardDemoResult(),
                   .qty = 1,
                   .onToggleBreakdown = [&toggles] { ++toggles; },
                   .onBreakdownTab = [&tabs](int tab) { tabs.push_back(tab); }});
    QWidget *block = test::requireByName(page.card, QStringLiteral("breakdown"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->height(), 0);
    const int cardBottom = page.card->geometry().bottom();
    test::clickByName(page.card, QStringLiteral("breakdownHeader"));
    EXPECT_EQ(toggles, 1);

    PriceCard::Config config = page.card->config();
    config.breakdownOpen = true;
    page.card->setConfig(config);
    driver.advance(48);
    test::processEvents();
    const int partway = block->height();
    EXPECT_GT(partway, 0);
    // 48 + 200 = 248 ms, past the 220 ms the motion takes.
    driver.advance(200);
    test::processEvents();
    EXPECT_GT(block->height(), partway);
    EXPECT_LE(block->height(), PriceCard::kBlockMaxHeight);
    EXPECT_EQ(page.card->breakdownMotion()->status(), AnimationController::Status::completed);
    // The card grew upwards: its foot stays where it was.
    EXPECT_EQ(page.card->geometry().bottom(), cardBottom);
    EXPECT_LT(page.card->geometry().top(), page.screen->navigator->height() - block->height());

    auto *table = test::findByName<PriceBreakdown>(block, QStringLiteral("breakdownTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows().size(), cardDemoResult().lines.size());
    auto *tabSwitch = test::findByName<VSegmentedBase>(block, QStringLiteral("breakdownTabs"));
    ASSERT_NE(tabSwitch, nullptr);
    test::clickByName(block, QStringLiteral("segment-1"));
    EXPECT_EQ(tabs, std::vector<int>{1});
    config.breakdownTab = 1;
    page.card->setConfig(config);
    // The same switch slides its selection over to the new tab.
    EXPECT_EQ(test::findByName<VSegmentedBase>(block, QStringLiteral("breakdownTabs")), tabSwitch);
    driver.advance(32);
    EXPECT_GT(tabSwitch->selection(1), 0.0);
    EXPECT_LT(tabSwitch->selection(1), 1.0);
    driver.finish();
    EXPECT_EQ(tabSwitch->selection(1), 1.0);
    table = test::findByName<PriceBreakdown>(block, QStringLiteral("breakdownTable"));
    for (const PriceBreakdown::Row &row : table->rows()) {
        EXPECT_TRUE(row.figure.contains(QStringLiteral("°/"))) << row.name.toStdString();
        EXPECT_TRUE(row.value.endsWith(QStringLiteral(" mm")));
    }

    config.breakdownOpen = false;
    page.card->setConfig(config);
    driver.advance(240);
    test::processEvents();
    EXPECT_EQ(block->height(), 0);
}

TEST(PriceBreakdown, RowsOfTheThreeTabs) {
    const Quote1 demo = cardDemoResult();
    const Construction &c = demo.construction;
    // The angle 44.6 shows as 45°, 1300.4 as 1300, and the half in 612.5 goes up to 613. The
    // reinforcement piece is there to be left out: the expected rows hold the frame and the sash
    // alone.
    std::vector<Piece> pieces{Piece{.role = PieceRole::frame, .length = 1300.4, .angle1 = 45, .angle2 = 44.6, .name = "Frame top"},
                              Piece{.role = PieceRole::reinforcement, .length = 1200, .name = "Steel"},
                              Piece{.role = PieceRole::sash, .length = 612.5, .angle1 = 45, .angle2 = 45, .name = "Sash A1"}};
    // The area is converted from mm² to m²: 1200 × 1400 gives 1.68, and 480.4 × 1250.6 about
    // 0.6008, shown as 0.60. The sides are rounded to whole mm, 480 and 1251. `panel` changes the
    // word in the row's name from Xham to Panel.
    std::vector<GlassPane> panes{GlassPane{.leafId = "A1", .width = 1200, .height = 1400},
                                 GlassPane{.leafId = "A2", .width = 480.4, .height = 1250.6, .panel = true}};
    // The demo construction supplies everything but the pieces and panes, which are swapped for
    // the ones above. The line amounts add up to the total: 39 + 18 + 50.25 = 107.25.
    Quote1 result(
        {PriceLine("Frame 70", 5.2, Unit::m, 39, std::nullopt, 20.8), PriceLine("Handle", 2, Unit::pcs, 18, std::nullopt, 8.4),
         PriceLine("Glass", 1.675, Unit::m2, 50.25, std::nullopt, std::nullopt)},
        107.25, std::nullopt,
        Construction(c.adapterIds(), c.adapterBoxes(), c.design(), c.geometry(), c.leafLayouts(), c.dividers(), pieces,
                     panes),
        {});
    using Row = PriceBreakdown::Row;
    // Metres and square metres get two decimals, so 1.675 becomes 1,68, while a quantity in pcs
    // shows none.
    EXPECT_EQ(PriceBreakdown::rowsOf(result, 0),
              (std::vector<Row>{{"Frame 70", "5,20 m", "39,00 €"}, {"Handle", "2 pcs", "18,00 €"},
                                {"Glass", "1,68 m2", "50,25 €"}}));
    EXPECT_EQ(PriceBreakdown::rowsOf(result, 1),
              (std::vector<Row>{{"Frame top", "45°/45°", "1300 mm"}, {"Sash A1", "45°/45°", "613 mm"}}));
    EXPECT_EQ(PriceBreakdown::rowsOf(result, 2),
              (std::vector<Row>{{"A1 · Xham", "1.68 m²", "1200 × 1400"}, {"A2 · Panel", "0.60 m²", "480 × 1251"}}));
}

// The body holds no expectation of its own: it walks one card per palette through five states and
// saves a picture of each, ten in all.
TEST(PriceCardGrab, ClosedOpenOnEachTabAndBlockedInBothPalettes) {
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        test::ManualAnimationDriver driver;
        Quote1 result = cardDemoResult();
        result.cost = result.total * 0.7;
        PriceCard::Config config{.showCosts = true,
                                 .vatPercent = 18,
                                 .result = result,
                                 .qty = 2,
                                 .onToggleBreakdown = [] {},
                                 .onBreakdownTab = [](int) {},
                                 .onAdd = [] {}};
        CardPage page(config, Lang::en, QSize(380, 640));
        test::saveGrab(page.screen->scope.get(), QStringLiteral("configurator/price_card_closed") + suffix);
        config.manualPrice = std::round(result.total * 0.9);
        config.breakdownOpen = true;
        for (int tab = 0; tab < 3; ++tab) {
            config.breakdownTab = tab;
            page.card->setConfig(config);
            // Runs the fold and the tab slide to their end, so the picture shows the settled
            // state.
            driver.finish();
            test::processEvents();
            test::saveGrab(page.screen->scope.get(), QStringLiteral("configurator/price_card_tab%1").arg(tab) + suffix);
        }
        // Undoes the open breakdown and the manual price that `config` still carries from the
        // loop, so neither shows up in the blocked picture.
        config.breakdownOpen = false;
        config.manualPrice = std::nullopt;
        config.result = cardResult(result.total, result.cost, {"field_too_small:S1", "field_too_small:S2"});
        config.blocked = true;
        page.card->setConfig(config);
        driver.finish();
        test::processEvents();
        test::saveGrab(page.screen->scope.get(), QStringLiteral("configurator/price_card_blocked") + suffix);
    }
}

} // namespace
} // namespace tesmaro
