#include "features/finance/finance_page.h"

#include "features/finance/expenses_view.h"
#include "features/finance/invoice_detail.h"
#include "features/finance/invoices_view.h"
#include "features/finance/new_invoice_dialog.h"
#include "features/finance/profit_tab.h"
#include "features/finance/summary_view.h"
#include "l10n/strings_scope.h"
#include "shared/loader_base.h"
#include "shared/page_header.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_scroll_area.h"
#include "shared/v_tabs.h"

#include <QEvent>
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
    : QWidget(parent), _repo(std::move(repo)), _company(std::move(company)) {
    setObjectName(QStringLiteral("financePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

bool FinancePage::account() const {
    const QString &role = _company.role();
    return role == QLatin1String("owner") || role == QLatin1String("admin") || role == QLatin1String("accountant");
}

void FinancePage::showEvent(QShowEvent *event) {
    // Built when first shown, so that its texts are those of the screen it is on.
    if (!_built) {
        _built = true;
        rebuild();
    }
    QWidget::showEvent(event);
}

void FinancePage::selectTab(int tab) {
    tab = std::clamp(tab, 0, tabCount() - 1);
    if (tab == _tab && !_selected) return;
    _tab = tab;
    if (_selected) _bodyTab = -1;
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
    _bodyTab = -1;
    rebuild();
}

void FinancePage::closeInvoice() {
    if (!_selected) return;
    _selected.reset();
    _bodyTab = -1;
    rebuild();
}

QCoro::Task<bool> FinancePage::run(Action action, std::optional<QString> done) {
    QPointer<FinancePage> self(this);
    try {
        co_await action();
    } catch (const std::exception &) {
        if (!self) co_return false;
        showVToast(this, StringsX::s(this).somethingWrong(), true);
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
    // One run per press: the button waits while the dialog is being prepared and open.
    button->setOnPressed([self, guard] {
        if (!self || self->_newInvoiceRunning) return;
        [](QPointer<FinancePage> page, QPointer<VButton> pressed) -> QCoro::Task<> {
            page->_newInvoiceRunning = true;
            if (pressed) pressed->setBusy(true);
            co_await NewInvoiceDialog::start(page);
            if (pressed) pressed->setBusy(false);
            if (page) page->_newInvoiceRunning = false;
        }(self, guard);
    });
    return button;
}

void FinancePage::rebuild() {
    if (!_built) return;
    auto *column = static_cast<QVBoxLayout *>(layout());
    rebuildHeader();
    if (_tabs == nullptr) {
        _tabs = new VTabs(financeTabLabels(StringsX::s(this), account()), _tab, [this](int index) { selectTab(index); });
        _tabs->setObjectName(QStringLiteral("financeTabs"));
        column->insertWidget(1, _tabs);
    } else {
        _tabs->setIndex(_tab);
    }
    if (_scroll == nullptr) {
        _scroll = new VScrollArea;
        _scroll->setObjectName(QStringLiteral("financeScroll"));
        _scroll->setWidgetResizable(true);
        column->addWidget(_scroll, 1);
    }
    rebuildBody();
}

void FinancePage::rebuildHeader() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    const S s = StringsX::s(this);
    std::vector<QWidget *> actions;
    if (_tab == invoicesTab && !_selected) actions.push_back(newInvoiceButton());
    if (_tab == expensesTab && account()) {
        QPointer<FinancePage> self(this);
        auto *add = new VButton({.label = s.t(QStringLiteral("Shpenzim i ri"), QStringLiteral("New expense"), QStringLiteral("Novi trošak")),
                                 .onPressed = [self] { ExpensesView::edit(self, std::nullopt); },
                                 .kind = VButtonKind::primary,
                                 .icon = VIcons::plus()});
        add->setObjectName(QStringLiteral("newExpense"));
        actions.push_back(add);
    }
    auto *header = new PageHeader(
        {.title = s.t(QStringLiteral("Financat"), QStringLiteral("Finance"), QStringLiteral("Finansije")), .actions = std::move(actions)});
    header->setObjectName(QStringLiteral("financeHeader"));
    if (_header != nullptr) {
        delete column->replaceWidget(_header, header);
        // Later: the old header may hold the button whose press led here.
        _header->hide();
        _header->setParent(nullptr);
        _header->deleteLater();
    } else {
        column->insertWidget(0, header);
    }
    _header = header;
}

void FinancePage::rebuildBody() {
    if (_scroll == nullptr || !_built) return;
    if (_bodyTab == _tab && _loader != nullptr) return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("financeContent"));
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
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
    column->addStretch(1);
    _scroll->setContent(content);
    _content = content;
    _loader = body;
    _bodyTab = _tab;
    pad();
}

void FinancePage::reloadBody() {
    // Loads again in place: what is on screen stays until the new rows are there.
    if (_loader != nullptr) _loader->reload();
}

void FinancePage::pad() {
    if (_content == nullptr) return;
    const int padding = window()->width() < kNarrowWidth ? kNarrowPadding : kWidePadding;
    _content->layout()->setContentsMargins(padding, padding, padding, padding);
}

void FinancePage::resizeEvent(QResizeEvent *event) {
    pad();
    QWidget::resizeEvent(event);
}

void FinancePage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && _built) {
        delete _tabs;
        _bodyTab = -1;
        rebuild();
    }
}

} // namespace tesmaro
