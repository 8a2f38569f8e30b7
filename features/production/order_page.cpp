/*
 * Runs the page of one production order. Loading reads the order and its positions, plans them on
 * a worker thread, stores the results, draws them through refresh and then starts a stock check.
 * Moving a stage, taking material and printing are coroutines that share the _busy flag, so one
 * runs at a time. The page can be destroyed while a coroutine waits, so each holds a QPointer to
 * it and tests that before touching members again. A stage move loads the order anew, whereas
 * taking material repeats only the stock check.
 */
#include "features/production/order_page.h"

#include "core/v_text.h"
#include "data/catalog/catalog.h"
#include "data/catalog/document_catalog.h"
#include "data/records/company_info.h"
#include "features/production/order_sections.h"
#include "features/production/order_stages.h"
#include "features/production/order_stepper.h"
#include "features/production/production_pdf.h"
#include "features/production/shortage_banner.h"
#include "features/production/shortage_dialog.h"
#include "features/quotes/documents/quote_pdf.h"
#include "features/quotes/documents/sheet_item.h"
#include "l10n/strings_scope.h"
#include "shared/busy_controls.h"
#include "shared/error_text.h"
#include "shared/hairline.h"
#include "shared/load_message.h"
#include "shared/off_thread.h"
#include "shared/page_header.h"
#include "shared/save_file.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_scroll_area.h"
#include "shared/v_segmented.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tesmaro {
namespace {

constexpr int kOrderContentPadding = 24;
// How often _move looks whether a stock check under way has finished.
constexpr auto kOrderCheckPoll = std::chrono::milliseconds(15);

VIcon orderScissorsIcon() {
    return VIcon(QStringLiteral(R"(<circle cx="6" cy="6" r="3"/><circle cx="6" cy="18" r="3"/>)"
                                R"(<path d="M20 4L8.1 15.9M14.5 14.5L20 20M8.1 8.1L12 12"/>)"));
}
VIcon orderGridIcon() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="3" width="7" height="7"/><rect x="14" y="3" width="7" height="7"/>)"
                                R"(<rect x="3" y="14" width="7" height="7"/><rect x="14" y="14" width="7" height="7"/>)"));
}
VIcon orderQrIcon() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="3" width="6" height="6"/><rect x="15" y="3" width="6" height="6"/>)"
                                R"(<rect x="3" y="15" width="6" height="6"/><path d="M15 15h2v2h-2zM19 19h2v2h-2zM15 19h2M19 15h2"/>)"));
}
VIcon orderBoxIcon() {
    return VIcon(QStringLiteral(R"(<path d="M21 8l-9-5-9 5v8l9 5 9-5z"/><path d="M3 8l9 5 9-5M12 13v8"/>)"));
}
VIcon orderForwardIcon() {
    return VIcon(QStringLiteral(R"(<path d="M5 12h14M13 6l6 6-6 6"/>)"));
}

QString stageCode(std::string_view code) {
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
}

// The stepper's strip: the panel colour behind it. The order's own stage is scrolled into sight
// when it changes (and, when that happens before the strip has its width, once it has it); the
// strip stays where the user scrolled it otherwise.
class StepperStrip : public VScrollArea {
public:
    StepperStrip() { setObjectName(QStringLiteral("orderStepperStrip")); }

    // The stage stays pending until bringIntoSight has sizes to work with, so this may be called
    // before the strip is laid out.
    void keepInSight(QRect stage) {
        _pending = stage;
        bringIntoSight();
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        // A scroll area receives the paint events of its viewport here, so the painter must be
        // opened on the viewport and not on the strip itself.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), VThemeX::v().panel);
        VScrollArea::paintEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override {
        // The base class handles the new size first; a stage still pending may then be scrolled
        // to.
        VScrollArea::resizeEvent(event);
        bringIntoSight();
    }

private:
    void bringIntoSight() {
        if (_pending.isNull() || viewport()->width() <= 0 || widget() == nullptr || widget()->width() <= 0) return;
        // The margin is measured from the stage's centre: a stage 120 wide asks for 60 plus the
        // padding on both sides, so the whole stage shows and not just its middle.
        ensureVisible(_pending.center().x(), _pending.center().y(), _pending.width() / 2 + OrderStepper::kPadding, 0);
        // Cleared once used, otherwise each later resize would pull the strip back from where the
        // user scrolled it.
        _pending = QRect();
    }

    QRect _pending;
};

} // namespace

