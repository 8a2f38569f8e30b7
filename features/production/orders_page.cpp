/*
 * Shows the list of orders: a header, a strip with the number of orders per stage, and a table
 * whose rows open an order. Nothing is built until the page is first shown; then a list widget
 * gets a loader that reads orders and counts, and a builder that turns the result into widgets.
 * The narrow flag is shared by the table and the paddings, and a change of it hands the list a
 * fresh builder. A language change does the same and also replaces the header. Loader and builder
 * are written to cope with the page being destroyed while a read is pending.
 */
#include "features/production/orders_page.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "features/production/order_chip.h"
#include "features/production/order_stages.h"
#include "features/production/stage_tile.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/module_icons.h"
#include "shared/page_header.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace tesmaro {
namespace {

constexpr int kOrdersWidePadding = 24;
constexpr int kOrdersNarrowPadding = 16;
constexpr int kOrdersNumberWidth = 130;
constexpr int kOrdersDateWidth = 110;
constexpr int kOrdersDueWidth = 110;
constexpr int kOrdersStatusWidth = 170;
constexpr int kTileGap = 10;
constexpr int kTilesToTable = 14;
constexpr int kTilesBar = 12;  // room under the tiles for the strip's painted scroll bar
const QString kOrdersNone = QStringLiteral("–");

// A one-line label; with fill it also takes the spare width of its cell, while its vertical policy
// stays as it was.
VLabel *ordersLine(const QString &text, const VTextStyle &style, VColorRef color, bool fill = false) {
    auto *label = new VLabel(text, style, color);
    label->setMaxLines(1);
    if (fill) label->setSizePolicy(QSizePolicy::Expanding, label->sizePolicy().verticalPolicy());
    return label;
}

// The customer's name ("–" without one) and, in the narrow table, the status chip under it.
QWidget *ordersCustomerCell(QWidget *context, const OrderRow &order, bool narrow) {
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("orderCustomer"));
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const QString name = order.customer.has_value() ? QString::fromStdString(order.customer->name) : kOrdersNone;
    column->addWidget(ordersLine(name, VText::weight(VText::body, 500), &VColors::text, true));
    if (narrow) {
        column->addSpacing(4);
        column->addWidget(orderChip(context, QString::fromStdString(order.status)), 0, Qt::AlignLeft);
    }
    return cell;
}

QString ordersDue(const OrderRow &order) {
    // A date without a time of day: shown as written, never moved into another day by a zone.
    return order.dueDate.has_value() && order.dueDate->isValid() ? _date(order.dueDate->date()) : kOrdersNone;
}

// A coroutine of its own with the repository by value: the page (and its loader) may be gone
// when the first read answers.
QCoro::Task<OrdersOverview> ordersOverview(Repo repo) {
    // The reads run one after the other, and the overview is returned only when both have
    // succeeded; an exception from either one leaves the coroutine instead of a half-filled
    // result.
    OrdersOverview overview;
    overview.orders = co_await repo.orders();
    overview.counts = co_await repo.orderCounts();
    co_return overview;
}

} // namespace

