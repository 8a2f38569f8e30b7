// The review card of a draft read from a sketch: each edit applies, clears its doubt key and
// reports; the kind switch, the field widths, the options by kind and the layout by width.
#include "features/quotes/editor/draft_card.h"

#include "data/catalog/catalog.h"
#include "features/catalog/catalog_chip.h"
#include "shared/mm_field.h"
#include "shared/overlay_layer.h"
#include "shared/v_select.h"
#include "shared/v_text_input.h"
#include "tests/features/quotes/quote_block_sheet.h"
#include "tests/support/wait_until.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tesmaro::test {
namespace {

// Puts a DraftCard on a sheet over a draft built in memory, performs one user action and checks
// what the card wrote into that same draft and what it reported. cardDraft supplies the draft with
// fitted fields, and CardSheet shows the card and records changes, removals and splits. The card
// works on the draft through a pointer, so a test declares the draft before its CardSheet and
// reads the result from the draft afterwards. Rules that need no widget, such as applyKind,
// addField, setFieldWidth and title, are called directly on DraftCard.
DraftPosition cardDraft(std::vector<Opening> openings, double width = 2000, double height = 1400) {
    DraftPosition d;
    d.label = QStringLiteral("1");
    d.width = width;
    d.height = height;
    for (Opening o : openings) d.columns.push_back(DraftColumn{.width = 0, .opening = o});
    // The columns start with width 0, which fitColumns treats as equal weights: two fields in a
    // width of 2000 become 1000 each. Expected widths further down build on these equal shares.
    d.fitColumns();
    return d;
}

// A card of `draft` on a sheet in English, counting its reports.
struct CardSheet {
    // The draft is neither copied nor owned here and must outlive the CardSheet. The index counts
    // from 0, while the title on the card counts from 1.
    explicit CardSheet(DraftPosition *draft, int width = 900, int index = 0, QString name = QStringLiteral("Window")) {
        // Under 560 the drawing no longer stands beside the details, so the page is made 1250 high
        // instead of 900 to hold the longer card.
        sheet = std::make_unique<QuoteBlockSheet>(Lang::en, QSize(width, width < 560 ? 1250 : 900));
        // The callbacks capture this, so a CardSheet has to stay at the address where it was
        // built; moving it would leave them writing to the old object.
        card = sheet->add(new DraftCard({.name = std::move(name),
                                         .onSplit = [this](int f) { splits.push_back(f); },
                                         .index = index,
                                         .draft = draft,
                                         .geometry = Catalog::demo().systems().front().geometry,
                                         .price = 456.5,
                                         .onChanged = [this] { ++changes; },
                                         .onRemove = [this] { ++removals; }},
                                        sheet->page));
        sheet->show();
    }
    template <typename T = QWidget>
    T *find(const char *name) const {
        // Gives null when the card has no such widget, which several tests use to prove that a
        // control is not offered.
        return findByName<T>(card, QString::fromLatin1(name));
    }

