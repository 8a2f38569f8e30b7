/*
 * Checks order sheets and sketches as finished PDFs. The helpers build one catalogue, one company
 * and a list of items, orderSheetOf or sketchesOf turns them into bytes, and RenderedPdf gives the
 * text of each page, in which the tests look for phrases. Those phrases depend on the helpers'
 * values, such as the defaults in sheetMeta, so a change there reaches several tests.
 * SheetItem::ofOrder is tested without a PDF, and the last test has external command line tools
 * read the written files.
 */
#include "features/quotes/documents/quote_pdf.h"

#include "data/catalog/catalog.h"
#include "engine/field.h"
#include "tests/support/grab_dir.h"
#include "tests/support/rendered_pdf.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tesmaro {
namespace {

using test::RenderedPdf;

// The order of the systems matters: the first one, Alpha 70, is what an item with an unknown
// system prints. Without systems there is nothing to fall back on, which the error test uses.
Catalog sheetCatalog(bool withSystems = true) {
    Catalog::Contents c;
    if (withSystems) {
        c.systemsRaw.push_back(CatalogSystem{.id = "sys-a", .name = "Alpha 70"});
        c.systemsRaw.push_back(CatalogSystem{.id = "sys-b", .name = "Beta 82"});
    }
    c.glasses.emplace_back(true, 1.1, "g-clear", "Clear 4-16-4", 30, std::nullopt, 0.5);
    c.glasses.emplace_back(false, 0.7, "g-frost", "Frosted 4-12-4-12-4", 45, std::nullopt, 0.5);
    c.colors.emplace_back("c-white", "White", 0);
    c.colors.emplace_back("c-oak", "Golden oak", 10);
    return Catalog(std::move(c));
}

CompanyInfo sheetCompany() {
    CompanyInfo company;
    // The tool test expects this name as the author in the PDF information.
    company.name = "Dritaret e Veriut Sh.p.k.";
    company.brandColor = "1F6FB2";
    return company;
}

// Items made with the defaults agree in system, glass and both colours, which is what lets an
// order sheet state them once for all positions.
ItemMeta sheetMeta(std::string system = "sys-a", std::string glass = "g-clear") {
    return ItemMeta{.system = std::move(system), .glass = std::move(glass), .colorIn = "c-white", .colorOut = "c-oak"};
}

// Windows and a door with a shutter in turn, numbered P1, P2, ...
std::vector<SheetItem> sheetItems(int count) {
    std::vector<SheetItem> items;
    for (int i = 0; i < count; ++i) {
        // Even indexes give single windows of growing width, 1000, 1020, 1040, and odd ones the
        // same two-field design.
        Design design = i % 2 == 0 ? Design::single(1000 + 10 * i, 1200)
                                   : Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500);
        // Indexes 2, 5, 8 and so on get a shutter, so P3 is a single window with one and P6 a
        // two-field design with one. A list of three items therefore holds exactly one shutter.
        if (i % 3 == 2) {
            design = design.copyWith({.shutter = Shutter()});
        }
        // Quantities alternate between 1 and 2, starting with 1 for P1.
        items.push_back({QStringLiteral("P%1").arg(i + 1), QStringLiteral("Window %1").arg(i + 1), 1.0 + i % 2,
                         design, sheetMeta(), {}});
    }
    return items;
}

QByteArray orderSheetOf(const std::vector<SheetItem> &items, Lang lang = Lang::en) {
    return QuotePdf::orderSheet(sheetCompany(), QStringLiteral("Arben Hoxha"), QDate(2025, 12, 3),
                                QStringLiteral("PO-2025-0007"), items, sheetCatalog(), lang);
}

// Passes no customer, so the sheet prints a dash in that place.
QByteArray sketchesOf(const std::vector<SheetItem> &items, Lang lang = Lang::en) {
    return QuotePdf::sketches(sheetCompany(), std::nullopt, QDate(2025, 12, 3), QStringLiteral("Q-2025-0042"), items,
                              sheetCatalog(), lang);
}

