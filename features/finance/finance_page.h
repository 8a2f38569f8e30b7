#pragma once

#include "app/company.h"
#include "data/repo.h"
#include "shared/tabbed_page.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tesmaro {

class LoaderBase;
class VButton;

// The finance module: Summary, Invoices and Debts for every role given the module; Expenses
// and Profit per job only for the roles that see costs. Each tab's body loads once per visit and loads again in
// place when the reload counter or the summary's range changes, so nothing under the pointer
// is rebuilt by a reload.
class FinancePage : public TabbedPage {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    enum Tab { summaryTab = 0, invoicesTab = 1, debtsTab = 2, expensesTab = 3, profitTab = 4 };

    FinancePage(Repo repo, Company company, QWidget *parent = nullptr);

    [[nodiscard]] const Repo &repo() const { return _repo; }
    [[nodiscard]] const Company &company() const { return _company; }
    // Owner, admin and accountant: expenses, profit and their figures.
    [[nodiscard]] bool account() const;
    [[nodiscard]] int tabCount() const { return account() ? 5 : 3; }

    [[nodiscard]] int tab() const { return _tab; }
    // Sets the tab and clears the selected invoice.
    void selectTab(int tab);
    [[nodiscard]] int rangeIndex() const { return _range; }
    void setRangeIndex(int index);
    [[nodiscard]] int reloadCounter() const { return _reloads; }
    [[nodiscard]] const std::optional<QString> &selectedInvoice() const { return _selected; }
    // The Invoices tab with this invoice selected, in one change.
    void openInvoice(QString id);
    // Back from the invoice to the list of the same tab.
    void closeInvoice();

    // Runs an action of the page: on success the counter grows (the visible tab loads again) and
    // the toast says `done` or "Saved"; a failure shows the error toast. Nothing happens after
    // the page is gone. Answers whether the action went through.
    QCoro::Task<bool> run(Action action, std::optional<QString> done = std::nullopt);

    // A "New invoice" button: the page's header and its empty invoice list have one.
    [[nodiscard]] VButton *newInvoiceButton();
    // A "New expense" button: the page's header and its empty expense list have one.
    [[nodiscard]] VButton *newExpenseButton();

    // Runs one of the page's form actions (new invoice, an expense, a payment): what it reads
    // before its form opens, the form and the save. While one runs, another press of any of them
    // opens nothing, so that a double press opens one form and saves once; the button pressed,
    // if any, waits (busy) until the action has ended.
    void openOnce(QPointer<VButton> pressed, Action open);
    // A form action of the page is being prepared, is open or is saving.
    [[nodiscard]] bool opening() const { return _opening; }

private:
    void rebuild() override;
    void rebuildHeader();
    void rebuildBody();
    void reloadBody();

    Repo _repo;
    Company _company;
    int _tab = 0;
    int _range = 0;
    int _reloads = 0;
    std::optional<QString> _selected;
    bool _opening = false;

    QPointer<LoaderBase> _loader;
};

} // namespace tesmaro
