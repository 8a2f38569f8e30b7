/*
 * Switches the stock screen between its tabs and, within purchase orders, between the list and one
 * open order. _tab and _openOrder say what should be shown; rebuild() brings the header, tab strip
 * and body in line with them, and rebuildBody() reuses the current loader when tab and order are
 * unchanged. Actions take a tab's busy flag with claim(); those that go through run() have it
 * released there, and the rows are loaded again after a success.
 */
#include "features/stock/stock_page.h"

#include "features/stock/offcuts_tab.h"
#include "features/stock/purchase_tab.h"
#include "features/stock/stock_tab.h"
#include "features/stock/suppliers_tab.h"
#include "l10n/strings_scope.h"
#include "shared/loader_base.h"
#include "shared/refusal_text.h"
#include "shared/refusal_words.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"

#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {
namespace {

QString stockTabLabel(const S &s, int tab) {
    switch (tab) {
    case StockPage::Stock: return s.t(QStringLiteral("Stoku"), QStringLiteral("Stock"), QStringLiteral("Zalihe"));
    case StockPage::Offcuts: return s.t(QStringLiteral("Mbetjet"), QStringLiteral("Offcuts"), QStringLiteral("Ostaci"));
    case StockPage::PurchaseOrders:
        return s.t(QStringLiteral("Porositë e blerjes"), QStringLiteral("Purchase orders"), QStringLiteral("Narudžbenice"));
    default: return s.t(QStringLiteral("Furnitorët"), QStringLiteral("Suppliers"), QStringLiteral("Dobavljači"));
    }
}

} // namespace

StockPage::StockPage(Config config, QWidget *parent)
    : TabbedPage(QStringLiteral("stock"), parent), _config(std::move(config)) {}

bool StockPage::canMove() const {
    return _config.company.canMoveStock();
}

// A tab's position in this list is not its id by contract, so rebuild() translates between the two
// in both directions.
std::vector<int> StockPage::visibleTabs() const {
    if (costs()) return {Stock, Offcuts, PurchaseOrders, Suppliers};
    return {Stock, Offcuts};
}

// Compares the pointers, not the contents. forgetBody() must come before rebuildBody(), which
// would otherwise only hand the unchanged key to the current loader.
void StockPage::setCatalog(std::shared_ptr<const Catalog> catalog) {
    if (!catalog || catalog == _config.catalog) return;
    _config.catalog = std::move(catalog);
    forgetBody();
    rebuildBody();
}

void StockPage::selectTab(int tab) {
    const std::vector<int> tabs = visibleTabs();
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) return;
    // Choosing the current tab again is not idle while an order is open: it closes the order and
    // returns to the list.
    if (tab == _tab && !_openOrder) return;
    _tab = tab;
    _openOrder.reset();
    rebuild();
}

// An empty `id` closes the open order. Coming from another tab needs the full rebuild(), because
// the tab strip changes as well; within the tab, header and body are enough.
void StockPage::setOpenOrder(std::optional<QString> id) {
    if (id == _openOrder && _tab == PurchaseOrders) return;
    _openOrder = std::move(id);
    if (_tab != PurchaseOrders) {
        _tab = PurchaseOrders;
        rebuild();
        return;
    }
    rebuildHeader();
    rebuildBody();
}

// One flag per tab, indexed by the tab id without a range check. Whoever gets true must see to it
// that release() follows on each path.
bool StockPage::claim(int tab) {
    auto &busy = _busy[static_cast<std::size_t>(tab)];
    if (busy) return false;
    busy = true;
    return true;
}

void StockPage::release(int tab) {
    _busy[static_cast<std::size_t>(tab)] = false;
}

void StockPage::rebuild() {
    if (!built()) return;
    const S s = StringsX::s(this);
    rebuildHeader();
    const std::vector<int> tabs = visibleTabs();
    const int position = static_cast<int>(std::find(tabs.begin(), tabs.end(), _tab) - tabs.begin());
    QStringList labels;
    for (const int tab : tabs) labels << stockTabLabel(s, tab);
    showTabs(labels, position, [this](int index) {
        // The list is asked for again at the click, since the rights behind it may differ from
        // when the strip was built.
        const std::vector<int> shown = visibleTabs();
        if (index >= 0 && static_cast<std::size_t>(index) < shown.size()) selectTab(shown[static_cast<std::size_t>(index)]);
    });
    rebuildBody();
}