// Line breaks and runs of blanks become one blank, so a phrase can be matched even where it runs
// across lines or neighbouring fields.
QString sheetPageText(const RenderedPdf &pdf, int page) { return pdf.text(page).simplified(); }

// Saves each page as a picture for viewing, numbered from 1; it checks nothing itself.
void saveSheetGrabs(const QByteArray &bytes, const QString &name) {
    const RenderedPdf pdf(bytes);
    for (int page = 0; page < pdf.pageCount(); ++page) {
        pdf.save(page, 1.5, test::grabDir() + QStringLiteral("/documents/%1-%2.png").arg(name).arg(page + 1));
    }
}

struct PagingCase {
    int items;
    int pages;
    // The pages before the last are expected to be full, with six cells each.
    int cellsOnLast;
};

class SheetPaging : public ::testing::TestWithParam<PagingCase> {};

// The page count is part of each page's text, so the total has to be known before the first page
// is written. Without items there is still one page, with no cells and with the totals.
TEST_P(SheetPaging, SixCellsAPageNumberedNOfNAndTotalsOnTheLastPageOnly) {
    const PagingCase c = GetParam();
    const RenderedPdf pdf(orderSheetOf(sheetItems(c.items)));
    // Stops here on a wrong count, since the loop below would otherwise ask for pages that may not
    // exist.
    ASSERT_EQ(pdf.pageCount(), c.pages);
    for (int page = 0; page < c.pages; ++page) {
        const QString text = sheetPageText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("%1 / %2").arg(page + 1).arg(c.pages))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Order sheet PO-2025-0007"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("PIECES")), page == c.pages - 1) << page;
        // Each cell prints this label once, so counting it counts the cells.
        const int cells = static_cast<int>(text.count(QStringLiteral("Position: ")));
        EXPECT_EQ(cells, page == c.pages - 1 ? c.cellsOnLast : 6) << page;
    }
}

// An empty sheet, an exactly full page, one item too many and a longer run: 7 items are 6 + 1 on
// two pages, 25 are 4 × 6 + 1 on five.
INSTANTIATE_TEST_SUITE_P(Counts, SheetPaging,
                         ::testing::Values(PagingCase{0, 1, 0}, PagingCase{6, 1, 6}, PagingCase{7, 2, 1},
                                           PagingCase{25, 5, 1}));

// Each total is weighted by quantity: 2 + 3 = 5 pieces, 2 × 1 + 3 × 1 = 5 sashes, 2 × 1 + 3 × 2 =
// 8 panes and 3 shutters. Counting positions instead would give 2 pieces.
TEST(QuotePdfSheet, TheTotalsCountPiecesSashesPanesAreaAndShutters) {
    std::vector<SheetItem> items;
    // Two one-sash windows, and three two-field windows with a shutter: one sash, two panes each.
    items.push_back({QStringLiteral("P1"), QStringLiteral("Window"), 2, Design::single(1000, 1200), sheetMeta(), {}});
    const Design shuttered =
        Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500).copyWith({.shutter = Shutter()});
    items.push_back({QStringLiteral("P2"), QStringLiteral("Window · 2 fields"), 3, shuttered, sheetMeta(), {}});
    double area = 0;
    for (const SheetItem &item : items) {
        const auto construction = Construction::of(item.design, SystemGeometry());
        for (const GlassPane &pane : construction.panes()) {
            // Pane sizes are in millimetres, so dividing by 1e6 gives square metres. The sum stays
            // unrounded until it is printed, as rounding each pane could change the last digit.
            area += pane.width * pane.height / 1e6 * item.qty;
        }
    }
    const QByteArray bytes = orderSheetOf(items);
    saveSheetGrabs(bytes, QStringLiteral("order-sheet-totals"));
    const QString text = sheetPageText(RenderedPdf(bytes), 0);
    // The sheet prints a decimal comma even in English, while QString::number writes a point.
    const QString areaText = QString::number(area, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    EXPECT_TRUE(text.contains(QStringLiteral("PIECES 5 SASHES 5 GLASS PANES 8 · %1 m² SHUTTERS 3").arg(areaText)))
        << text.toStdString();
}

