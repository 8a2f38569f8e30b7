// The position rows of the quote editor: what they draw and write from the position and the
// current catalogue, and which action each tap, menu entry or converted quote leads to.
#include "features/quotes/editor/item_row.h"

#include "core/color_math.h"
#include "engine/field.h"
#include "features/configurator/painting/window_thumb.h"
#include "shared/door_panels.h"
#include "shared/overlay_layer.h"
#include "shared/v_icon_button.h"
#include "shared/v_label.h"
#include "shared/v_abstract_button.h"
#include "tests/features/quotes/quote_block_sheet.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tesmaro::test {
namespace {

// Checks the quote editor's position rows against a small fixed catalogue. The size, details and
// tone checks call static functions of ItemRow and need no widget; where one reads a catalogue, it
// is passed in. The widget tests go through a fixture: a scope makes the sample catalogue current,
// make() puts one row on a sheet, and each callback of the row appends a word to a shared list, so
// a test reads off which actions ran and in what order. The last test builds its own sheets and
// saves pictures of four kinds of position in both palettes.
std::shared_ptr<const Catalog> itemRowCatalog() {
    Catalog::Contents c;
    // The order matters: a position whose system id is not found is described with the first
    // entry, so PVC is the fallback and Alu the system the sample positions really name.
    c.systemsRaw = {CatalogSystem{.id = "s-pvc", .name = "PVC 70 · 5 chambers"}, CatalogSystem{.id = "s-alu", .name = "Alu 65 thermal"}};
    // The two glasses differ in how they are drawn: g-satin is the one that gives leaves a frosted
    // look, g-clear is what the sample positions use.
    c.glasses = {GlassRef(true, 1.1, "g-clear", "4-16-4 Low-E", 30, std::nullopt, 0.3),
                 GlassRef(false, 1.1, "g-satin", "Satin 4-16-4", 38, std::nullopt, 0.3)};
    c.colors = {ColorRef("white", "White", 0), ColorRef("anthracite", "Anthracite", 12), ColorRef("cream", "Cream", 8),
                ColorRef("oak", "Golden oak", 15)};
    // Values are ARGB with full alpha. Two dark and two light colours are needed, because light
    // ones must not tint the drawing; the tone tests repeat these numbers as separate red, green
    // and blue parts.
    c.colorHex = {{"white", 0xFFFFFFFF}, {"anthracite", 0xFF383E42}, {"cream", 0xFFF3EEDC}, {"oak", 0xFF8B5A2B}};
    return std::make_shared<const Catalog>(std::move(c));
}

// The current catalogue for one test, the one before it afterwards.
class ItemRowCatalogScope {
public:
    // The member is initialised before the constructor body runs, so the former catalogue is read
    // before it is replaced. Setting first and reading afterwards would save the sample catalogue
    // and leave it behind for later tests.
    ItemRowCatalogScope() : _before(Catalog::current()) { Catalog::setCurrent(itemRowCatalog()); }
    ~ItemRowCatalogScope() { Catalog::setCurrent(_before); }

private:
    // Shares ownership, so the former catalogue stays alive while the sample one is current.
    std::shared_ptr<const Catalog> _before;
};

// Leaves the article id unset, since the rows are checked for the add-on's name only.
ItemExtra itemRowExtra(const char *kind, const char *name) { return ItemExtra{.kind = kind, .name = name, .qty = 1}; }

// Sample position whose numbers agree: 2 pieces at 412.50 make 825. The inside and outside colours
// differ on purpose, so a test can tell which of them a text or a drawing took. The empty name
// makes the row write a generated one, and the kind is set on both the item and its meta.
QuoteItem itemRowPosition(Design design, const char *kind = "window") {
    return QuoteItem{.id = "i-1", .position = "P1", .kind = kind, .name = "", .qty = 2, .design = std::move(design),
                     .meta = ItemMeta{.system = "s-alu", .glass = "g-clear", .colorIn = "anthracite", .colorOut = "oak", .kind = kind},
                     .unitPrice = 412.5, .lineTotal = 825};
}

// Adds a motor shutter mounted on top with a 200 mm box, which counts towards the height in the
// size text. Passing no colour makes the drawing take the position's outside colour for the
// shutter.
Design itemRowWithShutter(Design design, std::optional<std::string> colorId) {
    return design.copyWith({.shutter = Shutter(false, "right", ShutterMount::top, 200, ShutterDrive::motor, std::nullopt, std::move(colorId))});
}

// Door leaf filled with panel AN-10. The look test waits for the picture of that same id, so the
// two have to be changed together.
Design itemRowDoor() {
    return Design(1000, 2100, std::make_shared<const Leaf>("A1", Opening::doorInLeft, Fill::panel, std::string("AN-10")), true);
}

TEST(ItemRowTexts, SizeWithExtensionsAndShutterBox) {
    const Design design = itemRowWithShutter(Design::single(1300, 1400), std::nullopt)
                              .copyWith({.extBottom = 30, .extLeft = 30, .extRight = 30});
    // Width is 1300 + 30 + 30 = 1360. Height is 1400 + 30 below + 200 for the shutter box = 1630.
    EXPECT_EQ(ItemRow::sizeText(design), QStringLiteral("1360 × 1630 mm"));
    // Fractions are rounded to whole millimetres, not cut off: 999.5 becomes 1000 and 1200.4
    // becomes 1200.
    EXPECT_EQ(ItemRow::sizeText(Design::single(999.5, 1200.4)), QStringLiteral("1000 × 1200 mm"));
}

TEST(ItemRowTexts, DetailsFromTheCatalogueAndTheAddOns) {
    const auto catalog = itemRowCatalog();
    QuoteItem item = itemRowPosition(Design::single(1200, 1400));
    item.extras = {itemRowExtra("shutter", "Roller shutter PVC"), itemRowExtra("mosquito_net", "Insect screen")};
    // The parts come in a fixed order: system, glass, inside colour, then the add-ons as stored.
    // The outside colour, oak, is not written.
    EXPECT_EQ(ItemRow::detailsText(item, *catalog),
              QStringLiteral("Alu 65 thermal · 4-16-4 Low-E · Anthracite · Roller shutter PVC · Insect screen"));
    // A system the catalogue lacks is its first; glass and colour it lacks are left out.
    item.meta = ItemMeta{.system = "gone", .glass = "gone", .colorIn = "gone"};
    // With the add-ons gone the expected text is the system alone, which also shows that parts
    // left out leave no separator behind.
    item.extras.clear();
    EXPECT_EQ(ItemRow::detailsText(item, *catalog), QStringLiteral("PVC 70 · 5 chambers"));
    // A stand-alone shutter shows its add-ons only.
    QuoteItem shutter = itemRowPosition(Design::shutterAlone(Shutter(), 1200, 1500), "shutter");
    // The meta still names a system, a glass and a colour, so their absence from the text comes
    // from the shutter kind and not from empty data.
    shutter.extras = {itemRowExtra("shutter", "Roller shutter PVC"), itemRowExtra("shutter_drive", "Motor with wall switch")};
    EXPECT_EQ(ItemRow::detailsText(shutter, *catalog), QStringLiteral("Roller shutter PVC · Motor with wall switch"));
    shutter.extras.clear();
    EXPECT_EQ(ItemRow::detailsText(shutter, *catalog), QString());
}

// A tone is returned for a known colour that is dark enough to draw with. An empty optional means
// "use the default colours", and light, unknown and empty ids all end there.
TEST(ItemRowTone, LightColoursAndUnknownOnesDrawInTheDefaultColours) {
    const auto catalog = itemRowCatalog();
    EXPECT_EQ(ItemRow::_tone(*catalog, "anthracite"), std::optional<QColor>(QColor(0x38, 0x3E, 0x42)));
    EXPECT_EQ(ItemRow::_tone(*catalog, "oak"), std::optional<QColor>(QColor(0x8B, 0x5A, 0x2B)));
    // Cream has an entry in the catalogue, so this line shows that its lightness, above 0.8, is
    // the reason it gets no tone.
    EXPECT_GT(ColorMath::luminance(QColor(0xF3, 0xEE, 0xDC)), 0.8);
    EXPECT_EQ(ItemRow::_tone(*catalog, "cream"), std::nullopt);
    EXPECT_EQ(ItemRow::_tone(*catalog, "white"), std::nullopt);
    EXPECT_EQ(ItemRow::_tone(*catalog, "gone"), std::nullopt);
    EXPECT_EQ(ItemRow::_tone(*catalog, ""), std::nullopt);
}

class ItemRowTest : public ::testing::Test {
protected:
    // Builds a fresh sheet with one row and shows it. A second call in the same test replaces the
    // sheet, so pointers to the earlier row or its children must not be used after it. The list of
    // calls is not cleared, so actions from several rows would add up.
    ItemRow *make(QuoteItem item, bool readOnly = false, bool compact = false, Lang lang = Lang::en, bool prices = true) {
        sheet = std::make_unique<QuoteBlockSheet>(lang, QSize(compact ? 520 : 900, 300));
        row = sheet->add(new ItemRow({.item = std::move(item),
                                      .readOnly = readOnly,
                                      .compact = compact,
                                      .prices = prices,
                                      .onEdit = [this] { calls << "edit"; },
                                      .onPrice = [this] { calls << "price"; },
                                      .onRename = [this] { calls << "name"; },
                                      .onDuplicate = [this] { calls << "dup"; },
                                      .onDelete = [this] { calls << "del"; }}));
        sheet->show();
        return row;
    }
    // Answers a marker when there is no such label, so a test can tell an absent label from one
    // with empty text.
    [[nodiscard]] QString text(const char *name) const {
        auto *label = findByName<VLabel>(row, QString::fromUtf8(name));
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }

