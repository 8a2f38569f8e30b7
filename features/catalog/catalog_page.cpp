/*
 * Switches between six catalogue tabs and sends changes to their rows through one path. _tab
 * decides the header's buttons, the body and the editor that opens. editRow and runImport hand an
 * action to save, which awaits it and then onChanged, raises _reloads and shows a toast. Loader
 * tabs (1, 2 and 5) refresh when the counter changes their key, while tabs 0, 3 and 4 are made
 * anew by setCatalog. Coroutines hold the page in a QPointer and test it after waiting, because it
 * may be destroyed meanwhile.
 */
#include "features/catalog/catalog_page.h"

#include "features/catalog/article_import.h"
#include "features/catalog/articles_tab.h"
#include "features/catalog/catalog_cancelled.h"
#include "features/catalog/colors_tab.h"
#include "features/catalog/company_tab.h"
#include "features/catalog/glass_tab.h"
#include "features/catalog/norms_tab.h"
#include "features/catalog/systems_tab.h"
#include "l10n/strings_scope.h"
#include "shared/loader_base.h"
#include "shared/refusal_text.h"
#include "shared/show_form.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_scroll_area.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmaro {
namespace {

// The position of a label is the tab's index in every switch on _tab, so a reordered or added tab
// must be changed there and in kTabCount too.
QStringList catalogTabLabels(const S &s) {
    return {s.t(QStringLiteral("Profile dhe artikuj"), QStringLiteral("Profiles and articles"),
                QStringLiteral("Profili i artikli")),
            s.glass(),
            s.t(QStringLiteral("Ngjyrat"), QStringLiteral("Colours"), QStringLiteral("Boje")),
            s.t(QStringLiteral("Sistemet"), QStringLiteral("Systems"), QStringLiteral("Sistemi")),
            s.t(QStringLiteral("Normativa"), QStringLiteral("Norms"), QStringLiteral("Normativ")),
            s.t(QStringLiteral("Kompania"), QStringLiteral("Company"), QStringLiteral("Firma"))};
}

// The label of the header's button that opens a tab's editor for a new row; none on tab 5.
std::optional<QString> catalogNewLabel(const S &s, int tab) {
    switch (tab) {
    case 0: return s.t(QStringLiteral("Artikull i ri"), QStringLiteral("New article"), QStringLiteral("Novi artikal"));
    case 1: return s.t(QStringLiteral("Xham i ri"), QStringLiteral("New glass"), QStringLiteral("Novo staklo"));
    case 2: return s.t(QStringLiteral("Ngjyrë e re"), QStringLiteral("New colour"), QStringLiteral("Nova boja"));
    case 3: return s.t(QStringLiteral("Sistem i ri"), QStringLiteral("New system"), QStringLiteral("Novi sistem"));
    case 4: return s.t(QStringLiteral("Rregull i ri"), QStringLiteral("New rule"), QStringLiteral("Novo pravilo"));
    default: return std::nullopt;
    }
}

// Whether the backend refused a row because its key is taken.
bool catalogIsDuplicate(const std::exception &error) {
    // A case-sensitive search in the message text, so it depends on the wording of the error.
    return QString::fromUtf8(error.what()).contains(QLatin1String("duplicate"));
}

} // namespace

// _config is declared before _tab and so is initialised first; the clamp can therefore read
// _config.tab after config was moved from. A tab of 9 becomes 5, and -1 becomes 0.
CatalogPage::CatalogPage(Config config, QWidget *parent)
    : TabbedPage(QStringLiteral("catalog"), parent), _config(std::move(config)),
      _tab(std::clamp(_config.tab, 0, kTabCount - 1)) {}

bool CatalogPage::canManage() const {
    return _config.company.canManageCompany();
}

void CatalogPage::setCatalog(std::shared_ptr<const Catalog> catalog) {
    // Compares pointers, not contents: handing over the same object again rebuilds nothing, and
    // null keeps the present catalogue.
    if (!catalog || catalog == _config.catalog) return;
    _config.catalog = std::move(catalog);
    // The tabs that load their own rows read the catalogue at their next load (the save
    // wrapper's counter starts it); the others show the catalogue and are made anew.
    if (bodyTab() == 0 || bodyTab() == 3 || bodyTab() == 4) {
        // Made anew on the same tab: the list stays where the user scrolled it.
        const bool sameTab = bodyTab() == _tab;
        forgetBody();
        rebuildBody(sameTab);
    }
}

