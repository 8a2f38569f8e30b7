/*
 * Shows the newest quotes as a table and lets the user open one or create a new one. The content
 * is built on the first show; the list then loads through the repo and calls back into the page to
 * turn the rows into widgets. A change of width class or language hands the list a fresh builder,
 * and an emptied outbox reloads it. Callbacks and coroutines can outlive the page, so they hold it
 * through a QPointer and check that before touching it.
 */
#include "features/quotes/list/quotes_page.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "data/offline.h"
#include "features/quotes/editor/pick_customer.h"
#include "features/quotes/list/quote_chip.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/error_text.h"
#include "shared/module_icons.h"
#include "shared/page_header.h"
#include "shared/quote_number_text.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"

#include <QEvent>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace tesmaro {
namespace {

// The fixed columns of the wide table add up to 120 + 110 + 140 + 130 = 500 px; the customer
// column is the only flexible one there.
constexpr int kQuotesWidePadding = 24;
constexpr int kQuotesNarrowPadding = 16;
constexpr int kQuotesNumberWidth = 120;
constexpr int kQuotesDateWidth = 110;
constexpr int kQuotesStatusWidth = 140;
constexpr int kQuotesTotalWidth = 130;

QString quotesNewLabel(const S &s) {
    return s.t(QStringLiteral("Ofertë e re"), QStringLiteral("New quote"), QStringLiteral("Nova ponuda"));
}

// One line cut with an ellipsis; `fill`: it takes its column's whole width.
VLabel *quotesLine(const QString &text, const VTextStyle &style, VColorRef color, bool fill = false) {
    auto *label = new VLabel(text, style, color);
    label->setMaxLines(1);
    // Only the horizontal policy changes; the label keeps its own vertical one.
    if (fill) label->setSizePolicy(QSizePolicy::Expanding, label->sizePolicy().verticalPolicy());
    return label;
}

// The customer's name (or "No customer", muted), the quote's title under it when it has one,
// and in the narrow table the status chip.
QWidget *quotesCustomerCell(QWidget *context, const S &s, const QuoteRow &quote, bool narrow) {
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("quoteCustomer"));
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (quote.customer.has_value()) {
        column->addWidget(quotesLine(QString::fromStdString(quote.customer->name), VText::weight(VText::body, 500),
                                     &VColors::text, true));
    } else {
        column->addWidget(quotesLine(s.noCustomer(), VText::weight(VText::body, 500), &VColors::textMuted, true));
    }
    // A title of nothing but spaces counts as none, so it leaves no blank second line.
    if (quote.title.has_value() && !QString::fromStdString(*quote.title).trimmed().isEmpty()) {
        column->addWidget(quotesLine(QString::fromStdString(*quote.title), VText::bodyS, &VColors::textMuted, true));
    }
    if (narrow) {
        column->addSpacing(4);
        column->addWidget(quoteChip(context, QString::fromStdString(quote.status)), 0, Qt::AlignLeft);
    }
    return cell;
}

} // namespace

