// The services block driven with real events: the add buttons by the kinds present, the lines'
// fields, the complete lists it hands on, and nothing at all while read-only.
#include "features/quotes/editor/services_block.h"

#include "features/quotes/editor/commit_text.h"
#include "shared/mm_field.h"
#include "shared/v_button.h"
#include "shared/v_icon_button.h"
#include "shared/v_label.h"
#include "shared/v_select.h"
#include "tests/features/quotes/quote_block_sheet.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tesmaro::test {
namespace {

// Clicks and types in a ServicesBlock and checks the lists its callback hands out. make() builds a
// fresh sheet and block, the callback appends each list to handed, and last() reads the newest
// one. A change comes out as a complete list, and tests that go on editing pass it back through
// setServices() first, playing the part of the owner. The closing test saves pictures instead of
// asserting.
QuoteService servicesLine(const char *kind, const char *name, double qty, const char *unit, double price) {
    return QuoteService{.kind = kind, .name = name, .qty = qty, .unit = unit, .price = price};
}

// Holds one block at a time together with the record of what it handed on. Tests call make()
// first, since the helpers go through block, which is null until then.
class ServicesBlockTest : public ::testing::Test {
protected:
    // May be called again within a test: the new sheet replaces the old one, so widget pointers
    // taken earlier must not be used afterwards. handed is not cleared here, so a test that counts
    // lists across several calls has to clear it itself.
    ServicesBlock *make(std::vector<QuoteService> services, int positions = 0, bool readOnly = false,
                        Lang lang = Lang::en) {
        sheet = std::make_unique<QuoteBlockSheet>(lang, QSize(900, 560));
        // The callback captures the fixture, which owns the sheet and so is still there while the
        // block can call it.
        block = sheet->add(new ServicesBlock(std::move(services), positions, readOnly,
                                             [this](std::vector<QuoteService> list) { handed.push_back(std::move(list)); }));
        sheet->show();
        return block;
    }
    // Picks the add buttons by their name prefix and skips hidden ones, so a button counts as
    // offered when the user can see it. isVisible() needs the ancestors shown too, which is why
    // make() shows the sheet before returning.
    [[nodiscard]] QStringList addButtons() const {
        QStringList labels;
        for (auto *button : block->findChildren<VButton *>()) {
            if (button->objectName().startsWith(QStringLiteral("serviceAdd-")) && button->isVisible()) labels << button->label();
        }
        return labels;
    }
    [[nodiscard]] QWidget *line(int index) const {
        return requireByName(block, QStringLiteral("serviceLine-%1").arg(index));
    }
    // The same field names recur in each line, so the search starts at the line with this
    // zero-based index and not at the block.
    template <typename T>
    [[nodiscard]] T *in(int index, const char *name) const {
        return requireByName<T>(line(index), QString::fromUtf8(name));
    }
    // Replaces the field's text as a user would: a click near the left edge for focus, Ctrl+A to
    // select what is there, the new text, then Return to commit. Without the selection, typing
    // "2,5" would mix with the old digits.
    void typeInto(QWidget *editor, const QString &text) {
        click(editor, QPoint(8, editor->height() / 2));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeAny(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Needs at least one list in handed. The reference points into that vector, so it must not be
    // kept while further lists may arrive.
    [[nodiscard]] const std::vector<QuoteService> &last() const { return handed.back(); }

    std::unique_ptr<QuoteBlockSheet> sheet;
    ServicesBlock *block = nullptr;
    std::vector<std::vector<QuoteService>> handed;
};

TEST_F(ServicesBlockTest, WithoutServicesItOffersEveryKindAndExplains) {
    make({});
    EXPECT_EQ(addButtons(), (QStringList{"Transport", "Removal", "Installation", "Other"}));
    auto *help = requireByName<VLabel>(block, QStringLiteral("servicesHelp"));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->text(), QStringLiteral("Add transport, removal or installation if you offer them. They appear on "
                                           "the quote as separate lines."));
    EXPECT_FALSE(requireByName(block, QStringLiteral("servicesPanel"))->isVisible());
}

// The button carries a shortened name: in English it reads "Removal", while the line it adds is
// called "Removal of old windows".
TEST_F(ServicesBlockTest, ButtonsInTheScreensLanguageByTheFirstWordOfTheKindsName) {
    const std::pair<Lang, QStringList> cases[] = {
        {Lang::sq, {"Transporti", "Demontimi", "Montimi", "Tjetër"}},
        {Lang::sr, {"Transport", "Demontaža", "Montaža", "Drugo"}},
    };
    for (const auto &[lang, labels] : cases) {
        make({}, 0, false, lang);
        EXPECT_EQ(addButtons(), labels);
    }
}

// A kind that already has a line loses its button, judged by the line's kind. "other" is exempt,
// so its button stays although a line of that kind is present.
TEST_F(ServicesBlockTest, OnlyOtherOnceEveryKindIsThereAndOtherAddsAnyNumberOfTimes) {
    make({servicesLine("montim", "Installation", 2, "copë", 40), servicesLine("other", "Silicone", 1, "copë", 5)});
    EXPECT_EQ(addButtons(), (QStringList{"Transport", "Removal", "Other"}));
    make({servicesLine("transport", "Transport", 1, "paushall", 50), servicesLine("demontim", "Removal", 2, "copë", 10),
          servicesLine("montim", "Installation", 2, "copë", 40)});
    EXPECT_EQ(addButtons(), QStringList{"Other"});
    clickByName(block, QStringLiteral("serviceAdd-other"));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(last().size(), 4u);
    EXPECT_EQ(last().back().kind, "other");
    EXPECT_EQ(last().back().name, "Service");
    // With the four lines stored, the next click appends to them and hands on five.
    block->setServices(last(), 2, false);
    clickByName(block, QStringLiteral("serviceAdd-other"));
    EXPECT_EQ(last().size(), 5u);
}

// A lump-sum line starts at quantity 1 whatever the number of positions, so transport with 5
// positions gives 1. The kinds counted in pieces take the number of positions, 5 giving 5, and
// fall back to 1 when there are none. The price starts at 0 for the user to fill in.
TEST_F(ServicesBlockTest, AddingAKindAppendsItsLineToTheCompleteList) {
    struct Case {
        const char *kind;
        int positions;
        const char *name;
        double qty;
        const char *unit;
    };
    const Case cases[] = {{"transport", 5, "Transport", 1, "paushall"},
                          {"demontim", 5, "Removal of old windows", 5, "copë"},
                          {"montim", 5, "Installation", 5, "copë"},
                          {"montim", 0, "Installation", 1, "copë"},
                          {"other", 3, "Service", 3, "copë"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.positions));
        // make() leaves earlier lists in place, and the check below expects exactly one per case.
        handed.clear();
        const QuoteService first = servicesLine("other", "Silicone", 1, "m", 5);
        make({first}, c.positions);
        clickByName(block, QStringLiteral("serviceAdd-") + QString::fromUtf8(c.kind));
        ASSERT_EQ(handed.size(), 1u);
        ASSERT_EQ(last().size(), 2u);
        // The existing line keeps its place and the new one goes behind it.
        EXPECT_EQ(last()[0].name, "Silicone");
        const QuoteService &added = last()[1];
        EXPECT_EQ(added.kind, c.kind);
        EXPECT_EQ(added.name, c.name);
        EXPECT_EQ(added.qty, c.qty);
        EXPECT_EQ(added.unit, c.unit);
        EXPECT_EQ(added.price, 0);
    }
}

TEST_F(ServicesBlockTest, EachFieldReplacesItsOwnValueKeepingTheRest) {
    const std::vector<QuoteService> stored{servicesLine("transport", "Transport", 1, "paushall", 50),
                                           servicesLine("montim", "Installation", 5, "copë", 40)};
    make(stored, 5);

    // The owner saves each list and hands the stored one back, as the editor's reload does.
    const auto stores = [this] { block->setServices(last(), 5, false); };
    typeInto(in<CommitText>(1, "serviceDescription")->editor(), QStringLiteral("Fitting and sealing"));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(last()[1].name, "Fitting and sealing");
    EXPECT_EQ(last()[1].kind, "montim");
    EXPECT_EQ(last()[1].qty, 5);
    EXPECT_EQ(last()[0].name, "Transport");
    stores();

    // Pieces have no decimals: 2,5 is rounded to 3.
    typeInto(in<MmField>(1, "serviceQuantity")->editor(), QStringLiteral("2,5"));
    // One committed edit hands on exactly one list, so the count rises from 1 to 2.
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(last()[1].qty, 3);
    EXPECT_EQ(last()[1].name, "Fitting and sealing") << "each change starts from the stored list";
    stores();

    // Other units have two decimals, within 0 … 9999.
    typeInto(in<MmField>(0, "serviceQuantity")->editor(), QStringLiteral("12345,678"));
    // The entry lies above the range and comes out as the upper limit, 9999, instead of being
    // rejected.
    EXPECT_EQ(last()[0].qty, 9999);
    stores();
    typeInto(in<MmField>(0, "servicePrice")->editor(), QStringLiteral("33,333"));
    // Cut to two decimals, 33,333 becomes 33.33. That has no exact binary form, hence the
    // comparison with tolerance.
    EXPECT_DOUBLE_EQ(last()[0].price, 33.33);
    stores();
    // 9999 × 33.33 = 333266.67, worked out from the stored values after stores() has put them back
    // into the block.
    EXPECT_EQ(in<VLabel>(0, "serviceAmount")->text(), QStringLiteral("333.266,67 €"));

    auto *unit = in<VSelect>(1, "serviceUnit");
    QStringList labels;
    for (const auto &[value, label] : unit->options()) labels << label;
    EXPECT_EQ(labels, (QStringList{"lump sum", "pcs", "m", "m²"}));
    // The options open as a layer on the navigator, not inside the block, so they are looked up
    // there. option-3 is the zero-based fourth entry, m², whose stored value is "m2".
    click(unit);
    ASSERT_NE(sheet->navigator->topLayer(), nullptr);
    // The choice may reach the callback after the click has returned, so the test notes the count
    // and waits for it to grow.
    const std::size_t before = handed.size();
    clickByName(sheet->navigator->topLayer(), QStringLiteral("option-3"));
    ASSERT_TRUE(waitUntil([&] { return handed.size() > before; }, 2000));
    EXPECT_EQ(last()[1].unit, "m2");
    EXPECT_EQ(last()[1].qty, 3);
    stores();
    // Square metres have decimals again.
    EXPECT_EQ(in<MmField>(1, "serviceQuantity")->text(), QStringLiteral("3,00"));

    clickByName(line(0), QStringLiteral("serviceDelete"));
    ASSERT_EQ(last().size(), 1u);
    EXPECT_EQ(last()[0].kind, "montim");
}

// Values are compared as numbers, not as text: "40,00" equals the stored 40 and counts as
// unchanged. A description of blanks is treated as empty and dropped.
TEST_F(ServicesBlockTest, AnEmptiedDescriptionOrAnUnchangedValueIsNotHandedOn) {
    make({servicesLine("montim", "Installation", 5, "copë", 40)});
    typeInto(in<CommitText>(0, "serviceDescription")->editor(), QStringLiteral("   "));
    typeInto(in<MmField>(0, "serviceQuantity")->editor(), QStringLiteral("5"));
    typeInto(in<MmField>(0, "servicePrice")->editor(), QStringLiteral("40,00"));
    // Return was pressed in each field already. This click outside them must not hand anything on
    // either.
    click(requireByName(block, QStringLiteral("servicesHeader")));
    EXPECT_TRUE(handed.empty());
}

// The product is rounded, not the price: 3 × 33.333 = 99.999 shows as 100,00, whereas a price
// rounded first would give 99,99. Likewise 2 × 0.125 gives 0,25.
TEST_F(ServicesBlockTest, TheLineAmountIsRoundedToCentsAndAStrangeUnitShowsAsStored) {
    make({servicesLine("other", "Crane", 3, "ore", 33.333), servicesLine("montim", "Installation", 2, "copë", 0.125)});
    EXPECT_EQ(in<VLabel>(0, "serviceAmount")->text(), QStringLiteral("100,00 €"));
    EXPECT_EQ(in<VLabel>(1, "serviceAmount")->text(), QStringLiteral("0,25 €"));
    auto *unit = in<VSelect>(0, "serviceUnit");
    // The four regular units keep indexes 0 to 3. The unknown one is added behind them and
    // selected, so the line still shows the unit it was stored with.
    ASSERT_EQ(unit->options().size(), 5u);
    EXPECT_EQ(unit->selectedIndex(), 4);
    EXPECT_EQ(unit->options()[4].second, QStringLiteral("ore"));
}

TEST_F(ServicesBlockTest, ReadOnlyNothingCanBeAddedRemovedOrChanged) {
    make({servicesLine("transport", "Transport", 1, "paushall", 50)}, 3, true);
    EXPECT_TRUE(addButtons().isEmpty());
    EXPECT_EQ(findByName(block, QStringLiteral("serviceDelete")), nullptr);
    auto *quantity = in<MmField>(0, "serviceQuantity");
    EXPECT_FALSE(quantity->isEnabled());
    // The events go straight to the editors of a read-only block, so the test covers input that
    // does arrive, not just the look of the fields.
    typeInto(quantity->editor(), QStringLiteral("4"));
    typeInto(in<MmField>(0, "servicePrice")->editor(), QStringLiteral("70"));
    typeInto(in<CommitText>(0, "serviceDescription")->editor(), QStringLiteral("Crane"));
    click(in<VSelect>(0, "serviceUnit"));
    EXPECT_EQ(sheet->navigator->topLayer(), nullptr);
    EXPECT_TRUE(handed.empty());
}

// price is fetched before setServices() and used after it, so the line that did not change must
// keep its widgets. Rebuilding the lines would lose the focus and leave the pointer dangling.
TEST_F(ServicesBlockTest, AStoredListThatChangedOneLineKeepsTheFocusInAnother) {
    make({servicesLine("transport", "Transport", 1, "paushall", 50), servicesLine("montim", "Installation", 5, "copë", 40)});
    QLineEdit *price = in<MmField>(1, "servicePrice")->editor();
    click(price, QPoint(8, price->height() / 2));
    ASSERT_TRUE(price->hasFocus());
    // A copy, so the edits below stay outside the block until setServices() hands them in.
    std::vector<QuoteService> stored = block->services();
    stored[0].name = "Transport with crane";
    stored[0].qty = 2;
    block->setServices(stored, 5, false);
    // Runs queued events first, so that a focus change posted by the update would show in the
    // checks.
    processEvents();
    EXPECT_TRUE(price->hasFocus());
    EXPECT_EQ(in<CommitText>(0, "serviceDescription")->initialText(), QStringLiteral("Transport with crane"));
    EXPECT_EQ(in<MmField>(0, "serviceQuantity")->text(), QStringLiteral("2,00"));
    // The amount follows the new quantity: 2 × 50 = 100.
    EXPECT_EQ(in<VLabel>(0, "serviceAmount")->text(), QStringLiteral("100,00 €"));
}

TEST(ServicesBlockLook, EmptyLinesAndReadOnlyInBothPalettes) {
    const std::vector<QuoteService> services{QuoteService{.kind = "transport", .name = "Transport", .qty = 1, .unit = "paushall", .price = 60},
                                             QuoteService{.kind = "montim", .name = "Installation", .qty = 5, .unit = "copë", .price = 35},
                                             QuoteService{.kind = "other", .name = "Silicone and foam", .qty = 12.5, .unit = "m", .price = 1.8}};
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        PaletteScope scope(*palette);
        // The elements of a braced list must share one type, so the empty case spells out its
        // vector. The narrow case uses the same services at 560 pixels with more height.
        for (const auto &[name, list, readOnly, size] :
             {std::tuple{"services_empty", std::vector<QuoteService>{}, false, QSize(900, 200)},
              std::tuple{"services_lines", services, false, QSize(900, 340)},
              std::tuple{"services_narrow", services, false, QSize(560, 540)},
              std::tuple{"services_read_only", services, true, QSize(900, 340)}}) {
            QuoteBlockSheet sheet(Lang::en, size);
            sheet.add(new ServicesBlock(list, 5, readOnly, {}));
            sheet.show();
            sheet.grab(QString::fromUtf8(name) + QString::fromUtf8(suffix));
        }
    }
}

} // namespace
} // namespace tesmaro::test