    std::unique_ptr<QuoteBlockSheet> sheet;
    DraftCard *card = nullptr;
    int changes = 0;
    int removals = 0;
    // The numbers handed to onSplit, in order of arrival.
    std::vector<int> splits;
};

// Enters a value as a user would: the old number is selected so that typing replaces it, and
// Return ends the edit. The edit table expects one report for a whole number, so the single digits
// must not report.
void cardType(MmField *field, const QString &text) {
    ASSERT_NE(field, nullptr);
    QLineEdit *editor = field->editor();
    editor->setFocus();
    editor->selectAll();
    typeText(editor, text);
    pressKey(editor, Qt::Key_Return);
}

// One row of the edit table: act performs a single edit on the card, doubtKey names the doubt it
// must clear, and expect checks the draft afterwards. An act that reports twice, or not at all,
// fails the test.
struct CardEditCase {
    const char *name;
    std::vector<Opening> openings;
    std::function<void(CardSheet &)> act;
    const char *doubtKey;
    std::function<void(const DraftPosition &)> expect;
};
// Makes a failing case show its name in the test output instead of the raw bytes of the struct.
void PrintTo(const CardEditCase &c, std::ostream *os) { *os << c.name; }

class DraftCardEdits : public ::testing::TestWithParam<CardEditCase> {};

TEST_P(DraftCardEdits, ApplyClearTheirDoubtAndReport) {
    const CardEditCase &c = GetParam();
    DraftPosition draft = cardDraft(c.openings);
    // All nine keys are doubted beforehand, so an edit that clears too much is noticed as well as
    // one that clears nothing.
    for (const char *key : {"width", "height", "qty", "kind", "columns", "openings", "shutter", "extension", "extras"}) {
        draft.addDoubt(QString::fromLatin1(key));
    }
    CardSheet sheet(&draft);
    c.act(sheet);
    EXPECT_EQ(sheet.changes, 1);
    EXPECT_FALSE(draft.isUncertain(QString::fromLatin1(c.doubtKey)));
    // Nine doubts less the one for this edit. Together with the check above, this proves that no
    // other key was touched.
    EXPECT_EQ(draft.uncertain.size(), 8);
    c.expect(draft);
}

// Drafts here start at 2000 by 1400. A typed height of 9000 is held to 6000, a wider limit than
// the 4000 that applies when an answer is read. A quantity of "3,6" is taken with a decimal comma
// and rounded to 4. Field names such as "fieldWidth-1" count from 1, while columns count from 0.
INSTANTIATE_TEST_SUITE_P(
    Sketch, DraftCardEdits,
    ::testing::Values(
        CardEditCase{"width", {Opening::turnLeft, Opening::tiltTurnRight},
                     [](CardSheet &s) { cardType(s.find<MmField>("draftWidth"), QStringLiteral("2400")); }, "width",
                     [](const DraftPosition &d) {
                         EXPECT_EQ(d.width, 2400);
                         // The two fields are fitted again after the total changes. Their sum is
                         // checked, not how the 2400 is shared between them.
                         EXPECT_EQ(d.columns[0].width + d.columns[1].width, 2400);
                     }},
        CardEditCase{"height", {Opening::tiltTurnRight},
                     [](CardSheet &s) { cardType(s.find<MmField>("draftHeight"), QStringLiteral("9000")); }, "height",
                     [](const DraftPosition &d) { EXPECT_EQ(d.height, 6000); }},
        CardEditCase{"qty", {Opening::tiltTurnRight},
                     [](CardSheet &s) { cardType(s.find<MmField>("draftQty"), QStringLiteral("3,6")); }, "qty",
                     [](const DraftPosition &d) { EXPECT_EQ(d.qty, 4); }},
        CardEditCase{"kind", {Opening::turnLeft, Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("kind-sliding")); }, "kind",
                     [](const DraftPosition &d) {
                         // Neither opening slides, so the first field becomes the sliding one and
                         // the other is fixed.
                         EXPECT_EQ(d.kind, QStringLiteral("sliding"));
                         EXPECT_EQ(d.columns[0].opening, Opening::slideRight);
                         EXPECT_EQ(d.columns[1].opening, Opening::fixed);
                     }},
        CardEditCase{"last field width", {Opening::turnLeft, Opening::tiltTurnRight},
                     [](CardSheet &s) { cardType(s.find<MmField>("fieldWidth-2"), QStringLiteral("900")); }, "columns",
                     [](const DraftPosition &d) {
                         // The last field takes whatever the others leave: 2000 less 1000 is 1000,
                         // so the typed 900 does not survive. The edit still counts as a change
                         // and still clears the doubt.
                         EXPECT_EQ(d.columns[0].width, 1000);
                         EXPECT_EQ(d.columns[1].width, 1000);
                     }},
        CardEditCase{"first field width", {Opening::turnLeft, Opening::tiltTurnRight},
                     [](CardSheet &s) { cardType(s.find<MmField>("fieldWidth-1"), QStringLiteral("900")); }, "columns",
                     [](const DraftPosition &d) {
                         // Here the typed 900 stays, and the last field makes up the difference
                         // with 2000 less 900, which is 1100.
                         EXPECT_EQ(d.columns[0].width, 900);
                         EXPECT_EQ(d.columns[1].width, 1100);
                     }},
        CardEditCase{"panel", {Opening::turnLeft, Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("fieldPanel-2")); }, "openings",
                     [](const DraftPosition &d) { EXPECT_TRUE(d.columns[1].panel); }},
        CardEditCase{"remove field", {Opening::turnLeft, Opening::tiltTurnRight, Opening::fixed},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("fieldRemove-1")); }, "columns",
                     [](const DraftPosition &d) {
                         // The second field moves up to the first place, and the two that remain
                         // are widened to fill the 2000 again.
                         ASSERT_EQ(d.columns.size(), 2u);
                         EXPECT_EQ(d.columns[0].opening, Opening::tiltTurnRight);
                         EXPECT_EQ(d.columns[0].width + d.columns[1].width, 2000);
                     }},
        CardEditCase{"adapter", {Opening::turnLeft, Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("draftAdapter")); }, "openings",
                     [](const DraftPosition &d) { EXPECT_TRUE(d.adapter); }},
        CardEditCase{"add field", {Opening::turnLeft, Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("draftAddField")); }, "columns",
                     [](const DraftPosition &d) {
                         // The new field goes to the end, so the numbers of the existing fields do
                         // not shift.
                         ASSERT_EQ(d.columns.size(), 3u);
                         EXPECT_EQ(d.columns[2].opening, Opening::tiltTurnRight);
                     }},
        CardEditCase{"shutter", {Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("draftShutter")); }, "shutter",
                     [](const DraftPosition &d) { EXPECT_TRUE(d.shutter); }},
        CardEditCase{"extension", {Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("draftExtension")); }, "extension",
                     [](const DraftPosition &d) { EXPECT_EQ(d.extBottom, 30); }},
        CardEditCase{"insect screen", {Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("draftInsect")); }, "extras",
                     [](const DraftPosition &d) { EXPECT_TRUE(d.insectNet); }},
        CardEditCase{"sill", {Opening::tiltTurnRight},
                     [](CardSheet &s) { clickByName(s.card, QStringLiteral("draftSill")); }, "extras",
                     [](const DraftPosition &d) { EXPECT_TRUE(d.outerSill); }}));

