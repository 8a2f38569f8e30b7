#pragma once

#include "data/records/order_item.h"
#include "data/records/order_row.h"
#include "engine/cut_bar.h"
#include "features/production/production_plan.h"
#include "l10n/s.h"
#include "shared/pdf/pdf_block.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <vector>

namespace tesmaro {

// The workshop's documents of a production order: a small label per unit with a QR code of its
// code, and the cutting list with every bar of the plan drawn to scale. The asynchronous forms
// build the document off the interface thread; every form fails with std::runtime_error rather
// than return a broken or empty file.
class ProductionPdf {
public:
    ProductionPdf() = delete;

    // Labels were asked for an order none of whose positions has a unit: there is nothing to print.
    class NoUnits : public std::runtime_error {
    public:
        NoUnits() : std::runtime_error("the order has no units to label") {}
    };

    // One 62 × 29 mm page per unit, positions in order, units by serial. Throws NoUnits when
    // there is none.
    [[nodiscard]] static QCoro::Task<QByteArray> labels(QString companyName, std::vector<OrderItem> items,
                                                        OrderRow order);
    // A4 landscape pages: per article of the plan a heading and one block per bar, then the
    // pieces no bar could hold. Texts in the language of s.
    [[nodiscard]] static QCoro::Task<QByteArray> cutList(QString companyName, OrderRow order, ProductionPlan plan,
                                                         S s);

    // The same documents, built on the calling thread.
    [[nodiscard]] static QByteArray labelsDocument(const QString &companyName, const std::vector<OrderItem> &items,
                                                   const OrderRow &order);
    [[nodiscard]] static QByteArray cutListDocument(const QString &companyName, const OrderRow &order,
                                                    const ProductionPlan &plan, const S &s);

    // The heading of the pieces no bar can hold, on the cutting list and the order page.
    [[nodiscard]] static QString notPlacedText(const S &s);
    // The message to show for NoUnits.
    [[nodiscard]] static QString noUnitsText(const S &s);
    // The names the documents are proposed under: "prerja-", "etiketat-" and, for the order
    // sheet, "porosia-", then the order number made safe for a file name, and ".pdf".
    [[nodiscard]] static QString cutListFileName(const OrderRow &order);
    [[nodiscard]] static QString labelsFileName(const OrderRow &order);
    [[nodiscard]] static QString orderSheetFileName(const OrderRow &order);

    // The block of one bar: its title, the drawing as wide as width, and the labels of its cuts.
    [[nodiscard]] static PdfBlockPtr _bar(int number, const CutBar &bar, const S &s, double width);

    // Label pages in points: 62 × 29 mm with 2 mm margins.
    static constexpr double kLabelWidth = 175.748;
    static constexpr double kLabelHeight = 82.205;
    static constexpr double kLabelMargin = 5.669;
    static constexpr double kQrSide = 62.362;
    // Cutting list pages: A4 landscape with 28 points of margin.
    static constexpr double kCutListMargin = 28;
};

} // namespace tesmaro
