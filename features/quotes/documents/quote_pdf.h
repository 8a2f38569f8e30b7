#pragma once

#include "data/records/company_info.h"
#include "data/records/quote_item.h"
#include "data/records/quote_row.h"
#include "engine/construction.h"
#include "engine/design.h"
#include "features/quotes/documents/quote_template.h"
#include "features/quotes/documents/sheet_item.h"
#include "l10n/lang.h"
#include "shared/pdf/pdf_block.h"
#include "shared/pdf/pdf_company_name.h"
#include "shared/pdf/pdf_text_style.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QPainter;

namespace tesmaro {

class Catalog;

// Where a design lands in a drawing box: a design point (x, y) in mm lies at
// (originX + x × scale, originY + y × scale) points from the box's top-left corner.
struct DrawingFit {
    double scale = 0;
    double originX = 0;
    double originY = 0;
    friend bool operator==(const DrawingFit &, const DrawingFit &) = default;
};

// The stops of the two dimension chains of a drawing, in mm, ascending, each value once.
struct DrawingStops {
    std::vector<double> xs;
    std::vector<double> ys;
    friend bool operator==(const DrawingStops &, const DrawingStops &) = default;
};

// The named extras of a drawing.
struct DrawingOptions {
    // Leaf id → short text on the middle of that leaf's glass (the sizes on order sheets).
    std::map<std::string, QString, std::less<>> paneText{};
    // Panel model code → door-panel picture; leaves with a picture show it instead of glass.
    std::map<std::string, QImage, std::less<>> panelImages{};
};

// The look of one quote design.
struct QuoteStyle {
    QColor accent;                     // dimension lines; the heading rule when accentRule
    QColor accentText;                 // dimension figures; the position label of cards
    std::optional<QColor> headerBand;  // the heading's band; none for the plain heading
    std::optional<QColor> tableHead;   // the table heading's fill; none for an underlined one
    std::optional<QColor> totalBand;   // the total row's band; none for a rule above it
    double drawWidth = 124;            // a position's drawing box, points
    double drawHeight = 112;
    bool drawings = true;              // positions show a drawing and detail lines
    bool cards = false;                // positions are framed cards instead of table rows
    bool accentRule = false;           // the plain heading's rule in the accent colour
    QColor drawBackground;             // behind the drawings
};

// The documents of quotes and orders, built as PDF bytes. Every call renders at once and throws
// std::runtime_error when the document cannot be made (a font missing, a catalogue without
// systems): callers show the error, a broken or empty file is never returned.
class QuotePdf {
public:
    QuotePdf() = delete;

    // The production order sheet of an order: six positions to a page with their drawings, the
    // size of every pane, what differs between positions, and the totals on the last page.
    // Texts in the language of the interface.
    [[nodiscard]] static QByteArray orderSheet(const CompanyInfo &company, const std::optional<QString> &customer,
                                               const QDate &date, const QString &number,
                                               const std::vector<SheetItem> &items, const Catalog &catalog, Lang lang);
    // The sketch sheet of a quote: positions numbered from 1, their names, quantities and
    // drawings. Texts in the quote's language.
    [[nodiscard]] static QByteArray sketches(const CompanyInfo &company, const std::optional<QString> &customer,
                                             const QDate &date, const QString &number,
                                             const std::vector<SheetItem> &items, const Catalog &catalog, Lang lang);

    // The sketch sheet of a quote from its positions: each named as the quote document names it
    // in the language of s, numbered from 1; the quote's number, customer and creation date.
    [[nodiscard]] static QByteArray sketches(const CompanyInfo &company, const std::vector<QuoteItem> &items,
                                             const QuoteRow &quote, const S &s, const Catalog &catalog);

    // The quote a company sends its customer, in the quote's design, in the language of s:
    // heading, customer, system photos, the positions with drawings and details,
    // services, totals, terms, bank accounts and the two signature fields. The door-panel
    // pictures of every panel leaf (nested ones included) are read once per model first.
    // Systems, glass and colours are looked up by id in the catalogue given (the current one when
    // none is): one of DocumentCatalog also finds the entries switched off since.
    [[nodiscard]] static QCoro::Task<QByteArray> build(CompanyAssets assets, CompanyInfo company,
                                                       std::vector<QuoteItem> items, QuoteRow quote, S s,
                                                       std::shared_ptr<const Catalog> catalog = nullptr);
    // The same document from pictures at hand (panel model code → picture) and a given catalogue.
    [[nodiscard]] static QByteArray document(const CompanyAssets &assets, const CompanyInfo &company,
                                             const std::vector<QuoteItem> &items, const QuoteRow &quote, const S &s,
                                             const Catalog &catalog,
                                             const std::map<std::string, QImage, std::less<>> &panelImages);
    // The panel models of the positions' leaves, each once, in order of first appearance.
    [[nodiscard]] static std::vector<std::string> panelModels(const std::vector<QuoteItem> &items);
    // The look of a design for a company (its brand colour).
    [[nodiscard]] static QuoteStyle _styleOf(QuoteTemplate design, const CompanyInfo &company);
    // Money in documents: "1.234,50 €", "-1.234,57 €", "0,00 €" for either zero.
    [[nodiscard]] static QString _money(double value);

    // One position of the quote document: a table row with a drawing, a compact row, or a card,
    // as the style says.
    [[nodiscard]] static PdfBlockPtr _position(const QuoteItem &item, const S &s, const QuoteStyle &style,
                                               const Catalog &catalog,
                                               const std::map<std::string, QImage, std::less<>> &panelImages);
    // The document text of one extra of a position.
    [[nodiscard]] static QString extraLabel(const QuoteItem &item, const ItemExtra &extra, const S &s);

    // The construction drawing of a position: exactly width × height points, nothing drawn
    // outside. Layers from the bottom: door-panel pictures, the construction seen from inside in
    // its fixed colours, the overall figures, the pane texts, the figures of the chains. Glass is
    // filled with its tint from paneLooks (leaf id → ARGB). Figures are set in textStyle,
    // dimension lines drawn in lineColor; inset is kept free on every side before fitting.
    [[nodiscard]] static PdfBlockPtr _drawing(const Construction &construction, const PdfTextStyle &textStyle,
                                              QColor lineColor,
                                              const std::map<std::string, std::uint32_t, std::less<>> &paneLooks,
                                              double width, double height, double inset,
                                              const DrawingOptions &options = {});
    // The vector layer of the drawing, painted with the origin at the box's top-left corner.
    static void _draw(QPainter &painter, QSizeF boxSize, const Construction &construction, QColor lineColor,
                      const std::set<std::string, std::less<>> &pictureLeaves,
                      const std::map<std::string, std::uint32_t, std::less<>> &paneLooks, double inset);
    // The whole outline (shutter box and extensions included) centred in the box less the inset,
    // then moved 4 points up and left to leave room for the chains. A zero total size, or a box
    // narrower than twice its inset, never gives a negative or endless scale.
    [[nodiscard]] static DrawingFit _fit(const Design &design, double width, double height, double inset);
    // Outer edges, frame edges, the shutter box's lower edge and the centre lines of mullions
    // (xs) and transoms (ys).
    [[nodiscard]] static DrawingStops _chain(const Construction &construction);
};

} // namespace tesmaro