OrderPage::OrderPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("orderPage"));
    _controls = new BusyControls(this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // A QCoro task starts at once and runs on when its handle is dropped, so the constructor
    // returns while the load is still under way.
    _start();
}

std::optional<QString> OrderPage::nextStage(const std::string &status) {
    const int index = OrderStages::indexOf(status);
    // A status that is not among the stages and the last stage both have no next one. With five
    // stages, index 3 leads to index 4, and index 4 to nothing.
    if (index < 0 || index + 1 >= static_cast<int>(OrderStages::kCodes.size())) return std::nullopt;
    return stageCode(OrderStages::kCodes[static_cast<std::size_t>(index + 1)]);
}

bool OrderPage::hasDrawnItems() const {
    return std::any_of(_items.begin(), _items.end(), [](const OrderItem &item) { return item.design.has_value(); });
}

// Worked out afresh on each call from the current positions and catalogue, so the stock check and
// the booking follow the same rule. Without a catalogue the need is empty.
OrderMaterial::Need OrderPage::need() const {
    const std::shared_ptr<const Catalog> catalog = Catalog::current();
    return catalog ? OrderMaterial::need(_items, *catalog) : OrderMaterial::Need{};
}

QCoro::Task<> OrderPage::_start() {
    QPointer<OrderPage> self(this);
    showMessage(std::nullopt);
    try {
        co_await _load();
    } catch (const std::exception &e) {
        // The error replaces the page only while no order is loaded; content already on display
        // stays.
        if (self && !_order) showMessage(errorText(this, e));
    } catch (...) {
        if (self && !_order) showMessage(StringsX::s(this).somethingWrong());
    }
}

