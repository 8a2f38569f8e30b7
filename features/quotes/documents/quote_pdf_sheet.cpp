/*
 * Builds the printable item sheets of a quote as PDF bytes: an order sheet with glass sizes,
 * details and totals, and a plainer sheet of sketches. The public methods lead to renderSheet,
 * which resolves the ids of the items against the catalogue into entries, finds what those entries
 * have in common, and lays the cells out two to a row and six to a page. A value shared by all
 * entries moves to the page header and is left out of the cells, so header and cells have to be
 * changed together. The entries borrow the caller's items and the catalogue's systems, which must
 * stay alive until the bytes are returned.
 */
#include "features/quotes/documents/quote_pdf.h"

#include "core/formatting.h"
#include "data/catalog/catalog.h"
#include "data/catalog/glass_look.h"
#include "features/quotes/documents/document_names.h"
#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_fonts.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_text.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace tesmaro {
namespace {

const QColor kSheetInk(0x17, 0x18, 0x1A);
const QColor kSheetSoft(0x54, 0x56, 0x5B);
const QColor kSheetFaint(0x6B, 0x6D, 0x72);
const QColor kSheetBorder(0xE0, 0xDC, 0xD3);

// Two cells and the gap take 250 + 15 + 250 = 515. An A4 page is about 595 points wide, and the
// side margins of 40 each leave about the same 515, so widening one of these values means
// narrowing another.
constexpr double kSheetCellWidth = 250;
constexpr double kSheetCellGap = 15;
constexpr double kSheetRowGap = 12;
// Pages are cut by this count and not by measured height, so a change that makes the cells taller
// has to leave room for three rows. Keep it even, because rows are filled in pairs and an odd
// count would leave half a row open on each full page.
constexpr int kSheetPerPage = 6;
const QMarginsF kSheetMargins(40, 36, 40, 28);

PdfTextStyle sheetStyle(double size, QColor color = kSheetInk, bool isMono = false) {
    return PdfTextStyle{.size = size, .color = color, .face = isMono ? PdfFace::Mono : PdfFace::Regular};
}

// The sheet's own texts in the language of the document.
struct SheetTexts {
    QString title;
    QString glass;
    QString customer;
    QString position;
    QString qty;
    QString shutter;
    QString legend;
    QString pieces;
    QString sashes;
    QString panes;
    QString shutters;

