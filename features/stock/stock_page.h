#pragma once

#include "app/company.h"
#include "data/catalog/catalog.h"
#include "data/repo.h"
#include "shared/tabbed_page.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tesmaro {

class LoaderBase;

// Module 4, "Stock & purchasing": the stock levels with their movements, the offcuts and, for
// the roles that see costs, the purchase orders and the suppliers. Each tab loads its rows itself, keyed by the page's
// reload counter, which every successful action raises. Each tab runs one action at a time: a
// second press while one runs does nothing.
class StockPage : public TabbedPage {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    struct Config {
        Repo repo;
        Company company;
        std::shared_ptr<const Catalog> catalog;
    };

    // Fixed indices, whether or not the strip shows a tab.
    enum Tab { Stock = 0, Offcuts = 1, PurchaseOrders = 2, Suppliers = 3 };
    static constexpr int kTabCount = 4;

    explicit StockPage(Config config, QWidget *parent = nullptr);

    // A reloaded catalogue: the tab on screen is made anew from it.
    void setCatalog(std::shared_ptr<const Catalog> catalog);
    [[nodiscard]] const std::shared_ptr<const Catalog> &catalog() const { return _config.catalog; }
    [[nodiscard]] const Repo &repo() const { return _config.repo; }
    [[nodiscard]] const Company &company() const { return _config.company; }

    [[nodiscard]] int tab() const { return _tab; }
    // Tabs the role does not see are not selected.
    void selectTab(int tab);
    // The tabs of the strip, by their fixed indices.
    [[nodiscard]] std::vector<int> visibleTabs() const;
    [[nodiscard]] int reloadCounter() const { return _reloads; }

    // Records movements, adds offcuts and marks them used: owner, admin, production, sales.
    [[nodiscard]] bool canMove() const;
    // Sees stock value, the purchase orders and the suppliers: owner, admin, accountant.
    [[nodiscard]] bool costs() const { return _config.company.canSeeCosts(); }

    // The below-minimum filter of the stock tab; it outlives reloads and tab changes.
    [[nodiscard]] bool belowMinimum() const { return _belowMinimum; }
    void setBelowMinimum(bool on) { _belowMinimum = on; }

    // Whether an action of the tab is running.
    [[nodiscard]] bool busy(int tab) const { return _busy[static_cast<std::size_t>(tab)]; }
    // Takes the tab's one action slot: false when an action of the tab runs already. The
    // taker gives it back with `release` (or through `run`).
    [[nodiscard]] bool claim(int tab);
    void release(int tab);

    // Runs an action of `tab` whose slot is claimed: the action, then the reload and the toast
    // `done` ("Saved" when none); a failure shows "Something went wrong. Please try again." (a
    // refused value in words, and `stillNamed` for a deletion the backend refuses because other
    // rows name the row, 23503) and reloads nothing. Gives the slot back. Never raises; answers
    // whether the action went through.
    QCoro::Task<bool> run(int tab, Action action, std::optional<QString> done = std::nullopt,
                          std::optional<QString> stillNamed = std::nullopt);

    // The header's action of the tab on screen ("Add offcut", "New order", "New supplier").
    void openNew();

    // The purchase order whose detail the purchase tab shows instead of the list; choosing a
    // tab closes it.
    [[nodiscard]] const std::optional<QString> &openOrder() const { return _openOrder; }
    void setOpenOrder(std::optional<QString> id);

private:
    void rebuild() override;
    void rebuildHeader();
    void rebuildBody();

    Config _config;
    int _tab = Stock;
    int _reloads = 0;
    bool _belowMinimum = false;
    std::optional<QString> _openOrder;
    std::array<bool, kTabCount> _busy{};

    QPointer<LoaderBase> _loader;
    std::optional<QString> _bodyOrder;
};

} // namespace tesmaro
