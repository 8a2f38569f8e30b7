#pragma once

#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

class StockPage;

// Tab 3 of the stock screen: the company's suppliers by name, and one form that adds, changes
// and deletes a supplier.
class SuppliersTab {
public:
    [[nodiscard]] static QWidget *build(StockPage *page, QString key);
    // The tab's view of loaded rows (by name): the table, or the empty state. A list on screen
    // (`onScreen`) takes the rows in place and is answered.
    [[nodiscard]] static QWidget *view(StockPage *page, const std::vector<Json> &rows, QWidget *onScreen = nullptr);
    // The form of a supplier row, or of a new supplier without one.
    static QCoro::Task<> edit(QPointer<StockPage> page, std::optional<Json> row);
    // The six columns of the form, blanks as null.
    [[nodiscard]] static Json values(const QVariantMap &form);
};

} // namespace tesmaro
