/*
 * Shows the customers as a searchable table and starts the dialogs and quotes that act on them.
 * Nothing is built before the first show; after that, a new search text or a reload changes the
 * loader's key, while a change of layout or language only hands it a new builder for the customers
 * it already has. The optional quote callback also decides whether customers can be created or
 * edited here. Handlers and coroutines can outlive the page, so they hold it through a QPointer
 * and test that before use.
 */
#include "features/customers/customers_page.h"

#include "core/v_text.h"
#include "features/customers/customer_name_cell.h"
#include "features/customers/show_customer_dialog.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/module_icons.h"
#include "shared/page_header.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_search_field.h"
#include "shared/v_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kCustomersWidePadding = 24;
constexpr int kCustomersNarrowPadding = 16;
constexpr int kCustomersSearchTop = 16;
constexpr int kCustomersSearchBottom = 12;
constexpr int kCustomersListBottom = 24;

const QString kCustomersNoValue = QStringLiteral("–");

// A text cell on one line, cut with an ellipsis; "–" when there is no value.
VLabel *customerTextCell(const std::optional<std::string> &value) {
    // Trimmed before the test, so a value of blanks only shows the dash as well.
    const QString text = value.has_value() ? QString::fromStdString(*value).trimmed() : QString();
    auto *cell = new VLabel(text.isEmpty() ? kCustomersNoValue : text, VText::body, &VColors::text);
    cell->setMaxLines(1);
    cell->setSizePolicy(QSizePolicy::Expanding, cell->sizePolicy().verticalPolicy());
    return cell;
}

QString newQuoteLabel(const S &s) {
    return s.t(QStringLiteral("Ofertë e re"), QStringLiteral("New quote"), QStringLiteral("Nova ponuda"));
}

} // namespace