struct KindCase {
    std::vector<Opening> before;
    const char *kind;
    std::vector<Opening> after;
};
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.kind << " " << c.before.size() << " fields"; }

class DraftCardKinds : public ::testing::TestWithParam<KindCase> {};

// applyKind is static and changes the draft in place, so the rule can be checked without a card.
// The number of fields has to stay the same.
TEST_P(DraftCardKinds, MakeTheOpeningsFit) {
    const KindCase &c = GetParam();
    DraftPosition d = cardDraft(c.before);
    DraftCard::applyKind(d, QString::fromLatin1(c.kind));
    EXPECT_EQ(d.kind, QString::fromLatin1(c.kind));
    std::vector<Opening> got;
    for (const DraftColumn &col : d.columns) got.push_back(col.opening);
    EXPECT_EQ(got, c.after);
}

// Openings that suit the new kind are kept: a door's doorOutRight survives, and so does an
// existing slideLeft. What does not suit is replaced, by doorInLeft in a door and by tiltTurnLeft
// in a window, while fixed fields in a window stay fixed. A sliding unit that has no sliding field
// yet gets slideRight in the first place and fixed in the other. The kind "fixed" overrides
// everything.
INSTANTIATE_TEST_SUITE_P(
    Sketch, DraftCardKinds,
    ::testing::Values(KindCase{{Opening::turnLeft, Opening::tiltTurnRight}, "sliding", {Opening::slideRight, Opening::fixed}},
                      KindCase{{Opening::slideRight, Opening::fixed}, "window", {Opening::tiltTurnLeft, Opening::fixed}},
                      KindCase{{Opening::fixed}, "door", {Opening::doorInLeft}},
                      KindCase{{Opening::doorOutRight, Opening::turnLeft}, "door", {Opening::doorOutRight, Opening::doorInLeft}},
                      KindCase{{Opening::doorInRight}, "window", {Opening::tiltTurnLeft}},
                      KindCase{{Opening::fixed, Opening::slideLeft}, "sliding", {Opening::fixed, Opening::slideLeft}},
                      KindCase{{Opening::turnLeft, Opening::doorInLeft}, "fixed", {Opening::fixed, Opening::fixed}}));

TEST(DraftCardFields, AddFieldSharesTheWidth) {
    DraftPosition d = cardDraft({Opening::turnLeft, Opening::tiltTurnRight}, 1500);
    d.columns[0].width = 1000;
    d.columns[1].width = 500;
    DraftCard::addField(d);
    ASSERT_EQ(d.columns.size(), 3u);
    // The earlier split of 1000 to 500 is not kept in proportion: three fields in 1500 get 500
    // each.
    for (const DraftColumn &c : d.columns) EXPECT_EQ(c.width, 500);
}

TEST(DraftCardFields, FirstFieldTooWideScalesBoth) {
    DraftPosition d = cardDraft({Opening::turnLeft, Opening::tiltTurnRight}, 2000);
    // The index counts from 0 here. Taking 1900 of 2000 would leave 100 for the second field,
    // which is too narrow, so both widths are scaled to fit. The checks pin the sum and rule out
    // the 100, but leave the exact shares open.
    DraftCard::setFieldWidth(d, 0, 1900);
    EXPECT_EQ(d.columns[0].width + d.columns[1].width, 2000);
    EXPECT_GE(d.columns[1].width, 1);
    EXPECT_NE(d.columns[1].width, 100);
}

