/*
 * Loads the company's expenses into a table, or an empty state with a button, and runs the form
 * that writes them. The loader hands its rows to expensesList, where a click on a row starts edit
 * through the page's openOnce. There the row becomes the form's initial values, expensesValues
 * turns the answer back into JSON, and page->run carries out the save or delete. The page can be
 * destroyed while a coroutine waits, so it is held by QPointer and tested again after each wait
 * before it is used.
 */
#include "features/finance/expenses_view.h"

#include "core/formatting.h"
#include "core/v_text.h"
#include "features/finance/finance_page.h"
#include "features/finance/finance_reads.h"
#include "features/finance/invoice_row.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/form_values.h"
#include "shared/loader.h"
#include "shared/show_form.h"
#include "shared/v_button.h"
#include "shared/v_icon.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_table.h"

#include <QVBoxLayout>

#include <memory>

namespace tesmaro {
namespace {

QString expensesNew(const S &s) {
    return s.t(QStringLiteral("Shpenzim i ri"), QStringLiteral("New expense"), QStringLiteral("Novi trošak"));
}

// Searches the same list that fills the form's select, so table and form name a category alike. An
// unknown key gives an empty string, which lets the table fall back to the key itself.
QString expensesCategoryLabel(const S &s, const QString &key) {
    for (const auto &[value, label] : ExpensesView::categories(s)) {
        if (value == key) return label;
    }
    return {};
}

QWidget *expensesList(FinancePage *page, const std::vector<Json> &rows) {
    const S s = StringsX::s(page);
    // The click handler outlives this call, so it holds the page weakly and does nothing once the
    // page is gone.
    QPointer<FinancePage> self(page);
    if (rows.empty()) {
        VButton *add = page->newExpenseButton();
        add->setObjectName(QStringLiteral("emptyNewExpense"));
        return new EmptyState(
            {.title = s.t(QStringLiteral("Ende pa shpenzime"), QStringLiteral("No expenses yet"), QStringLiteral("Još nema troškova")),
             .body = s.t(QStringLiteral("Shënoni pagat, qiranë, karburantin dhe blerjet, që të shihni fitimin e vërtetë."),
                         QStringLiteral("Record salaries, rent, fuel and purchases to see your real profit."),
                         QStringLiteral("Unesite plate, kiriju, gorivo i nabavke da vidite stvarnu dobit.")),
             .action = add,
             .icon = VIcon(QStringLiteral(R"(<path d="M6 3h12v18l-3-2-3 2-3-2-3 2z"/><path d="M9 8h6M9 12h6"/>)"))});
    }
    // The table asks for cells and reports clicks after this function has returned, when the rows
    // reference may no longer be valid. Both closures therefore share one copy of the rows, which
    // lives as long as either of them.
    auto shown = std::make_shared<std::vector<Json>>(rows);
    std::vector<VCol> columns{
        {.label = s.date(), .width = 110.0},
        {.label = s.t(QStringLiteral("Kategoria"), QStringLiteral("Category"), QStringLiteral("Kategorija")), .flex = 2},
        {.label = s.description(), .flex = 4},
        {.label = s.t(QStringLiteral("Shuma"), QStringLiteral("Amount"), QStringLiteral("Iznos")), .width = 130.0, .numeric = true},
    };
    // The case numbers follow the order of the columns above: moving or adding a column means
    // renumbering here, and whatever has no case of its own is shown as the amount.
    auto cells = [shown, s](int row, int column) -> VTable::Cell {
        const Json &expense = (*shown)[static_cast<std::size_t>(row)];
        switch (column) {
        case 0: {
            const auto date = financeDate(expense, "spent_at");
            return {.text = date ? _date(*date) : QStringLiteral("–"), .style = VText::numS, .color = &VColors::textSecondary};
        }
        case 1: {
            const QString key = financeText(expense, "category");
            const QString label = expensesCategoryLabel(s, key);
            // A stored category that is not in the list still shows, as its raw key.
            return {.text = label.isEmpty() ? key : label, .style = VText::weight(VText::body, 500)};
        }
        case 2: {
            const QString notes = financeText(expense, "notes");
            return {.text = notes.isEmpty() ? QStringLiteral("–") : notes, .style = VText::bodyS, .color = &VColors::textSecondary};
        }
        default: return {.text = euro(financeNumber(expense, "amount")), .style = VText::num};
        }
    };
    auto *table = new VTable(std::move(columns), static_cast<int>(shown->size()), std::move(cells), [self, shown](int row) {
        if (self && row >= 0 && row < static_cast<int>(shown->size())) {
            // The row is copied out of the shared list, and edit takes it by value, so the open
            // form does not depend on the table staying alive.
            const Json expense = (*shown)[static_cast<std::size_t>(row)];
            self->openOnce(nullptr, [self, expense]() -> QCoro::Task<> { co_await ExpensesView::edit(self, expense); });
        }
    });
    table->setObjectName(QStringLiteral("expenseTable"));
    // Fewer rows than the read limit means that nothing was cut off, and the bare table is enough.
    // A list that exactly reaches the limit gets the note too, since the count cannot tell whether
    // more rows exist. The figure in the note is plain text in three languages and does not follow
    // Repo::kRowsLimit.
    if (static_cast<int>(rows.size()) < Repo::kRowsLimit) return table;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *note = new VLabel(s.t(QStringLiteral("Shfaqen 1000 shpenzimet më të reja"), QStringLiteral("Showing the newest 1000 expenses"),
                                QStringLiteral("Prikazano najnovijih 1000 troškova")),
                            VText::bodyS, &VColors::textMuted);
    note->setObjectName(QStringLiteral("listCapNote"));
    column->addWidget(note);
    column->addWidget(table);
    return box;
}

// Gives an invalid QVariant for a field that is absent, null or neither number nor string. The
// caller takes that as a sign to keep the form's default instead of overwriting it with an empty
// value.
QVariant expensesInitial(const Json &row, const char *key) {
    const auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    if (found->is_number()) return found->get<double>();
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return {};
}

// Builds the JSON to save from the form's answer. Texts are trimmed first, so notes made of spaces
// alone count as empty, and the three optional fields are then sent as null rather than as an
// empty string. The category is sent as text even when it is empty.
Json expensesValues(const QVariantMap &form) {
    const auto text = [&form](const char *key) { return form.value(QString::fromLatin1(key)).toString().trimmed(); };
    const auto orNull = [](const QString &value) { return value.isEmpty() ? Json(nullptr) : Json(value.toStdString()); };
    const QVariant date = form.value(QStringLiteral("spent_at"));
    // The date may arrive as a QDate or as text in the parameter format. When neither gives a
    // valid day, as with a cleared field, the expense is dated today.
    QDate day = date.typeId() == QMetaType::QDate ? date.toDate() : dateFromParam(date.toString()).value_or(QDate());
    if (!day.isValid()) day = financeToday();
    return Json{{"category", text("category").toStdString()},
                {"amount", form.value(QStringLiteral("amount")).toDouble()},
                {"spent_at", dateParam(day).toStdString()},
                {"notes", orNull(text("notes"))},
                {"recurring", orNull(text("recurring"))},
                {"order_id", orNull(text("order_id"))}};
}

} // namespace

// The keys are what an expense stores, and the labels are only for display. Renaming a key would
// leave expenses already stored under the old one without a label, while a label can change
// freely.
std::vector<std::pair<QString, QString>> ExpensesView::categories(const S &s) {
    return {{QStringLiteral("materials"), s.t(QStringLiteral("Material"), QStringLiteral("Materials"), QStringLiteral("Materijal"))},
            {QStringLiteral("salaries"), s.t(QStringLiteral("Paga"), QStringLiteral("Salaries"), QStringLiteral("Plate"))},
            {QStringLiteral("rent"), s.t(QStringLiteral("Qira"), QStringLiteral("Rent"), QStringLiteral("Kirija"))},
            {QStringLiteral("fuel"), s.t(QStringLiteral("Karburant dhe transport"), QStringLiteral("Fuel and transport"),
                                         QStringLiteral("Gorivo i transport"))},
            {QStringLiteral("utilities"), s.t(QStringLiteral("Rrymë, ujë, internet"), QStringLiteral("Utilities"),
                                              QStringLiteral("Struja, voda, internet"))},
            {QStringLiteral("tools"), s.t(QStringLiteral("Vegla dhe makina"), QStringLiteral("Tools and machines"),
                                          QStringLiteral("Alati i mašine"))},
            {QStringLiteral("tax"), s.t(QStringLiteral("Tatime dhe kontribute"), QStringLiteral("Taxes"),
                                        QStringLiteral("Porezi i doprinosi"))},
            {QStringLiteral("other"), s.t(QStringLiteral("Tjetër"), QStringLiteral("Other"), QStringLiteral("Ostalo"))}};
}

LoaderBase *ExpensesView::build(FinancePage *page) {
    // The repo is copied into the read closure, so reading does not go through the page. Only
    // building the list needs the page, and an empty widget stands in when it has gone.
    const Repo repo = page->repo();
    QPointer<FinancePage> self(page);
    auto *loader = new Loader<std::vector<Json>>([repo]() { return FinanceReads::expenses(repo); },
                                                 [self](QWidget *, const std::vector<Json> &rows, std::function<void()>) -> QWidget * {
                                                     return self ? expensesList(self, rows) : new QWidget;
                                                 });
    loader->setObjectName(QStringLiteral("expensesTab"));
    return loader;
}

// Runs one form from opening to closing. Both parameters are taken by value because the coroutine
// goes on after the caller's own variables may have ended.
QCoro::Task<> ExpensesView::edit(QPointer<FinancePage> page, std::optional<Json> row) {
    if (!page) co_return;
    const Repo repo = page->repo();
    std::vector<OrderRow> orders;
    try {
        orders = co_await repo.orders();
    } catch (const std::exception &) {
        // Without orders the link offers "No order" only; a stored link stays unless changed.
    }
    // The page may have been closed while the orders were being read, and the strings below are
    // looked up through it.
    if (!page) co_return;
    const S s = StringsX::s(page);
    const bool isNew = !row.has_value();
    // The empty key is the choice for no link, and expensesValues turns it into null. The same
    // holds for the empty key of the repeat choices below.
    std::vector<std::pair<QString, QString>> orderChoices{
        {QString(), s.t(QStringLiteral("Pa porosi"), QStringLiteral("No order"), QStringLiteral("Bez naloga"))}};
    for (const OrderRow &order : orders) {
        const QString customer = order.customer ? QString::fromStdString(order.customer->name) : QStringLiteral("–");
        orderChoices.emplace_back(QString::fromStdString(order.id),
                                  QString::fromStdString(order.number) + QStringLiteral(" · ") + customer);
    }
    std::vector<F> fields{
        {.key = QStringLiteral("category"),
         .label = s.t(QStringLiteral("Kategoria"), QStringLiteral("Category"), QStringLiteral("Kategorija")),
         .kind = FKind::select, .options = categories(s), .half = true},
        {.key = QStringLiteral("amount"), .label = s.t(QStringLiteral("Shuma"), QStringLiteral("Amount"), QStringLiteral("Iznos")),
         .kind = FKind::number, .required = true, .suffix = QStringLiteral("€"), .half = true},
        {.key = QStringLiteral("spent_at"), .label = s.date(), .kind = FKind::date, .half = true},
        {.key = QStringLiteral("recurring"),
         .label = s.t(QStringLiteral("Përsëritet"), QStringLiteral("Repeats"), QStringLiteral("Ponavlja se")),
         .kind = FKind::select,
         .options = {{QString(), s.t(QStringLiteral("Jo"), QStringLiteral("No"), QStringLiteral("Ne"))},
                     {QStringLiteral("monthly"), s.t(QStringLiteral("Çdo muaj"), QStringLiteral("Monthly"), QStringLiteral("Mesečno"))},
                     {QStringLiteral("yearly"), s.t(QStringLiteral("Çdo vit"), QStringLiteral("Yearly"), QStringLiteral("Godišnje"))}},
         .half = true},
        {.key = QStringLiteral("order_id"),
         .label = s.t(QStringLiteral("Lidhe me porosinë (për fitimin e punës)"), QStringLiteral("Link to an order (for job profit)"),
                      QStringLiteral("Poveži sa nalogom (za dobit posla)")),
         .kind = FKind::select, .options = std::move(orderChoices)},
        {.key = QStringLiteral("notes"), .label = s.description()},
    };
    // Defaults for a new expense: materials, dated today, not repeating and not linked. An
    // existing row overwrites those it has a value for, so a null order_id leaves the "No order"
    // choice selected.
    QVariantMap initial{{QStringLiteral("category"), QStringLiteral("materials")},
                        {QStringLiteral("spent_at"), financeToday()},
                        {QStringLiteral("recurring"), QString()},
                        {QStringLiteral("order_id"), QString()}};
    QString id;
    QString title = expensesNew(s);
    if (row) {
        id = financeText(*row, "id");
        for (const char *key : {"category", "notes", "recurring", "order_id"}) {
            const QVariant value = expensesInitial(*row, key);
            if (value.isValid()) initial[QString::fromLatin1(key)] = value;
        }
        // With the program's decimal comma, as every amount on screen.
        if (expensesInitial(*row, "amount").isValid()) initial[QStringLiteral("amount")] = financeAmountText(financeNumber(*row, "amount"));
        // A row without a readable date keeps today as its initial value, and saving it then
        // stores today.
        if (const auto date = financeDate(*row, "spent_at")) initial[QStringLiteral("spent_at")] = *date;
        title = expensesCategoryLabel(s, financeText(*row, "category"));
    }
    // Made once, outside the loop, so that each retry sends the same id. For an existing expense
    // it stays empty and id is filled instead; for a new one it is the other way round.
    const QString newId = isNew ? Repo::newId() : QString();
    FormOptions options{.initial = initial, .canDelete = !isNew};
    // Shows the form until it is closed, the page goes away, a save succeeds or a delete has been
    // tried. Only a failed save comes round again.
    for (;;) {
        const std::optional<QVariantMap> form = co_await showForm(page, fields, title, options);
        if (!form || !page) co_return;
        FinancePage::Action action;
        if (form->value(QStringLiteral("_delete")).toBool()) {
            // The delete needs nothing but the id, so the other values of the form are not read.
            action = [id]() -> QCoro::Task<> { co_await FinanceReads::deleteExpense(id); };
        } else {
            Json values = expensesValues(*form);
            // The creator is set on a new expense only. An edit leaves the key out of the values,
            // and so does a new expense when no user id is known.
            if (isNew) {
                if (const auto user = repo.userId()) values["created_by"] = user->toStdString();
            }
            // The closure owns copies of everything it sends, so the save does not depend on the
            // form's answer or on the page.
            action = [repo, id, newId, values]() -> QCoro::Task<> { co_await FinanceReads::saveExpense(repo, id, newId, values); };
        }
        const bool saved = co_await page->run(std::move(action));
        // A delete ends here whether it worked or not: the form is not opened again for it.
        if (saved || !page || form->value(QStringLiteral("_delete")).toBool()) co_return;
        // The save failed: the form comes back with what was typed.
        options.initial = *form;
    }
}

} // namespace tesmaro