void CatalogPage::selectTab(int tab) {
    // Clamping comes before the comparison, so asking for tab 8 while tab 5 is shown changes
    // nothing.
    tab = std::clamp(tab, 0, kTabCount - 1);
    if (tab == _tab) return;
    _tab = tab;
    rebuild();
}

void CatalogPage::setSystemFilter(std::optional<QString> filter) {
    if (filter == _filter) return;
    _filter = std::move(filter);
    // On another tab the filter is just stored, since the body on screen does not list articles.
    if (_tab == 0) {
        forgetBody();
        rebuildBody();
    }
}

void CatalogPage::rebuild() {
    // Before the page is built, a change of tab is only remembered in _tab.
    if (!built()) return;
    rebuildHeader();
    showTabs(catalogTabLabels(StringsX::s(this)), _tab, [this](int index) { selectTab(index); });
    rebuildBody();
}

void CatalogPage::rebuildHeader() {
    const S s = StringsX::s(this);
    std::vector<QWidget *> actions;
    if (canManage()) {
        if (_tab == 0) {
            for (QWidget *button : ArticlesTab::headerActions(this)) actions.push_back(button);
        }
        // The primary button comes last, after the article buttons of tab 0. The company tab has
        // no label and so gets no button.
        if (const auto label = catalogNewLabel(s, _tab)) {
            auto *add = new VButton({.label = *label,
                                     .onPressed = [this] { openNew(); },
                                     .kind = VButtonKind::primary,
                                     .icon = VIcons::plus()});
            add->setObjectName(QStringLiteral("new"));
            actions.push_back(add);
        }
    }
    setHeader(s.t(QStringLiteral("Katalogu dhe cilësimet"), QStringLiteral("Catalogue and settings"),
                  QStringLiteral("Katalog i podešavanja")),
              std::move(actions));
}

// The counter is part of the key, so a successful save turns "g3" into "g4" and the glass loader
// fetches again. Tabs 0, 3 and 4 are built without a key.
QString CatalogPage::loaderKey() const {
    switch (_tab) {
    case 1: return QStringLiteral("g%1").arg(_reloads);
    case 2: return QStringLiteral("c%1").arg(_reloads);
    case 5: return QStringLiteral("co%1").arg(_reloads);
    default: return {};
    }
}

QWidget *CatalogPage::makeTabContent() {
    switch (_tab) {
    case 0: return ArticlesTab::build(this);
    case 1: return GlassTab::build(this, loaderKey());
    case 2: return ColorsTab::build(this, loaderKey());
    case 3: return SystemsTab::build(this);
    case 4: return NormsTab::build(this);
    default: return CompanyTab::build(this, loaderKey());
    }
}

void CatalogPage::rebuildBody(bool keepPlace) {
    if (scroll() == nullptr || !built()) return;
    const bool loaderTab = _tab == 1 || _tab == 2 || _tab == 5;
    if (loaderTab && bodyTab() == _tab && _loader != nullptr) {
        // Same tab: a new counter loads again in place; the same one changes nothing.
        _loader->setKey(loaderKey());
        return;
    }
    // Read before startBody begins the replacement. A switch to another tab starts at the top
    // unless keepPlace is set.
    const int keptScroll = bodyTab() == _tab || keepPlace ? scroll()->verticalScrollBar()->value() : 0;
    QVBoxLayout *column = startBody();
    QWidget *body = makeTabContent();
    // Null when the tab's widget is no LoaderBase, so _loader does not keep pointing at the loader
    // of an earlier body.
    _loader = qobject_cast<LoaderBase *>(body);
    column->addWidget(body);
    QWidget *content = showBody(column, _tab);
    if (keptScroll > 0) {
        // A scroll bar limits setValue to its range, so the content needs its full height before
        // the old position is put back.
        content->adjustSize();
        scroll()->verticalScrollBar()->setValue(keptScroll);
    }
}

