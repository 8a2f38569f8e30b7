/*
 * Lists the suppliers and lets a role that sees costs add, change or delete them in a form.
 * `build` loads the rows in name order and passes them to `view`, which picks the empty state, the
 * list already on screen or a new list. A tapped row or the add button leads to `edit`, which
 * claims the page's slot for this tab, shows the form and hands one insert, update or delete to
 * the page's `run`. The reload after a success comes back through `view`, so the list is not
 * changed by hand.
 */
#include "features/stock/suppliers_tab.h"

#include "core/v_text.h"
#include "features/stock/stock_page.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/loader.h"
#include "shared/module_icons.h"
#include "shared/show_form.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_table.h"

#include <QVBoxLayout>

#include <array>
#include <memory>

namespace tesmaro {
namespace {

// The columns a save writes and the form is filled from. Each needs a field of the same key in
// `edit`: a column without one would be read as blank by `values` and set to null on every save.
const char *const kSupplierColumns[] = {"name", "contact_person", "phone", "email", "address", "notes"};

// A missing key, a null and a value that is not text all read as an empty string, so callers need
// only one test for blank.
QString supplierText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

QString newSupplierLabel(const S &s) {
    return s.t(QStringLiteral("Furnitor i ri"), QStringLiteral("New supplier"), QStringLiteral("Novi dobavljač"));
}

// The suppliers of one load in a painted table. A reload refreshes it in place, so that the
// pointer, the keyboard's row and the scroll position stay.
class SuppliersList final : public QWidget {
public:
    // The table starts with 0 rows and is filled by `setRows`, which needs `_table` to exist, so
    // that call comes last.
    SuppliersList(StockPage *page, const std::vector<Json> &rows) {
        setObjectName(QStringLiteral("suppliersList"));
        const S s = StringsX::s(page);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        std::vector<VCol> columns{
            {.label = s.name(), .flex = 3},
            {.label = s.t(QStringLiteral("Kontakti"), QStringLiteral("Contact"), QStringLiteral("Kontakt")), .flex = 2},
            {.label = s.phone(), .flex = 2},
            {.label = s.email(), .flex = 3},
        };
        // The callbacks share the vector and not a copy of it: `setRows` replaces the contents
        // behind the pointer, and the same table then shows the new rows.
        auto texts = _texts;
        VTable::CellSource cells = [texts](int row, int column) -> VTable::Cell {
            // Column 3 is the last one: the limit goes with the four headings above and the four
            // texts kept for each row.
            if (row < 0 || static_cast<std::size_t>(row) >= texts->size() || column < 0 || column > 3) return {};
            const QString &text = (*texts)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            if (column == 0) return {.text = text, .style = VText::weight(VText::body, 500)};
            return {.text = text, .color = &VColors::textSecondary};
        };
        QPointer<StockPage> self(page);
        auto stored = _rows;
        _table = new VTable(std::move(columns), 0, std::move(cells), [self, stored](int row) {
            if (self && row >= 0 && static_cast<std::size_t>(row) < stored->size()) {
                // The row is copied into `edit`, so a reload that replaces the stored rows does
                // not alter the one being edited.
                SuppliersTab::edit(self, (*stored)[static_cast<std::size_t>(row)]);
            }
        });
        _table->setObjectName(QStringLiteral("suppliersTable"));
        column->addWidget(_table);
        setRows(rows);
    }