QCoro::Task<> OrderPage::_load() {
    QPointer<OrderPage> self(this);
    // Repo and id are copied because _config goes away with the page, which may happen during the
    // reads.
    const Repo repo = _config.repo;
    const QString id = _config.orderId;
    // Both reads start at once; the second is awaited even when the first failed.
    QCoro::Task<OrderRow> orderRead = repo.order(id);
    QCoro::Task<std::vector<OrderItem>> itemsRead = repo.orderItems(id);
    std::exception_ptr failure;
    std::optional<OrderRow> order;
    std::vector<OrderItem> items;
    try {
        order = co_await std::move(orderRead);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        items = co_await std::move(itemsRead);
    } catch (...) {
        // When both reads fail, the first failure is the one reported.
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    // A large order takes a while to plan: off the interface thread.
    const std::shared_ptr<const Catalog> catalog = Catalog::current();
    // The work captures copies, so the worker thread never touches the page's members.
    std::function<ProductionPlan()> work = [items, catalog] {
        return catalog ? ProductionPlan::of(items, *catalog) : ProductionPlan{};
    };
    ProductionPlan plan = co_await OffThread::run(std::move(work));
    if (!self) co_return;
    // The three members change together with no wait between them, so no other code sees a new
    // order with an old plan. A load that fails earlier leaves all three as they were.
    _order = std::move(order);
    _items = std::move(items);
    _plan = std::move(plan);
    refresh();
    startCheck();
}

void OrderPage::startCheck() {
    (void)_checkStock();
}

// Several checks may overlap, and only the newest may change the page. If check 2 starts while
// check 1 waits, the serial is 2, and whatever check 1 brings back, result or failure, is dropped.
// Failures are recorded in _checkFailed instead of being thrown or shown.
QCoro::Task<> OrderPage::_checkStock() {
    if (!_order) co_return;
    QPointer<OrderPage> self(this);
    const int serial = ++_checkSerial;
    _checking = true;
    try {
        std::vector<OrderMaterial::Shortage> shortages =
            co_await OrderMaterial::check(_config.repo, QString::fromStdString(_order->id), need(), Catalog::current());
        if (!self) co_return;
        // An older check that answers late changes nothing.
        if (serial == _checkSerial) {
            _shortages = std::move(shortages);
            _checkFailed = false;
            refresh();
        }
    } catch (...) {
        if (!self) co_return;
        if (serial == _checkSerial) _checkFailed = true;
    }
    // Only the newest check clears the flag; an older one ending first must not tell _move that
    // the figures are ready.
    if (serial == _checkSerial) _checking = false;
}

// Moves all units of the order to the given stage. Before the first backend call it may ask the
// user about missing stock, and at the end it loads the order again, so the new status shown is
// the one the backend holds.
QCoro::Task<> OrderPage::_move(QString stage) {
    if (_busy || !_order) co_return;
    QPointer<OrderPage> self(this);
    const S s = StringsX::s(this);
    const int current = OrderStages::indexOf(_order->status);
    const int target = OrderStages::indexOf(stage.toStdString());
    const int cutting = OrderStages::indexOf("cutting");
    setBusy(true);
    try {
        // Stock matters only when the move enters or passes the cutting stage from before it. If
        // cutting were index 2, a move from 1 to 3 would look at the stock, while 3 to 4 or 2 to 1
        // would not.
        if (current < cutting && target >= cutting) {
            // Decide on the newest stock figures: wait for a check under way, repeat a failed one.
            while (self && _checking) co_await QCoro::sleepFor(kOrderCheckPoll);
            if (!self) co_return;
            if (_checkFailed) {
                // _checkStock leaves its outcome in the members, so _shortages is read only after
                // it has ended.
                co_await _checkStock();
                if (!self) co_return;
            }
            if (!_shortages.empty()) {
                const bool go = co_await ShortageDialog::ask(this, _shortages);
                if (!self) co_return;
                if (!go) {
                    // This early exit skips the reset at the end of the method, so it must release
                    // the page itself.
                    setBusy(false);
                    co_return;
                }
            }
        }
        // The codes are copied out first, since _items can be replaced or destroyed while the
        // calls below wait.
        std::vector<std::string> codes;
        for (const OrderItem &item : _items) {
            for (const OrderUnit &unit : item.units) codes.push_back(unit.code);
        }
        const Repo repo = _config.repo;
        // The units go one after another, and the loop does not test self: closing the page midway
        // does not leave the remaining units behind. A call that throws ends the loop, with the
        // units before it already sent.
        for (const std::string &code : codes) {
            Json params;
            params["p_code"] = code;
            params["p_status"] = stage.toStdString();
            co_await repo.rpc(QStringLiteral("scan_unit"), params);
        }
        if (!self) co_return;
        co_await _load();
    } catch (...) {
        if (self) showVToast(this, s.somethingWrong(), true);
    }
    if (self) setBusy(false);
}

QCoro::Task<> OrderPage::_consume() {
    if (_busy || !_order) co_return;
    QPointer<OrderPage> self(this);
    const S s = StringsX::s(this);
    setBusy(true);
    // The press id outlives a failed attempt. If the moves were stored but the answer was lost,
    // the next press sends the same id, and consume finds its own moves and reports success
    // instead of "already taken".
    if (_consumePress.isEmpty()) _consumePress = Repo::newId();
    try {
        const int count = co_await OrderMaterial::consume(_config.repo, *_order, need(), _consumePress);
        if (self) _consumePress.clear();
        if (self) showVToast(this, OrderMaterial::takenText(s, count));
        // With the moves stored, the new check finds the order's material taken and reports no
        // shortages, which hides the banner.
        if (self) co_await _checkStock();
    } catch (const OrderMaterial::AlreadyTaken &) {
        // The question is settled here as well, so the id is dropped and a later press starts with
        // a new one.
        if (self) _consumePress.clear();
        if (self) showVToast(this, OrderMaterial::alreadyTakenText(s), true);
    } catch (...) {
        // _consumePress is deliberately not cleared on this path: the outcome may be unknown, and
        // the retry needs the same id.
        if (self) showVToast(this, s.somethingWrong(), true);
    }
    if (self) setBusy(false);
}

QCoro::Task<> OrderPage::_print(int document) {
    if (_busy || !_order) co_return;
    QPointer<OrderPage> self(this);
    const S s = StringsX::s(this);
    // A copy, so that the content and the file name come from the same order even if the page
    // loads again meanwhile.
    const OrderRow order = *_order;
    const QString company = _config.company.name();
    setBusy(true);
    try {
        QByteArray bytes;
        QString name;
        // The numbers are those the header's buttons pass: 0 is the cutting list, 1 the order
        // sheet, and anything else the labels.
        if (document == 0) {
            bytes = co_await ProductionPdf::cutList(company, order, _plan.value_or(ProductionPlan{}), s);
            name = ProductionPdf::cutListFileName(order);
        } else if (document == 1) {
            bytes = co_await _orderSheet();
            name = ProductionPdf::orderSheetFileName(order);
        } else {
            bytes = co_await ProductionPdf::labels(company, _items, order);
            name = ProductionPdf::labelsFileName(order);
        }
        if (self) co_await saveFile(std::move(bytes), name);
    } catch (const ProductionPdf::NoUnits &) {
        // An order without units gets a message of its own, so this handler must stand before the
        // general one.
        if (self) showVToast(this, ProductionPdf::noUnitsText(s), true);
    } catch (...) {
        if (self) showVToast(this, s.somethingWrong(), true);
    }
    if (self) setBusy(false);
}

// Gathers what the order sheet needs and renders it on a worker thread. Order, positions and
// language are copied before the first wait, so nothing after it reads the page. Apart from the
// quote's positions, a read that fails ends the sheet and reaches the handler in _print.
QCoro::Task<QByteArray> OrderPage::_orderSheet() {
    const Repo repo = _config.repo;
    const OrderRow order = _order.value_or(OrderRow{});
    const std::vector<OrderItem> items = _items;
    const Lang lang = StringsX::s(this).lang();
    std::vector<QuoteItem> quoteItems;
    if (order.quoteId.has_value()) {
        // Without the quote's positions the sheet names no extras.
        try {
            quoteItems = co_await repo.items(QString::fromStdString(*order.quoteId));
        } catch (...) {
            quoteItems.clear();
        }
    }
    CompanyInfo company = co_await repo.company();
    std::shared_ptr<const Catalog> catalog = co_await DocumentCatalog::load(repo.companyId(), Catalog::current());
    std::vector<SheetItem> sheet;
    sheet.reserve(items.size());
    // The sheet draws each position: one without a design has nothing on it.
    for (const OrderItem &item : items) {
        if (item.design) sheet.push_back(SheetItem::ofOrder(item, quoteItems));
    }
    std::optional<QString> customer;
    if (order.customer.has_value()) customer = QString::fromStdString(order.customer->name);
    std::function<QByteArray()> work = [company = std::move(company), customer, order, sheet = std::move(sheet),
                                        catalog = std::move(catalog), lang] {
        // The date is taken after converting to local time: an order created at 23:30 UTC carries
        // the next day's date where the clock is an hour ahead.
        return QuotePdf::orderSheet(company, customer, order.createdAt.toLocalTime().date(),
                                    QString::fromStdString(order.number), sheet, *catalog, lang);
    };
    co_return co_await OffThread::run(std::move(work));
}

void OrderPage::showMessage(std::optional<QString> error) {
    if (_message) {
        // The box may be replaced from its own retry callback, so it must not be deleted on the
        // spot. It is hidden at once and deleted when control returns to the event loop.
        _message->hide();
        _message->deleteLater();
    }
    QPointer<OrderPage> self(this);
    auto *box = new LoadMessage(StringsX::s(this), std::move(error), [self] { if (self) (void)self->_start(); });
    _message = box;
    _column->addWidget(box, 1);
}

// Builds everything below the header and replaces an earlier build. The new widgets carry no
// stage, shortages or tab content yet, so refresh has to follow.
void OrderPage::buildMain() {
    if (_message) {
        _message->hide();
        _message->deleteLater();
    }
    if (_main) {
        _main->hide();
        _main->deleteLater();
    }
    const S s = StringsX::s(this);
    QPointer<OrderPage> self(this);
    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("orderMain"));
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _banner = new ShortageBanner([self] {
        // Reads _shortages at the moment of the click, so the dialog shows the latest check and
        // not the one known when the banner was built.
        if (self) (void)ShortageDialog::ask(self, self->_shortages);
    });
    _banner->hide();
    column->addWidget(_banner);
    QStringList labels;
    for (const std::string_view code : OrderStages::kCodes) labels << s.orderStatus(stageCode(code));
    _stepper = new OrderStepper(labels, [self](QString code) {
        if (self && !self->_busy) (void)self->_move(std::move(code));
    });
    auto *strip = new StepperStrip;
    // refresh casts this pointer back to StepperStrip, so no other type may be stored in it.
    _stepperStrip = strip;
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setContent(_stepper);
    strip->setFixedHeight(OrderStepper::kHeight);
    column->addWidget(strip);
    column->addWidget(new Hairline);
    // The selected tab lives in _tabIndex, which lets it survive a rebuild of these widgets.
    _tabs = new VSegmented<int>({{0, s.positions()}, {1, s.cutList()}, {2, s.glassList()}}, _tabIndex, [self](int index) {
        if (!self) return;
        self->_tabIndex = index;
        self->_tabs->setValue(index);
        self->showTab();
    });
    _tabs->setObjectName(QStringLiteral("orderTabs"));
    auto *tabsRow = new QWidget;
    auto *tabsLine = new QHBoxLayout(tabsRow);
    tabsLine->setContentsMargins(kOrderContentPadding, 12, kOrderContentPadding, 4);
    tabsLine->addWidget(_tabs, 0, Qt::AlignLeft);
    tabsLine->addStretch(1);
    column->addWidget(tabsRow);
    _content = new VScrollArea;
    _content->setObjectName(QStringLiteral("orderContent"));
    _content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_content, 1);
    _main = main;
    _column->addWidget(main, 1);
}