OrdersPage::OrdersPage(Repo repo, Open onOpen, QWidget *parent)
    : QWidget(parent), _repo(std::move(repo)), _onOpen(std::move(onOpen)) {
    setObjectName(QStringLiteral("ordersPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

// The three texts are passed together and s.t() picks among them; each needs its %1 for the number
// of rows shown.
QString OrdersPage::cappedText(const S &s, int shown) {
    const QString n = QString::number(shown);
    return s.t(QStringLiteral("Shfaqen %1 porositë më të reja.").arg(n),
               QStringLiteral("Showing the newest %1 orders.").arg(n),
               QStringLiteral("Prikazano je %1 najnovijih naloga.").arg(n));
}

bool OrdersPage::followWidth() {
    // Measures the top-level window, not the page itself. A width equal to kNarrowWidth still
    // counts as wide. The result is true only when the limit was crossed, which spares a rebuild
    // on every other resize step.
    const bool narrow = window()->width() < kNarrowWidth;
    if (narrow == _narrow) return false;
    _narrow = narrow;
    return true;
}

void OrdersPage::build() {
    // Set before anything else, since the resize and language handlers use _list only once this
    // flag is true. The width is then read before the list gets its builder, so the first table
    // already has the right columns.
    _built = true;
    (void)followWidth();
    // The loader captures its own copy of the repository instead of the page, so it does not
    // depend on the page's lifetime.
    const Repo repo = _repo;
    _list = new List([repo]() { return ordersOverview(repo); }, builder(), QVariant(), this);
    _list->setObjectName(QStringLiteral("ordersList"));
    static_cast<QVBoxLayout *>(layout())->addWidget(_list, 1);
    buildHeader();
}

void OrdersPage::buildHeader() {
    const S s = StringsX::s(this);
    auto *header = new PageHeader({.title = s.mProduction(), .subtitle = s.orders()});
    header->setObjectName(QStringLiteral("ordersHeader"));
    // The old header is hidden at once so that two never show together, and deleted later because
    // this can run inside an event handler. Inserting at index 0 puts the new one above the list,
    // which is already in the layout.
    if (_header != nullptr) {
        _header->hide();
        _header->deleteLater();
    }
    _header = header;
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
}

OrdersPage::List::Builder OrdersPage::builder() {
    // The builder may be called after the page is gone; the guarded pointer then is null and an
    // empty widget is returned, since the caller expects one in either case.
    QPointer<OrdersPage> self(this);
    return [self](QWidget *, const OrdersOverview &overview, std::function<void()>) -> QWidget * {
        return self ? self->listView(overview) : new QWidget;
    };
}

QWidget *OrdersPage::listView(const OrdersOverview &overview) {
    const S s = StringsX::s(this);
    const int padding = _narrow ? kOrdersNarrowPadding : kOrdersWidePadding;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    if (overview.orders.empty()) {
        auto *empty = new EmptyState({.title = s.noOrders(), .body = s.noOrdersBody(), .icon = ModuleIcons::of(3)});
        empty->setObjectName(QStringLiteral("ordersEmpty"));
        // Stretches of 1 above and 2 below put the message a third of the way down the free space:
        // of 300 spare pixels, 100 lie above it and 200 below.
        column->addStretch(1);
        column->addWidget(empty);
        column->addStretch(2);
    } else {
        column->addWidget(tiles(overview));
        column->addSpacing(kTilesToTable);
        column->addWidget(table(overview.orders));
        // The note appears as soon as the row count reaches the limit, so it also shows when
        // exactly that many orders exist.
        if (static_cast<int>(overview.orders.size()) >= Repo::kOrdersLimit) {
            column->addSpacing(10);
            VLabel *capped = ordersLine(cappedText(s, static_cast<int>(overview.orders.size())), VText::bodyS,
                                        &VColors::textMuted);
            capped->setObjectName(QStringLiteral("ordersCapped"));
            column->addWidget(capped);
        }
        column->addStretch(1);
    }
    auto *scroll = new VScrollArea;
    scroll->setObjectName(QStringLiteral("ordersScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setContent(content);
    return scroll;
}

QWidget *OrdersPage::tiles(const OrdersOverview &overview) {
    const S s = StringsX::s(this);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, kTilesBar);
    line->setSpacing(kTileGap);
    // Tiles follow the order of kCodes, and their numbers come from the separate counts, not from
    // the loaded rows, so they can exceed the rows in the table. A stage without an entry shows 0;
    // a status outside kCodes, such as "cancelled", gets no tile.
    for (const std::string_view code : OrderStages::kCodes) {
        const auto found = overview.counts.find(std::string(code));
        const int count = found != overview.counts.end() ? found->second : 0;
        const QString name = QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
        auto *tile = new StageTile(s.orderStatus(name), count, code == "done");
        tile->setObjectName(QStringLiteral("stage-") + name);
        line->addWidget(tile);
    }
    line->addStretch(1);
    // The row keeps its tiles whole and scrolls sideways on a narrow window.
    auto *strip = new VScrollArea;
    strip->setObjectName(QStringLiteral("ordersTiles"));
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setContent(row);
    // The bar's height is added here and also kept free as the row's bottom margin, so both must
    // change together or the scroll bar would cover the tiles.
    strip->setFixedHeight(StageTile::kHeight + kTilesBar);
    return strip;
}

QWidget *OrdersPage::table(const std::vector<OrderRow> &orders) {
    const S s = StringsX::s(this);
    std::vector<VCol> columns;
    // The columns must match the cells added per row below: two when narrow, five when wide. The
    // narrow table has no dates, and its status moves under the customer's name.
    if (_narrow) {
        columns = {{.label = s.number(), .flex = 2}, {.label = s.customer(), .flex = 3}};
    } else {
        columns = {{.label = s.number(), .width = double(kOrdersNumberWidth)},
                   {.label = s.customer(), .flex = 3},
                   {.label = s.date(), .width = double(kOrdersDateWidth)},
                   {.label = s.dueDate(), .width = double(kOrdersDueWidth)},
                   {.label = s.status(), .width = double(kOrdersStatusWidth)}};
    }
    std::vector<VTable::Row> rows;
    rows.reserve(orders.size());
    std::vector<QString> ids;
    ids.reserve(orders.size());
    for (const OrderRow &order : orders) {
        // Filled in step with the rows, so ids[i] belongs to row i; skipping or sorting only one
        // of the two would open the wrong order.
        ids.push_back(QString::fromStdString(order.id));
        VTable::Row row{ordersLine(QString::fromStdString(order.number), VText::num, &VColors::text),
                        ordersCustomerCell(this, order, _narrow)};
        if (!_narrow) {
            // The user's own day, whatever zone the backend wrote the moment in.
            row.push_back(ordersLine(_date(order.createdAt.toLocalTime()), VText::numS, &VColors::textSecondary));
            row.push_back(ordersLine(ordersDue(order), VText::numS, &VColors::textSecondary));
            auto *status = new QWidget;
            auto *holder = new QVBoxLayout(status);
            holder->setContentsMargins(0, 0, 0, 0);
            holder->addWidget(orderChip(this, QString::fromStdString(order.status)), 0, Qt::AlignLeft | Qt::AlignVCenter);
            row.push_back(status);
        }
        rows.push_back(std::move(row));
    }
    QPointer<OrdersPage> self(this);
    // The ids are captured by value because the overview they came from need not outlive this
    // call. A tap does nothing if the page is gone, no handler was given or the index is out of
    // range.
    auto *view = new VTable(std::move(columns), std::move(rows), [self, ids](int index) {
        if (self && self->_onOpen && index >= 0 && index < static_cast<int>(ids.size())) {
            self->_onOpen(ids[static_cast<std::size_t>(index)]);
        }
    });
    view->setObjectName(QStringLiteral("ordersTable"));
    return view;
}

void OrdersPage::showEvent(QShowEvent *event) {
    // Built when first shown, so that the texts follow the language of the screen it is on.
    if (!_built) build();
    QWidget::showEvent(event);
}

void OrdersPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Before the first show there is no list to update, and build() reads the width itself.
    if (!_built || !followWidth()) return;
    _list->setBuilder(builder());
}

void OrdersPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A language change before the first show needs no work, as the texts are read during build().
    // Afterwards the header is replaced here, because it lies outside the list and a new builder
    // would not reach it.
    if (event->type() != QEvent::LanguageChange || !_built) return;
    buildHeader();
    _list->setBuilder(builder());
}

} // namespace tesmaro
