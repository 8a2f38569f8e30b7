// The small blocks of the quote editor: the rows of the totals and the labelled header values,
// shown with the cost line as the editor puts them together.
#include "features/quotes/editor/header_field.h"
#include "features/quotes/list/quote_chip.h"
#include "features/quotes/cost/quote_cost_line.h"
#include "features/quotes/documents/quote_template.h"
#include "features/quotes/documents/template_names.h"
#include "features/quotes/editor/total_row.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "shared/v_label.h"
#include "tests/features/quotes/quote_block_sheet.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Puts small quote widgets on a QuoteBlockSheet, shows the sheet, then reads back texts, positions
// and painted pixels. The order matters: geometry and pixels are read after show(), once the
// layout has run. The first two cases assert on a single widget, while the last one composes a
// header, total rows and a cost line and saves a picture per palette without expectations of its
// own.
TEST(HeaderFieldLayout, TheLabelInCapitalsAndTheContentFourPixelsBelow) {
    QuoteBlockSheet sheet;
    auto *value = new VLabel(QStringLiteral("Arben Krasniqi"), VText::body, &VColors::text);
    auto *field = sheet.add(new HeaderField(QStringLiteral("Customer"), value));
    sheet.show();
    EXPECT_EQ(field->shownLabel(), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(field->content(), value);
    EXPECT_EQ(value->parentWidget(), field);
    // y() is relative to the field, because the value is its child. The cast drops any fraction of
    // the line height before the gap is added.
    EXPECT_EQ(value->y(), static_cast<int>(VText::label.lineHeightPx()) + HeaderField::kGap);
}

TEST(TotalRowLayout, LabelLeftAmountRight) {
    QuoteBlockSheet sheet(Lang::en, {400, 200});
    auto *row = sheet.add(new TotalRow(QStringLiteral("Subtotal"), euro(1234.5)));
    sheet.show();
    EXPECT_EQ(row->label(), QStringLiteral("Subtotal"));
    EXPECT_EQ(row->amount(), QStringLiteral("1.234,50 €"));
    // The amount ends at the right edge: the last columns hold ink, the middle none.
    const QImage image = row->grab().toImage();
    const auto inkIn = [&image](int from, int to) {
        // The reference colour comes from the middle column, so the helper works as long as that
        // spot is blank. Ink there would make plain background count as ink.
        const QRgb background = image.pixel(image.width() / 2, 1);
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixel(x, y) != background) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inkIn(image.width() - 16, image.width()));
    EXPECT_TRUE(inkIn(0, 16));
    EXPECT_FALSE(inkIn(image.width() / 2 - 20, image.width() / 2 + 20));
}

TEST(QuoteTotalsLook, HeaderValuesTotalsAndCostLineInBothPalettes) {
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        // Declared before the sheet, so it is destroyed after it and covers the widgets' whole
        // life.
        PaletteScope scope(*palette);
        QuoteBlockSheet sheet(Lang::en, {640, 420});
        auto *header = new QWidget;
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 12);
        row->setSpacing(28);
        row->addWidget(new HeaderField(QStringLiteral("Customer"), new VLabel(QStringLiteral("Arben Krasniqi"), VText::body, &VColors::text)));
        row->addWidget(new HeaderField(QStringLiteral("Status"), quoteChip(sheet.page, QStringLiteral("sent"))));
        row->addWidget(new HeaderField(QStringLiteral("Valid until"),
                                       new VLabel(_date(QDate(2026, 3, 22)), VText::num, &VColors::text)));
        row->addWidget(new HeaderField(QStringLiteral("PDF design"),
                                       new VLabel(templateName(S(Lang::en), QuoteTemplate::modern), VText::body, &VColors::text)));
        row->addStretch(1);
        sheet.add(header);
        // This spacing applies to the whole column, so the header's own bottom margin of 12 keeps
        // it off the first row.
        sheet.column->setSpacing(0);
        // The rows show amounts as given and the figures agree: 2450 − 122.5 = 2327.5, 18% of that
        // is 418.95, and together they make 2746.45.
        sheet.add(new TotalRow(QStringLiteral("Subtotal"), euro(2450)));
        sheet.add(new TotalRow(QStringLiteral("Discount 5%"), euro(-122.5)));
        sheet.add(new TotalRow(QStringLiteral("VAT 18%"), euro(418.95)));
        sheet.add(new TotalRow(QStringLiteral("Total"), euro(2746.45)));
        QuoteItem item{.id = "i-1", .kind = "window", .qty = 2, .design = Design::single(1000, 1000)};
        // The cost entry is keyed by the item's id, so both must read "i-1". 2327.5 is the
        // subtotal after discount from the rows above.
        sheet.add(new QuoteCostLine(QuoteCost({item}, {{"i-1", Json{{"unit_cost", 820}}}}, 2327.5), {}));
        sheet.show();
        sheet.grab(QStringLiteral("totals") + QString::fromUtf8(suffix));
    }
}

} // namespace
} // namespace tesmaro::test
