#pragma once

#include "app/company.h"
#include "data/catalog/catalog.h"
#include "data/repo.h"
#include "shared/f.h"
#include "shared/form_options.h"
#include "shared/tabbed_page.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tesmaro {

class LoaderBase;

// Module 7, "Catalogue and settings": six tabs (articles, glass, colours, systems, norms,
// company). Owners and admins change things; every change goes through one save wrapper, which
// awaits the root view's catalogue reload and reports the outcome. The page keeps its tab, the
// articles' system filter and its reload counter when the reloaded catalogue is handed to it.
class CatalogPage : public TabbedPage {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    struct Config {
        int tab = 0;
        Repo repo;
        Company company;
        std::shared_ptr<const Catalog> catalog;
        Action onChanged; // reloads the catalogue (and the session); hands the page its new catalogue
    };

    static constexpr int kTabCount = 6;

    explicit CatalogPage(Config config, QWidget *parent = nullptr);

    // The catalogue after a reload: the tabs that show it are made anew, nothing else changes.
    void setCatalog(std::shared_ptr<const Catalog> catalog);
    [[nodiscard]] const std::shared_ptr<const Catalog> &catalog() const { return _config.catalog; }
    [[nodiscard]] const Repo &repo() const { return _config.repo; }
    [[nodiscard]] const Company &company() const { return _config.company; }

    [[nodiscard]] int tab() const { return _tab; }
    void selectTab(int tab);
    // None: every article; empty: articles without a system; else a system id.
    [[nodiscard]] const std::optional<QString> &systemFilter() const { return _filter; }
    void setSystemFilter(std::optional<QString> filter);
    // Grows by one after every successful save; the tabs that load their own rows key on it.
    [[nodiscard]] int reloadCounter() const { return _reloads; }

    // Owner and admin change the catalogue.
    [[nodiscard]] bool canManage() const;
    // Owner, admin and accountant see purchase costs and margins.
    [[nodiscard]] bool canSeeCosts() const { return _config.company.canSeeCosts(); }
    // The roles without prices (production) see the catalogue without its selling prices.
    [[nodiscard]] bool seesPrices() const { return _config.company.seesPrices(); }

    // Runs a change: the action, then the catalogue reload, then the toast "Saved". A failure
    // shows the error toast (with "(code exists)" for a duplicate); CatalogCancelled ends it
    // silently. Never raises. Answers whether the change went through (a cancelled one counts).
    QCoro::Task<bool> save(Action action);

    // What a row's form changes: the action for the form's result, with the id of a new row
    // (empty when an existing row is edited).
    using Change = std::function<Action(const QVariantMap &form, const std::string &newId)>;
    // The form of one row through the save wrapper. A new row keeps one id over every press:
    // after a failed save its form comes back with what was typed, and a press after a lost
    // answer finds the row stored instead of storing a second one.
    QCoro::Task<> editRow(std::vector<F> fields, QString title, FormOptions options, bool isNew, Change change);

    // The article import is running: its button waits, so a second press imports nothing.
    [[nodiscard]] bool importing() const { return _importing; }
    // The article import inside the save wrapper (what "Import from Excel" does).
    QCoro::Task<> runImport();
    // Offers the import template in the save dialog (outside the save wrapper).
    QCoro::Task<> saveTemplate();

private:
    void rebuild() override;
    void rebuildHeader();
    // `keepPlace`: the new body keeps the scroll position of the one it replaces.
    void rebuildBody(bool keepPlace = false);
    [[nodiscard]] QWidget *makeTabContent();
    [[nodiscard]] QString loaderKey() const;
    void openNew();

    Config _config;
    int _tab;
    std::optional<QString> _filter;
    int _reloads = 0;
    bool _importing = false;

    QPointer<LoaderBase> _loader; // the body's loader on the glass, colours and company tabs
};

} // namespace tesmaro