void OrderPage::buildHeader() {
    const S s = StringsX::s(this);
    QPointer<OrderPage> self(this);
    auto *back = new VButton({.label = s.back(),
                              .onPressed = [onBack = _config.onBack] { if (onBack) onBack(); },
                              .kind = VButtonKind::ghost,
                              .icon = VIcons::back()});
    back->setObjectName(QStringLiteral("back"));
    PageHeader::Config config{.title = s.order() + u' ' + QString::fromStdString(_order->number), .leading = back};
    if (_order->customer.has_value()) config.subtitle = QString::fromStdString(_order->customer->name);
    std::vector<std::pair<VButton *, std::function<void()>>> bound;
    // Puts a button in the header's actions and remembers its handler; the binding to _controls
    // follows further down, in one loop over all of them.
    const auto add = [&](const char *name, QString label, VIcon icon, std::function<void()> action,
                         VButtonKind kind = VButtonKind::secondary) {
        auto *button = new VButton({.label = std::move(label), .kind = kind, .icon = std::move(icon)});
        button->setObjectName(QString::fromUtf8(name));
        config.actions.push_back(button);
        bound.emplace_back(button, std::move(action));
        return button;
    };
    // Records which header was built, for refresh to compare with. If the positions gain or lose
    // their last design, the header is built again.
    _headerHasItems = hasDrawnItems();
    add("printCutList", s.t(QStringLiteral("Printo listën e prerjes"), QStringLiteral("Print cutting list"),
                            QStringLiteral("Štampaj listu sečenja")),
        orderScissorsIcon(), [self] { if (self) (void)self->_print(0); });
    add("orderSheet", s.t(QStringLiteral("Fleta e porosisë"), QStringLiteral("Order sheet"), QStringLiteral("List porudžbine")),
        orderGridIcon(), [self] { if (self) (void)self->_print(1); });
    add("printLabels", s.t(QStringLiteral("Printo etiketat"), QStringLiteral("Print labels"), QStringLiteral("Štampaj etikete")),
        orderQrIcon(), [self] { if (self) (void)self->_print(2); });
    // Material and stages only for the roles that run production (not the partner).
    const bool runs = _config.company.canRunProduction();
    if (runs) {
        add("takeMaterial",
            s.t(QStringLiteral("Zbrit materialin nga stoku"), QStringLiteral("Take material from stock"),
                QStringLiteral("Skini materijal sa zaliha")),
            orderBoxIcon(), [self] { if (self) (void)self->_consume(); });
    }
    const std::optional<QString> next = nextStage(_order->status);
    // Notes whether a next stage exists, not whether the button is shown. refresh compares it with
    // nextStage alone, so taking the role into account here would rebuild the header at every
    // refresh for users who cannot run production.
    _headerHasNext = next.has_value();
    _moveButton = nullptr;
    if (next.has_value() && runs) {
        _moveButton = add("moveTo", s.moveTo() + QStringLiteral(": ") + s.orderStatus(*next), orderForwardIcon(),
                          [self] {
                              if (!self || !self->_order) return;
                              // The stage is worked out at the press. After a move, refresh may
                              // only change the label of this same button, and a stage captured at
                              // build time would then be out of date.
                              const std::optional<QString> stage = nextStage(self->_order->status);
                              if (stage) (void)self->_move(*stage);
                          },
                          VButtonKind::accent);
    }
    auto *header = new PageHeader(std::move(config));
    header->setObjectName(QStringLiteral("orderHeader"));
    for (auto &[button, action] : bound) {
        // The order sheet draws designs, so its button is enabled only when at least one position
        // has one.
        const bool enabled = button->objectName() != QLatin1String("orderSheet") || _headerHasItems;
        _controls->bind(button, std::move(action), enabled);
    }
    // The header can be rebuilt in the middle of an action, for instance by the load that ends a
    // move, and the new button has to take over the busy state.
    if (_moveButton) _moveButton->setBusy(_busy);
    if (_header) {
        _header->hide();
        _header->deleteLater();
    }
    _header = header;
    // Inserted at index 0, because the message or the main part is already in the column.
    _column->insertWidget(0, header);
}

