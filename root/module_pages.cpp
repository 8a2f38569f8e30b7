/*
 * Makes the pages of the root view by moving the caller's handles, ids and callbacks into each
 * page's constructor or config struct. The functions keep nothing between calls, so a page has to
 * be given here what it is to work with. Two of them turn the company's right to make quotes into
 * what the page offers: the quote list gets it as a flag, the customer list as a callback that is
 * filled or empty. Only catalogReloaded() works on a page made earlier, which it looks for inside
 * the widget it is given.
 */
#include "root/module_pages.h"
#include "app/app_session.h"

#include "features/admin/admin_page.h"
#include "features/catalog/catalog_page.h"
#include "features/configurator/page/configurator_page.h"
#include "features/customers/customers_page.h"
#include "features/field/field_hub.h"
#include "features/field/field_worker_home.h"
#include "features/finance/finance_page.h"
#include "features/portal/portal_page.h"
#include "features/production/order_page.h"
#include "features/production/orders_page.h"
#include "features/quotes/editor/quote_editor_page.h"
#include "features/quotes/list/quotes_page.h"
#include "features/stock/stock_page.h"
#include "features/team/team_page.h"

namespace tesmaro {

QWidget *ModulePages::dashboard(DashboardPage::Config config) {
    return new DashboardPage(std::move(config));
}

QWidget *ModulePages::configurator(Action onClose) {
    // A position of its own, outside any quote: nothing to save, costs shown, the usual VAT.
    return new ConfiguratorPage({.vatPercent = 18,
                                 .extraIds = {},
                                 .initialQty = 1,
                                 .onClose = std::move(onClose),
                                 .showCosts = true});
}

QWidget *ModulePages::quotes(Repo repo, Company company, Open onOpen) {
    // Just the answer of canMakeQuotes() goes in, not the company, so the page is told the right
    // as it stood at this call.
    return new QuotesPage(std::move(repo), std::move(onOpen), company.canMakeQuotes());
}

QWidget *ModulePages::quoteEditor(Repo repo, Company company, QString quoteId, Action onBack, Open onOrder) {
    // The designators have to keep the order in which the config struct declares its fields, as
    // C++20 rejects any other.
    return new QuoteEditorPage({.repo = std::move(repo),
                                .company = std::move(company),
                                .quoteId = std::move(quoteId),
                                .onBack = std::move(onBack),
                                .onOrder = std::move(onOrder)});
}

QWidget *ModulePages::customers(Repo repo, Company company, std::function<QCoro::Task<>(Customer)> onNewQuote) {
    // A role that makes no quotes keeps no customers either: the list to read.
    return new CustomersPage(std::move(repo), company.canMakeQuotes() ? std::move(onNewQuote) : CustomersPage::NewQuote());
}

QWidget *ModulePages::orders(Repo repo, Open onOpen) {
    return new OrdersPage(std::move(repo), std::move(onOpen));
}

QWidget *ModulePages::order(Repo repo, Company company, QString orderId, Action onBack) {
    return new OrderPage(
        {.repo = std::move(repo), .company = std::move(company), .orderId = std::move(orderId), .onBack = std::move(onBack)});
}

QWidget *ModulePages::stock(Repo repo, Company company, std::shared_ptr<const Catalog> catalog) {
    return new StockPage({.repo = std::move(repo), .company = std::move(company), .catalog = std::move(catalog)});
}

// The tab number is passed on unchecked, so the caller has to keep to the values named in the
// header; 1 asks for the site measurements.
QWidget *ModulePages::fieldHub(int tab, Repo repo, Company company, Open onOpenQuote, std::function<void(int)> onTab) {
    return new FieldHub({.tab = tab,
                         .repo = std::move(repo),
                         .company = std::move(company),
                         .onOpenQuote = std::move(onOpenQuote),
                         .onTab = std::move(onTab)});
}

QWidget *ModulePages::finance(Repo repo, Company company) {
    return new FinancePage(std::move(repo), std::move(company));
}

// The pointer is to a const catalogue, so the page cannot edit the shared object through it;
// changed data reaches the page as another object, by way of catalogReloaded().
QWidget *ModulePages::catalog(int tab, Repo repo, Company company, std::shared_ptr<const Catalog> catalog,
                              AsyncAction onChanged) {
    return new CatalogPage({.tab = tab,
                            .repo = std::move(repo),
                            .company = std::move(company),
                            .catalog = std::move(catalog),
                            .onChanged = std::move(onChanged)});
}

// Tries the catalogue page first and the stock page second, and stops at the first one found. A
// body that holds neither is left as it is.
void ModulePages::catalogReloaded(QWidget *body, std::shared_ptr<const Catalog> catalog) {
    // qobject_cast accepts null, but the findChild() calls below would be made through the null
    // pointer.
    if (body == nullptr) return;
    auto *page = qobject_cast<CatalogPage *>(body);
    // findChild() searches the descendants of `body` at any depth but not `body` itself, which is
    // why the cast comes first.
    if (page == nullptr) page = body->findChild<CatalogPage *>();
    if (page != nullptr) {
        page->setCatalog(std::move(catalog));
        // The catalogue pointer has been given away by the move above, so going on could hand a
        // stock page an empty one.
        return;
    }
    auto *stock = qobject_cast<StockPage *>(body);
    if (stock == nullptr) stock = body->findChild<StockPage *>();
    if (stock != nullptr) stock->setCatalog(std::move(catalog));
}

QWidget *ModulePages::team(Repo repo, Company company) {
    return new TeamPage(std::move(repo), std::move(company));
}

// The token is all that tells the page which quote is meant; no repository or company goes in with
// it.
QWidget *ModulePages::portal(QString token, Lang lang, std::function<void(Lang)> onLang) {
    return new PortalPage(std::move(token), lang, std::move(onLang));
}

QWidget *ModulePages::admin(AsyncAction onSignOut, QString email) {
    return new AdminPage({.onSignOut = std::move(onSignOut), .email = std::move(email)});
}

QWidget *ModulePages::fieldWorkerHome(AsyncAction onDeleteAccount, Repo repo, Company company, AsyncAction onSignOut,
                                      Lang lang, std::function<void(Lang)> onLang, AppSession *session) {
    return new FieldWorkerHome({.onDeleteAccount = std::move(onDeleteAccount),
                                .repo = std::move(repo),
                                .company = std::move(company),
                                .onSignOut = std::move(onSignOut),
                                .lang = lang,
                                .onLang = std::move(onLang),
                                .session = session});
}

} // namespace tesmaro
