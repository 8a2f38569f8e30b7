// The chooser of system, glass and colours for every draft: each choice hands back the other
// three unchanged; favourites are starred; the sketch's customer and notes only when given.
#include "features/quotes/editor/draft_materials.h"

#include "shared/v_label.h"
#include "shared/overlay_layer.h"
#include "shared/v_select.h"
#include "tests/features/quotes/quote_block_sheet.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Shows the DraftMaterials chooser over a small catalog and checks what its selects hand back.
// materialsCatalog takes the demo data but puts in two glasses of its own, one of them a
// favourite, so that names and order are known. MaterialsSheet starts from the first entry of each
// list, pick opens a select and taps an entry, and picked collects the full set of choices from
// each report. The chooser is never given new choices after a pick, and the expectations for the
// second pick depend on that.
std::shared_ptr<const Catalog> materialsCatalog() {
    const Catalog demo = Catalog::demo();
    Catalog::Contents c;
    c.systemsRaw = demo.systemsRaw();
    c.articles = demo.articles();
    // The first argument marks the favourite. This glass is listed with a star and the next one
    // without.
    c.glasses.emplace_back(true, 1.0, "g-fav", "4/16/4 Low-E", 30, 18, 0.3);
    c.glasses.emplace_back(false, 1.1, "g-klear", "4/16/4 Klear", 25, 15, 0.3);
    c.colors = demo.colors();
    c.colorHex = demo.colorHex();
    c.norms = demo.norms();
    return std::make_shared<const Catalog>(std::move(c));
}

struct MaterialsSheet {
    MaterialsSheet(QString customer, QString notes)
        : catalog(materialsCatalog()), choices{.system = catalog->systems().front(),
                                               .glass = catalog->glasses().front(),
                                               .colorIn = catalog->colors().front(),
                                               .colorOut = catalog->colors().front()} {
        sheet = std::make_unique<QuoteBlockSheet>(Lang::en, QSize(900, 500));
        // The callback captures this, so the object must not move once it is built.
        materials = sheet->add(new DraftMaterials({.customer = std::move(customer),
                                                   .catalog = catalog,
                                                   .choices = choices,
                                                   .notes = std::move(notes),
                                                   .onChanged = [this](DraftChoices c) { picked.push_back(c); }},
                                                  sheet->page));
        sheet->show();
    }
    // Opens the select and taps its entry at `index`.
    void pick(const char *select, int index) {
        clickByName(materials, QString::fromLatin1(select));
        processEvents();
        // The entries live in the top layer, so exactly one layer has to be open. If it is not,
        // the helper returns early and the caller's checks on picked fail in turn.
        ASSERT_EQ(sheet->navigator->layerCount(), 1);
        clickByName(sheet->navigator->topLayer(), QStringLiteral("option-%1").arg(index));
        (void)waitUntil([&] { return sheet->navigator->layerCount() == 0; }, 2000);
        // Runs what is still queued after the menu has closed, before the caller reads picked.
        processEvents();
    }

    // Has to stay declared before choices: members are initialised in the order of declaration,
    // and choices reads its first entries from the catalog.
    std::shared_ptr<const Catalog> catalog;
    DraftChoices choices;
    std::unique_ptr<QuoteBlockSheet> sheet;
    DraftMaterials *materials = nullptr;
    std::vector<DraftChoices> picked;
};

TEST(DraftMaterialsChoice, EachChoiceKeepsTheOtherThree) {
    MaterialsSheet m(QStringLiteral("Arben Krasniqi"), QStringLiteral("Masat nga jashtë"));
    auto *glass = findByName<VSelect>(m.materials, QStringLiteral("materialGlass"));
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->options()[0].second, QStringLiteral("★ 4/16/4 Low-E"));
    EXPECT_EQ(glass->options()[1].second, QStringLiteral("4/16/4 Klear"));
    EXPECT_EQ(glass->selectedIndex(), 0);

    m.pick("materialGlass", 1);
    ASSERT_EQ(m.picked.size(), 1u);
    EXPECT_EQ(m.picked[0].glass.id, "g-klear");
    EXPECT_EQ(m.picked[0].system.id, m.choices.system.id);
    EXPECT_EQ(m.picked[0].colorIn.id, m.choices.colorIn.id);
    EXPECT_EQ(m.picked[0].colorOut.id, m.choices.colorOut.id);

    m.pick("materialColorOut", 2);
    ASSERT_EQ(m.picked.size(), 2u);
    EXPECT_EQ(m.picked[1].colorOut.id, m.catalog->colors().at(2).id);
    // The glass is "g-fav" again although the first pick chose "g-klear". The chooser combines a
    // pick with the choices it was given, so the owner has to pass the new set back for picks to
    // add up.
    EXPECT_EQ(m.picked[1].glass.id, "g-fav");
    EXPECT_EQ(m.picked[1].colorIn.id, m.choices.colorIn.id);

    EXPECT_EQ(findByName<VLabel>(m.materials, QStringLiteral("materialCustomer"))->text(),
              QStringLiteral("Customer on the sketch: Arben Krasniqi"));
    EXPECT_EQ(findByName<VLabel>(m.materials, QStringLiteral("materialNotes"))->text(),
              QStringLiteral("Notes on the sketch: Masat nga jashtë"));
}

TEST(DraftMaterialsChoice, BlankSketchTextsShowNoLines) {
    // A text of blanks counts as missing, just like an empty one, and its line is left out
    // altogether.
    MaterialsSheet m(QStringLiteral("  "), QString());
    EXPECT_EQ(findByName(m.materials, QStringLiteral("materialCustomer")), nullptr);
    EXPECT_EQ(findByName(m.materials, QStringLiteral("materialNotes")), nullptr);
}

} // namespace
} // namespace tesmaro::test
