/*
 * Shows one purchase order with its lines, and carries out the changes to it: add, edit or delete
 * a line, add what is below minimum, mark as sent, receive. The load reads the order, its lines
 * and the stock levels into one Data value, from which the constructor builds the widgets; the
 * button handlers keep a copy of it. Each action claims the purchase orders tab on the page,
 * builds a coroutine from copied values and hands it to the page's run. Actions that change lines
 * then work out the order's stored total again from the lines as saved.
 */
#include "features/stock/purchase_detail.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "data/backend/backend_error.h"
#include "engine/money.h"
#include "features/stock/purchase_tab.h"
#include "features/stock/stock_page.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/loader.h"
#include "shared/module_icons.h"
#include "shared/show_form.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_table.h"
#include "shared/v_wrap_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <set>
#include <stdexcept>

namespace tesmaro {
namespace {

const QString kOrders = QStringLiteral("purchase_orders");
const QString kLines = QStringLiteral("purchase_order_lines");
// The widest the back button, number, supplier and chip get before the title is cut.
constexpr int kTitleWidth = 560;

// Besides naming the choices in the form, this text is stored as the line's description, which is
// what linesOf sorts by.
QString articleLabel(const CatalogArticle &article) {
    return QString::fromStdString(article.code) + QStringLiteral(" · ") + QString::fromStdString(article.name);
}

// The parameters are taken by value because a coroutine may resume after the caller's own objects
// are gone. Used for the first load and again wherever the lines as stored now are needed.
QCoro::Task<std::vector<Json>> linesOf(Repo repo, QString orderId) {
    Repo::RowsOptions options{.order = QStringLiteral("description"), .ascending = true};
    options.eq.emplace_back(QStringLiteral("po_id"), orderId.toStdString());
    co_return co_await repo.allRows(kLines, options);
}

QString addArticleLabel(const S &s) {
    return s.t(QStringLiteral("Shto artikull"), QStringLiteral("Add article"), QStringLiteral("Dodaj artikal"));
}

} // namespace

// The three reads run one after the other, and a failure in one of them ends the whole load, so a
// Data value is never half filled.
QCoro::Task<PurchaseDetail::Data> PurchaseDetail::load(Repo repo, QString orderId) {
    Data data;
    // The supplier's fields come back as an object under "suppliers" in the order row, where the
    // constructor looks for the name.
    const Repo::RowsOptions options{.select = QStringLiteral("*,suppliers(name,email,phone)"),
                                    .eq = {{QStringLiteral("id"), orderId.toStdString()}}};
    const std::vector<Json> orders = co_await repo.rows(kOrders, options);
    // An id that matches no row ends the load as a failure, not as a blank order.
    if (orders.empty()) throw std::runtime_error("the purchase order is not there");
    data.order = orders.front();
    data.lines = co_await linesOf(repo, orderId);
    // Not shown in this view; suggest needs the levels to work out what is low.
    data.levels = co_await StockTab::load(repo);
    co_return data;
}

// The order id and the repo are copied into the loader's functions, so a load does not depend on
// the page; the page is needed to build the detail, and an empty widget stands in when it is gone.
QWidget *PurchaseDetail::build(StockPage *page, QString orderId, QString key) {
    const Repo repo = page->repo();
    QPointer<StockPage> self(page);
    // While the order loads, or when it cannot be loaded, a back button of its own stands above
    // the loader; the built detail has its own in its header row.
    auto *wrapper = new QWidget;
    wrapper->setObjectName(QStringLiteral("orderTab"));
    auto *column = new QVBoxLayout(wrapper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *back = new VButton({.label = StringsX::s(page).back(),
                              .onPressed = [self] { if (self) self->setOpenOrder(std::nullopt); },
                              .kind = VButtonKind::ghost,
                              .icon = VIcons::back()});
    back->setObjectName(QStringLiteral("loadBack"));
    column->addWidget(back, 0, Qt::AlignLeft);
    // Held weakly by both loader functions, since the button belongs to the wrapper and not to
    // them.
    QPointer<VButton> backShown(back);
    auto *loader = new Loader<Data>([repo, orderId, backShown]() {
                                        // Shown again at the start of each load, because the build
                                        // function below hid it after the one before.
                                        if (backShown) backShown->show();
                                        return load(repo, orderId);
                                    },
                                    [self, backShown](QWidget *, const Data &data, std::function<void()>) -> QWidget * {
                                        // From here on the detail's own back button does the job;
                                        // without this there would be two.
                                        if (backShown) backShown->hide();
                                        return self ? new PurchaseDetail(self, data) : new QWidget;
                                    },
                                    key);
    loader->setObjectName(QStringLiteral("orderLoader"));
    column->addWidget(loader);
    return wrapper;
}

// Decided by the status alone; whether an order that can be changed has lines is tested separately
// where it matters.
bool PurchaseDetail::changeable() const {
    return PurchaseTab::changeable(PurchaseTab::text(_data.order, "status"));
}

PurchaseDetail::PurchaseDetail(QPointer<StockPage> page, Data data, QWidget *parent)
    : QWidget(parent), _page(std::move(page)), _data(std::move(data)) {
    setObjectName(QStringLiteral("orderDetail"));
    // Reads _page and not the parameter, which was moved from in the initialiser list.
    const S s = StringsX::s(_page);
    const QString status = PurchaseTab::text(_data.order, "status");
    const QString orderId = PurchaseTab::text(_data.order, "id");
    const bool canChange = changeable();
    const bool hasLines = !_data.lines.empty();
    // The handlers capture this pointer and not `this`: a reload puts a new detail in place of
    // this one, while an action started from it may still be running.
    QPointer<StockPage> page_ = _page;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The title with its chip on the left, the actions on the right; on a narrow window the
    // actions wrap under the title.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("orderHeader"));
    auto *wrap = new VWrapLayout(12, 12, VWrapLayout::Alignment::spaceBetween, header);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QWidget;
    heading->setMaximumWidth(kTitleWidth);
    auto *top = new QHBoxLayout(heading);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    auto *back = new VButton({.label = s.back(),
                              .onPressed = [page_] { if (page_) page_->setOpenOrder(std::nullopt); },
                              .kind = VButtonKind::ghost,
                              .icon = VIcons::back()});
    back->setObjectName(QStringLiteral("back"));
    top->addWidget(back);
    QString supplier;
    // The supplier can be missing or null; the title then ends after the separator with no name.
    if (const auto found = _data.order.find("suppliers"); found != _data.order.end() && found->is_object()) {
        supplier = PurchaseTab::text(*found, "name");
    }
    auto *title = new VLabel(PurchaseTab::text(_data.order, "number") + QStringLiteral(" · ") + supplier, VText::headingM,
                             &VColors::text);
    title->setObjectName(QStringLiteral("orderTitle"));
    title->setMaxLines(1);
    // Preferred lets the title shrink below its full width, so a long supplier name is cut to one
    // line and the back button and the chip keep their room within kTitleWidth.
    title->setSizePolicy(QSizePolicy::Preferred, title->sizePolicy().verticalPolicy());
    top->addWidget(title);
    const PurchaseTab::Chip chip = PurchaseTab::chip(s, status);
    auto *chipWidget = new VChip(chip.label, chip.color, chip.background);
    chipWidget->setObjectName(QStringLiteral("orderChip"));
    top->addWidget(chipWidget);
    top->addStretch(1);
    // A copy for the handlers, which therefore work on the order as it was loaded. Where newer
    // data matters, as in suggest and syncTotal, the lines are read again.
    const Data shared = _data;
    // Each handler is given its own button, so that the action can show it as busy.
    const auto addButton = [&](const char *name, const QString &label, VButtonKind kind, auto onPressed) {
        auto *button = new VButton({.label = label, .kind = kind});
        button->setObjectName(QString::fromLatin1(name));
        // The actions close up once one of them goes (Mark as sent): the second press of a double
        // press that began on it is not the press of the one now under the pointer.
        button->setIgnoresStrayDoubleClicks(true);
        // The handler is set after construction because it needs a pointer to the button. Being
        // weak, that pointer turns null if the button goes away during the action.
        QPointer<VButton> pointer(button);
        button->setOnPressed([onPressed, pointer] { onPressed(pointer); });
        actionRow->addWidget(button);
    };
    // An order that can be changed may still be empty: these two buttons are how it gets its first
    // lines.
    if (canChange) {
        addButton("addLine", addArticleLabel(s), VButtonKind::secondary,
                  [page_, shared](QPointer<VButton>) { editLine(page_, shared, std::nullopt); });
        addButton("suggest", s.t(QStringLiteral("Shto çka mungon"), QStringLiteral("Add what is low"), QStringLiteral("Dodaj šta nedostaje")),
                  VButtonKind::secondary, [page_, shared](QPointer<VButton> button) { suggest(page_, shared, button); });
    }
    // An order without lines cannot be marked as sent or received, so neither button is made for
    // it.
    if (status == QLatin1String("draft") && hasLines) {
        addButton("markSent", s.markSent(), VButtonKind::secondary,
                  [page_, orderId](QPointer<VButton> button) { markSent(page_, orderId, button); });
    }
    if (canChange && hasLines) {
        addButton("receive", s.t(QStringLiteral("Prano mallin"), QStringLiteral("Receive goods"), QStringLiteral("Primi robu")),
                  VButtonKind::accent, [page_, shared](QPointer<VButton> button) { receive(page_, shared, button); });
    }
    wrap->addWidget(heading);
    // With no button made, `actions` is not put into the layout and so has no parent that would
    // delete it; it is deleted here. Adding it empty would also leave a gap in the wrapped row.
    if (actionRow->count() > 0) {
        wrap->addWidget(actions);
    } else {
        delete actions;
    }
    column->addWidget(header);

    if (!hasLines) {
        auto *empty = new EmptyState(
            {.title = s.t(QStringLiteral("Porosia është bosh"), QStringLiteral("The order is empty"),
                          QStringLiteral("Narudžbenica je prazna")),
             .body = s.t(QStringLiteral("Shtoni artikuj, ose shtypni \"Shto çka mungon\" për krejt artikujt nën minimum."),
                         QStringLiteral("Add articles, or press \"Add what is low\" for everything below minimum."),
                         QStringLiteral("Dodajte artikle ili pritisnite \"Dodaj šta nedostaje\".")),
             .icon = ModuleIcons::of(4)});
        empty->setObjectName(QStringLiteral("orderEmpty"));
        column->addWidget(empty);
        // An empty order ends here, so there is no table and no total line below the message.
        return;
    }
    std::vector<VCol> columns{
        {.label = s.t(QStringLiteral("Artikulli"), QStringLiteral("Article"), QStringLiteral("Artikal")), .flex = 4},
        {.label = s.quantity(), .width = 120.0, .numeric = true},
        {.label = s.t(QStringLiteral("Çmimi"), QStringLiteral("Price"), QStringLiteral("Cena")), .width = 110.0, .numeric = true},
        {.label = s.amount(), .width = 120.0, .numeric = true},
        {.label = s.t(QStringLiteral("Pranuar"), QStringLiteral("Received"), QStringLiteral("Primljeno")), .width = 100.0,
         .numeric = true},
    };
    // One copy of the lines, shared by the cell source and the tap handler, so a tapped row index
    // means the same line in both. It does not change afterwards: a reload builds a new detail.
    auto lines = std::make_shared<std::vector<Json>>(_data.lines);
    VTable::CellSource cells = [lines, s](int row, int col) -> VTable::Cell {
        // An index outside the lines gives an empty cell.
        if (row < 0 || static_cast<std::size_t>(row) >= lines->size()) return {};
        const Json &line = (*lines)[static_cast<std::size_t>(row)];
        const double qty = PurchaseTab::number(line, "qty");
        const double cost = PurchaseTab::number(line, "unit_cost");
        switch (col) {
        case 0: return {.text = PurchaseTab::text(line, "description"), .style = VText::weight(VText::body, 500)};
        case 1:
            return {.text = StockTab::amountText(qty, PurchaseTab::text(line, "unit"), s), .style = VText::num};
        case 2: return {.text = euro(cost), .style = VText::num, .color = &VColors::textSecondary};
        // Worked out from quantity and price at display time: 3 pieces at 2.50 show 7.50.
        case 3: return {.text = euro(qty * cost), .style = VText::num};
        default: {
            const double received = PurchaseTab::number(line, "received_qty");
            // Coloured as success once at least the ordered quantity has come in: 4 of 10 is
            // muted, 10 or more of 10 is success.
            return {.text = qtyText(received),
                    .style = VText::num,
                    .color = received >= qty ? VColorRef(&VColors::success) : VColorRef(&VColors::textMuted)};
        }
        }
    };
    // Left empty when the order can no longer be changed, so the table is given no tap handler and
    // the lines are read-only.
    std::function<void(int)> onTap;
    if (canChange) {
        onTap = [page_, shared, lines](int row) {
            if (row >= 0 && static_cast<std::size_t>(row) < lines->size()) {
                editLine(page_, shared, (*lines)[static_cast<std::size_t>(row)]);
            }
        };
    }
    auto *table = new VTable(std::move(columns), static_cast<int>(lines->size()), std::move(cells), std::move(onTap));
    table->setObjectName(QStringLiteral("linesTable"));
    column->addWidget(table);
    // Added up from the lines just loaded and not taken from the order's stored "total".
    auto *sum = new VLabel(s.total() + QStringLiteral(": ") + euro(PurchaseTab::total(_data.lines)), VText::weight(VText::num, 600),
                           &VColors::text);
    sum->setObjectName(QStringLiteral("orderTotal"));
    column->addWidget(sum, 0, Qt::AlignRight);
}

// Reads the lines back from the backend and does not adjust the old total, so a change made
// elsewhere in the meantime is counted too. It has to run after the line has been written, or the
// total would be that of the lines before the change.
QCoro::Task<> PurchaseDetail::syncTotal(Repo repo, QString orderId) {
    const std::vector<Json> lines = co_await linesOf(repo, orderId);
    const Json values{{"total", PurchaseTab::total(lines)}};
    co_await repo.updateReached(kOrders, orderId, values);
}

// Without a line this adds a new one; with a line it edits or deletes that one. The form, its
// checks and the claim are the same for both.
QCoro::Task<> PurchaseDetail::editLine(QPointer<StockPage> page, Data data, std::optional<Json> line) {
    // The claim comes last, so nothing has to be released when an earlier test fails. It is held
    // while the form is open and ends through release on cancel or goes on to run.
    if (!page || !page->costs() || !page->claim(StockPage::PurchaseOrders)) co_return;
    const S s = StringsX::s(page);
    // This pointer keeps the same catalogue for the whole edit, so the article chosen in the form
    // is looked up below in the list it was chosen from.
    const std::shared_ptr<const Catalog> catalog = page->catalog();
    std::vector<std::pair<QString, QString>> options;
    if (catalog) {
        for (const CatalogArticle &article : catalog->articles()) {
            if (StockTab::isStockArticle(article)) options.emplace_back(QString::fromStdString(article.id), articleLabel(article));
        }
    }
    std::vector<F> fields{
        {.key = QStringLiteral("article_id"),
         .label = s.t(QStringLiteral("Artikulli"), QStringLiteral("Article"), QStringLiteral("Artikal")),
         .kind = FKind::select,
         .options = std::move(options),
         .required = true},
        {.key = QStringLiteral("qty"), .label = s.quantity(), .kind = FKind::number, .required = true, .half = true},
        {.key = QStringLiteral("unit_cost"),
         .label = s.t(QStringLiteral("Çmimi i blerjes (bosh = nga katalogu)"), QStringLiteral("Purchase price (empty = from catalogue)"),
                      QStringLiteral("Nabavna cena (prazno = iz kataloga)")),
         .kind = FKind::number,
         .suffix = QStringLiteral("€"),
         .half = true},
    };
    // Deleting is offered for a stored line; a new one has nothing to delete.
    FormOptions options_{.canDelete = line.has_value()};
    // What the backend would refuse is said in the form: nothing is ordered by 0 or less, and a
    // purchase price is not below zero.
    options_.validate = [s](const QVariantMap &values) -> std::optional<QString> {
        // Ordered to the thousandth, as the backend keeps it: less is nothing.
        if (!(roundThousandths(values.value(QStringLiteral("qty")).toDouble()) > 0)) {
            return s.t(QStringLiteral("Sasia duhet të jetë mbi zero."), QStringLiteral("Quantity must be above zero."),
                       QStringLiteral("Količina mora biti veća od nule."));
        }
        // An empty price passes, since it means the catalogue's price, and 0 passes too; what is
        // refused is a price below zero.
        const QVariant cost = values.value(QStringLiteral("unit_cost"));
        if (cost.isValid() && !cost.isNull() && cost.toDouble() < 0) {
            return s.t(QStringLiteral("Çmimi nuk mund të jetë negativ."), QStringLiteral("The price cannot be negative."),
                       QStringLiteral("Cena ne može biti negativna."));
        }
        return std::nullopt;
    };
    // Stays empty for a new line; the delete and update paths, which use it, are reached with a
    // stored line.
    QString lineId;
    if (line) {
        lineId = PurchaseTab::text(*line, "id");
        const QString article = PurchaseTab::text(*line, "article_id");
        // Each field is filled in if the line has a value for it. A missing number leaves the
        // field empty, where PurchaseTab::number alone would put a figure in that nobody entered.
        if (!article.isEmpty()) options_.initial[QStringLiteral("article_id")] = article;
        if (line->value("qty", Json()).is_number()) options_.initial[QStringLiteral("qty")] = PurchaseTab::number(*line, "qty");
        if (line->value("unit_cost", Json()).is_number()) {
            options_.initial[QStringLiteral("unit_cost")] = PurchaseTab::number(*line, "unit_cost");
        }
    }
    const QString title = line ? PurchaseTab::text(*line, "description") : addArticleLabel(s);
    const std::optional<QVariantMap> form = co_await showForm(page, std::move(fields), title, std::move(options_));
    // The page may have gone while the form was open. It is tested before the cancel branch
    // because that branch calls the page.
    if (!page) co_return;
    if (!form) {
        // On cancel run is not reached, so the claim is given back here, or the tab would stay
        // busy.
        page->release(StockPage::PurchaseOrders);
        co_return;
    }
    const Repo repo = page->repo();
    const QString orderId = PurchaseTab::text(data.order, "id");
    StockPage::Action action;
    // The form reports a press on delete through this key; the other fields are then not read. The
    // total is worked out after the line is gone, so it no longer includes it.
    if (form->value(QStringLiteral("_delete")).toBool()) {
        action = [repo, lineId, orderId]() -> QCoro::Task<> {
            co_await repo.removeReached(kLines, lineId);
            co_await syncTotal(repo, orderId);
        };
    } else {
        const std::string articleId = form->value(QStringLiteral("article_id")).toString().toStdString();
        // Empty when the catalogue is missing or no longer has the article, as can happen with an
        // old line.
        const std::optional<CatalogArticle> article = catalog ? catalog->article(articleId) : std::nullopt;
        const QVariant cost = form->value(QStringLiteral("unit_cost"));
        // Stays without article data when the article is unknown. Otherwise description and unit
        // are taken from the catalogue, and an empty price becomes the article's cost price, or 0
        // if it has none. The quantity is rounded as in the form's check, so what was checked is
        // what is stored.
        Json values;
        if (article) {
            values = Json{{"po_id", orderId.toStdString()},
                          {"article_id", article->id},
                          {"description", articleLabel(*article).toStdString()},
                          {"qty", roundThousandths(form->value(QStringLiteral("qty")).toDouble())},
                          {"unit", article->unit},
                          {"unit_cost", cost.isValid() ? cost.toDouble() : article->costPrice.value_or(0.0)}};
        }
        const bool isNew = !line.has_value();
        // The id is added for a new line alone; an existing line is found by lineId, and its id is
        // not among the values written.
        if (isNew) values["id"] = Repo::newId().toStdString();
        action = [repo, values, isNew, lineId, orderId, known = article.has_value()]() -> QCoro::Task<> {
            // Thrown inside the action, before anything is written, so that an unknown article
            // reaches run as a failed action and not as a silent return that leaves the tab
            // claimed.
            if (!known) throw std::runtime_error("the article is not in the catalogue");
            if (isNew) {
                (void)co_await repo.insert(kLines, values);
            } else {
                co_await repo.updateReached(kLines, lineId, values);
            }
            // After either write, so that the total includes the line as it is now stored.
            co_await syncTotal(repo, orderId);
        };
    }
    (void)co_await page->run(StockPage::PurchaseOrders, std::move(action));
}

// Adds a line for each catalogue article that is below its minimum and not yet on the order. The
// lines are inserted one at a time, so a failure part way leaves the earlier ones in place, and
// the next run passes over them.
QCoro::Task<> PurchaseDetail::suggest(QPointer<StockPage> page, Data data, QPointer<VButton> button) {
    if (!page || !page->costs() || !page->claim(StockPage::PurchaseOrders)) co_return;
    // Set once the claim has succeeded, so a refused press does not leave the button turning.
    if (button) button->setBusy(true);
    const S s = StringsX::s(page);
    const Repo repo = page->repo();
    const QString orderId = PurchaseTab::text(data.order, "id");
    const std::shared_ptr<const Catalog> catalog = page->catalog();
    // The levels as they were when the order was loaded; unlike the order's lines they are not
    // read again.
    const StockTab::Levels levels = data.levels;
    StockPage::Action adding = [repo, orderId, catalog, levels]() -> QCoro::Task<> {
        // The order's lines as stored now, not as loaded: after an earlier run that stopped
        // half way, what it added is on the order and is not added again.
        std::set<std::string> onOrder;
        for (const Json &line : co_await linesOf(repo, orderId)) onOrder.insert(PurchaseTab::text(line, "article_id").toStdString());
        int added = 0;
        if (catalog) {
            for (const CatalogArticle &article : catalog->articles()) {
                // An article without a minimum cannot be low, and one already on the order is left
                // alone whatever its quantity there.
                if (!article.minStock || onOrder.count(article.id) != 0) continue;
                // No value means there is nothing to order for this article at its present level.
                const std::optional<double> qty = PurchaseTab::suggested(*article.minStock, StockTab::levelOf(levels, article.id));
                if (!qty) continue;
                const Json values{{"id", Repo::newId().toStdString()},
                                  {"po_id", orderId.toStdString()},
                                  {"article_id", article.id},
                                  {"description", articleLabel(article).toStdString()},
                                  {"qty", *qty},
                                  {"unit", article.unit},
                                  {"unit_cost", article.costPrice.value_or(0.0)}};
                (void)co_await repo.insert(kLines, values);
                // Keeps an article that appears twice in the catalogue from being added twice in
                // the same run.
                onOrder.insert(article.id);
                ++added;
            }
        }
        // Reported as a failure so that the message about added articles does not appear when none
        // were. A missing catalogue ends here as well.
        if (added == 0) throw std::runtime_error("nothing below minimum to add");
        co_await syncTotal(repo, orderId);
    };
    (void)co_await page->run(
        StockPage::PurchaseOrders, std::move(adding),
        s.t(QStringLiteral("U shtuan artikujt nën minimum."), QStringLiteral("Articles below minimum were added."),
            QStringLiteral("Dodati su artikli ispod minimuma.")));
    // The button may have been destroyed with the old detail while the action ran, hence the test;
    // if it is still there it must be freed for another try.
    if (button) button->setBusy(false);
}

// Takes the order's id and not the whole Data, as nothing else is needed: the status is the one
// field written, and lines and total stay as they are.
QCoro::Task<> PurchaseDetail::markSent(QPointer<StockPage> page, QString orderId, QPointer<VButton> button) {
    if (!page || !page->costs() || !page->claim(StockPage::PurchaseOrders)) co_return;
    if (button) button->setBusy(true);
    const Repo repo = page->repo();
    StockPage::Action change = [repo, orderId]() -> QCoro::Task<> {
        const Json values{{"status", "sent"}};
        co_await repo.updateReached(kOrders, orderId, values);
    };
    (void)co_await page->run(StockPage::PurchaseOrders, std::move(change));
    if (button) button->setBusy(false);
}

// Leaves the booking to one backend call and writes no line or stock level itself.
QCoro::Task<> PurchaseDetail::receive(QPointer<StockPage> page, Data data, QPointer<VButton> button) {
    if (!page || !page->costs() || !page->claim(StockPage::PurchaseOrders)) co_return;
    if (button) button->setBusy(true);
    const S s = StringsX::s(page);
    const Repo repo = page->repo();
    // The backend books what is open on each line and closes the order in one step, once however
    // many computers receive it. The receipt's id is made here, so a call sent again after its
    // answer was lost books nothing more.
    const Json params{{"p_id", Repo::newId().toStdString()}, {"p_order", PurchaseTab::text(data.order, "id").toStdString()}};
    StockPage::Action receiving = [repo, params]() -> QCoro::Task<> {
        // At most two calls, both with the same params and so the same receipt id. If the first
        // fails without being a refusal, it is sent once more; a second failure goes on to run.
        for (int attempt = 0;; ++attempt) {
            try {
                co_await repo.rpc<void>(QStringLiteral("receive_purchase_order"), params);
                co_return;
            } catch (const BackendError &error) {
                // A refusal is the backend's answer and would not change on a second call, so it
                // is passed on at once. Exceptions of other types are not caught here and end the
                // action on the first attempt.
                if (error.isRefusal() || attempt > 0) throw;
            }
        }
    };
    (void)co_await page->run(
        StockPage::PurchaseOrders, std::move(receiving),
        s.t(QStringLiteral("Malli u pranua dhe stoku u rrit."), QStringLiteral("Goods received and stock increased."),
            QStringLiteral("Roba primljena, zalihe povećane.")));
    if (button) button->setBusy(false);
}

} // namespace tesmaro