void StockPage::rebuildHeader() {
    const S s = StringsX::s(this);
    std::vector<QWidget *> actions;
    // Stays empty, and the header without a button, on the stock tab, on offcuts without the right
    // to move stock, and while an order is open.
    std::optional<QString> label;
    if (_tab == Offcuts && canMove()) {
        label = s.t(QStringLiteral("Shto mbetje"), QStringLiteral("Add offcut"), QStringLiteral("Dodaj ostatak"));
    } else if (_tab == PurchaseOrders && !_openOrder) {
        label = s.t(QStringLiteral("Porosi e re"), QStringLiteral("New order"), QStringLiteral("Nova narudžbenica"));
    } else if (_tab == Suppliers) {
        label = s.t(QStringLiteral("Furnitor i ri"), QStringLiteral("New supplier"), QStringLiteral("Novi dobavljač"));
    }
    if (label) {
        auto *add = new VButton(
            {.label = *label, .onPressed = [this] { openNew(); }, .kind = VButtonKind::primary, .icon = VIcons::plus()});
        add->setObjectName(QStringLiteral("new"));
        actions.push_back(add);
    }
    setHeader(s.mStock(), std::move(actions));
}

void StockPage::rebuildBody() {
    if (scroll() == nullptr || !built()) return;
    // The key names what is loaded: order A on tab 2 with the counter at 3 gives "2-3-A". A raised
    // counter therefore makes a new key for the same content.
    QString key = QStringLiteral("%1-%2").arg(_tab).arg(_reloads);
    if (_tab == PurchaseOrders && _openOrder) key += QLatin1Char('-') + *_openOrder;
    if (bodyTab() == _tab && _bodyOrder == _openOrder && _loader != nullptr) {
        // Same tab: a new counter loads again in place.
        _loader->setKey(key);
        return;
    }
    QVBoxLayout *column = startBody();
    QWidget *body = nullptr;
    switch (_tab) {
    case Stock: body = StockTab::build(this, key); break;
    case Offcuts: body = OffcutsTab::build(this, key); break;
    case PurchaseOrders: body = _openOrder ? PurchaseTab::detail(this, *_openOrder, key) : PurchaseTab::list(this, key); break;
    default: body = SuppliersTab::build(this, key); break;
    }
    // The loader is either the body itself or somewhere inside it. If none is found, the next
    // rebuildBody() builds the body anew.
    _loader = qobject_cast<LoaderBase *>(body);
    if (_loader == nullptr) _loader = body->findChild<LoaderBase *>();
    column->addWidget(body);
    // Recorded for the comparison above, which tells a list from a detail, as both live under the
    // same tab.
    _bodyOrder = _tab == PurchaseOrders ? _openOrder : std::nullopt;
    showBody(column, _tab);
}

// Repeats the conditions of rebuildHeader(), so an action starts only where its button is offered.
// The tasks are not awaited; they carry a QPointer because they can outlast the page.
void StockPage::openNew() {
    QPointer<StockPage> self(this);
    if (_tab == Offcuts && canMove()) OffcutsTab::add(self);
    if (_tab == PurchaseOrders && !_openOrder) PurchaseTab::create(self);
    if (_tab == Suppliers) SuppliersTab::edit(self, std::nullopt);
}

// Expects the caller to have claimed `tab` already. Answers whether the action succeeded; its
// exceptions end here as a message and false.
QCoro::Task<bool> StockPage::run(int tab, Action action, std::optional<QString> done, std::optional<QString> stillNamed) {
    QPointer<StockPage> self(this);
    const S s = StringsX::s(this);
    bool ok = true;
    std::optional<QString> refused;
    try {
        co_await action();
    } catch (const std::exception &error) {
        ok = false;
        // `stillNamed` replaces the general refusal text only for code 23503, and only when the
        // caller supplied it.
        refused = stillNamed && RefusalWords::codeOf(error) == QStringLiteral("23503") ? stillNamed : refusalText(s, error);
    }
    // After the await `this` may be gone, so the result is returned before any member is touched.
    if (!self) co_return ok;
    release(tab);
    if (!ok) {
        showVToast(this, refused.value_or(s.somethingWrong()), true);
        co_return false;
    }
    // Raised only on success; a refused action leaves the rows on screen as they are.
    ++_reloads;
    // Looks at the tab shown now, not at `tab`, because the user may have switched while the
    // action ran.
    if (_loader != nullptr && bodyTab() == _tab && _bodyOrder == (_tab == PurchaseOrders ? _openOrder : std::nullopt)) {
        // In place: what is on screen stays (scrolled where it was) until the new rows are in.
        _loader->reload();
    } else {
        rebuildBody();
    }
    showVToast(this, done.value_or(s.saved()));
    co_return true;
}

} // namespace tesmaro