    // Declared first and so destroyed last: the sheet and its row are gone before the former
    // catalogue is put back.
    ItemRowCatalogScope catalog;
    std::unique_ptr<QuoteBlockSheet> sheet;
    ItemRow *row = nullptr;
    QStringList calls;
};

TEST_F(ItemRowTest, AWideRowShowsItsNameSizeDetailsAndMoney) {
    QuoteItem item = itemRowPosition(Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1400, 1500));
    item.manualPrice = true;
    make(item);
    auto *name = requireByName<VAbstractButton>(row, QStringLiteral("itemName"));
    // The position has no name of its own, so the row makes one from the kind and the two columns
    // of the design.
    EXPECT_EQ(name->accessibleName(), QStringLiteral("Window · 2 fields"));
    EXPECT_EQ(text("itemSize"), QStringLiteral("1400 × 1500 mm"));
    EXPECT_EQ(text("itemDetails"), QStringLiteral("Alu 65 thermal · 4-16-4 Low-E · Anthracite"));
    EXPECT_EQ(text("itemQty"), QStringLiteral("2"));
    auto *price = requireByName<QWidget>(row, QStringLiteral("itemPrice"));
    EXPECT_EQ(price->accessibleName(), QStringLiteral("412,50 €"));
    EXPECT_EQ(price->toolTip(), QStringLiteral("Manual price"));
    EXPECT_EQ(text("itemTotal"), QStringLiteral("825,00 €"));
    // The one-line sum belongs to compact rows; a wide row has separate quantity, price and total
    // instead.
    EXPECT_EQ(text("itemMoney"), QStringLiteral("<none>"));
    EXPECT_EQ(row->thumb()->edge(), ItemRow::kThumbWide);
}