TEST(QuotePdfSheet, AnEmptyOrderSheetHasItsHeaderAndZeroTotals) {
    const QString text = sheetPageText(RenderedPdf(orderSheetOf({})), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Customer: Arben Hoxha"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PIECES 0 SASHES 0 GLASS PANES 0 · 0,00 m² SHUTTERS 0"))) << text.toStdString();
    // A system is named only for positions that have one, so the fallback to the first system must
    // not show up here.
    EXPECT_FALSE(text.contains(QStringLiteral("Alpha 70"))) << "no common line without items";
}

// With equal positions, glass, system and colours appear in one common line. As soon as one
// position has another glass, the glass leaves that line and each cell names its own.
TEST(QuotePdfSheet, WhatAllPositionsShareIsSaidOnceAndWhatDiffersInEachCell) {
    std::vector<SheetItem> items = sheetItems(3);
    {
        const QString text = sheetPageText(RenderedPdf(orderSheetOf(items)), 0);
        EXPECT_TRUE(text.contains(QStringLiteral("Alpha 70 · White / Golden oak · Glass: Clear 4-16-4")))
            << text.toStdString();
        // A count of exactly 1 proves that the cells do not repeat the common line.
        EXPECT_EQ(text.count(QStringLiteral("Clear 4-16-4")), 1) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("Alpha 70")), 1) << text.toStdString();
        // The third has a shutter, named in its cell.
        EXPECT_EQ(text.count(QStringLiteral("Shutter")), 1) << text.toStdString();
    }
    // Only P2 changes, so the clear glass is now named in two cells, P1 and P3, and the frosted
    // one in a single cell.
    items[1].meta.glass = "g-frost";
    items[2].extras = {QStringLiteral("Mosquito net")};
    const QByteArray bytes = orderSheetOf(items);
    saveSheetGrabs(bytes, QStringLiteral("order-sheet-differing-glass"));
    const QString text = sheetPageText(RenderedPdf(bytes), 0);
    EXPECT_FALSE(text.contains(QStringLiteral("Glass: "))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Clear 4-16-4")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Frosted 4-12-4-12-4")), 1) << text.toStdString();
    // P3's cell fixes the order within a cell: glass, then shutter, then the extras.
    EXPECT_TRUE(text.contains(QStringLiteral("Clear 4-16-4 · Shutter · Mosquito net"))) << text.toStdString();
}

