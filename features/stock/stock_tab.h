#pragma once

#include "data/catalog/catalog_article.h"
#include "data/repo.h"
#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QWidget;

namespace tesmaro {

class S;
class StockPage;

// Tab 0 of the stock screen: the stock articles with their levels, the key figures, the
// below-minimum filter and the movement form.
class StockTab {
public:
    // Article id → quantity on hand; an article without a row has 0.
    using Levels = std::unordered_map<std::string, double>;
    enum class Status { Out, Low, Ok };
    // What a movement writes: a `stock_moves` kind and signed quantity.
    struct Move {
        QString kind;
        double qty = 0;
    };

    [[nodiscard]] static QWidget *build(StockPage *page, QString key);

    // Every level row of the company, read to the end past the row cap; several rows of one
    // article add up, a missing on_hand counts 0.
    [[nodiscard]] static QCoro::Task<Levels> load(Repo repo);
    // One article's level as the backend holds it now.
    [[nodiscard]] static QCoro::Task<double> levelOf(Repo repo, QString articleId);
    [[nodiscard]] static Levels levels(const std::vector<Json> &rows);
    [[nodiscard]] static double levelOf(const Levels &levels, const std::string &articleId);

    // Articles that are kept in stock: all but those of kind "other", in catalogue order.
    [[nodiscard]] static bool isStockArticle(const CatalogArticle &article);
    [[nodiscard]] static bool belowMinimum(const CatalogArticle &article, double level);
    [[nodiscard]] static Status status(const CatalogArticle &article, double level);
    // "m2" as "m²", "pcs" in the language of `s` ("copë", "pcs", "kom"), any other unit as stored.
    [[nodiscard]] static QString unitText(const QString &unit, const S &s);
    // A quantity and its unit: "7,50 m", "3 pcs", and one piece in the singular ("1 pc").
    [[nodiscard]] static QString amountText(double qty, const QString &unit, const S &s);

    // The form's choice ("in", "out", "set") and quantity against the level: none when the
    // movement would change nothing.
    [[nodiscard]] static std::optional<Move> moveFor(const QString &choice, double qty, double level);
    // The movement form of one article, its level as the row shows it.
    static QCoro::Task<> move(QPointer<StockPage> page, CatalogArticle article, double level);
};

} // namespace tesmaro