QuotesPage::QuotesPage(Repo repo, Open onOpen, bool offerNew, QWidget *parent)
    : QWidget(parent), _repo(std::move(repo)), _onOpen(std::move(onOpen)), _offerNew(offerNew) {
    setObjectName(QStringLiteral("quotesPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Changes may already be waiting when the page is made; without this their sending would not
    // reload the list.
    _sendAwaited = Offline::instance().pendingCount() > 0;
    connect(&Offline::instance(), &Offline::changed, this, &QuotesPage::followOutbox);
}

// Reloads once per emptied outbox, not on each change: pending counts of 2, 1, 0 cause a single
// reload at 0, and a further signal at 0 does nothing until something has been pending again.
void QuotesPage::followOutbox() {
    if (Offline::instance().pendingCount() > 0) {
        _sendAwaited = true;
        return;
    }
    if (!_sendAwaited) return;
    _sendAwaited = false;
    // Sent: the backend now holds the user's quotes as they made them, numbers included.
    if (_list != nullptr) _list->reload();
}

// Updates the layout class and tells whether it flipped, so that callers rebuild only then. It
// measures the window, not the page; a window exactly kNarrowWidth wide counts as wide.
bool QuotesPage::followWidth() {
    const bool narrow = window()->width() < kNarrowWidth;
    if (narrow == _narrow) return false;
    _narrow = narrow;
    return true;
}

// The width class is settled first, because the builder reads _narrow when it lays out the rows.
// The loader captures its own copy of the repo, so it does not depend on the page being alive.
void QuotesPage::build() {
    _built = true;
    (void)followWidth();
    const Repo repo = _repo;
    _list = new List([repo]() { return repo.quotes(); }, builder(), QVariant(), this);
    _list->setObjectName(QStringLiteral("quotesList"));
    static_cast<QVBoxLayout *>(layout())->addWidget(_list, 1);
    buildHeader();
}

// Makes a "New quote" button, for the header or the empty state, and remembers it so that setBusy
// reaches it. A button made while a quote is being created starts out busy, as a rebuild can
// happen in the middle of that.
VButton *QuotesPage::newButton(const QString &name) {
    const S s = StringsX::s(this);
    QPointer<QuotesPage> self(this);
    auto *button = new VButton({.label = quotesNewLabel(s),
                                .onPressed = [self] { if (self) self->_new(); },
                                .kind = VButtonKind::primary,
                                .icon = VIcons::plus(),
                                .busy = _busy});
    button->setObjectName(name);
    // Rebuilds delete earlier buttons, which leaves null pointers here; dropping them keeps the
    // vector from growing with every rebuild.
    std::erase_if(_newButtons, [](const QPointer<VButton> &made) { return made.isNull(); });
    _newButtons.emplace_back(button);
    return button;
}

// Also replaces an existing header, which is how its texts change language.
void QuotesPage::buildHeader() {
    const S s = StringsX::s(this);
    std::vector<QWidget *> actions;
    if (_offerNew) actions.push_back(newButton(QStringLiteral("quotesNew")));
    auto *header = new PageHeader({.title = s.mQuotes(), .actions = std::move(actions)});
    header->setObjectName(QStringLiteral("quotesHeader"));
    if (_header != nullptr) {
        // deleteLater() only takes effect back in the event loop, so the old header is hidden to
        // keep both from showing together.
        _header->hide();
        _header->deleteLater();
    }
    _header = header;
    // Index 0 keeps the header on top, although build() adds the list before it.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
}

void QuotesPage::setBusy(bool busy) {
    _busy = busy;
    for (const QPointer<VButton> &button : _newButtons) {
        if (button) button->setBusy(busy);
    }
}

QCoro::Task<> QuotesPage::_new() {
    // One quote per press: a second press while the first is being made would create another.
    if (_busy || !_offerNew) co_return;
    // The page may be destroyed during either co_await, so `self` is tested after each before a
    // member is used; the repo copy lives in the coroutine's own frame.
    QPointer<QuotesPage> self(this);
    const Repo repo = _repo;
    const CustomerPick pick = co_await pickCustomer(this, repo);
    // _busy is set only after the pick, so another run may have started creating while this picker
    // was open; it is tested again here.
    if (!self || pick.isDismissed() || _busy) co_return;
    std::optional<QString> customerId;
    // A pick that is not dismissed but has no customer is a valid choice: customerId stays empty
    // and the quote is created without one.
    if (const Customer *chosen = pick.customer()) customerId = QString::fromStdString(chosen->id);
    setBusy(true);
    try {
        const QString id = co_await repo.createQuote(customerId);
        if (!self) co_return;
        // Busy ends before the quote is opened, so the buttons are usable again whatever _onOpen
        // does with the page.
        setBusy(false);
        if (_onOpen) _onOpen(id);
    } catch (...) {
        if (!self) co_return;
        setBusy(false);
        showVToast(this, errorText(this, std::current_exception()), true);
    }
}

// The builder holds no width or language itself: listView reads both when it runs. If the page is
// gone it still returns a widget, an empty one, rather than null.
QuotesPage::List::Builder QuotesPage::builder() {
    QPointer<QuotesPage> self(this);
    return [self](QWidget *, const std::vector<QuoteRow> &quotes, std::function<void()>) -> QWidget * {
        return self ? self->listView(quotes) : new QWidget;
    };
}

QWidget *QuotesPage::listView(const std::vector<QuoteRow> &quotes) {
    const int padding = _narrow ? kQuotesNarrowPadding : kQuotesWidePadding;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    if (quotes.empty()) {
        // Stretches of 1 above and 2 below put the empty state above the middle: of 300 px to
        // spare, 100 go over it and 200 under it.
        column->addStretch(1);
        column->addWidget(emptyList());
        column->addStretch(2);
    } else {
        column->addWidget(table(quotes));
        // Reaching the limit is the only sign that there may be more quotes, so the note also
        // appears when there are exactly kQuotesLimit of them.
        if (static_cast<int>(quotes.size()) >= Repo::kQuotesLimit) {
            column->addSpacing(10);
            column->addWidget(cappedNote(static_cast<int>(quotes.size())));
        }
        column->addStretch(1);
    }
    auto *scroll = new VScrollArea;
    scroll->setObjectName(QStringLiteral("quotesScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setContent(content);
    return scroll;
}

// The list stops at the newest quotes: it says so.
QWidget *QuotesPage::cappedNote(int shown) {
    const S s = StringsX::s(this);
    const QString n = QString::number(shown);
    auto *note = quotesLine(s.t(QStringLiteral("Shfaqen %1 ofertat më të reja.").arg(n),
                                QStringLiteral("Showing the newest %1 quotes.").arg(n),
                                QStringLiteral("Prikazano je %1 najnovijih ponuda.").arg(n)),
                            VText::bodyS, &VColors::textMuted);
    note->setObjectName(QStringLiteral("quotesCapped"));
    return note;
}

QWidget *QuotesPage::emptyList() {
    const S s = StringsX::s(this);
    auto *empty = new EmptyState({.title = s.noQuotes(),
                                  .body = s.noQuotesBody(),
                                  .action = _offerNew ? newButton(QStringLiteral("quotesEmptyNew")) : nullptr,
                                  .icon = ModuleIcons::of(1)});
    empty->setObjectName(QStringLiteral("quotesEmpty"));
    return empty;
}

// Each row's cells must come in the order of the columns: number, customer, total when narrow;
// number, customer, date, status, total when wide. What is added to one branch has to be added to
// the row code below as well.
QWidget *QuotesPage::table(const std::vector<QuoteRow> &quotes) {
    const S s = StringsX::s(this);
    const QString totalLabel = s.t(QStringLiteral("Totali"), QStringLiteral("Total"), QStringLiteral("Ukupno"),
                                   QStringLiteral("Gesamt"));
    std::vector<VCol> columns;
    if (_narrow) {
        columns = {{.label = s.number(), .flex = 2},
                   {.label = s.customer(), .flex = 3},
                   {.label = totalLabel, .flex = 2, .numeric = true}};
    } else {
        columns = {{.label = s.number(), .width = double(kQuotesNumberWidth)},
                   {.label = s.customer(), .flex = 3},
                   {.label = s.date(), .width = double(kQuotesDateWidth)},
                   {.label = s.status(), .width = double(kQuotesStatusWidth)},
                   {.label = totalLabel, .width = double(kQuotesTotalWidth), .numeric = true}};
    }
    std::vector<VTable::Row> rows;
    rows.reserve(quotes.size());
    // Unsaved outranks the number when the colour is chosen: an unsaved quote is red with or
    // without a number, while the text style depends on the number alone.
    for (const QuoteRow &quote : quotes) {
        // A quote whose edits the server did not take says so where its number stands.
        const QString number = quote.unsaved ? quoteNumberText(quote.number, s) +
                                                   s.t(QStringLiteral(" · pa ruajtur"), QStringLiteral(" · not saved"),
                                                       QStringLiteral(" · nije sačuvano"))
                                             : quoteNumberText(quote.number, s);
        // A missing number is words, muted as a missing customer is, not a figure.
        VTable::Row row{quotesLine(number, quote.numbered() ? VText::num : VText::body,
                                   quote.unsaved ? VColorRef(&VColors::danger)
                                   : quote.numbered() ? VColorRef(&VColors::text)
                                                      : VColorRef(&VColors::textMuted)),
                        quotesCustomerCell(this, s, quote, _narrow)};
        if (!_narrow) {
            row.push_back(quotesLine(_date(quote.createdAt), VText::body, &VColors::textSecondary));
            // The holder fills the cell so that the chip inside can keep its own size at the left
            // instead of being stretched to the column.
            auto *status = new QWidget;
            auto *holder = new QVBoxLayout(status);
            holder->setContentsMargins(0, 0, 0, 0);
            holder->addWidget(quoteChip(this, QString::fromStdString(quote.status)), 0, Qt::AlignLeft | Qt::AlignVCenter);
            row.push_back(status);
        }
        VLabel *total = quotesLine(euro(quote.total), VText::num, &VColors::text);
        total->setAlignment(Qt::AlignRight);
        row.push_back(total);
        rows.push_back(std::move(row));
    }
    // `quotes` is only borrowed for this call, while taps come later, so the ids are copied. They
    // are in row order: a tap on row 2 opens ids[2], the third quote.
    std::vector<QString> ids;
    ids.reserve(quotes.size());
    for (const QuoteRow &quote : quotes) ids.push_back(QString::fromStdString(quote.id));
    QPointer<QuotesPage> self(this);
    auto *view = new VTable(std::move(columns), std::move(rows), [self, ids](int index) {
        if (self && self->_onOpen && index >= 0 && index < static_cast<int>(ids.size())) {
            self->_onOpen(ids[static_cast<std::size_t>(index)]);
        }
    });
    view->setObjectName(QStringLiteral("quotesTable"));
    return view;
}

void QuotesPage::showEvent(QShowEvent *event) {
    // Built when first shown, so that the texts follow the language of the screen it is on.
    if (!_built) build();
    QWidget::showEvent(event);
}

void QuotesPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Most resizes stop here; the rows are laid out anew only when kNarrowWidth is crossed. Before
    // the first show there is no list yet, and build() takes the width itself.
    if (!_built || !followWidth()) return;
    _list->setBuilder(builder());
}

void QuotesPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A language change before the first show needs no work, since build() reads the texts then.
    // Afterwards the header is made anew and the list gets a new builder, without a reload being
    // asked for.
    if (event->type() != QEvent::LanguageChange || !_built) return;
    buildHeader();
    _list->setBuilder(builder());
}

} // namespace tesmaro
