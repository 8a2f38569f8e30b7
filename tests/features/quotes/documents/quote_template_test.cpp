// The six quote designs: reading a stored name, their names and hints in three languages, and
// the picker's tiles with their page schematics.
#include "features/quotes/documents/quote_template.h"
#include "features/quotes/documents/template_names.h"
#include "features/quotes/documents/template_tile.h"

#include "shared/v_wrap_layout.h"
#include "tests/features/quotes/quote_block_sheet.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// The match is exact: another case, a blank before or after, an empty text or the displayed name
// "classic" instead of the stored "klasik" all fall back to plan. A stored value that is not known
// therefore still gives a usable design.
TEST(QuoteTemplateOf, OnlyTheExactStoredNameElsePlan) {
    const std::pair<const char *, QuoteTemplate> cases[] = {
        {"plan", QuoteTemplate::plan},       {"klasik", QuoteTemplate::klasik},  {"modern", QuoteTemplate::modern},
        {"minimal", QuoteTemplate::minimal}, {"katalog", QuoteTemplate::katalog}, {"kompakt", QuoteTemplate::kompakt},
        {"Kompakt", QuoteTemplate::plan},    {" kompakt", QuoteTemplate::plan},   {"kompakt ", QuoteTemplate::plan},
        {"", QuoteTemplate::plan},           {"classic", QuoteTemplate::plan},
    };
    for (const auto &[stored, design] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(QuoteTemplates::of(stored), design);
    }
}

// The order of the list is the order of the tiles in the picker. Reading each name back also shows
// that no two designs share a stored name and that none falls back to plan by mistake.
TEST(QuoteTemplateOf, StoredNamesInThePickersOrder) {
    std::vector<std::string> names;
    for (const QuoteTemplate design : QuoteTemplates::all) {
        names.emplace_back(QuoteTemplates::name(design));
        EXPECT_EQ(QuoteTemplates::of(QuoteTemplates::name(design)), design);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"plan", "klasik", "modern", "minimal", "katalog", "kompakt"}));
}

TEST(QuoteTemplateNames, NamesAndHintsInThreeLanguages) {
    struct Row {
        QuoteTemplate design;
        // One entry per interface language, in the order of Lang::index(): Albanian first, English
        // second.
        const char *names[3];
        const char *hints[3];
    };
    const Row rows[] = {
        {QuoteTemplate::plan,
         {"Plan", "Plan", "Plan"},
         {"Teknik, me vijë në ngjyrën e markës", "Technical, with a brand-colour rule", "Tehnički, sa linijom u boji brenda"}},
        {QuoteTemplate::klasik,
         {"Klasik", "Classic", "Klasik"},
         {"Kokë e zezë, tabelë e qartë", "Black header, clear table", "Crno zaglavlje, jasna tabela"}},
        {QuoteTemplate::modern,
         {"Modern", "Modern", "Modern"},
         {"Kokë dhe total në ngjyrën tuaj", "Header and total in your colour", "Zaglavlje i ukupno u vašoj boji"}},
        {QuoteTemplate::minimal, {"Minimal", "Minimal", "Minimal"}, {"I pastër, pa ngjyra", "Clean, no colour", "Čist, bez boja"}},
        {QuoteTemplate::katalog,
         {"Katalog", "Catalogue", "Katalog"},
         {"Vizatime të mëdha, një kartë për pozicion", "Large drawings, one card per position",
          "Veliki crteži, kartica po poziciji"}},
        {QuoteTemplate::kompakt,
         {"Kompakt", "Compact", "Kompakt"},
         {"Pa vizatime, shumë pozicione në një faqe", "No drawings, many positions per page",
          "Bez crteža, mnogo pozicija po strani"}},
    };
    for (const Row &row : rows) {
        // Only interface languages are used here, because the arrays have three entries and
        // index() must stay between 0 and 2.
        for (const Lang lang : Lang::interfaceValues()) {
            SCOPED_TRACE(std::string(QuoteTemplates::name(row.design)) + " " + lang.code().toStdString());
            EXPECT_EQ(templateName(S(lang), row.design), QString::fromUtf8(row.names[lang.index()]));
            EXPECT_EQ(_templateHint(S(lang), row.design), QString::fromUtf8(row.hints[lang.index()]));
        }
    }
    // "Plan", "Modern" and "Minimal" are one word in every language.
    for (const Lang lang : Lang::values()) {
        // No array is indexed in this loop, so it can run over values() instead of the interface
        // languages.
        EXPECT_EQ(templateName(S(lang), QuoteTemplate::modern), QStringLiteral("Modern"));
    }
}

// Paints the schematic straight into an image, without a widget or layout. The image has to be
// filled first, as a new QImage holds undefined pixels; the transparent ground also cannot match
// an opaque colour that a test looks for.
QImage templateSchematic(QuoteTemplate design, const QColor &accent = QColor(0xE4, 0x52, 0x1B)) {
    QImage image(128, 118, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TemplateTile::paintSchematic(painter, QRectF(0, 0, 128, 118), design, accent);
    return image;
}

// The comparison includes alpha, so only fully opaque pixels of exactly this colour count, and
// blended edges do not.
int templatePixelsOf(const QImage &image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == color ? 1 : 0;
    }
    return count;
}