CustomersPage::CustomersPage(Repo repo, NewQuote onNewQuote, QWidget *parent)
    : QWidget(parent), _repo(std::move(repo)), _onNewQuote(std::move(onNewQuote)) {
    setObjectName(QStringLiteral("customersPage"));
    // Only the empty column is made here; build() fills it. Its margins are zero because the
    // search row and the list view set their own side padding.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

QString CustomersPage::identity() const {
    // The number holds no bar, so the last one always divides the two parts: a search for "a|1"
    // with no reload gives "a|1|0", which no other state shares.
    return _search + u'|' + QString::number(_reloads);
}

int CustomersPage::sidePadding() const {
    return _compact ? kCustomersNarrowPadding : kCustomersWidePadding;
}

bool CustomersPage::followWidth() {
    // Measures the window, not the page, so anything beside the page counts too. At 700 px the
    // layout is still wide; at 699 it is compact.
    const bool compact = window()->width() < kCompactWidth;
    if (compact == _compact) return false;
    _compact = compact;
    return true;
}

void CustomersPage::build() {
    _built = true;
    (void)followWidth();
    // The constructor installs a QVBoxLayout and nothing here replaces it, so this cast, and the
    // one in buildHeader(), hold.
    auto *column = static_cast<QVBoxLayout *>(layout());

    _searchRow = new QWidget(this);
    auto *row = new QHBoxLayout(_searchRow);
    row->setSpacing(0);
    column->addWidget(_searchRow);

    QPointer<CustomersPage> self(this);
    // The load function keeps its own copy of the repository and reads _search when it runs, so it
    // asks for the text of that moment and not the text at build time.
    const Repo repo = _repo;
    _list = new List([self, repo]() { return repo.customers(self ? self->_search : QString()); }, builder(), identity(),
                     this);
    _list->setObjectName(QStringLiteral("customersList"));
    column->addWidget(_list, 1);

    // The header inserts itself at index 0 and so lands above the row and list added before it.
    // The search comes after both: it fills _searchRow, and its change handler uses _list.
    buildHeader();
    buildSearch();
}

void CustomersPage::buildHeader() {
    const S s = StringsX::s(this);
    QPointer<CustomersPage> self(this);
    std::vector<QWidget *> actions;
    if (_onNewQuote) {
        auto *add = new VButton({.label = s.newCustomer(),
                                 .onPressed = [self] { if (self) self->edit(std::nullopt); },
                                 .kind = VButtonKind::primary,
                                 .icon = VIcons::plus(),
                                 // Only shown: the page binds no key of its own.
                                 .shortcut = _compact ? QString() : QStringLiteral("N")});
        add->setObjectName(QStringLiteral("customersNew"));
        actions.push_back(add);
    }
    auto *header = new PageHeader({.title = s.mCustomers(), .actions = std::move(actions)});
    header->setObjectName(QStringLiteral("customersHeader"));
    // deleteLater() frees the old header only once control is back in the event loop. Hiding it
    // first keeps two headers from showing together until then.
    if (_header != nullptr) {
        _header->hide();
        _header->deleteLater();
    }
    _header = header;
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
}

void CustomersPage::buildSearch() {
    const S s = StringsX::s(this);
    // Read before hide(), which takes the focus away. The new field gets it back at the end, so a
    // change of language does not interrupt typing.
    const bool hadFocus = _searchField != nullptr && _searchField->hasFocus();
    if (_searchField != nullptr) {
        _searchField->hide();
        _searchField->deleteLater();
    }
    QPointer<CustomersPage> self(this);
    auto *field = new VSearchField({.hint = s.searchCustomers(),
                                    .onChanged = [self](const QString &text) {
                                        if (self) self->searchFor(text);
                                    }});
    field->setObjectName(QStringLiteral("customersSearch"));
    field->setMaximumWidth(kSearchWidth);
    // Refills the new field from the page's own text, so it still shows the filter that the list
    // is using.
    field->setText(_search);
    _searchField = field;
    // Empties the row, or each rebuild would leave another stretch behind. Deleting a layout item
    // does not delete its widget, so the old field still goes through deleteLater().
    auto *row = static_cast<QHBoxLayout *>(_searchRow->layout());
    while (QLayoutItem *item = row->takeAt(0)) delete item;
    row->setContentsMargins(sidePadding(), kCustomersSearchTop, sidePadding(), kCustomersSearchBottom);
    // The field grows up to kSearchWidth; the stretch behind it takes the rest of a wide row.
    row->addWidget(field, 1);
    row->addStretch(0);
    if (hadFocus) field->focusInput();
}

void CustomersPage::searchFor(const QString &text) {
    // At once, at every change: no delay, no minimum length.
    _search = text;
    _list->setKey(identity());
}

void CustomersPage::reload() {
    // After an edit the search text is the same, so the counter has to make the key new: "ana|2"
    // becomes "ana|3" and the list loads again.
    ++_reloads;
    _list->setKey(identity());
}

// Creates a customer when given none, otherwise edits the given one. A stored change reloads the
// list by one of two ways, not both: the dialog answers with the customer, or, if it was closed
// during the write, answers nothing and calls `late` afterwards.
QCoro::Task<> CustomersPage::edit(std::optional<Customer> customer) {
    QPointer<CustomersPage> self(this);
    // Closed while a save or delete was under way: the list loads again once it is done.
    std::function<void()> late = [self] {
        if (self) self->reload();
    };
    // The page can be destroyed during this wait, so `self` is tested before any member is touched
    // again.
    const std::optional<Customer> changed = co_await showCustomerDialog(this, _repo, std::move(customer), std::move(late));
    // Saved or deleted: the list loads again.
    if (!self || !changed.has_value()) co_return;
    reload();
}

// Both parameters are taken by value because the coroutine outlives the press that started it; a
// reference could dangle after the first suspension.
QCoro::Task<> CustomersPage::newQuote(Customer customer, QPointer<VButton> button) {
    // One quote at a time: a double click, or a press on another row meanwhile, makes no second.
    if (_quoteStarting || !_onNewQuote) co_return;
    QPointer<CustomersPage> self(this);
    const NewQuote start = _onNewQuote; // the page may close while the quote is made
    _quoteStarting = true;
    if (button) button->setBusy(true);
    try {
        co_await start(std::move(customer));
    } catch (const std::exception &) {
        // The callback's own business: the root view shows its toast.
    }
    if (!self) co_return;
    // Reached after a caught failure too; otherwise the flag would stay set and block every later
    // quote. The button is tested apart from the page, since a rebuilt list may have replaced its
    // row during the wait.
    _quoteStarting = false;
    if (button) button->setBusy(false);
}

// Makes a fresh builder for the loader. It keeps no layout or language of its own: listView()
// reads both when it runs, so handing over a new builder is enough to redraw. If the page is gone,
// it returns an empty widget, not null.
CustomersPage::List::Builder CustomersPage::builder() {
    QPointer<CustomersPage> self(this);
    return [self](QWidget *, const std::vector<Customer> &customers, std::function<void()>) -> QWidget * {
        return self ? self->listView(customers) : new QWidget;
    };
}

QWidget *CustomersPage::listView(const std::vector<Customer> &customers) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // No top margin: the search row above already ends with its own bottom margin.
    column->setContentsMargins(sidePadding(), 0, sidePadding(), kCustomersListBottom);
    column->setSpacing(0);
    if (customers.empty()) {
        // One part of the free height goes above and two below, so the message sits higher than
        // the middle: 300 px free leaves 100 above and 200 below.
        column->addStretch(1);
        column->addWidget(emptyList());
        column->addStretch(2);
    } else {
        // A full list is the only sign that more may exist, so a company with exactly the limit
        // gets the note as well.
        if (customers.size() >= static_cast<std::size_t>(Repo::kCustomersLimit)) {
            column->addWidget(capNote());
            column->addSpacing(12);
        }
        column->addWidget(table(customers));
        column->addStretch(1);
    }
    auto *scroll = new VScrollArea;
    scroll->setObjectName(QStringLiteral("customersScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setContent(content);
    return scroll;
}

// The list stops at the newest customers: it says so, and how to reach the others.
QWidget *CustomersPage::capNote() {
    const S s = StringsX::s(this);
    const QString n = QString::number(Repo::kCustomersLimit);
    const QString text =
        _search.isEmpty()
            ? s.t(QStringLiteral("Shfaqen %1 klientët më të rinj. Kërkoni për të gjetur të tjerët.").arg(n),
                  QStringLiteral("Showing the newest %1 customers. Search to find the others.").arg(n),
                  QStringLiteral("Prikazano je %1 najnovijih kupaca. Pretražite da nađete ostale.").arg(n))
            : s.t(QStringLiteral("Shfaqen %1 më të rinjtë që përputhen. Shkruani më shumë për t'i ngushtuar.").arg(n),
                  QStringLiteral("Showing the newest %1 that match. Type more to narrow the search.").arg(n),
                  QStringLiteral("Prikazano je %1 najnovijih koji odgovaraju. Upišite više da suzite pretragu.").arg(n));
    auto *note = new VLabel(text, VText::bodyS, &VColors::textMuted);
    note->setObjectName(QStringLiteral("listCapNote"));
    return note;
}

QWidget *CustomersPage::emptyList() {
    const S s = StringsX::s(this);
    EmptyState::Config config{.title = s.noCustomers(), .icon = ModuleIcons::of(2)};
    // A search that found nothing needs no invitation to add a first customer.
    if (_search.isEmpty() && _onNewQuote) {
        QPointer<CustomersPage> self(this);
        auto *add = new VButton({.label = s.newCustomer(),
                                 .onPressed = [self] { if (self) self->edit(std::nullopt); },
                                 .kind = VButtonKind::primary,
                                 .icon = VIcons::plus()});
        add->setObjectName(QStringLiteral("customersEmptyNew"));
        // Set together, inside the test: after a search, or without the quote callback, the empty
        // state has its title and icon only.
        config.body = s.noCustomersBody();
        config.action = add;
    }
    auto *empty = new EmptyState(std::move(config));
    empty->setObjectName(QStringLiteral("customersEmpty"));
    return empty;
}

// Columns and cells are added under the same two conditions and in the same order, and must stay
// that way or cells end up under the wrong heading. Wide gives name, phone, city and email, plus
// the quote button when `writes` is true: five columns, or four without it. Compact gives two.
QWidget *CustomersPage::table(const std::vector<Customer> &customers) {
    const S s = StringsX::s(this);
    std::vector<VCol> columns{{.label = s.name(), .flex = 3}, {.label = s.phone(), .flex = 2}};
    const bool writes = static_cast<bool>(_onNewQuote);
    if (!_compact) {
        columns.push_back({.label = s.city(), .flex = 2});
        columns.push_back({.label = s.email(), .flex = 3});
    }
    if (!_compact && writes) {
        // 120 px, or as wide as the button needs in this language: a cut caption would read
        // "New quo…".
        const VButton measure({.label = newQuoteLabel(s), .kind = VButtonKind::ghost, .icon = ModuleIcons::of(1)});
        // The measuring button is never shown and dies with this block. Its label, kind and icon
        // must match those of the row buttons below, or the width no longer fits them. A hint of
        // 150 gives 150, one of 90 gives 120.
        columns.push_back({.label = QString(), .width = double(std::max(kQuoteColumn, measure.sizeHint().width()))});
    }
    const QString business = s.business();
    std::vector<VTable::Row> rows;
    rows.reserve(customers.size());
    for (const Customer &customer : customers) {
        VTable::Row row{new CustomerNameCell(customer, business), customerTextCell(customer.phone)};
        if (!_compact) {
            row.push_back(customerTextCell(customer.city));
            row.push_back(customerTextCell(customer.email));
        }
        if (!_compact && writes) {
            auto *quote = new VButton({.label = newQuoteLabel(s), .kind = VButtonKind::ghost, .icon = ModuleIcons::of(1)});
            quote->setObjectName(QStringLiteral("customerNewQuote"));
            QPointer<VButton> pressed(quote);
            QPointer<CustomersPage> self(this);
            // Copies the customer, because `customers` is a reference that need not live until the
            // press. `pressed` is a QPointer, so newQuote() can mark this very button busy and
            // notice when it is gone.
            quote->setOnPressed([self, pressed, customer] {
                if (self) self->newQuote(customer, pressed);
            });
            row.push_back(quote);
        }
        rows.push_back(std::move(row));
    }
    QPointer<CustomersPage> self(this);
    // Rows are made in the order of `customers`, so a row's index finds its customer in the copy
    // kept here. Without `writes`, pressing a row does nothing.
    auto *view = new VTable(std::move(columns), std::move(rows), [self, customers, writes](int index) {
        if (self && writes && index >= 0 && index < static_cast<int>(customers.size())) {
            self->edit(customers[static_cast<std::size_t>(index)]);
        }
    });
    view->setObjectName(QStringLiteral("customersTable"));
    return view;
}

// Qt sends this at each show, not just the first. The _built test keeps the search text and the
// loaded list when the page is hidden and shown again.
void CustomersPage::showEvent(QShowEvent *event) {
    // Built when first shown, so that the texts follow the language of the screen it is on.
    if (!_built) build();
    QWidget::showEvent(event);
}

void CustomersPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // followWidth() comes last so that it runs only on a built page; build() calls it itself. A
    // resize that stays on one side of kCompactWidth ends here. It must also run before
    // buildHeader(), which reads _compact for the key hint.
    if (!_built || !followWidth()) return;
    buildHeader();
    // The search field itself is kept, with its text, cursor and focus; only the margins around it
    // depend on the layout.
    static_cast<QHBoxLayout *>(_searchRow->layout())
        ->setContentsMargins(sidePadding(), kCustomersSearchTop, sidePadding(), kCustomersSearchBottom);
    // The loaded list again in the other layout, without loading it again.
    _list->setBuilder(builder());
}

void CustomersPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Before the first show there is nothing to translate: build() picks up the language current
    // at that time.
    if (event->type() != QEvent::LanguageChange || !_built) return;
    // The widgets were given their words when made, so they are made again. The key is left alone,
    // so the customers already loaded are drawn in the new language.
    buildHeader();
    buildSearch();
    _list->setBuilder(builder());
}

} // namespace tesmaro
