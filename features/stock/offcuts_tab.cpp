/*
 * Builds the stock page's offcuts tab and carries out its two changes, adding a piece and marking
 * one used. A loader reads the unused pieces and hands them to view, which answers with an empty
 * state, a new list, or the list already on screen with its rows replaced. For a change, the tab
 * is first claimed on the page and a coroutine is then handed to the page's run; a cancelled form
 * gives the claim back. Callbacks and coroutines hold the page through a QPointer, since it can be
 * destroyed while they wait.
 */
#include "features/stock/offcuts_tab.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "features/stock/stock_page.h"
#include "l10n/plural.h"
#include "l10n/strings_scope.h"
#include "shared/empty_state.h"
#include "shared/loader.h"
#include "shared/module_icons.h"
#include "shared/show_form.h"
#include "shared/v_button.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "shared/v_table.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tesmaro {
namespace {

// A key that is missing, null or not a string reads as an empty string, so callers need only one
// test for "nothing there".
QString offcutText(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// A missing or non-numeric length counts as 0, so it adds nothing to the total and its row shows
// "0 mm".
double offcutLength(const Json &row) {
    const auto found = row.find("length_mm");
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Millimetres as metres with one decimal and a point, the tenth rounded half away from zero.
QString metres(double millimetres) {
    // Rounded to whole tenths before formatting: 2749 mm is 27.49, so 27 and "2.7"; 2750 mm is
    // 27.5, so 28 and "2.8".
    const double tenths = std::round(millimetres / 100.0);
    // The comparison is also true for negative zero, which is replaced by plain 0.0 so that no
    // minus sign can reach the text.
    return QString::number(tenths == 0 ? 0.0 : tenths / 10.0, 'f', 1);
}

QString addOffcutLabel(const S &s) {
    return s.t(QStringLiteral("Shto mbetje"), QStringLiteral("Add offcut"), QStringLiteral("Dodaj ostatak"));
}

// A small QR mark, 14 px square: three finder squares and a few modules.
void paintQrMark(QPainter &painter, QPointF at, const QColor &ink, const QColor &ground) {
    // Three nested squares of 5, 3 and 1 px. The one in the middle is painted in the ground
    // colour, so `ground` has to match what lies behind the mark.
    const auto finder = [&](double x, double y) {
        painter.fillRect(QRectF(at.x() + x, at.y() + y, 5, 5), ink);
        painter.fillRect(QRectF(at.x() + x + 1, at.y() + y + 1, 3, 3), ground);
        painter.fillRect(QRectF(at.x() + x + 2, at.y() + y + 2, 1, 1), ink);
    };
    finder(0, 0);
    finder(9, 0);
    finder(0, 9);
    // Each module is 2 px square, so the largest offset is 12 to stay inside the 14 px mark.
    for (const QPointF module : {QPointF(7, 7), QPointF(9, 9), QPointF(11, 11), QPointF(12, 8), QPointF(7, 12)}) {
        painter.fillRect(QRectF(at + module, QSizeF(2, 2)), ink);
    }
}

// One piece as its row shows it, read once when the rows arrive.
struct OffcutLine {
    // Not shown in the table; the "Used" button passes it to markUsed.
    QString id;
    QString code;
    QString profile;
    QString length;
    QString location;
};

// The list of pieces of one load: the summary and the painted table. A reload refreshes it in
// place, so that the pointer, the keyboard's row and the scroll position stay.
class OffcutsList final : public QWidget {
public:
    OffcutsList(StockPage *page, const std::vector<Json> &rows) : _page(page) {
        setObjectName(QStringLiteral("offcutsList"));
        const S s = StringsX::s(page);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        _summary = new VLabel(QString(), VText::weight(VText::body, 500), &VColors::textSecondary);
        _summary->setObjectName(QStringLiteral("offcutsSummary"));
        column->addWidget(_summary);
        std::vector<VCol> columns{
            {.label = QStringLiteral("QR"), .width = 110.0},
            {.label = s.t(QStringLiteral("Profili"), QStringLiteral("Profile"), QStringLiteral("Profil")), .flex = 3},
            {.label = s.t(QStringLiteral("Gjatësia"), QStringLiteral("Length"), QStringLiteral("Dužina")), .width = 120.0,
             .numeric = true},
            {.label = s.t(QStringLiteral("Vendi"), QStringLiteral("Location"), QStringLiteral("Mesto")), .flex = 1},
            {.label = QString(), .width = 130.0},
        };
        // The callbacks share the vector itself. setRows replaces its contents and not the
        // pointer, so a table built once reads the new rows after a reload.
        auto lines = _lines;
        VTable::CellSource cells = [lines](int row, int column) -> VTable::Cell {
            // A row beyond the current lines gives an empty cell instead of reading past the
            // vector.
            if (row < 0 || static_cast<std::size_t>(row) >= lines->size()) return {};
            const OffcutLine &line = (*lines)[static_cast<std::size_t>(row)];
            switch (column) {
            case 0:
                // The code is captured by value, so the paint function does not depend on a line
                // that a reload may have replaced.
                return {.paint = [code = line.code](QPainter &painter, const QRectF &box) {
                    const VColors &p = VThemeX::v();
                    // The palette is fetched at each paint and not captured, so the mark follows a
                    // change of theme. Taking 7 from the centre centres the 14 px mark, and
                    // rounding puts it on a whole pixel.
                    paintQrMark(painter, QPointF(box.left(), std::round(box.center().y() - 7)), p.textSecondary, p.surface);
                    VPaint::text(painter, box.adjusted(20, 0, 0, 0), VText::numS, p.textSecondary, code,
                                 Qt::AlignLeft | Qt::AlignVCenter, true);
                }};
            case 1: return {.text = line.profile, .style = VText::weight(VText::body, 500)};
            case 2: return {.text = line.length, .style = VText::num};
            case 3: return {.text = line.location, .color = &VColors::textSecondary};
            default: return {};
            }
        };
        // Made with no rows; setRows, called at the end of the constructor, fills the lines and
        // sets the count.
        _table = new VTable(std::move(columns), 0, std::move(cells));
        _table->setObjectName(QStringLiteral("offcutsTable"));
        // Also for those who may not mark a piece used: the register is read by keyboard too.
        _table->setKeyboardRows(true);
        if (page->canMove()) {
            // The row whose "Used" was pressed turns while the tab's action runs.
            QPointer<StockPage> self(page);
            // Shared between the press and the busy callback, and reset by setRows.
            auto pressed = _pressed;
            _table->setRowButton({.column = 4,
                                  .label = s.t(QStringLiteral("U përdor"), QStringLiteral("Used"), QStringLiteral("Iskorišćen")),
                                  .icon = VIcons::check(),
                                  .kind = VButtonKind::ghost,
                                  .onPressed =
                                      [self, lines, pressed](int row) {
                                          // A press while the tab is busy is dropped before
                                          // `pressed` is touched, so the busy mark stays on the
                                          // row whose action is running.
                                          if (!self || self->busy(StockPage::Offcuts) || row < 0 ||
                                              static_cast<std::size_t>(row) >= lines->size()) {
                                              return;
                                          }
                                          *pressed = row;
                                          // markUsed takes the id by value, so the reload that
                                          // replaces these lines cannot change it under the
                                          // running action.
                                          OffcutsTab::markUsed(self, (*lines)[static_cast<std::size_t>(row)].id);
                                      },
                                  .busy = [self, pressed](int row) {
                                      // Both tests are needed: the tab is also busy while a piece
                                      // is being added, and then no row should turn.
                                      return row == *pressed && self && self->busy(StockPage::Offcuts);
                                  }});
        }
        column->addWidget(_table);
        setRows(rows);
    }

    void setRows(const std::vector<Json> &rows) {
        // Without a page or a catalogue the rows are still shown, with a dash for the profile.
        const std::shared_ptr<const Catalog> catalog = _page ? _page->catalog() : nullptr;
        std::vector<OffcutLine> lines;
        lines.reserve(rows.size());
        for (const Json &row : rows) {
            const std::optional<CatalogArticle> article =
                catalog ? catalog->article(offcutText(row, "article_id").toStdString()) : std::nullopt;
            // The dash for an empty location is for display; the summary below is worked out from
            // the raw rows and not from these lines.
            const QString location = offcutText(row, "location");
            lines.push_back({.id = offcutText(row, "id"),
                             .code = offcutText(row, "code"),
                             .profile = article ? QString::fromStdString(article->name) : QStringLiteral("–"),
                             .length = QString::number(static_cast<long long>(std::llround(offcutLength(row)))) + QStringLiteral(" mm"),
                             .location = location.isEmpty() ? QStringLiteral("–") : location});
        }
        *_lines = std::move(lines);
        *_pressed = -1;
        // Takes the raw rows, so lengths are summed before the rounding to whole millimetres done
        // for the table.
        _summary->setText(OffcutsTab::summary(_page ? StringsX::s(_page) : S::fallback(), rows));
        // Set after the lines are replaced, so the count and the vector agree when the table next
        // asks for cells.
        _table->setRowCount(static_cast<int>(_lines->size()));
        // A reload can change the texts and leave the count as it was, so a repaint is asked for
        // in any case.
        _table->update();
    }

private:
    QPointer<StockPage> _page;
    std::shared_ptr<std::vector<OffcutLine>> _lines = std::make_shared<std::vector<OffcutLine>>();
    // Index of the row whose button was pressed last, or -1 for none. A reload puts it back to -1,
    // as the same index may then be another piece.
    std::shared_ptr<int> _pressed = std::make_shared<int>(-1);
    VLabel *_summary = nullptr;
    VTable *_table = nullptr;
};

} // namespace

// The answer is either `onScreen` itself, updated, or a new widget. Going from no pieces to some,
// or back, changes the widget's type and so makes a new one.
QWidget *OffcutsTab::view(StockPage *page, const std::vector<Json> &rows, QWidget *onScreen) {
    const S s = StringsX::s(page);
    QPointer<StockPage> self(page);
    if (rows.empty()) {
        VButton *action = nullptr;
        // Without the right to move stock the empty state gets a null action and shows the text
        // alone.
        if (page->canMove()) {
            action = new VButton({.label = addOffcutLabel(s),
                                  .onPressed = [self] { OffcutsTab::add(self); },
                                  .kind = VButtonKind::primary,
                                  .icon = VIcons::plus()});
            action->setObjectName(QStringLiteral("emptyAdd"));
        }
        auto *empty = new EmptyState(
            {.title = s.t(QStringLiteral("Ende pa mbetje"), QStringLiteral("No offcuts yet"), QStringLiteral("Još nema ostataka")),
             .body = s.t(QStringLiteral("Ruani copat mbi 500 mm që mbesin nga prerja. Lista e prerjes i përdor ato të parat."),
                         QStringLiteral("Keep pieces over 500 mm left from cutting. The cutting list uses them first."),
                         QStringLiteral("Čuvajte komade preko 500 mm. Lista sečenja ih koristi prve.")),
             .action = action,
             .icon = ModuleIcons::of(4)});
        empty->setObjectName(QStringLiteral("offcutsEmpty"));
        return empty;
    }
    // The cast gives null both for no widget and for the empty state, and a new list is made in
    // either case.
    if (auto *shown = dynamic_cast<OffcutsList *>(onScreen)) {
        shown->setRows(rows);
        return shown;
    }
    return new OffcutsList(page, rows);
}

QString OffcutsTab::summary(const S &s, const std::vector<Json> &rows) {
    // Summed first and rounded once: two pieces of 1240 mm make 2480 mm and "2.5", while rounding
    // each to 1.2 would make 2.4.
    double total = 0;
    for (const Json &row : rows) total += offcutLength(row);
    return countOf(s, static_cast<qint64>(rows.size()), {QStringLiteral("copë"), QStringLiteral("copë")},
                   {QStringLiteral("piece"), QStringLiteral("pieces")},
                   {QStringLiteral("komad"), QStringLiteral("komada")}) +
           QStringLiteral(" · ") + metres(total) + QStringLiteral(" m");
}

// No length passes, as the form's required flag covers that case. The typed value is compared
// before rounding, so 99.6 is refused although storedLength would make it 100.
std::optional<QString> OffcutsTab::check(const S &s, const std::optional<double> &length) {
    if (length && *length < kMinLength) {
        return s.t(QStringLiteral("Gjatësia duhet të jetë së paku 100 mm."), QStringLiteral("Length must be at least 100 mm."),
                   QStringLiteral("Dužina mora biti najmanje 100 mm."));
    }
    return std::nullopt;
}

long long OffcutsTab::storedLength(double length) {
    return std::llround(length);
}

QWidget *OffcutsTab::build(StockPage *page, QString key) {
    // The loader's read function captures this copy, so it can run without touching the page.
    const Repo repo = page->repo();
    QPointer<StockPage> self(page);
    // Used pieces stay behind on the server; the pieces in stock are read to the end, so that the
    // summary counts every one.
    auto *loader = new Loader<std::vector<Json>>(
        [repo]() {
            return repo.allRows(QStringLiteral("offcuts"), Repo::RowsOptions{.order = QStringLiteral("length_mm"),
                                                                          .ascending = false,
                                                                          .isNull = {QStringLiteral("used_at")}});
        },
        [self](QWidget *context, const std::vector<Json> &rows, std::function<void()>) -> QWidget * {
            // After an action the list on screen takes the new rows in place.
            return self ? view(self, rows, static_cast<LoaderBase *>(context)->view()) : new QWidget;
        },
        key);
    loader->setObjectName(QStringLiteral("offcutsTab"));
    return loader;
}

QCoro::Task<> OffcutsTab::markUsed(QPointer<StockPage> page, QString id) {
    // The claim is tried last, so that an earlier refusal leaves nothing to release. While another
    // action holds the tab it fails, and a second press ends here.
    if (!page || !page->canMove() || !page->claim(StockPage::Offcuts)) co_return;
    const Repo repo = page->repo();
    // Read before the action is made, so the stored time is that of the press and not of the
    // write.
    const QString now = Repo::utcNow();
    // The captures of a coroutine lambda live in the closure and not in the coroutine's frame, so
    // the closure is moved into run and has to stay alive there until the action ends.
    StockPage::Action change = [repo, id, now]() -> QCoro::Task<> {
        Json values;
        values["used_at"] = now.toStdString();
        co_await repo.updateReached(QStringLiteral("offcuts"), id, values);
    };
    (void)co_await page->run(StockPage::Offcuts, std::move(change));
}

QCoro::Task<> OffcutsTab::add(QPointer<StockPage> page) {
    // The tab is claimed before the form opens and stays claimed while it is open, so no other
    // action on the tab can start behind it.
    if (!page || !page->canMove() || !page->claim(StockPage::Offcuts)) co_return;
    const S s = StringsX::s(page);
    std::vector<std::pair<QString, QString>> profiles;
    if (const std::shared_ptr<const Catalog> catalog = page->catalog()) {
        for (const CatalogArticle &article : catalog->articles()) {
            // Articles without a bar length are not offered.
            if (!article.barLengthMm) continue;
            profiles.emplace_back(QString::fromStdString(article.id),
                                  QString::fromStdString(article.code) + QStringLiteral(" · ") + QString::fromStdString(article.name));
        }
    }
    std::vector<F> fields{
        {.key = QStringLiteral("article_id"),
         .label = s.t(QStringLiteral("Profili"), QStringLiteral("Profile"), QStringLiteral("Profil")),
         .kind = FKind::select,
         .options = std::move(profiles),
         .required = true},
        {.key = QStringLiteral("length_mm"),
         .label = s.t(QStringLiteral("Gjatësia"), QStringLiteral("Length"), QStringLiteral("Dužina")),
         .kind = FKind::number,
         .required = true,
         .suffix = QStringLiteral("mm"),
         .half = true},
        {.key = QStringLiteral("location"),
         .label = s.t(QStringLiteral("Vendi (rafti)"), QStringLiteral("Location (rack)"), QStringLiteral("Mesto (polica)")),
         .half = true},
    };
    FormOptions options{.validate = [s](const QVariantMap &values) {
        const QVariant length = values.value(QStringLiteral("length_mm"));
        return check(s, length.isValid() ? std::optional(length.toDouble()) : std::nullopt);
    }};
    const QString title = s.t(QStringLiteral("Mbetje e re"), QStringLiteral("New offcut"), QStringLiteral("Novi ostatak"));
    const std::optional<QVariantMap> form = co_await showForm(page, std::move(fields), title, std::move(options));
    // The page may have been destroyed while the form was open; then there is no claim left to
    // give back.
    if (!page) co_return;
    if (!form) {
        // Cancelled: run is not reached on this path, so the claim is given back here, or the tab
        // would stay busy.
        page->release(StockPage::Offcuts);
        co_return;
    }
    const QString location = form->value(QStringLiteral("location")).toString();
    // The id is made outside the action, so the action would send the same id each time it ran. An
    // empty location is stored as null and not as an empty string.
    const Json values{{"id", Repo::newId().toStdString()},
                      {"article_id", form->value(QStringLiteral("article_id")).toString().toStdString()},
                      {"length_mm", storedLength(form->value(QStringLiteral("length_mm")).toDouble())},
                      {"location", location.isEmpty() ? Json() : Json(location.toStdString())}};
    const Repo repo = page->repo();
    StockPage::Action insertion = [repo, values]() -> QCoro::Task<> {
        (void)co_await repo.insert(QStringLiteral("offcuts"), values);
    };
    (void)co_await page->run(StockPage::Offcuts, std::move(insertion));
}

} // namespace tesmaro
