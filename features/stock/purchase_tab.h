#pragma once

#include "core/v_colors.h"
#include "engine/format_error.h"
#include "features/stock/stock_tab.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

class S;
class StockPage;

// Tab 2 of the stock screen: the company's purchase orders, newest first, and the creation of
// an order for a supplier; an opened order shows its detail (PurchaseDetail) in the same place.
class PurchaseTab {
public:
    struct Chip {
        QString label;
        QColor VColors::*color;
        QColor VColors::*background;
    };

    [[nodiscard]] static QWidget *list(StockPage *page, QString key);
    [[nodiscard]] static QWidget *detail(StockPage *page, QString orderId, QString key);
    // "New order": the supplier form, then the order made by the backend with an id made here (a
    // call left unanswered is sent once more with it, so it makes one order), opened.
    static QCoro::Task<> create(QPointer<StockPage> page);

    // The status chip; any unknown status reads as "draft" (but is not changeable).
    [[nodiscard]] static Chip chip(const S &s, const QString &status);
    // Lines may change and the order be sent or received only while "draft" or "sent".
    [[nodiscard]] static bool changeable(const QString &status);

    // The quantity "Add what is low" orders: the ceiling of 2 × minimum − level, computed on
    // decimals (2 × 10.1 − 3.2 is 17); none when the article is not below its minimum or the
    // quantity would be zero or less.
    [[nodiscard]] static std::optional<double> suggested(double minStock, double level);
    // Σ qty × unit_cost of the lines, missing values 0, without binary noise.
    [[nodiscard]] static double total(const std::vector<Json> &lines);

    [[nodiscard]] static double number(const Json &row, const char *key);
    [[nodiscard]] static QString text(const Json &row, const char *key);
};

} // namespace tesmaro
