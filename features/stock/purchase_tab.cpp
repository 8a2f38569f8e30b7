/*
 * Builds the list of purchase orders with its status chips and runs the creation of a new order.
 * list() gives a Loader the query and a builder; the rows that arrive go to orderList(), which
 * turns them into display strings once for a VTable or, with no rows, shows an empty state.
 * create() claims the page's purchase slot, loads the suppliers, asks for one in a form, has the
 * repo make the order and opens it through setOpenOrder(). The JSON readers answer missing or
 * mistyped values with 0 or an empty string.
 */
#include "features/stock/purchase_tab.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "features/stock/purchase_detail.h"
#include "features/stock/stock_page.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/loader.h"
#include "shared/module_icons.h"
#include "shared/show_form.h"
#include "shared/show_v_toast.h"
#include "shared/v_button.h"
#include "shared/v_chip.h"
#include "shared/v_icons.h"
#include "shared/v_table.h"

#include <QDateTime>

#include <cmath>

namespace tesmaro {
namespace {

// Six decimals: sums and differences of stored decimals carry no binary noise.
double exact(double value) {
    return std::round(value * 1e6) / 1e6;
}

// Tries the stamp with milliseconds first, then without; an empty or unreadable one gives an empty
// string. The day is the local one: a stamp of 23:30 UTC shows the next day's date on a machine at
// UTC+2.
QString orderDate(const QString &stamp) {
    QDateTime at = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(stamp, Qt::ISODate);
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Reads the supplier object nested in the order row, which is there because list() selects
// "suppliers(name)". A missing or null supplier gives an empty string, shown as a dash in the
// table.
QString supplierName(const Json &row) {
    const auto found = row.find("suppliers");
    return found != row.end() && found->is_object() ? PurchaseTab::text(*found, "name") : QString();
}

// Copies what it needs out of `rows`, since the table's callbacks run long after that reference
// has ended. They guard the page through a QPointer for the same reason.
QWidget *orderList(StockPage *page, const std::vector<Json> &rows) {
    const S s = StringsX::s(page);
    QPointer<StockPage> self(page);
    if (rows.empty()) {
        auto *action = new VButton({.label = s.t(QStringLiteral("Porosi e re"), QStringLiteral("New order"),
                                                 QStringLiteral("Nova narudžbenica")),
                                    .onPressed = [self] { PurchaseTab::create(self); },
                                    .kind = VButtonKind::primary,
                                    .icon = VIcons::plus()});
        action->setObjectName(QStringLiteral("emptyAdd"));
        auto *empty = new EmptyState(
            {.title = s.t(QStringLiteral("Ende pa porosi blerjeje"), QStringLiteral("No purchase orders yet"),
                          QStringLiteral("Još nema narudžbenica")),
             .body = s.t(QStringLiteral("Porositni profile, xham dhe mekanizma. Kur pranohet malli, stoku rritet vetë."),
                         QStringLiteral("Order profiles, glass and hardware. When goods arrive, stock goes up by itself."),
                         QStringLiteral("Naručite profile, staklo i okove. Kada roba stigne, zalihe rastu same.")),
             .action = action,
             .icon = ModuleIcons::of(4)});
        empty->setObjectName(QStringLiteral("ordersEmpty"));
        return empty;
    }
    // The order of these columns is the contract for the column numbers in the cell switch below;
    // move one and the other must follow.
    std::vector<VCol> columns{
        {.label = s.number(), .width = 130.0},
        {.label = s.t(QStringLiteral("Furnitori"), QStringLiteral("Supplier"), QStringLiteral("Dobavljač")), .flex = 3},
        {.label = s.date(), .width = 110.0},
        {.label = s.status(), .width = 130.0},
        {.label = s.total(), .width = 130.0, .numeric = true},
    };
    struct Shown {
        QString id, number, supplier, date, total;
        PurchaseTab::Chip chip;
    };
    // Shared by the cell source and the row handler, so a row's text and the id it opens come from
    // the same entry. Formatting happens here once, not at each paint.
    auto shown = std::make_shared<std::vector<Shown>>();
    for (const Json &row : rows) {
        const QString supplier = supplierName(row);
        shown->push_back({PurchaseTab::text(row, "id"), PurchaseTab::text(row, "number"),
                          supplier.isEmpty() ? QStringLiteral("–") : supplier,
                          orderDate(PurchaseTab::text(row, "created_at")), euro(PurchaseTab::number(row, "total")),
                          PurchaseTab::chip(s, PurchaseTab::text(row, "status"))});
    }
    VTable::CellSource cells = [shown](int row, int column) -> VTable::Cell {
        if (row < 0 || static_cast<std::size_t>(row) >= shown->size()) return {};
        const Shown &order = (*shown)[static_cast<std::size_t>(row)];
        switch (column) {
        case 0: return {.text = order.number, .style = VText::weight(VText::body, 500)};
        case 1: return {.text = order.supplier};
        case 2: return {.text = order.date, .style = VText::num, .color = &VColors::textSecondary};
        case 3: {
            // The paint callback takes its own copy of the chip, so it does not depend on `order`,
            // a reference local to this call.
            const PurchaseTab::Chip chip = order.chip;
            return {.paint = [chip](QPainter &painter, const QRectF &box) {
                const VColors &p = VThemeX::v();
                // A label wider than the column is held to the cell's width, so the chip does not
                // run into the total.
                const double width = std::min(VChip::widthFor(chip.label), box.width());
                VChip::paint(painter, QRectF(box.left(), box.center().y() - VChip::kHeight / 2.0, width, VChip::kHeight),
                             chip.label, p.*chip.color, p.*chip.background);
            }};
        }
        default: return {.text = order.total, .style = VText::num};
        }
    };
    auto *table = new VTable(std::move(columns), static_cast<int>(shown->size()), std::move(cells), [self, shown](int row) {
        if (self && row >= 0 && static_cast<std::size_t>(row) < shown->size()) {
            self->setOpenOrder((*shown)[static_cast<std::size_t>(row)].id);
        }
    });
    table->setObjectName(QStringLiteral("ordersTable"));
    return table;
}

} // namespace

// A number stored as a JSON string also counts as 0, because only a JSON number is converted.
double PurchaseTab::number(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Does not convert: a numeric id, for example, would come back as an empty string.
QString PurchaseTab::text(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The colours are pointers to VColors members rather than values, so the painter resolves them
// against the theme in force at that moment.
PurchaseTab::Chip PurchaseTab::chip(const S &s, const QString &status) {
    if (status == QLatin1String("sent")) {
        return {s.t(QStringLiteral("Dërguar"), QStringLiteral("Sent"), QStringLiteral("Poslato")), &VColors::info, &VColors::infoSoft};
    }
    if (status == QLatin1String("partial")) {
        return {s.t(QStringLiteral("Pjesërisht"), QStringLiteral("Partial"), QStringLiteral("Delimično")), &VColors::warning,
                &VColors::warningSoft};
    }
    if (status == QLatin1String("received")) {
        return {s.t(QStringLiteral("Pranuar"), QStringLiteral("Received"), QStringLiteral("Primljeno")), &VColors::success,
                &VColors::successSoft};
    }
    if (status == QLatin1String("cancelled")) {
        return {s.t(QStringLiteral("Anuluar"), QStringLiteral("Cancelled"), QStringLiteral("Otkazano")), &VColors::danger,
                &VColors::dangerSoft};
    }
    return {s.t(QStringLiteral("Draft"), QStringLiteral("Draft"), QStringLiteral("Nacrt")), &VColors::textSecondary,
            &VColors::sunken};
}

bool PurchaseTab::changeable(const QString &status) {
    return status == QLatin1String("draft") || status == QLatin1String("sent");
}

std::optional<double> PurchaseTab::suggested(double minStock, double level) {
    // Written as a negation so that a NaN on either side also ends here, as does a level equal to
    // the minimum.
    if (!(level < minStock)) return std::nullopt;
    // The rounding must come before the ceiling. With a minimum of 2.2 and a level of 1.4 the raw
    // difference is a hair above 3, which the ceiling alone would raise to 4; exact() makes it 3
    // first.
    const double qty = std::ceil(exact(2 * minStock - level));
    // Reached with a negative minimum: −5 with a level of −10 gives 0, so nothing is suggested.
    if (!(qty > 0)) return std::nullopt;
    return qty;
}

// Rounds once, after the sum, and to six decimals rather than to cents. Lines of 3 × 1.10 and 2 ×
// 0.35 give 4; no lines give 0.
double PurchaseTab::total(const std::vector<Json> &lines) {
    double sum = 0;
    for (const Json &line : lines) sum += number(line, "qty") * number(line, "unit_cost");
    return exact(sum);
}

// `page` must not be null, as its repo is read at once. The fetch captures the repo by value and
// so does not need the page while it runs.
QWidget *PurchaseTab::list(StockPage *page, QString key) {
    const Repo repo = page->repo();
    QPointer<StockPage> self(page);
    auto *loader = new Loader<std::vector<Json>>(
        [repo]() {
            // The sort direction is left at the option's default here, whereas create() asks for
            // its suppliers in ascending order.
            return repo.rows(QStringLiteral("purchase_orders"),
                             Repo::RowsOptions{.select = QStringLiteral("*,suppliers(name)"), .order = QStringLiteral("created_at")});
        },
        [self](QWidget *, const std::vector<Json> &rows, std::function<void()>) -> QWidget * {
            // The builder has to return a widget even when the page has gone, hence the blank one.
            return self ? orderList(self, rows) : new QWidget;
        },
        key);
    loader->setObjectName(QStringLiteral("ordersTab"));
    return loader;
}

QWidget *PurchaseTab::detail(StockPage *page, QString orderId, QString key) {
    return PurchaseDetail::build(page, std::move(orderId), std::move(key));
}

// Holds the purchase slot from the first check until the order is made or the attempt ends, the
// open form included, so a second press meanwhile does nothing. Each exit with a living page must
// release it, or the tab's actions stay blocked.
QCoro::Task<> PurchaseTab::create(QPointer<StockPage> page) {
    // claim() stands last because it changes state: a missing page or one without costs leaves
    // before the slot is taken.
    if (!page || !page->costs() || !page->claim(StockPage::PurchaseOrders)) co_return;
    const S s = StringsX::s(page);
    const Repo repo = page->repo();
    std::vector<Json> suppliers;
    bool loaded = true;
    try {
        Repo::RowsOptions byName{.order = QStringLiteral("name"), .ascending = true};
        suppliers = co_await repo.allRows(QStringLiteral("suppliers"), std::move(byName));
    } catch (const std::exception &) {
        // Only noted here, so that the page is checked before an error is shown on it.
        loaded = false;
    }
    // The page can be destroyed during any co_await, so it is checked again after each one before
    // it is used. With no page left there is no slot to release.
    if (!page) co_return;
    // A failed load and an empty supplier list part ways here: the first only reports the error,
    // the second also leads to the tab where a supplier can be added.
    if (!loaded || suppliers.empty()) {
        page->release(StockPage::PurchaseOrders);
        if (!loaded) {
            showVToast(page, s.somethingWrong(), true);
            co_return;
        }
        showVToast(page, s.t(QStringLiteral("Shtoni së pari një furnitor."), QStringLiteral("Add a supplier first."),
                             QStringLiteral("Prvo dodajte dobavljača.")),
                   true);
        page->selectTab(StockPage::Suppliers);
        co_return;
    }
    std::vector<std::pair<QString, QString>> options;
    for (const Json &row : suppliers) options.emplace_back(text(row, "id"), text(row, "name"));
    std::vector<F> fields{{.key = QStringLiteral("supplier_id"),
                           .label = s.t(QStringLiteral("Furnitori"), QStringLiteral("Supplier"), QStringLiteral("Dobavljač")),
                           .kind = FKind::select,
                           .options = std::move(options),
                           .required = true}};
    FormOptions formOptions{.saveLabel = s.continueLabel()};
    const std::optional<QVariantMap> form = co_await showForm(
        page, std::move(fields),
        s.t(QStringLiteral("Porosi e re blerjeje"), QStringLiteral("New purchase order"), QStringLiteral("Nova narudžbenica")),
        std::move(formOptions));
    if (!page) co_return;
    // No value means the form was left without saving, so nothing is created and no message
    // appears.
    if (!form) {
        page->release(StockPage::PurchaseOrders);
        co_return;
    }
    // One order per press: after a lost answer the same press again (the same supplier) answers
    // the order the first one made.
    std::optional<QString> id;
    try {
        id = co_await repo.createPurchaseOrder(form->value(QStringLiteral("supplier_id")).toString());
    } catch (const std::exception &) {
        id.reset();
    }
    if (!page) co_return;
    page->release(StockPage::PurchaseOrders);
    // An empty id counts as a failure too, since there would be no order to open.
    if (!id || id->isEmpty()) {
        showVToast(page, s.somethingWrong(), true);
        co_return;
    }
    // Also brings the purchase tab back if another tab was chosen while the call ran.
    page->setOpenOrder(*id);
}

} // namespace tesmaro
