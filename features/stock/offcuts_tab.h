#pragma once

#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace tesmaro {

class S;
class StockPage;

// Tab 1 of the stock screen: the pieces of profile bar kept for later use, longest first, with
// "Used" to take one out, and the form of a new piece.
class OffcutsTab {
public:
    static constexpr double kMinLength = 100;

    [[nodiscard]] static QWidget *build(StockPage *page, QString key);
    // The tab's view of loaded rows (pieces in stock, longest first): the summary and the table,
    // or the empty state. A list on screen (`onScreen`) takes the rows in place and is answered.
    [[nodiscard]] static QWidget *view(StockPage *page, const std::vector<Json> &rows, QWidget *onScreen = nullptr);
    static QCoro::Task<> add(QPointer<StockPage> page);
    // Sets used_at on the piece; runs once while the tab is busy.
    static QCoro::Task<> markUsed(QPointer<StockPage> page, QString id);

    // "3 pieces · 2.7 m": the count and the total length in metres with one decimal and a point, in
    // every language (the register's own way of writing a length; halves away from zero).
    [[nodiscard]] static QString summary(const S &s, const std::vector<Json> &rows);
    // The form's check: a length under 100 mm, as typed, is refused.
    [[nodiscard]] static std::optional<QString> check(const S &s, const std::optional<double> &length);
    // Whole millimetres, halves away from zero.
    [[nodiscard]] static long long storedLength(double length);
};

} // namespace tesmaro