// Brings the widgets in line with the members after a load or a stock check. The main part is
// built on first use, and the header is rebuilt only when its set of buttons or the state of the
// order sheet button changes; otherwise the move button just gets a new label.
void OrderPage::refresh() {
    if (!_order) return;
    if (!_main) buildMain();
    const std::optional<QString> next = nextStage(_order->status);
    if (!_header || next.has_value() != _headerHasNext || hasDrawnItems() != _headerHasItems) {
        buildHeader();
    } else if (_moveButton && next.has_value()) {
        const S s = StringsX::s(this);
        _moveButton->setLabel(s.moveTo() + QStringLiteral(": ") + s.orderStatus(*next));
    }
    const int stage = OrderStages::indexOf(_order->status);
    // Must run before setCurrent below: once the stepper holds the new stage, the two would be
    // equal and the strip would never scroll. A negative index has no stage to scroll to.
    if (stage != _stepper->current() && stage >= 0) static_cast<StepperStrip *>(_stepperStrip)->keepInSight(_stepper->stageRect(stage));
    _stepper->setCurrent(stage);
    _stepper->setEnabled(!_busy && _config.company.canRunProduction());
    _banner->setShortages(_shortages);
    _banner->setVisible(!_shortages.empty());
    showTab();
}

// Builds the chosen tab anew from the members each time, so a refresh also updates the tab in
// view. While the catalogue or the plan is missing, the first two tabs show an empty widget and
// the glass tab a list made from an empty plan.
void OrderPage::showTab() {
    if (_content == nullptr) return;
    const S s = StringsX::s(this);
    QWidget *content = nullptr;
    const std::shared_ptr<const Catalog> catalog = Catalog::current();
    if (_tabIndex == 0) {
        content = catalog ? OrderSections::positions(_items, *catalog, s) : new QWidget;
    } else if (_tabIndex == 1) {
        content = _plan ? OrderSections::cutList(*_plan, s) : new QWidget;
    } else {
        content = OrderSections::glassList(_plan.value_or(ProductionPlan{}), s);
    }
    auto *padded = new QWidget;
    auto *column = new QVBoxLayout(padded);
    column->setContentsMargins(kOrderContentPadding, 12, kOrderContentPadding, kOrderContentPadding);
    column->addWidget(content);
    _content->setContent(padded);
}

// Sets the flag that the actions test before they start and passes it on to the controls. The
// stepper is unlocked only for users who may run production, the same condition as in refresh.
void OrderPage::setBusy(bool busy) {
    _busy = busy;
    _controls->setBusy(busy);
    if (_moveButton) _moveButton->setBusy(busy);
    if (_stepper != nullptr) _stepper->setEnabled(!busy && _config.company.canRunProduction());
}

void OrderPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Before the first load there are no texts of the order to translate.
    if (event->type() != QEvent::LanguageChange || !_order) return;
    // Texts are fixed when the widgets are made, so a new language needs new widgets. The header
    // is rebuilt explicitly, because refresh would keep it as long as its buttons stay the same;
    // refresh then fills in stage, banner and tab.
    buildMain();
    buildHeader();
    refresh();
}

} // namespace tesmaro