TEST(DraftCardLook, OneFieldOffersNoWidthRemovalOrSplit) {
    DraftPosition draft = cardDraft({Opening::tiltTurnRight});
    CardSheet sheet(&draft);
    EXPECT_EQ(sheet.find("fieldWidth-1"), nullptr);
    EXPECT_EQ(sheet.find("fieldRemove-1"), nullptr);
    EXPECT_EQ(sheet.find("draftSplit"), nullptr);
    EXPECT_EQ(sheet.find("draftAdapter"), nullptr);
    EXPECT_NE(sheet.find("draftRemove"), nullptr);
    clickByName(sheet.card, QStringLiteral("draftRemove"));
    // The card merely reports the wish to be removed; taking the position away is up to whoever
    // supplied onRemove.
    EXPECT_EQ(sheet.removals, 1);
}

TEST(DraftCardLook, AnOpeningTheKindLacksShowsTheFirstOfferedAndStays) {
    DraftPosition draft = cardDraft({Opening::turnLeft});
    // The kind is set directly, since applyKind would also have turned turnLeft into a door
    // opening and the mismatch would be gone.
    draft.kind = QStringLiteral("door");
    CardSheet sheet(&draft);
    auto *select = sheet.find<VSelect>("fieldOpening-1");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->selectedIndex(), 0);
    EXPECT_EQ(select->options()[0].second, S(Lang::en).openingName(Opening::doorInLeft));
    EXPECT_EQ(select->options().size(), 5u);
    // Showing a replacement in the list must not write it to the draft; the stored opening stays
    // until the user picks another.
    EXPECT_EQ(draft.columns[0].opening, Opening::turnLeft);
}

TEST(DraftCardLook, ExtensionFieldFollowsTheChip) {
    DraftPosition draft = cardDraft({Opening::tiltTurnRight});
    {
        // The first card ends with this block and a second is built from the same draft, which
        // shows that the chip and the field take their state from the draft alone. The millimetre
        // field exists only while there is an extension, and switching the chip on starts it at
        // 30.
        CardSheet sheet(&draft);
        EXPECT_EQ(sheet.find("draftExtensionMm"), nullptr);
        clickByName(sheet.card, QStringLiteral("draftExtension"));
    }
    EXPECT_EQ(draft.extBottom, 30);
    {
        CardSheet sheet(&draft);
        auto *field = sheet.find<MmField>("draftExtensionMm");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->value(), 30);
        EXPECT_TRUE(sheet.find<CatalogChip>("draftExtension")->selected());
        // A second click switches the extension off by setting it to 0, so a value entered earlier
        // is not remembered in the draft.
        clickByName(sheet.card, QStringLiteral("draftExtension"));
    }
    EXPECT_EQ(draft.extBottom, 0);
}

TEST(DraftCardLook, FrostedClearsThePanel) {
    DraftPosition draft = cardDraft({Opening::tiltTurnRight});
    draft.columns[0].panel = true;
    CardSheet sheet(&draft);
    // Choosing frosted on the card takes the panel away. A draft read from an answer may still
    // carry both, so the two are not exclusive in the data itself.
    clickByName(sheet.card, QStringLiteral("fieldFrosted-1"));
    EXPECT_TRUE(draft.columns[0].frosted);
    EXPECT_FALSE(draft.columns[0].panel);
}

TEST(DraftCardLook, BorderWarnsWhileAnyDoubtIsLeft) {
    DraftPosition draft = cardDraft({Opening::tiltTurnRight});
    draft.addDoubt(QStringLiteral("width"));
    {
        CardSheet sheet(&draft);
        EXPECT_TRUE(sheet.card->doubtful());
        EXPECT_NE(sheet.find("doubt-width"), nullptr);
        cardType(sheet.find<MmField>("draftWidth"), QStringLiteral("1300"));
        EXPECT_FALSE(sheet.card->doubtful());
    }
    // A doubt for which this test finds no marker must still keep the card in its warning state.
    // The width marker is gone because the edit above removed that key from the draft.
    draft.addDoubt(QStringLiteral("glass_tint"));
    CardSheet sheet(&draft);
    EXPECT_TRUE(sheet.card->doubtful());
    EXPECT_EQ(sheet.find("doubt-width"), nullptr);
}