    // Replaces texts and rows together. They must keep the same order and length, because a row
    // number picks the text to paint from one and the supplier to open from the other.
    void setRows(const std::vector<Json> &rows) {
        // The four texts of each row, read once when the rows arrive; a blank one shows "–".
        std::vector<std::array<QString, 4>> texts;
        texts.reserve(rows.size());
        for (const Json &row : rows) {
            std::array<QString, 4> line;
            // In the order of the table's headings; the position here decides the column a text
            // appears in.
            const char *const keys[] = {"name", "contact_person", "phone", "email"};
            for (std::size_t c = 0; c < line.size(); ++c) {
                const QString text = supplierText(row, keys[c]);
                line[c] = text.isEmpty() ? QStringLiteral("–") : text;
            }
            texts.push_back(std::move(line));
        }
        *_texts = std::move(texts);
        *_rows = rows;
        // The count alone may be unchanged after an edit, so a repaint is requested as well.
        _table->setRowCount(static_cast<int>(_texts->size()));
        _table->update();
    }

private:
    // Created before the constructor's body runs, so the callbacks can capture them there. The
    // pointers must not be reassigned later, or the table would go on reading the old vectors.
    std::shared_ptr<std::vector<std::array<QString, 4>>> _texts = std::make_shared<std::vector<std::array<QString, 4>>>();
    std::shared_ptr<std::vector<Json>> _rows = std::make_shared<std::vector<Json>>();
    VTable *_table = nullptr;
};

} // namespace

// With no rows the result is a fresh empty state, even if a list was on screen. With rows, a
// SuppliersList on screen is refilled and returned; after the first supplier is added, the empty
// state fails the cast and a new list is made.
QWidget *SuppliersTab::view(StockPage *page, const std::vector<Json> &rows, QWidget *onScreen) {
    const S s = StringsX::s(page);
    QPointer<StockPage> self(page);
    if (rows.empty()) {
        auto *action = new VButton({.label = newSupplierLabel(s),
                                    .onPressed = [self] { SuppliersTab::edit(self, std::nullopt); },
                                    .kind = VButtonKind::primary,
                                    .icon = VIcons::plus()});
        action->setObjectName(QStringLiteral("emptyAdd"));
        auto *empty = new EmptyState(
            {.title = s.t(QStringLiteral("Ende pa furnitorë"), QStringLiteral("No suppliers yet"), QStringLiteral("Još nema dobavljača")),
             .body = s.t(QStringLiteral("Shtoni furnitorët e profileve, xhamit dhe mekanizmave."),
                         QStringLiteral("Add your profile, glass and hardware suppliers."),
                         QStringLiteral("Dodajte dobavljače profila, stakla i okova.")),
             .action = action,
             .icon = ModuleIcons::of(4)});
        empty->setObjectName(QStringLiteral("suppliersEmpty"));
        return empty;
    }
    // SuppliersList has no Q_OBJECT macro, so qobject_cast cannot tell it apart and dynamic_cast
    // is used; a null `onScreen` simply gives null.
    if (auto *shown = dynamic_cast<SuppliersList *>(onScreen)) {
        shown->setRows(rows);
        return shown;
    }
    return new SuppliersList(page, rows);
}

// Returns every supplier column, blank ones as null, so emptying a field in the form clears the
// stored value. " Glas " is stored as "Glas", and a phone of spaces only becomes null.
Json SuppliersTab::values(const QVariantMap &form) {
    Json out = Json::object();
    for (const char *column : kSupplierColumns) {
        const QString text = form.value(QString::fromLatin1(column)).toString().trimmed();
        out[column] = text.isEmpty() ? Json() : Json(text.toStdString());
    }
    return out;
}

QWidget *SuppliersTab::build(StockPage *page, QString key) {
    const Repo repo = page->repo();
    QPointer<StockPage> self(page);
    auto *loader = new Loader<std::vector<Json>>(
        [repo]() {
            return repo.allRows(QStringLiteral("suppliers"), Repo::RowsOptions{.order = QStringLiteral("name"), .ascending = true});
        },
        [self](QWidget *context, const std::vector<Json> &rows, std::function<void()>) -> QWidget * {
            // After an action the list on screen takes the new rows in place.
            return self ? view(self, rows, static_cast<LoaderBase *>(context)->view()) : new QWidget;
        },
        key);
    loader->setObjectName(QStringLiteral("suppliersTab"));
    return loader;
}

// Without a row it creates a supplier, otherwise it edits the one given. The slot is held while
// the form is open, so a second press opens no second form; it is given back here on cancel and
// otherwise by `run`.
QCoro::Task<> SuppliersTab::edit(QPointer<StockPage> page, std::optional<Json> row) {
    if (!page || !page->costs() || !page->claim(StockPage::Suppliers)) co_return;
    const S s = StringsX::s(page);
    const bool isNew = !row.has_value();
    std::vector<F> fields{
        {.key = QStringLiteral("name"), .label = s.name(), .required = true},
        {.key = QStringLiteral("contact_person"),
         .label = s.t(QStringLiteral("Personi kontaktues"), QStringLiteral("Contact person"), QStringLiteral("Kontakt osoba"))},
        {.key = QStringLiteral("phone"), .label = s.phone(), .half = true},
        {.key = QStringLiteral("email"), .label = s.email(), .half = true},
        {.key = QStringLiteral("address"), .label = s.address()},
        {.key = QStringLiteral("notes"), .label = s.notes(), .kind = FKind::multiline},
    };
    // A supplier not yet stored offers no deletion, so the delete branch below is left to rows
    // that have an id.
    FormOptions options{.canDelete = !isNew};
    QString id;
    if (row) {
        id = supplierText(*row, "id");
        for (const char *column : kSupplierColumns) {
            const QString text = supplierText(*row, column);
            // Only columns with text get an initial value; the others are left unset in the form.
            if (!text.isEmpty()) options.initial[QString::fromLatin1(column)] = text;
        }
    }
    const QString title = isNew ? newSupplierLabel(s) : supplierText(*row, "name");
    const std::optional<QVariantMap> form = co_await showForm(page, std::move(fields), title, std::move(options));
    if (!page) co_return;
    if (!form) {
        page->release(StockPage::Suppliers);
        co_return;
    }
    const Repo repo = page->repo();
    StockPage::Action action;
    std::optional<QString> stillNamed;
    // Tested before the rest, as a deletion makes the other form values irrelevant.
    if (form->value(QStringLiteral("_delete")).toBool()) {
        // The backend keeps a supplier that purchase orders name, however often it is deleted.
        stillNamed = s.t(QStringLiteral("Ky furnitor ka porosi blerjeje, prandaj nuk mund të fshihet."),
                         QStringLiteral("This supplier has purchase orders, so it cannot be deleted."),
                         QStringLiteral("Ovaj dobavljač ima porudžbenice, pa se ne može obrisati."),
                         QStringLiteral("Dieser Lieferant hat Bestellungen und kann daher nicht gelöscht werden."));
        action = [repo, id]() -> QCoro::Task<> { co_await repo.removeReached(QStringLiteral("suppliers"), id); };
    } else if (isNew) {
        // `values` knows only the form's columns, so the id is added here for the insert. An
        // update passes the id separately and leaves it out of the changed values.
        Json stored = values(*form);
        stored["id"] = Repo::newId().toStdString();
        action = [repo, stored]() -> QCoro::Task<> { (void)co_await repo.insert(QStringLiteral("suppliers"), stored); };
    } else {
        const Json changed = values(*form);
        action = [repo, id, changed]() -> QCoro::Task<> { co_await repo.updateReached(QStringLiteral("suppliers"), id, changed); };
    }
    (void)co_await page->run(StockPage::Suppliers, std::move(action), std::nullopt, std::move(stillNamed));
}

} // namespace tesmaro