TEST_F(ItemRowTest, NameAndTooltipSpeakTheScreensLanguage) {
    QuoteItem item = itemRowPosition(Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500));
    // This stored name is the same text that the row would generate in English. The row recognises
    // it and writes it anew in the screen's language, so the Albanian screen shows "Dritare · 2
    // fusha".
    item.name = "Window · 2 fields";
    item.manualPrice = true;
    make(item, false, false, Lang::sq);
    EXPECT_EQ(requireByName<QWidget>(row, QStringLiteral("itemName"))->accessibleName(), QStringLiteral("Dritare · 2 fusha"));
    EXPECT_EQ(requireByName<QWidget>(row, QStringLiteral("itemPrice"))->toolTip(), QStringLiteral("Çmim me dorë"));
}

TEST_F(ItemRowTest, ACompactRowWritesTheMoneyUnderItsTexts) {
    make(itemRowPosition(Design::single(900, 1200)), false, true);
    // One label carries the whole sum, 2 × 412.50 = 825.00, and the separate price and total must
    // then not exist, or the money would be shown twice.
    EXPECT_EQ(text("itemMoney"), QStringLiteral("2 × 412,50 € = 825,00 €"));
    EXPECT_EQ(findByName(row, QStringLiteral("itemPrice")), nullptr);
    EXPECT_EQ(findByName(row, QStringLiteral("itemTotal")), nullptr);
    EXPECT_EQ(row->thumb()->edge(), ItemRow::kThumbCompact);
}

