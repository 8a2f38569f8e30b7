#pragma once

#include "app/company.h"
#include "data/records/customer.h"
#include "data/repo.h"
#include "features/dashboard/dashboard_page.h"
#include "data/catalog/catalog.h"
#include "l10n/lang.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace tesmaro {

class AppSession;

// Every screen that the root view shows for a module or for a kind of user is made here, and only
// here.
// Each function answers a new widget without a parent; the caller takes it.
struct ModulePages {
    using Open = std::function<void(QString id)>;
    using Action = std::function<void()>;
    using AsyncAction = std::function<QCoro::Task<>()>;

    // Module 0.
    [[nodiscard]] static QWidget *dashboard(DashboardPage::Config config);
    // A stand-alone configurator of one new position; `onClose` empty: no close button.
    [[nodiscard]] static QWidget *configurator(Action onClose);
    // Module 1: the quote list, and the editor of one quote.
    [[nodiscard]] static QWidget *quotes(Repo repo, Company company, Open onOpen);
    [[nodiscard]] static QWidget *quoteEditor(Repo repo, Company company, QString quoteId, Action onBack,
                                              Open onOrder);
    // Module 2.
    [[nodiscard]] static QWidget *customers(Repo repo, Company company, std::function<QCoro::Task<>(Customer)> onNewQuote);
    // Module 3: the order list, and one order.
    [[nodiscard]] static QWidget *orders(Repo repo, Open onOpen);
    [[nodiscard]] static QWidget *order(Repo repo, Company company, QString orderId, Action onBack);
    // Module 4.
    [[nodiscard]] static QWidget *stock(Repo repo, Company company, std::shared_ptr<const Catalog> catalog);
    // Module 5 on its tab (0 agenda, 1 site measurements); `onTab` hears the hub's own switch.
    [[nodiscard]] static QWidget *fieldHub(int tab, Repo repo, Company company, Open onOpenQuote,
                                           std::function<void(int)> onTab = {});
    // Module 6.
    [[nodiscard]] static QWidget *finance(Repo repo, Company company);
    // Module 7 on its tab; `onChanged` is awaited after each save.
    [[nodiscard]] static QWidget *catalog(int tab, Repo repo, Company company, std::shared_ptr<const Catalog> catalog,
                                          AsyncAction onChanged);
    // Hands the catalogue or stock page inside `body` (if any) the catalogue reloaded after a save,
    // instead of making the page anew: it keeps its tab, filter and scroll position.
    static void catalogReloaded(QWidget *body, std::shared_ptr<const Catalog> catalog);
    // Module 8.
    [[nodiscard]] static QWidget *team(Repo repo, Company company);
    // The public customer portal of one quote; needs no sign-in.
    [[nodiscard]] static QWidget *portal(QString token, Lang lang, std::function<void(Lang)> onLang);
    // The console of the service's operators.
    [[nodiscard]] static QWidget *admin(AsyncAction onSignOut, QString email);
    // The only screen of users with the role "field"; `session` leaves the company.
    [[nodiscard]] static QWidget *fieldWorkerHome(AsyncAction onDeleteAccount, Repo repo, Company company,
                                                  AsyncAction onSignOut, Lang lang, std::function<void(Lang)> onLang,
                                                  AppSession *session = nullptr);
};

} // namespace tesmaro
