#pragma once

#include "features/stock/stock_tab.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tesmaro {

class StockPage;
class VButton;

// The detail of one purchase order: its header row with the actions its status allows, and its
// lines. Every action takes the purchase tab's one action slot, so a second press while one runs
// does nothing.
class PurchaseDetail : public QWidget {
    Q_OBJECT
public:
    // What the detail loads: the order with its supplier, its lines by description and the levels.
    struct Data {
        Json order;
        std::vector<Json> lines;
        StockTab::Levels levels;
    };

    PurchaseDetail(QPointer<StockPage> page, Data data, QWidget *parent = nullptr);

    [[nodiscard]] static QWidget *build(StockPage *page, QString orderId, QString key);
    [[nodiscard]] static QCoro::Task<Data> load(Repo repo, QString orderId);

    [[nodiscard]] const Data &data() const { return _data; }
    [[nodiscard]] bool changeable() const;

    // The line form, for a new line without one.
    static QCoro::Task<> editLine(QPointer<StockPage> page, Data data, std::optional<Json> line);
    // Writes the order's total from its lines as stored now.
    static QCoro::Task<> syncTotal(Repo repo, QString orderId);
    // "Add what is low", "Mark as sent" and "Receive goods"; `button` shows the run as busy.
    static QCoro::Task<> suggest(QPointer<StockPage> page, Data data, QPointer<VButton> button);
    static QCoro::Task<> markSent(QPointer<StockPage> page, QString orderId, QPointer<VButton> button);
    static QCoro::Task<> receive(QPointer<StockPage> page, Data data, QPointer<VButton> button);

private:
    QPointer<StockPage> _page;
    Data _data;
};

} // namespace tesmaro