    // The arguments of s.t are Albanian, English, Serbian and German, in that order. Only the
    // title and the legend depend on orderSheet; the legend of the sketches drops the note on
    // glass sizes because their drawings carry none.
    SheetTexts(const S &s, bool orderSheet)
        : title(orderSheet ? s.t(QStringLiteral("Fleta e porosisë"), QStringLiteral("Order sheet"),
                                 QStringLiteral("List porudžbine"), QStringLiteral("Auftragsblatt"))
                           : s.t(QStringLiteral("Skicat"), QStringLiteral("Sketches"), QStringLiteral("Skice"),
                                 QStringLiteral("Skizzen"))),
          glass(s.t(QStringLiteral("Xhami"), QStringLiteral("Glass"), QStringLiteral("Staklo"), QStringLiteral("Glas"))),
          customer(s.t(QStringLiteral("Klienti"), QStringLiteral("Customer"), QStringLiteral("Kupac"),
                       QStringLiteral("Kunde"))),
          position(s.t(QStringLiteral("Pozicioni"), QStringLiteral("Position"), QStringLiteral("Pozicija"),
                       QStringLiteral("Position"))),
          qty(s.t(QStringLiteral("Sasia"), QStringLiteral("Qty"), QStringLiteral("Količina"), QStringLiteral("Menge"))),
          shutter(s.t(QStringLiteral("Roletë"), QStringLiteral("Shutter"), QStringLiteral("Roletna"),
                      QStringLiteral("Rollladen"))),
          legend(orderSheet ? s.t(QStringLiteral("Masat në mm · xhami: gjerësi × lartësi · pamje nga brenda"),
                                  QStringLiteral("Sizes in mm · glass: width × height · seen from inside"),
                                  QStringLiteral("Mere u mm · staklo: širina × visina · pogled iznutra"),
                                  QStringLiteral("Maße in mm · Glas: Breite × Höhe · Ansicht von innen"))
                            : s.t(QStringLiteral("Masat në mm · pamje nga brenda"),
                                  QStringLiteral("Sizes in mm · seen from inside"),
                                  QStringLiteral("Mere u mm · pogled iznutra"),
                                  QStringLiteral("Maße in mm · Ansicht von innen"))),
          pieces(s.t(QStringLiteral("Copë gjithsej"), QStringLiteral("Pieces"), QStringLiteral("Komada"),
                     QStringLiteral("Stück"))),
          sashes(s.t(QStringLiteral("Krahë"), QStringLiteral("Sashes"), QStringLiteral("Krila"),
                     QStringLiteral("Flügel"))),
          panes(s.t(QStringLiteral("Xhama"), QStringLiteral("Glass panes"), QStringLiteral("Stakla"),
                    QStringLiteral("Scheiben"))),
          shutters(s.t(QStringLiteral("Roleta"), QStringLiteral("Shutters"), QStringLiteral("Roletne"),
                       QStringLiteral("Rollläden"))) {}
};

// One item as the catalogue names and lays it out.
struct SheetEntry {
    // Borrowed pointers: the item belongs to the list given to renderSheet and the system to the
    // catalogue.
    const SheetItem *item;
    const CatalogSystem *system;
    // Inside and outside colour names joined as "in / out", with "-" standing in for an unknown
    // id.
    QString colors;
    QString glass;
    // Worked out once per item, then used for the totals as well as for the drawing and its pane
    // sizes.
    Construction construction;
};

// An unknown id gives "-" instead of failing. renderSheet compares with exactly this mark to keep
// unknown colours out of the header, so both places must use the same text.
QString sheetColorName(const Catalog &catalog, const std::string &id) {
    const auto &colors = catalog.colors();
    const auto found = std::find_if(colors.begin(), colors.end(), [&id](const ColorRef &c) { return c.id == id; });
    return found == colors.end() ? QStringLiteral("-") : QString::fromStdString(found->name);
}

// Follows the same rule as the colours: "-" marks a glass the catalogue does not know, and
// renderSheet tests for it.
QString sheetGlassName(const Catalog &catalog, const std::string &id) {
    const auto &glasses = catalog.glasses();
    const auto found = std::find_if(glasses.begin(), glasses.end(), [&id](const GlassRef &g) { return g.id == id; });
    return found == glasses.end() ? QStringLiteral("-") : QString::fromStdString(found->name);
}

// The system with the item's id, else the catalogue's first one.
const CatalogSystem &sheetSystemOf(const Catalog &catalog, const std::string &id) {
    // Calling front() on an empty list is undefined, so the catalogue must hold at least one
    // system. renderSheet checks this before it resolves the first item.
    const auto &systems = catalog.systemsRaw();
    const auto found = std::find_if(systems.begin(), systems.end(), [&id](const CatalogSystem &s) { return s.id == id; });
    return found == systems.end() ? systems.front() : *found;
}

// The one value all entries share, none when they differ or there are none.
std::optional<QString> sheetCommonOf(const std::vector<SheetEntry> &entries, QString SheetEntry::*value) {
    // Equal texts collapse into one element of the set, so a size of 1 means that all entries
    // agree. Three entries with the same glass give one value, a second glass makes it two and the
    // result empty.
    std::set<QString> values;
    for (const SheetEntry &entry : entries) {
        values.insert(entry.*value);
    }
    return values.size() == 1 ? std::optional<QString>(*values.begin()) : std::nullopt;
}

// Sums over all items with the quantity already multiplied in; area is in square metres. The
// counts are doubles because totalsOf multiplies by a quantity it reads as a double, and they are
// rounded only when printed.
struct SheetTotals {
    double pieces = 0;
    double sashes = 0;
    double panes = 0;
    double area = 0;
    double shutters = 0;
};

// Counts what one piece of each item contains and multiplies it by the item's quantity. Without
// entries all sums stay zero.
SheetTotals totalsOf(const std::vector<SheetEntry> &entries) {
    SheetTotals totals;
    for (const SheetEntry &entry : entries) {
        const double qty = entry.item->qty;
        totals.pieces += qty;
        const auto &layouts = entry.construction.leafLayouts();
        // Only leaves that hold a sash count; a leaf without one adds nothing here, though its
        // glass is still counted below.
        const auto sashes = std::count_if(layouts.begin(), layouts.end(), [](const LeafLayout &l) { return l.sash.has_value(); });
        totals.sashes += static_cast<double>(sashes) * qty;
        for (const GlassPane &pane : entry.construction.panes()) {
            // A pane filled with a panel is not glass, so it adds neither to the count nor to the
            // area.
            if (!pane.panel) {
                totals.panes += qty;
                // Millimetres become square metres by the division: a pane of 800 × 1200 is 0.96
                // m², and with a quantity of 2 it adds 1.92 m² and two panes.
                totals.area += pane.width * pane.height / 1'000'000 * qty;
            }
        }
        // A shutter counts once per piece, however many leaves the piece has.
        if (entry.item->design.shutter()) {
            totals.shutters += qty;
        }
    }
    return totals;
}

// Rounds to the nearest whole number, with halves going away from zero: 812.4 becomes 812 and
// 812.5 becomes 813.
QString sheetWhole(double value) { return QString::number(std::llround(value)); }

// Sets the four totals side by side in a bordered box, each as a small label above its value. The
// glass column holds two figures, the number of panes and their area.
PdfBlockPtr summaryBlock(const SheetTotals &totals, const SheetTexts &texts) {
    const auto column = [](const QString &label, const QString &value) {
        return PdfColumn::make({PdfText::line(label.toUpper(), sheetStyle(6, kSheetFaint, true)),
                                PdfText::line(value, sheetStyle(10, kSheetInk, true))});
    };
    // Equal flexible gaps between the columns spread them from edge to edge.
    const PdfBlockPtr columns = PdfRow::make(
        {column(texts.pieces, qtyText(totals.pieces)), PdfRow::flex(nullptr),
         column(texts.sashes, sheetWhole(totals.sashes)), PdfRow::flex(nullptr),
         column(texts.panes, sheetWhole(totals.panes) + QStringLiteral(" · ") + _u(totals.area) + QStringLiteral(" m²")),
         PdfRow::flex(nullptr), column(texts.shutters, sheetWhole(totals.shutters))});
    // The gap is part of the block, so the caller can add it right under the last row of cells
    // without spacing of its own.
    return PdfColumn::make(
        {PdfGap::vertical(6),
         PdfBox::make(columns, PdfBoxStyle{.padding = QMarginsF(10, 6, 10, 6), .expand = true, .borderColor = kSheetBorder,
                                           .borderWidth = 0.6})},
        PdfCross::Stretch);
}

// What the header line can say for all items at once. An empty field means that the items differ,
// or that there are none, and tells cellBlock to print the value in each cell.
struct SheetCommon {
    std::optional<QString> system;
    std::optional<QString> colors;
    std::optional<QString> glass;
};

// Stacks heading, quantity, details and drawing for one item. The details and the pane sizes
// appear on the order sheet only; on the sketches common goes unused.
PdfBlockPtr cellBlock(const SheetEntry &entry, int index, bool orderSheet, const SheetCommon &common,
                      const SheetTexts &texts, const Catalog &catalog) {
    const SheetItem &item = *entry.item;
    // An item without a position of its own gets its place in the whole list, counted from 1. The
    // index runs on across pages, so the first cell of the second page falls back to 7.
    const QString label = item.position ? *item.position : QString::number(index + 1);
    std::vector<PdfBlockPtr> parts;
    // Held to one line so that a long item name cannot push the drawing down.
    parts.push_back(PdfText::limited(texts.position + QStringLiteral(": ") + label + QStringLiteral("   [") + item.name +
                                         QLatin1Char(']'),
                                     sheetStyle(9.5), 1));
    parts.push_back(PdfGap::vertical(2));
    parts.push_back(PdfText::make(texts.qty + QStringLiteral(": ") + qtyText(item.qty), sheetStyle(9.5)));
    // Stays at its defaults for the sketches, which is why their panes show no sizes.
    DrawingOptions options;
    if (orderSheet) {
        QStringList details;
        const QString systemName = QString::fromStdString(entry.system->name);
        // A value set in common is skipped here even when the header leaves it out as well. If
        // every item has unknown colours, the shared "- / -" is printed nowhere.
        if (!common.system) {
            details.append(systemName);
        }
        if (!common.colors) {
            details.append(entry.colors);
        }
        if (!common.glass) {
            details.append(entry.glass);
        }
        if (item.design.shutter()) {
            details.append(texts.shutter);
        }
        details.append(item.extras);
        // Without details the gap is dropped too, so the drawing moves up. Otherwise the text is
        // cut at two lines, which limits the height of the cell.
        if (!details.isEmpty()) {
            parts.push_back(PdfGap::vertical(2));
            parts.push_back(PdfText::limited(details.join(QStringLiteral(" · ")), sheetStyle(7, kSheetSoft), 2));
        }
        // Keyed by leaf id, so a second pane with the same id would replace the first. Panels get
        // their size as well, unlike in the totals. A pane of 812.4 by 1200 reads 812×1200.
        for (const GlassPane &pane : entry.construction.panes()) {
            options.paneText[pane.leafId] = sheetWhole(pane.width) + QChar(0x00D7) + sheetWhole(pane.height);
        }
    }
    // The order sheet passes 150 where the sketches pass 178, as its cells can also hold the two
    // lines of details. Raising either value has to be weighed against three rows per page.
    parts.push_back(QuotePdf::_drawing(entry.construction, sheetStyle(6.5, kSheetInk, true), kSheetSoft,
                                       paneLooks(entry.construction, catalog, item.meta.glass), kSheetCellWidth,
                                       orderSheet ? 150 : 178, 30, options));
    return PdfBox::make(PdfColumn::make(std::move(parts)), PdfBoxStyle{.width = kSheetCellWidth});
}

// Both sheets share one layout: six cells to a page, each with its drawing.
QByteArray renderSheet(const CompanyInfo &company, const std::optional<QString> &customer, const QDate &date,
                              const QString &number, const std::vector<SheetItem> &items, const Catalog &catalog,
                              Lang lang, bool orderSheet) {
    PdfFonts::require();
    // Must come before the entries are built, because sheetSystemOf falls back to the first system
    // and needs one to exist.
    if (catalog.systemsRaw().empty()) {
        throw std::runtime_error("the catalogue has no profile system");
    }
    const S s(lang);
    const SheetTexts texts(s, orderSheet);
    std::vector<SheetEntry> entries;
    entries.reserve(items.size());
    for (const SheetItem &item : items) {
        const CatalogSystem &system = sheetSystemOf(catalog, item.meta.system);
        // The address of the item is stored, not a copy, which works because the loop variable is
        // a reference into items. An item with an unknown system id is laid out with the geometry
        // of the fallback system.
        entries.push_back({&item, &system,
                           sheetColorName(catalog, item.meta.colorIn) + QStringLiteral(" / ") +
                               sheetColorName(catalog, item.meta.colorOut),
                           sheetGlassName(catalog, item.meta.glass), Construction::of(item.design, system.geometry)});
    }
    // Done by hand because sheetCommonOf reads only QString members of the entry, while the system
    // name lies behind a pointer. Names are compared, not ids, so two systems with the same name
    // count as one.
    std::set<QString> systems;
    for (const SheetEntry &entry : entries) {
        systems.insert(QString::fromStdString(entry.system->name));
    }
    SheetCommon common;
    if (systems.size() == 1) {
        common.system = *systems.begin();
    }
    common.colors = sheetCommonOf(entries, &SheetEntry::colors);
    common.glass = sheetCommonOf(entries, &SheetEntry::glass);
    QStringList commonParts;
    if (common.system) {
        commonParts.append(*common.system);
    }
    // Only the fully unknown pair is left out; a pair with one known side still goes into the
    // header.
    if (common.colors && *common.colors != QStringLiteral("- / -")) {
        commonParts.append(*common.colors);
    }
    if (common.glass && *common.glass != QStringLiteral("-")) {
        commonParts.append(texts.glass + QStringLiteral(": ") + *common.glass);
    }
    const QString commonLine = commonParts.join(QStringLiteral("   ·   "));

    const QString title = texts.title + QLatin1Char(' ') + number;
    PdfDocument document(PdfInfo{.title = title, .author = QString::fromStdString(company.name),
                                 .creator = QStringLiteral("Tesmaro")});
    const QColor brand = _brand(company);
    const int n = static_cast<int>(entries.size());
    // Adding kSheetPerPage - 1 rounds the division up: 7 items give 12 / 6 = 2 pages. No items
    // would give 0, so the minimum of 1 still yields a page with its heading.
    const int pages = std::max(1, (n + kSheetPerPage - 1) / kSheetPerPage);
    // Taken over all entries at once, since the summary stands for the whole document and not for
    // the page it is printed on.
    const SheetTotals totals = totalsOf(entries);
    const PdfPageFormat format = PdfPageFormat::a4();
    // Height left between the margins; the page callback below fills it exactly to bring the
    // footer to the bottom.
    const double contentHeight = format.height - kSheetMargins.top() - kSheetMargins.bottom();
    const double contentWidth = format.width - kSheetMargins.left() - kSheetMargins.right();

    for (int p = 0; p < pages; ++p) {
        std::vector<PdfBlockPtr> body;
        body.push_back(PdfRow::make({PdfRow::flex(PdfText::make(QString::fromStdString(company.name), sheetStyle(10, kSheetSoft))),
                                     PdfText::line(_date(date), sheetStyle(10, kSheetSoft))}));
        body.push_back(PdfGap::vertical(12));
        body.push_back(PdfText::make(texts.title + QStringLiteral("  ") + number, sheetStyle(15, brand), Qt::AlignHCenter));
        body.push_back(PdfGap::vertical(10));
        // A missing name and one made only of blanks both print as "-".
        body.push_back(PdfText::make(texts.customer + QStringLiteral(": ") +
                                         (customer && !customer->trimmed().isEmpty() ? *customer : QStringLiteral("-")),
                                     sheetStyle(10)));
        // Repeated on every page of the order sheet, because the cells rely on it for the values
        // they leave out.
        if (orderSheet && !commonLine.isEmpty()) {
            body.push_back(PdfGap::vertical(3));
            body.push_back(PdfText::make(commonLine, sheetStyle(8.5, kSheetSoft)));
        }
        body.push_back(PdfGap::vertical(12));
        // The range is half open. With 8 items the second page runs from 6 to 8 and holds one row.
        const int from = p * kSheetPerPage;
        const int to = std::min(from + kSheetPerPage, n);
        for (int i = from; i < to; i += 2) {
            if (i > from) {
                body.push_back(PdfGap::vertical(kSheetRowGap));
            }
            std::vector<PdfCell> cells;
            cells.push_back(PdfRow::fixed(kSheetCellWidth, cellBlock(entries[static_cast<std::size_t>(i)], i, orderSheet,
                                                                     common, texts, catalog)));
            // With an odd number of items the last row has a single cell; its fixed width keeps it
            // on the left at the usual size.
            if (i + 1 < to) {
                cells.push_back(PdfRow::fixed(kSheetCellGap, nullptr));
                cells.push_back(PdfRow::fixed(kSheetCellWidth, cellBlock(entries[static_cast<std::size_t>(i + 1)], i + 1,
                                                                         orderSheet, common, texts, catalog)));
            }
            body.push_back(PdfRow::make(std::move(cells)));
        }
        // The totals follow the last row on the last page. For an empty order sheet that is the
        // only page, and they read zero.
        if (orderSheet && p == pages - 1) {
            body.push_back(summaryBlock(totals, texts));
        }
        const PdfBlockPtr top = PdfColumn::make(std::move(body), PdfCross::Stretch);
        const QString legend = texts.legend;
        PdfPage page;
        page.format = format;
        page.margins = kSheetMargins;
        // The callback moves into the document with the page, so it captures copies and must not
        // refer to locals of this loop pass. It receives the page number and the page count for
        // the footer.
        page.content = [top, legend, contentWidth, contentHeight](PdfPageNo no) -> PdfBlockPtr {
            const PdfBlockPtr foot = PdfRow::make(
                {PdfRow::flex(PdfText::make(legend, sheetStyle(7, kSheetFaint, true))),
                 PdfText::line(QStringLiteral("%1 / %2").arg(no.number).arg(no.count), sheetStyle(8, kSheetFaint))},
                PdfCross::End);
            // The gap takes what the body and the footer leave free. On A4 the content height is
            // about 842 - 36 - 28 = 778, so blocks that use 700 get a gap of 78. A body that fills
            // the page still keeps a distance of 4.
            const double used = top->measure(contentWidth).height() + foot->measure(contentWidth).height();
            return PdfColumn::make({top, PdfGap::vertical(std::max(4.0, contentHeight - used)), foot}, PdfCross::Stretch);
        };
        document.add(std::move(page));
    }
    return document.render();
}

} // namespace