// Compares the two schematics pixel by pixel and asks of each difference that it be accent in one
// and grey in the other. A shifted bar or box would show up as a difference in other colours and
// fail.
TEST(TemplateSchematic, PlanAndMinimalDifferOnlyInTheRuleColour) {
    const QImage plan = templateSchematic(QuoteTemplate::plan);
    const QImage minimal = templateSchematic(QuoteTemplate::minimal);
    int rows = -1;
    for (int y = 0; y < plan.height(); ++y) {
        for (int x = 0; x < plan.width(); ++x) {
            if (plan.pixel(x, y) == minimal.pixel(x, y)) continue;
            // Only the rule under the header bar: the accent in plan, the grey in minimal.
            EXPECT_EQ(QColor(plan.pixel(x, y)).red(), 0xE4) << x << "," << y;
            EXPECT_EQ(qRed(minimal.pixel(x, y)), 0xD5) << x << "," << y;
            // Keeps the last row with a difference, not a number of rows. It stays -1 if the
            // images are equal, in which case the checks in the loop would never have run.
            if (rows != y) rows = y;
        }
    }
    EXPECT_GE(rows, 0) << "the rules should differ";
}

TEST(TemplateSchematic, DrawingBoxesBarsAndAccentsByDesign) {
    const QRgb drawingFill = qRgb(0xF0, 0xEE, 0xE8);
    const QRgb ink = qRgb(0x17, 0x18, 0x1A);
    // This green differs from the ink, border and drawing colours, so each pixel of it comes from
    // the accent passed in.
    const QRgb accent = qRgb(0x11, 0x88, 0x44);
    struct Row {
        QuoteTemplate design;
        bool drawings;
        bool accentMarks;
    };
    // Klasik and minimal ignore the accent, and kompakt has no drawing boxes.
    const Row rows[] = {{QuoteTemplate::plan, true, true},     {QuoteTemplate::klasik, true, false},
                        {QuoteTemplate::modern, true, true},   {QuoteTemplate::minimal, true, false},
                        {QuoteTemplate::katalog, true, true},  {QuoteTemplate::kompakt, false, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(QuoteTemplates::name(row.design)));
        const QImage image = templateSchematic(row.design, QColor(accent));
        EXPECT_EQ(templatePixelsOf(image, drawingFill) > 0, row.drawings);
        EXPECT_EQ(templatePixelsOf(image, accent) > 0, row.accentMarks);
        EXPECT_EQ(image.pixel(0, 60), qRgb(0xE0, 0xDC, 0xD3)); // the sheet's border
        // The image's last row is 117, so this is row 105, 12 rows above it. Modern alone paints
        // the total bar in the accent.
        EXPECT_EQ(image.pixel(100, 117 - 8 - 4), row.design == QuoteTemplate::modern ? accent : ink) << "total bar";
    }
    // Catalogue draws two large position boxes, the others three small ones.
    EXPECT_GT(templatePixelsOf(templateSchematic(QuoteTemplate::katalog), drawingFill),
              templatePixelsOf(templateSchematic(QuoteTemplate::plan), drawingFill));
}

TEST(TemplateTileLook, OnlyTheSelectedTileHasTheAccentBorderAndTapsReport) {
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        // Declared before the sheet, so it is destroyed after it and outlives the widgets painted
        // with this palette.
        PaletteScope scope(*palette);
        QuoteBlockSheet sheet(Lang::en, {560, 720});
        auto *grid = new QWidget;
        auto *wrap = new VWrapLayout(12, 12, VWrapLayout::Alignment::start, grid);
        wrap->setContentsMargins(0, 0, 0, 0);
        std::vector<QuoteTemplate> tapped;
        std::vector<TemplateTile *> tiles;
        for (const QuoteTemplate design : QuoteTemplates::all) {
            // The design is captured by value, so each tile reports its own, while all tiles
            // append to the same list.
            auto *tile = new TemplateTile(design, design == QuoteTemplate::modern, [&tapped, design] { tapped.push_back(design); });
            tiles.push_back(tile);
            wrap->addWidget(tile);
        }
        sheet.add(grid);
        sheet.show();
        sheet.grab(QStringLiteral("template_tiles") + QString::fromUtf8(suffix));

        for (TemplateTile *tile : tiles) {
            const QImage image = tile->grab().toImage();
            // Halfway down the left edge the pixel belongs to the border, away from the corners.
            const QRgb edge = image.pixel(0, image.height() / 2);
            const QColor accent = palette->accent;
            // The comparison works in both directions: the modern tile must have the accent, and
            // the other tiles must not.
            EXPECT_EQ(QColor(edge).red() == accent.red() && QColor(edge).green() == accent.green(), tile->selected())
                << QuoteTemplates::name(tile->design());
            EXPECT_EQ(tile->width(), TemplateTile::kWidth);
        }
        // Index 4 is katalog and index 1 klasik. One click lands near the top left corner and the
        // other 6 pixels above the bottom edge, so both the upper and the lower part of a tile
        // must react.
        click(tiles[4], QPoint(20, 20));
        click(tiles[1], QPoint(tiles[1]->width() / 2, tiles[1]->height() - 6));
        // Each click must report exactly once and in order; a double report would make the list
        // longer.
        EXPECT_EQ(tapped, (std::vector<QuoteTemplate>{QuoteTemplate::katalog, QuoteTemplate::klasik}));
    }
}

} // namespace
} // namespace tesmaro::test