TEST(DraftCardLook, TheNameIsStoredAtEachKeystrokeWithoutARebuild) {
    DraftPosition draft = cardDraft({Opening::tiltTurnRight});
    draft.addDoubt(QStringLiteral("width"));
    CardSheet sheet(&draft);
    auto *name = sheet.find<VTextInput>("draftName");
    ASSERT_NE(name, nullptr);
    // The draft has no name of its own yet, so the field shows the one passed in with the card's
    // settings.
    EXPECT_EQ(name->text(), QStringLiteral("Window"));
    // The old text has to be replaced by the typing, as the draft ends up with "Kuzhina" and not
    // "WindowKuzhina".
    name->focusInput(true);
    typeText(name->editor(), QStringLiteral("Kuzhina"));
    EXPECT_EQ(draft.name, std::optional<QString>(QStringLiteral("Kuzhina")));
    // Typing a name is stored silently: there is no Return, no report and no doubt cleared, unlike
    // the edits of the table above.
    EXPECT_EQ(sheet.changes, 0);
    EXPECT_TRUE(draft.isUncertain(QStringLiteral("width")));
}

TEST(DraftCardLook, TitleShowsALabelThatSaysMore) {
    const S en(Lang::en);
    // Index 2 gives position 3. The label follows in brackets when it differs from that number, so
    // "3a" is shown, while "3" would repeat the number and is dropped, as is an empty label.
    EXPECT_EQ(DraftCard::title(en, 2, QStringLiteral("3a")), QStringLiteral("Position 3  (3a)"));
    EXPECT_EQ(DraftCard::title(en, 2, QStringLiteral("3")), QStringLiteral("Position 3"));
    EXPECT_EQ(DraftCard::title(en, 0, QString()), QStringLiteral("Position 1"));
    EXPECT_EQ(DraftCard::title(S(Lang::sq), 0, QStringLiteral("F2")), QStringLiteral("Pozicioni 1  (F2)"));
}

TEST(DraftCardLook, DrawingBesideTheDetailsFrom560) {
    DraftPosition draft = cardDraft({Opening::turnLeft, Opening::tiltTurnRight});
    CardSheet wide(&draft, 900);
    EXPECT_TRUE(wide.card->wide());
    CardSheet narrow(&draft, 500);
    EXPECT_FALSE(narrow.card->wide());
    auto *drawing = narrow.find("draftDrawing");
    ASSERT_NE(drawing, nullptr);
    // In the narrow layout the drawing is centred on the card; two pixels of tolerance absorb
    // rounding.
    EXPECT_NEAR(drawing->geometry().center().x(), narrow.card->width() / 2, 2);
}

TEST(DraftCardLook, SplitMenuOffersEachFieldButTheLast) {
    DraftPosition draft = cardDraft({Opening::turnLeft, Opening::tiltTurnRight, Opening::fixed}, 3000);
    CardSheet sheet(&draft);
    ASSERT_NE(sheet.find("draftSplit"), nullptr);
    clickByName(sheet.card, QStringLiteral("draftSplit"));
    processEvents();
    // The menu opens as a layer of the navigator and not inside the card, so its entries have to
    // be looked up in the top layer.
    ASSERT_EQ(sheet.sheet->navigator->layerCount(), 1);
    EXPECT_NE(findByName(sheet.sheet->navigator->topLayer(), QStringLiteral("menu-1")), nullptr);
    EXPECT_EQ(findByName(sheet.sheet->navigator->topLayer(), QStringLiteral("menu-3")), nullptr);
    // Entry n asks for a cut behind field n. With three fields that allows 1 and 2, since nothing
    // would follow a cut behind the third. The same number reaches onSplit unchanged.
    clickByName(sheet.sheet->navigator->topLayer(), QStringLiteral("menu-2"));
    // The choice may arrive after the click has returned, so the test waits up to two seconds for
    // it.
    ASSERT_TRUE(waitUntil([&] { return !sheet.splits.empty(); }, 2000));
    EXPECT_EQ(sheet.splits, std::vector<int>{2});
}

TEST(DraftCardGrabs, BothPalettesWideAndNarrow) {
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        PaletteScope scope(*palette);
        DraftPosition draft = cardDraft({Opening::turnLeft, Opening::tiltTurnRight}, 2000, 1500);
        draft.label = QStringLiteral("Sallon");
        draft.shutter = true;
        draft.extBottom = 40;
        draft.columns[1].frosted = true;
        draft.note = QStringLiteral("Masa e lartësisë e paqartë");
        draft.addDoubt(QStringLiteral("height"));
        draft.addDoubt(QStringLiteral("openings"));
        // One width on either side of 560, so that both layouts are grabbed in each palette.
        for (int width : {760, 480}) {
            CardSheet sheet(&draft, width, 2, QStringLiteral("Window · 2 fields · Sallon"));
            sheet.sheet->grab(QStringLiteral("draft_card_%1%2").arg(width).arg(QString::fromLatin1(suffix)));
        }
    }
}

} // namespace
} // namespace tesmaro::test