// A role without prices sees the pieces, in the screen's language, where the others see the
// unit price and the total: wide and compact.
TEST_F(ItemRowTest, WithoutPricesTheRowShowsItsPiecesAndNoMoney) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "wide");
        make(itemRowPosition(Design::single(900, 1200)), true, compact, Lang::sq, false);
        EXPECT_EQ(text("itemQty"), QStringLiteral("2 copë"));
        for (const char *name : {"itemPrice", "itemTotal", "itemMoney"}) EXPECT_EQ(findByName(row, QString::fromLatin1(name)), nullptr) << name;
        // Looks through all labels of the row and not just the known names, so an amount that
        // slips into some other text is found too.
        for (VLabel *label : row->findChildren<VLabel *>()) EXPECT_FALSE(label->text().contains(QStringLiteral("€")));
        sheet->grab(QStringLiteral("item_row_without_prices") + (compact ? QStringLiteral("_compact") : QString()));
    }
}

TEST_F(ItemRowTest, EachTapLeadsToItsAction) {
    make(itemRowPosition(Design::single(900, 1200)));
    // The point lies in the middle, 6 pixels above the lower edge, so that the tap is taken by the
    // row itself and means "edit" instead of landing on the name or the price.
    click(row, QPoint(row->width() / 2, row->height() - 6));
    click(requireByName(row, QStringLiteral("itemName")), QPoint(4, 8));
    click(requireByName(row, QStringLiteral("itemPrice")));
    EXPECT_EQ(calls, (QStringList{"edit", "name", "price"}));
}

TEST_F(ItemRowTest, TheMenuOffersTheFiveActionsInOrder) {
    // The first word of a pair is used twice: as the ending of the entry's object name after
    // "menu-" and as the word that its callback adds to the list.
    const std::pair<const char *, const char *> entries[] = {
        {"edit", "Edit"}, {"price", "Change price"}, {"name", "Rename"}, {"dup", "Duplicate"}, {"del", "Delete"}};
    make(itemRowPosition(Design::single(900, 1200)));
    for (const auto &[value, label] : entries) {
        SCOPED_TRACE(value);
        // Choosing an entry ends the menu, so it is opened anew in each round.
        clickByName(row, QStringLiteral("itemMenuButton"));
        // A menu that did not open gives null here, and the assertion below then ends the test
        // before anything is read from it.
        QWidget *menu = sheet->navigator->topLayer() != nullptr ? sheet->navigator->topLayer()->content() : nullptr;
        ASSERT_NE(menu, nullptr);
        // The full list of entries and the picture are needed once, so they are taken in the first
        // round.
        if (std::string(value) == "edit") {
            QStringList labels;
            for (auto *entry : menu->findChildren<VAbstractButton *>()) labels << entry->accessibleName();
            EXPECT_EQ(labels, (QStringList{"Edit", "Change price", "Rename", "Duplicate", "Delete"}));
            sheet->grab(QStringLiteral("item_row_menu"));
        }
        auto *entry = requireByName(menu, QStringLiteral("menu-") + QString::fromUtf8(value));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->accessibleName(), QString::fromUtf8(label));
        click(entry);
        const QString expected = QString::fromUtf8(value);
        // The action may come some time after the click has returned, so the test waits for it.
        // The words differ from round to round, so an entry left by the round before cannot
        // satisfy the condition.
        ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty() && calls.back() == expected; }, 2000));
    }
    EXPECT_EQ(calls, (QStringList{"edit", "price", "name", "dup", "del"}));
}

TEST_F(ItemRowTest, AConvertedQuotesRowTakesNoTapAndShowsNoMenu) {
    QuoteItem item = itemRowPosition(Design::single(900, 1200));
    // A manual price makes sure that even a price that was set by hand cannot be opened for change
    // on a converted quote.
    item.manualPrice = true;
    make(item, true);
    EXPECT_EQ(findByName(row, QStringLiteral("itemMenuButton")), nullptr);
    // The same three taps as for an editable row, where they give edit, name and price; here the
    // list has to stay empty.
    click(row, QPoint(row->width() / 2, row->height() - 6));
    click(requireByName(row, QStringLiteral("itemName")), QPoint(4, 8));
    click(requireByName(row, QStringLiteral("itemPrice")));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(sheet->navigator->topLayer(), nullptr);
    // The total keeps a margin where the menu button would stand.
    auto *total = requireByName<VLabel>(row, QStringLiteral("itemTotal"));
    // QRect::right() is one less than left plus width, so 1 is added to get the true edge. A label
    // at 700 with width 100 has right() 799 and ends at 800.
    EXPECT_LE(total->geometry().right() + 1, row->width() - ItemRow::kGap);
}

