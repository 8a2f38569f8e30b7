#pragma once

#include "data/records/order_row.h"
#include "data/repo.h"
#include "shared/loader.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tesmaro {

class PageHeader;

// What the orders list shows: the newest orders, and per status how many of the company's
// orders stand in it (all of them, not only those listed).
struct OrdersOverview {
    std::vector<OrderRow> orders;
    std::map<std::string, int> counts;
};

// Module 3 of the shell: per production stage a tile with the number of orders in it, then
// the orders, newest first; a tap on a row opens the order through `onOpen`. The list loads
// when the page is first shown. Below 700 px of window width the table keeps number and
// customer, with the status under the customer.
class OrdersPage : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(QString id)>;
    using List = Loader<OrdersOverview>;

    static constexpr int kNarrowWidth = 700;

    OrdersPage(Repo repo, Open onOpen, QWidget *parent = nullptr);

    [[nodiscard]] bool narrow() const { return _narrow; }
    [[nodiscard]] List *list() const { return _list; }

    // "Showing the newest 300 orders.": under a list that the read may have cut short.
    [[nodiscard]] static QString cappedText(const S &s, int shown);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildHeader();
    [[nodiscard]] List::Builder builder();
    [[nodiscard]] QWidget *listView(const OrdersOverview &overview);
    [[nodiscard]] QWidget *tiles(const OrdersOverview &overview);
    [[nodiscard]] QWidget *table(const std::vector<OrderRow> &orders);
    bool followWidth();

    Repo _repo;
    Open _onOpen;
    bool _narrow = false;
    bool _built = false;
    QPointer<PageHeader> _header;
    List *_list = nullptr;
};

} // namespace tesmaro
