#include "features/finance/finance_page.h"

#include "features/finance/expenses_view.h"
#include "features/finance/invoice_detail.h"
#include "features/finance/invoices_view.h"
#include "features/finance/new_invoice_dialog.h"
#include "features/finance/profit_tab.h"
#include "features/finance/summary_view.h"
#include "l10n/strings_scope.h"
#include "shared/loader_base.h"
#include "shared/refusal_text.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"

#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {
namespace {

QStringList financeTabLabels(const S &s, bool account) {
    QStringList labels{s.t(QStringLiteral("Përmbledhje"), QStringLiteral("Summary"), QStringLiteral("Pregled")),
                       s.t(QStringLiteral("Faturat"), QStringLiteral("Invoices"), QStringLiteral("Fakture")),
                       s.t(QStringLiteral("Borxhet"), QStringLiteral("Debts"), QStringLiteral("Dugovi"))};
    if (account) {
        labels << s.t(QStringLiteral("Shpenzimet"), QStringLiteral("Expenses"), QStringLiteral("Troškovi"))
               << s.t(QStringLiteral("Fitimi për punë"), QStringLiteral("Profit per job"), QStringLiteral("Dobit po poslu"));
    }
    return labels;
}

} // namespace

FinancePage::FinancePage(Repo repo, Company company, QWidget *parent)
    : TabbedPage(QStringLiteral("finance"), parent), _repo(std::move(repo)), _company(std::move(company)) {}

bool FinancePage::account() const {
    return _company.canSeeCosts();
}

void FinancePage::selectTab(int tab) {
    tab = std::clamp(tab, 0, tabCount() - 1);
    if (tab == _tab && !_selected) return;
    _tab = tab;
    if (_selected) forgetBody();
    _selected.reset();
    rebuild();
}

void FinancePage::setRangeIndex(int index) {
    index = std::clamp(index, 0, 3);
    if (index == _range) return;
    _range = index;
    if (_tab == summaryTab) reloadBody();
}

void FinancePage::openInvoice(QString id) {
    _tab = invoicesTab;
    _selected = std::move(id);
    forgetBody();
    rebuild();
}

void FinancePage::closeInvoice() {
    if (!_selected) return;
    _selected.reset();
    forgetBody();
    rebuild();
}

QCoro::Task<bool> FinancePage::run(Action action, std::optional<QString> done) {
    QPointer<FinancePage> self(this);
    try {
        co_await action();
    } catch (const std::exception &error) {
        if (!self) co_return false;
        const S s = StringsX::s(this);
        showVToast(this, refusalText(s, error).value_or(s.somethingWrong()), true);
        co_return false;
    }
    if (!self) co_return true;
    ++_reloads;
    reloadBody();
    showVToast(this, done.value_or(StringsX::s(this).saved()));
    co_return true;
}

VButton *FinancePage::newInvoiceButton() {
    QPointer<FinancePage> self(this);
    auto *button = new VButton({.label = StringsX::s(this).t(QStringLiteral("Faturë e re"), QStringLiteral("New invoice"),
                                                              QStringLiteral("Nova faktura")),
                                .kind = VButtonKind::primary,
                                .icon = VIcons::plus()});
    button->setObjectName(QStringLiteral("newInvoice"));
    QPointer<VButton> guard(button);
    button->setOnPressed([self, guard] {
        if (self) self->openOnce(guard, [self]() -> QCoro::Task<> { co_await NewInvoiceDialog::start(self); });
    });
    return button;
}

VButton *FinancePage::newExpenseButton() {
    QPointer<FinancePage> self(this);
    auto *button = new VButton({.label = StringsX::s(this).t(QStringLiteral("Shpenzim i ri"), QStringLiteral("New expense"),
                                                              QStringLiteral("Novi trošak")),
                                .kind = VButtonKind::primary,
                                .icon = VIcons::plus()});
    button->setObjectName(QStringLiteral("newExpense"));
    QPointer<VButton> guard(button);
    button->setOnPressed([self, guard] {
        if (self) self->openOnce(guard, [self]() -> QCoro::Task<> { co_await ExpensesView::edit(self, std::nullopt); });
    });
    return button;
}

void FinancePage::openOnce(QPointer<VButton> pressed, Action open) {
    if (_opening) return;
    _opening = true;
    if (pressed) pressed->setBusy(true);
    [](QPointer<FinancePage> page, QPointer<VButton> button, Action action) -> QCoro::Task<> {
        try {
            co_await action();
        } catch (const std::exception &) {
            // Each action reports its own failures; none may leave the page waiting.
        }
        if (button) button->setBusy(false);
        if (page) page->_opening = false;
    }(QPointer<FinancePage>(this), std::move(pressed), std::move(open));
}

void FinancePage::rebuild() {
    if (!built()) return;
    rebuildHeader();
    showTabs(financeTabLabels(StringsX::s(this), account()), _tab, [this](int index) { selectTab(index); });
    rebuildBody();
}

void FinancePage::rebuildHeader() {
    const S s = StringsX::s(this);
    std::vector<QWidget *> actions;
    // Invoices are issued by the roles whose procedures take them (not production or the partner).
    if (_tab == invoicesTab && !_selected && _company.canInvoice()) actions.push_back(newInvoiceButton());
    if (_tab == expensesTab && account()) actions.push_back(newExpenseButton());
    setHeader(s.t(QStringLiteral("Financat"), QStringLiteral("Finance"), QStringLiteral("Finansije")), std::move(actions));
}

void FinancePage::rebuildBody() {
    if (scroll() == nullptr || !built()) return;
    if (bodyTab() == _tab && _loader != nullptr) return;
    QVBoxLayout *column = startBody();
    LoaderBase *body = nullptr;
    switch (_tab) {
    case summaryTab:
        column->addWidget(SummaryView::rangeSelector(this), 0, Qt::AlignLeft);
        column->addSpacing(16);
        body = SummaryView::build(this);
        break;
    case invoicesTab:
        body = _selected ? InvoiceDetail::build(this, *_selected) : InvoicesView::build(this, false);
        break;
    case debtsTab: body = InvoicesView::build(this, true); break;
    case expensesTab: body = ExpensesView::build(this); break;
    default: body = ProfitTab::build(this); break;
    }
    column->addWidget(body);
    _loader = body;
    showBody(column, _tab);
}

void FinancePage::reloadBody() {
    // Loads again in place: what is on screen stays until the new rows are there.
    if (_loader != nullptr) _loader->reload();
}

} // namespace tesmaro
