/*
 * Reads the article levels, judges them against the catalogue's minimums and records stock
 * movements. `build` gives `load` to a Loader and shows the result in a StockView, which calls
 * back into the helpers for states and amounts and into `move` when a row is tapped. A movement
 * changes no level here: it inserts a `stock_moves` row through the page's `run`, and the reload
 * after it brings the new levels. No state is held here; the page owns the action slot, which
 * `move` claims before its form opens.
 */
#include "features/stock/stock_tab.h"

#include "core/formatting.h"
#include "engine/money.h"
#include "features/stock/stock_page.h"
#include "features/stock/stock_view.h"
#include "l10n/strings_scope.h"
#include "shared/loader.h"
#include "shared/show_form.h"

#include <cmath>

namespace tesmaro {
QCoro::Task<StockTab::Levels> StockTab::load(Repo repo) {
    const Repo::RowsOptions options{.order = QStringLiteral("article_id"), .ascending = true};
    const std::vector<Json> rows = co_await repo.allRows(QStringLiteral("stock_levels"), options);
    co_return levels(rows);
}

// Asks only for the two columns that `levels` reads and adds them up through it, so one article
// follows the same rule as the whole list. An article without a row answers 0, while an exception
// from the read goes on to the caller, which keeps "none" apart from "unknown".
QCoro::Task<double> StockTab::levelOf(Repo repo, QString articleId) {
    const Repo::RowsOptions options{.select = QStringLiteral("article_id,on_hand"),
                                    .eq = {{QStringLiteral("article_id"), articleId.toStdString()}},
                                    .order = QStringLiteral("article_id"),
                                    .ascending = true};
    const std::vector<Json> rows = co_await repo.allRows(QStringLiteral("stock_levels"), options);
    co_return levelOf(levels(rows), articleId.toStdString());
}

StockTab::Levels StockTab::levels(const std::vector<Json> &rows) {
    Levels out;
    for (const Json &row : rows) {
        const auto article = row.find("article_id");
        // A row that names no article cannot be credited to one, so it is left out.
        if (article == row.end() || !article->is_string()) continue;
        const auto onHand = row.find("on_hand");
        // A new key starts at 0, so rows of 2.5 and 1 for one article give 3.5.
        out[article->get<std::string>()] += onHand != row.end() && onHand->is_number() ? onHand->get<double>() : 0.0;
    }
    return out;
}

double StockTab::levelOf(const Levels &levels, const std::string &articleId) {
    const auto found = levels.find(articleId);
    return found == levels.end() ? 0.0 : found->second;
}

bool StockTab::isStockArticle(const CatalogArticle &article) {
    return article.kind != "other";
}

bool StockTab::belowMinimum(const CatalogArticle &article, double level) {
    return article.minStock.has_value() && level < *article.minStock;
}

// Out is tested first: with a minimum of 5, a level of 0 is Out although `belowMinimum` holds for
// it too, 4 is Low and exactly 5 is Ok. Without a minimum, a level above 0 is Ok.
StockTab::Status StockTab::status(const CatalogArticle &article, double level) {
    if (level <= 0) return Status::Out;
    if (belowMinimum(article, level)) return Status::Low;
    return Status::Ok;
}

QString StockTab::unitText(const QString &unit, const S &s) {
    if (unit == QLatin1String("m2")) return QStringLiteral("m²");
    if (unit == QLatin1String("pcs")) return s.t(QStringLiteral("copë"), QStringLiteral("pcs"), QStringLiteral("kom"));
    return unit;
}

QString StockTab::amountText(double qty, const QString &unit, const S &s) {
    const QString shown = qtyText(qty);
    // Compares the text and not the number, so the singular goes with what is shown after
    // `qtyText` has formatted it.
    if (unit == QLatin1String("pcs") && (shown == QLatin1String("1") || shown == QLatin1String("-1"))) {
        return shown + QLatin1Char(' ') + s.t(QStringLiteral("copë"), QStringLiteral("pc"), QStringLiteral("kom"));
    }
    return shown + QLatin1Char(' ') + unitText(unit, s);
}

// With a level of 10, "out" 3 becomes consume -3 and "set" 7.5 becomes adjust -2.5. Only "set"
// looks at the level, and a choice other than "out" or "set" counts as a purchase.
std::optional<StockTab::Move> StockTab::moveFor(const QString &choice, double qty, double level) {
    Move move;
    if (choice == QLatin1String("out")) {
        move = {QStringLiteral("consume"), -qty};
    } else if (choice == QLatin1String("set")) {
        move = {QStringLiteral("adjust"), qty - level};
    } else {
        move = {QStringLiteral("purchase"), qty};
    }
    // To the thousandth, as the backend keeps a move: a difference of two levels carries no
    // floating-point noise into the stock, and what rounds to nothing is no move.
    move.qty = roundThousandths(move.qty);
    // A count of 0.3 against a level summed as 0.1 + 0.2 differs by a tiny fraction, rounds to 0
    // and ends here.
    if (move.qty == 0) return std::nullopt;
    return move;
}

QWidget *StockTab::build(StockPage *page, QString key) {
    const Repo repo = page->repo();
    QPointer<StockPage> self(page);
    auto *loader = new Loader<Levels>([repo]() { return load(repo); },
                                      [self](QWidget *context, const Levels &levels, std::function<void()>) -> QWidget * {
                                          // A reload after a movement refreshes the view on screen.
                                          auto *shown = qobject_cast<StockView *>(static_cast<LoaderBase *>(context)->view());
                                          // The view on screen is returned itself, with the new
                                          // levels; when there is no StockView there, the cast
                                          // gives null and a new one is made.
                                          if (shown != nullptr) {
                                              shown->setLevels(levels);
                                              return shown;
                                          }
                                          return self ? new StockView(self, levels) : new QWidget;
                                      },
                                      key);
    loader->setObjectName(QStringLiteral("stockTab"));
    return loader;
}

QCoro::Task<> StockTab::move(QPointer<StockPage> page, CatalogArticle article, double level) {
    // The claim stands last, so a refused call never takes the slot. After it, each return with a
    // live page must release the slot or go through `run`, or the tab would accept no further
    // action.
    if (!page || !page->canMove() || !page->claim(StockPage::Stock)) co_return;
    const S s = StringsX::s(page);
    const QString unit = unitText(QString::fromStdString(article.unit), s);
    std::vector<F> fields{
        {.key = QStringLiteral("kind"),
         .label = s.t(QStringLiteral("Lëvizja"), QStringLiteral("Movement"), QStringLiteral("Promena")),
         .kind = FKind::select,
         .options = {{QStringLiteral("in"), s.t(QStringLiteral("Hyrje në stok"), QStringLiteral("Stock in"), QStringLiteral("Ulaz"))},
                     {QStringLiteral("out"),
                      s.t(QStringLiteral("Dalje nga stoku"), QStringLiteral("Stock out"), QStringLiteral("Izlaz"))},
                     {QStringLiteral("set"), s.t(QStringLiteral("Numërim: sasia e saktë tani"),
                                                 QStringLiteral("Count: exact quantity now"),
                                                 QStringLiteral("Popis: tačna količina sada"))}}},
        {.key = QStringLiteral("qty"),
         .label = s.quantity() + QStringLiteral(" (") + unit + QLatin1Char(')'),
         .kind = FKind::number,
         .required = true,
         .hint = s.t(QStringLiteral("Tani në stok"), QStringLiteral("In stock now"), QStringLiteral("Trenutno")) +
                 QStringLiteral(": ") + qtyText(level)},
        {.key = QStringLiteral("note"), .label = s.notes()},
    };
    FormOptions options{
        .initial = {{QStringLiteral("kind"), QStringLiteral("in")}},
        .saveLabel = s.t(QStringLiteral("Regjistro"), QStringLiteral("Record"), QStringLiteral("Evidentiraj")),
        .validate = [s](const QVariantMap &values) -> std::optional<QString> {
            const QVariant qty = values.value(QStringLiteral("qty"));
            // A negative "out" would turn into an addition, as `moveFor` flips its sign. Zero
            // passes, because a count of 0 is a valid way to say that the shelf is empty.
            if (qty.isValid() && qty.toDouble() < 0) {
                return s.t(QStringLiteral("Sasia nuk mund të jetë negative."), QStringLiteral("Quantity cannot be negative."),
                           QStringLiteral("Količina ne može biti negativna."));
            }
            return std::nullopt;
        }};
    const std::optional<QVariantMap> form = co_await showForm(page, std::move(fields), QString::fromStdString(article.name), options);
    // The page may be destroyed while the form is open; its slot went with it, so there is nothing
    // to release.
    if (!page) co_return;
    if (!form) {
        page->release(StockPage::Stock);
        co_return;
    }
    const QString choice = form->value(QStringLiteral("kind")).toString();
    const double qty = form->value(QStringLiteral("qty")).toDouble();
    const QVariant noteValue = form->value(QStringLiteral("note"));
    const Json note = noteValue.isValid() && !noteValue.toString().isEmpty() ? Json(noteValue.toString().toStdString()) : Json();
    const Repo repo = page->repo();
    const std::string articleId = article.id;
    // Moves made since the list loaded (by anyone) count: a count corrects the level the
    // backend holds when it is written, not the one the row showed.
    double base = level;
    if (choice == QLatin1String("set")) {
        // Stays empty when the read fails. The failure is dealt with after the try block because
        // C++ allows no co_await inside a catch handler.
        std::optional<double> fresh;
        try {
            fresh = co_await levelOf(repo, QString::fromStdString(articleId));
        } catch (const std::exception &) {
        }
        if (!page) co_return;
        if (!fresh) {
            // Without the level now held no correction can be right: the action fails as a whole.
            (void)co_await page->run(StockPage::Stock, []() -> QCoro::Task<> {
                // The co_return after the throw is never reached, but it makes the lambda a
                // coroutine, so the exception travels in the task that `run` awaits instead of
                // leaving the call itself.
                throw std::runtime_error("the level could not be read");
                co_return;
            });
            co_return;
        }
        // If the row showed 10, the backend now holds 8 and 7.5 were counted, the move is -0.5;
        // measured against the row it would be -2.5 and leave 5.5.
        base = *fresh;
    }
    const std::optional<Move> made = moveFor(choice, qty, base);
    // Nothing to write, such as a count that matches the level: no insert, no reload and no toast,
    // only the slot given back.
    if (!made) {
        page->release(StockPage::Stock);
        co_return;
    }
    Json values{{"id", Repo::newId().toStdString()},
                {"article_id", articleId},
                {"kind", made->kind.toStdString()},
                {"qty", made->qty},
                {"note", note},
                {"actor", repo.userId() ? Json(repo.userId()->toStdString()) : Json()}};
    StockPage::Action insertion = [repo, values]() -> QCoro::Task<> {
        (void)co_await repo.insert(QStringLiteral("stock_moves"), values);
    };
    (void)co_await page->run(StockPage::Stock, std::move(insertion));
}

} // namespace tesmaro