QByteArray QuotePdf::orderSheet(const CompanyInfo &company, const std::optional<QString> &customer, const QDate &date,
                                const QString &number, const std::vector<SheetItem> &items, const Catalog &catalog,
                                Lang lang) {
    return renderSheet(company, customer, date, number, items, catalog, lang, true);
}

QByteArray QuotePdf::sketches(const CompanyInfo &company, const std::optional<QString> &customer, const QDate &date,
                              const QString &number, const std::vector<SheetItem> &items, const Catalog &catalog,
                              Lang lang) {
    return renderSheet(company, customer, date, number, items, catalog, lang, false);
}

// Takes a stored quote instead of loose values: converts its items, dates the sheet by the day the
// quote was created and uses the language of s.
QByteArray QuotePdf::sketches(const CompanyInfo &company, const std::vector<QuoteItem> &items, const QuoteRow &quote,
                              const S &s, const Catalog &catalog) {
    // The entries made further down point into this list, which lives until the call below has
    // returned the finished bytes.
    std::vector<SheetItem> sheet;
    sheet.reserve(items.size());
    for (const QuoteItem &item : items) {
        sheet.push_back(SheetItem::ofQuote(item, s));
    }
    // A quote without a customer passes no name, and the header then shows "-".
    const std::optional<QString> customer =
        quote.customer ? std::optional<QString>(QString::fromStdString(quote.customer->name)) : std::nullopt;
    return sketches(company, customer, quote.createdAt.date(), QString::fromStdString(quote.number), sheet, catalog,
                    s.lang());
}

} // namespace tesmaro