TEST_F(ItemRowTest, TheDrawingTakesTheColoursOfTheCatalogue) {
    // The frame is expected in the inside colour. The shutter takes its own colour if it has one,
    // otherwise the outside colour. An empty optional stands for the default colours.
    struct Case {
        const char *name;
        std::string colorIn;
        std::string colorOut;
        std::optional<std::string> shutterColor;
        bool shutter;
        std::optional<QColor> frame;
        std::optional<QColor> shutterTone;
    };
    const QColor anthracite(0x38, 0x3E, 0x42);
    const QColor oak(0x8B, 0x5A, 0x2B);
    const Case cases[] = {
        {"dark inside, shutter of the outside colour", "anthracite", "oak", std::nullopt, true, anthracite, oak},
        {"the shutter's own colour first", "anthracite", "oak", "anthracite", true, anthracite, anthracite},
        {"white and cream draw in the default colours", "white", "cream", std::nullopt, true, std::nullopt, std::nullopt},
        {"unknown colours too", "gone", "gone", "gone", true, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QuoteItem item = itemRowPosition(itemRowWithShutter(Design::single(900, 1200), c.shutterColor));
        item.meta.colorIn = c.colorIn;
        item.meta.colorOut = c.colorOut;
        make(item);
        // The painter is read back from the thumbnail, so the check covers the options the row
        // really passes on and does not depend on comparing pixels.
        const WindowPainter painter = row->thumb()->painter();
        EXPECT_EQ(painter.options().frameColor, c.frame);
        EXPECT_EQ(painter.options().shutterColor, c.shutterTone);
        EXPECT_TRUE(painter.options().compact);
    }
    // A satin glass gives its leaves the frosted look.
    QuoteItem frosted = itemRowPosition(Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500));
    frosted.meta.glass = "g-satin";
    make(frosted);
    // Two columns make two leaves, and each has its own entry, the fixed one included.
    EXPECT_EQ(row->thumb()->painter().options().paneLooks.size(), 2u);
}

// Makes pictures for looking at and compares no pixels; its one assertion is that the door panel
// has loaded. It does not use the fixture, so it sets the catalogue itself.
TEST(ItemRowLook, PositionsInBothPalettesWideAndCompact) {
    ItemRowCatalogScope catalog;
    // The door's panel picture is loaded before the grabs.
    ASSERT_TRUE(waitUntil([] { return !DoorPanels::image(QStringLiteral("AN-10")).isNull(); }, 5000));
    QuoteItem window = itemRowPosition(Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1400, 1500));
    QuoteItem shuttered = itemRowPosition(itemRowWithShutter(Design::single(1200, 1400), "anthracite"));
    shuttered.id = "i-2";
    shuttered.name = "Kitchen";
    shuttered.qty = 1;
    shuttered.manualPrice = true;
    shuttered.extras = {itemRowExtra("shutter", "Roller shutter PVC 39 mm"), itemRowExtra("shutter_drive", "Motor with wall switch"),
                        itemRowExtra("mosquito_net", "Insect screen")};
    QuoteItem door = itemRowPosition(itemRowDoor(), "door");
    door.id = "i-3";
    door.meta.colorIn = "white";
    door.qty = 1;
    QuoteItem shutter = itemRowPosition(Design::shutterAlone(Shutter(), 1200, 1500), "shutter");
    shutter.id = "i-4";
    shutter.extras = {itemRowExtra("shutter", "Roller shutter PVC 39 mm")};
    // The order is the order on the sheet: a plain window, one with every text part filled, a
    // door, and a shutter alone.
    const std::vector<QuoteItem> items{window, shuttered, door, shutter};
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        // Set before the sheets are built and kept until their grabs are done, so each row is
        // created and painted under the same palette.
        PaletteScope scope(*palette);
        for (const bool compact : {false, true}) {
            for (const bool converted : {false, true}) {
                // Leaves three pictures for each palette: wide, wide converted and compact.
                if (compact && converted) continue;
                QuoteBlockSheet sheet(Lang::en, {compact ? 520 : 900, compact ? 520 : 480});
                sheet.column->setSpacing(0);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    // The row is told whether it ends the list, which is true for the fourth item
                    // only. The callbacks stay unset because nothing is tapped here.
                    sheet.add(new ItemRow({.item = items[i], .last = i + 1 == items.size(), .readOnly = converted, .compact = compact}));
                }
                sheet.show();
                sheet.grab(QStringLiteral("item_rows") + (compact ? QStringLiteral("_compact") : QString()) +
                           (converted ? QStringLiteral("_converted") : QString()) + QString::fromUtf8(suffix));
            }
        }
    }
}

} // namespace
} // namespace tesmaro::test