// An unknown colour or glass prints a dash, but an unknown system prints the first one, Alpha 70.
// P2 really has that system, so both positions agree and it stands in the common line. Colours and
// glass differ and are missing from that line, which is why "Position" follows it directly.
TEST(QuotePdfSheet, UnknownEntriesPrintADashAndTheFirstSystem) {
    std::vector<SheetItem> items = sheetItems(2);
    items[0].meta = ItemMeta{.system = "gone", .glass = "gone", .colorIn = "gone", .colorOut = "c-oak"};
    const QString text = sheetPageText(RenderedPdf(orderSheetOf(items)), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("- / Golden oak · -"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Customer: Arben Hoxha Alpha 70 Position"))) << text.toStdString();
}

TEST(QuotePdfSheet, SketchesAreNumberedAcrossPagesWithoutPaneSizesOrTotals) {
    std::vector<SheetItem> items = sheetItems(7);
    for (SheetItem &item : items) {
        // Without a label of its own a position is numbered by its place in the list, and the
        // count goes on across pages: the seventh is 7 on page two, not 1.
        item.position.reset();
    }
    const QByteArray bytes = sketchesOf(items);
    saveSheetGrabs(bytes, QStringLiteral("sketches-en"));
    const RenderedPdf pdf(bytes);
    ASSERT_EQ(pdf.pageCount(), 2);
    const QString first = sheetPageText(pdf, 0);
    EXPECT_TRUE(first.contains(QStringLiteral("Customer: -"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Sizes in mm · seen from inside"))) << first.toStdString();
    // The multiplication sign appears in pane sizes, so its absence shows that no pane is
    // labelled.
    EXPECT_FALSE(first.contains(QStringLiteral("×"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Alpha 70"))) << first.toStdString();
    EXPECT_TRUE(sheetPageText(pdf, 1).contains(QStringLiteral("Position: 7 [Window 7]")));
    EXPECT_FALSE(sheetPageText(pdf, 1).contains(QStringLiteral("PIECES")));
}

TEST(QuotePdfSheet, OrderSheetsLabelEveryPaneWithItsSize) {
    std::vector<SheetItem> items = {{QStringLiteral("P1"), QStringLiteral("Window"), 1,
                                     Design::columns({Opening::fixed, Opening::tiltTurnRight}, 1400, 1500), sheetMeta(),
                                     {}}};
    const QString text = sheetPageText(RenderedPdf(orderSheetOf(items)), 0);
    const auto construction = Construction::of(items[0].design, SystemGeometry());
    for (const GlassPane &pane : construction.panes()) {
        // The expected text is rounded to whole millimetres in the same way as the sheet prints
        // it.
        const QString size = QStringLiteral("%1×%2").arg(std::llround(pane.width)).arg(std::llround(pane.height));
        EXPECT_TRUE(text.contains(size)) << size.toStdString() << " in " << text.toStdString();
    }
}

// The quote position is found by its label, not by its place: P2 is second in the list, and the
// extras of P1 must not be taken. The shutter kind is left out and the other extras keep their
// order. Name and quantity come from the order.
TEST(QuotePdfSheet, AnOrderPositionTakesTheExtrasOfTheQuotePositionWithItsLabelButTheShutter) {
    OrderItem order{.design = Design::single(1000, 1200)};
    order.position = "P2";
    order.name = "Kitchen";
    order.qty = 3;
    QuoteItem first{.design = Design::single(900, 900)};
    first.position = "P1";
    first.extras = {ItemExtra{.kind = "addon", .name = "Wrong position"}};
    QuoteItem second{.design = Design::single(1000, 1200)};
    second.position = "P2";
    second.extras = {ItemExtra{.kind = "shutter", .name = "Roletë"}, ItemExtra{.kind = "mosquito_net", .name = "Rrjetë"},
                     ItemExtra{.kind = "sill", .name = "Pervaz"}};
    const SheetItem item = SheetItem::ofOrder(order, {first, second});
    EXPECT_EQ(item.position, QStringLiteral("P2"));
    EXPECT_EQ(item.name, QStringLiteral("Kitchen"));
    EXPECT_EQ(item.qty, 3);
    EXPECT_EQ(item.extras, (QStringList{QStringLiteral("Rrjetë"), QStringLiteral("Pervaz")}));
    // Without a matching quote position the extras are simply empty.
    EXPECT_TRUE(SheetItem::ofOrder(order, {}).extras.isEmpty());
}

// An exception leaves the caller without any bytes, so no half-made sheet can be saved.
TEST(QuotePdfSheet, ACatalogueWithoutSystemsIsAnErrorNotAFile) {
    EXPECT_THROW((void)QuotePdf::orderSheet(sheetCompany(), std::nullopt, QDate(2025, 1, 1), QStringLiteral("PO-1"),
                                            sheetItems(2), sheetCatalog(false), Lang::en),
                 std::runtime_error);
}

// The result is empty when the program is not on the search path, which the test below uses to
// skip itself.
QString sheetTool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Returns what the tool prints, read as UTF-8. The wait also fails when the program cannot be
// started. ADD_FAILURE is used because fatal assertions need a void function; the test goes on
// with an empty text.
QString runSheetTool(const QString &tool, const QStringList &arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed";
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct ToolLanguageCase {
    Lang lang;
    bool orderSheet;
    std::vector<const char *> phrases;
};

TEST(QuotePdfSheet, ToolsReadTheTextsFontsAndInformationInAlbanianAndGerman) {
    const QString pdftotext = sheetTool("pdftotext");
    const QString pdffonts = sheetTool("pdffonts");
    const QString pdfinfo = sheetTool("pdfinfo");
    if (pdftotext.isEmpty() || pdffonts.isEmpty() || pdfinfo.isEmpty()) {
        GTEST_SKIP() << "poppler's tools are not installed";
    }
    const std::vector<ToolLanguageCase> cases = {
        {Lang::sq, true,
         {"Fleta e porosisë PO-2025-0007", "Klienti: Arben Hoxha", "Pozicioni: P1", "Sasia: 1", "03.12.2025",
          "Masat në mm · xhami: gjerësi × lartësi · pamje nga brenda", "COPË GJITHSEJ", "KRAHË", "XHAMA", "ROLETA",
          "Xhami: Clear 4-16-4"}},
        {Lang::de, false,
         {"Skizzen Q-2025-0042", "Kunde: -", "Position: 1", "Menge: 2", "Maße in mm · Ansicht von innen"}},
        {Lang::de, true, {"Auftragsblatt PO-2025-0007", "STÜCK", "FLÜGEL", "SCHEIBEN", "ROLLLÄDEN", "Rollladen"}},
    };
    // The folder and the files in it are removed when the test ends.
    const QTemporaryDir folder;
    for (const ToolLanguageCase &c : cases) {
        // The list is built anew for each case, because the sketches case clears the position
        // labels.
        std::vector<SheetItem> items = sheetItems(3);
        if (!c.orderSheet) {
            for (SheetItem &item : items) {
                item.position.reset();
            }
        }
        const QByteArray bytes = c.orderSheet ? orderSheetOf(items, c.lang) : sketchesOf(items, c.lang);
        const QString name = QStringLiteral("%1-%2").arg(c.orderSheet ? "order-sheet" : "sketches", c.lang.code());
        saveSheetGrabs(bytes, name);
        const QString path = folder.filePath(name + QStringLiteral(".pdf"));
        QSaveFile file(path);
        // QSaveFile puts the file under its final name only on commit, so the commit has to come
        // before the tools read the path. It also reports an earlier failed write.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
        // The last argument, a single dash, sends the text to standard output instead of a file.
        const QString text =
            runSheetTool(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")})
                .simplified();
        for (const char *phrase : c.phrases) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << name.toStdString() << ": " << phrase << " in "
                                                                  << text.toStdString();
        }
        const QString fonts = runSheetTool(pdffonts, {path});
        EXPECT_TRUE(fonts.contains(QStringLiteral("Geist-Regular")) && fonts.contains(QStringLiteral("GeistMono-Regular")))
            << fonts.toStdString();
        // The first two lines of the listing are the column titles and a rule of dashes.
        for (const QString &line : fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Guards the index below, which counts from the end of the line.
            ASSERT_GE(columns.size(), 7) << line.toStdString();
            // The line ends with embedded, subset, Unicode, and an object id of two numbers, so
            // the embedded column is fifth from the end. Counting from the front would fail, since
            // a font type such as "CID TrueType" contains a blank.
            EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
        }
        const QString info = runSheetTool(pdfinfo, {path});
        // The multiline option lets ^ and $ match at each line, so the author line must hold the
        // company name and nothing more.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Author:\\s+Dritaret e Veriut Sh\\.p\\.k\\.$"),
                                       QRegularExpression::MultilineOption)
                        .match(info)
                        .hasMatch())
            << info.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Creator:\\s+Tesmaro$"), QRegularExpression::MultilineOption)
                        .match(info)
                        .hasMatch())
            << info.toStdString();
        EXPECT_TRUE(info.contains(c.orderSheet ? QStringLiteral("PO-2025-0007") : QStringLiteral("Q-2025-0042")))
            << info.toStdString();
    }
}

} // namespace
} // namespace tesmaro