void CatalogPage::openNew() {
    QPointer<CatalogPage> self(this);
    switch (_tab) {
    case 0: ArticlesTab::edit(self, std::nullopt); break;
    case 1: GlassTab::edit(self, std::nullopt); break;
    case 2: ColorsTab::edit(self, std::nullopt); break;
    case 3: SystemsTab::edit(self, std::nullopt); break;
    case 4: NormsTab::edit(self, std::nullopt); break;
    default: break;
    }
}

QCoro::Task<> CatalogPage::runImport() {
    // The flag is tested and set before the first co_await, so a second press cannot slip in
    // between.
    if (_importing) co_return;
    QPointer<CatalogPage> self(this);
    _importing = true;
    rebuildHeader();
    // The import works on this copy even if setCatalog replaces the page's catalogue while it
    // runs.
    const std::shared_ptr<const Catalog> catalog = _config.catalog;
    const bool costs = canSeeCosts();
    const Repo repo = _config.repo;
    Action action = [self, catalog, costs, repo]() -> QCoro::Task<> {
        const bool written = co_await ArticleImport::importArticles(self.data(), catalog, costs, repo);
        // Nothing was written, so the exception makes save skip the catalogue reload and the
        // "Saved" toast.
        if (!written) throw CatalogCancelled();
    };
    co_await save(std::move(action));
    // save reports a failed import as a result instead of throwing it, so the flag is cleared and
    // the header redrawn after a failure too.
    if (!self) co_return;
    _importing = false;
    rebuildHeader();
}

QCoro::Task<> CatalogPage::saveTemplate() {
    QPointer<CatalogPage> self(this);
    const S s = StringsX::s(this);
    try {
        co_await ArticleImport::downloadImportTemplate();
    } catch (const std::exception &) {
        // Only a failure is reported; a successful download shows no toast and reloads nothing, as
        // no catalogue data changed.
        if (self) showVToast(this, s.somethingWrong(), true);
    }
}

QCoro::Task<> CatalogPage::editRow(std::vector<F> fields, QString title, FormOptions options, bool isNew, Change change) {
    QPointer<CatalogPage> self(this);
    // Drawn once, outside the loop, so each retry sends the same id.
    const std::string newId = isNew ? Repo::newId().toStdString() : std::string();
    for (;;) {
        const std::optional<QVariantMap> form = co_await showForm(this, fields, title, options);
        if (!form || !self) co_return;
        // change runs before save is entered, outside its try block. Work that can fail belongs in
        // the Action it returns, not in change itself.
        const bool saved = co_await save(change(*form, newId));
        // A failed edit of an existing row ends here after its toast; only a new row gets its form
        // back. A cancelled action counts as saved and ends the loop too.
        if (saved || !isNew || !self) co_return;
        options.initial = *form;
    }
}

QCoro::Task<bool> CatalogPage::save(Action action) {
    QPointer<CatalogPage> self(this);
    // Copied into the coroutine's frame: the page may be destroyed while the reload is awaited,
    // and a lambda coroutine reads its captures from the function object, which must outlive the
    // wait. The by-value action parameter serves the same purpose.
    const Action onChanged = _config.onChanged;
    const S s = StringsX::s(this);
    try {
        co_await action();
        // The reload is awaited before the counter grows, so the loaders fetch after the new
        // catalogue has been handed over. An exception from it is reported like one from the
        // action.
        if (onChanged) co_await onChanged();
        if (!self) co_return true;
        ++_reloads;
        if (_tab == 1 || _tab == 2 || _tab == 5) rebuildBody();
        showVToast(this, s.saved());
    } catch (const CatalogCancelled &) {
    } catch (const std::exception &error) {
        if (!self) co_return false;
        QString text = s.somethingWrong() + QLatin1Char(' ');
        if (catalogIsDuplicate(error)) {
            text += s.t(QStringLiteral("(kodi ekziston)"), QStringLiteral("(code exists)"), QStringLiteral("(šifra postoji)"));
        }
        // The text from refusalText wins; the general text, with or without "(code exists)", is
        // used only when it has none.
        showVToast(this, refusalText(s, error).value_or(text), true);
        co_return false;
    }
    // Reached after a success and after a cancellation, whose handler is empty and must stay ahead
    // of the std::exception one, its base class.
    co_return true;
}

} // namespace tesmaro
