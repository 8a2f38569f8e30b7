#pragma once

#include "app/company.h"
#include "data/records/order_item.h"
#include "data/records/order_row.h"
#include "data/repo.h"
#include "features/production/order_material.h"
#include "features/production/production_plan.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tesmaro {

class BusyControls;
class OrderStepper;
class PageHeader;
class ShortageBanner;
class VButton;
class VScrollArea;
template <typename T>
class VSegmented;

// The working screen of one production order: header with the documents, the material and the
// next stage; the shortage banner; the stage stepper; and the positions, cutting list and glass
// list. A stage move sets every unit of the order, one call per unit in order; the order's own
// status is the backend's and is read back after the move.
class OrderPage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        Repo repo;
        Company company;
        QString orderId;
        std::function<void()> onBack = {};
    };

    explicit OrderPage(Config config, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<OrderRow> &order() const { return _order; }
    [[nodiscard]] const std::vector<OrderItem> &items() const { return _items; }
    [[nodiscard]] const std::optional<ProductionPlan> &plan() const { return _plan; }
    [[nodiscard]] const std::vector<OrderMaterial::Shortage> &shortages() const { return _shortages; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] bool checking() const { return _checking; }
    [[nodiscard]] int tabIndex() const { return _tabIndex; }
    [[nodiscard]] OrderStepper *stepper() const { return _stepper; }

    // The stage after the order's own; none at "done", "cancelled" or any other status.
    [[nodiscard]] static std::optional<QString> nextStage(const std::string &status);

    QCoro::Task<> _load();
    // The first load, showing the spinner and, on failure, the error line with "Try again".
    QCoro::Task<> _start();
    QCoro::Task<> _move(QString stage);
    QCoro::Task<> _consume();
    QCoro::Task<> _checkStock();
    // The cutting list (0), the order sheet (1) or the labels (2) through the save dialog.
    QCoro::Task<> _print(int document);
    QCoro::Task<QByteArray> _orderSheet();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showMessage(std::optional<QString> error);
    void buildMain();
    void buildHeader();
    void refresh();
    void showTab();
    void setBusy(bool busy);
    void startCheck();
    [[nodiscard]] OrderMaterial::Need need() const;
    // Whether a position has a design, so that the order sheet has something to draw.
    [[nodiscard]] bool hasDrawnItems() const;

    Config _config;
    QVBoxLayout *_column;
    BusyControls *_controls;
    QPointer<QWidget> _message;
    QPointer<QWidget> _main;
    QPointer<PageHeader> _header;
    QPointer<VButton> _moveButton;
    ShortageBanner *_banner = nullptr;
    OrderStepper *_stepper = nullptr;
    VScrollArea *_stepperStrip = nullptr;
    VSegmented<int> *_tabs = nullptr;
    VScrollArea *_content = nullptr;
    bool _headerHasNext = false;
    bool _headerHasItems = false;

    std::optional<OrderRow> _order;
    std::vector<OrderItem> _items;
    std::optional<ProductionPlan> _plan;
    int _tabIndex = 0;
    bool _busy = false;
    std::vector<OrderMaterial::Shortage> _shortages;
    // The id of the press of "Take material from stock" that has not ended in an answer yet: the
    // next press repeats it under the same id, so that moves its request stored are its own.
    QString _consumePress;
    // Checks are counted so that only the newest one sets the shortages.
    int _checkSerial = 0;
    bool _checking = false;
    bool _checkFailed = false;
};

} // namespace tesmaro
