#include "features/production/order_material.h"

#include "data/backend/backend_error.h"
#include "data/catalog/catalog.h"
#include "l10n/plural.h"

#include <cmath>
#include <set>

namespace tesmaro {
namespace {

const QString kMaterialMoves = QStringLiteral("stock_moves");

Repo::RowsOptions materialConsumeMoves(const QString &orderId, const QString &select) {
    return Repo::RowsOptions{.select = select,
                             .eq = {{QStringLiteral("order_id"), Json(orderId.toStdString())},
                                    {QStringLiteral("kind"), Json("consume")}}};
}

bool materialDuplicate(const BackendError &e) {
    return e.isRefusal() && e.code() == QLatin1String("23505");
}

} // namespace

OrderMaterial::Need OrderMaterial::need(const std::vector<OrderItem> &items, const Catalog &catalog) {
    std::set<std::string> known;
    for (const CatalogArticle &article : catalog.articles()) known.insert(article.id);
    Need need;
    for (const OrderItem &item : items) {
        for (const BomLine &line : item.bom) {
            if (known.count(line.articleId) == 0) continue;
            auto found = std::find_if(need.begin(), need.end(), [&](const auto &each) { return each.first == line.articleId; });
            if (found == need.end()) found = need.insert(need.end(), {line.articleId, 0.0});
            found->second += line.qty * item.qty;
        }
    }
    return need;
}

QCoro::Task<std::vector<OrderMaterial::Shortage>> OrderMaterial::check(Repo repo, QString orderId, Need need,
                                                                       std::shared_ptr<const Catalog> catalog) {
    const std::vector<Json> taken = co_await repo.rows(kMaterialMoves, materialConsumeMoves(orderId, QStringLiteral("id")));
    if (!taken.empty()) co_return std::vector<Shortage>{};
    std::vector<std::string> ids;
    ids.reserve(need.size());
    for (const auto &[id, qty] : need) ids.push_back(id);
    const std::map<std::string, double> onHand = co_await repo.onHand(std::move(ids));
    std::vector<Shortage> shortages;
    for (const auto &[id, qty] : need) {
        const auto found = onHand.find(id);
        const double have = found != onHand.end() ? found->second : 0.0;
        if (!(qty - have > kTolerance)) continue;
        const std::optional<CatalogArticle> article = catalog ? catalog->article(id) : std::nullopt;
        if (!article || article->kind == "other") continue;
        shortages.push_back({.have = have,
                             .name = QString::fromStdString(article->name),
                             .need = qty,
                             .unit = QString::fromStdString(article->unit)});
    }
    co_return shortages;
}

QCoro::Task<int> OrderMaterial::consume(Repo repo, OrderRow order, Need need) {
    const QString orderId = QString::fromStdString(order.id);
    const std::vector<Json> taken = co_await repo.rows(kMaterialMoves, materialConsumeMoves(orderId, QStringLiteral("*")));
    if (!taken.empty()) throw AlreadyTaken();
    const std::optional<QString> actor = repo.userId();
    std::vector<Json> moves;
    moves.reserve(need.size());
    for (const auto &[id, qty] : need) {
        moves.push_back({{"article_id", id},
                         {"kind", "consume"},
                         {"qty", -std::round(qty * 1000.0) / 1000.0},
                         {"order_id", order.id},
                         {"note", order.number},
                         {"actor", actor ? Json(actor->toStdString()) : Json()}});
    }
    if (!moves.empty()) {
        try {
            co_await repo.insertAll(kMaterialMoves, std::move(moves));
        } catch (const BackendError &e) {
            // Another client booked the order in the meantime: the backend keeps one move per
            // order and article.
            if (materialDuplicate(e)) throw AlreadyTaken();
            throw;
        }
    }
    co_return static_cast<int>(need.size());
}

QString OrderMaterial::quantityText(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == std::round(rounded)) return QString::number(static_cast<qlonglong>(std::llround(rounded)));
    return QString::number(rounded, 'f', 2).replace(u'.', u',');
}

QString OrderMaterial::alreadyTakenText(const S &s) {
    return s.t(QStringLiteral("Materiali i kësaj porosie është zbritur më herët."),
               QStringLiteral("This order's material was already taken from stock."),
               QStringLiteral("Materijal ovog naloga je već skinut sa zaliha."));
}

QString OrderMaterial::articlesText(const S &s, int articles) {
    return countOf(s, articles, {QStringLiteral("artikull"), QStringLiteral("artikuj")},
                   {QStringLiteral("article"), QStringLiteral("articles")},
                   {QStringLiteral("artikal"), QStringLiteral("artikala"), QStringLiteral("artikla")});
}

QString OrderMaterial::takenText(const S &s, int articles) {
    return s.t(QStringLiteral("Materiali u zbrit nga stoku (%1)."), QStringLiteral("Material taken from stock (%1)."),
               QStringLiteral("Materijal skinut sa zaliha (%1)."))
        .arg(articlesText(s, articles));
}

} // namespace tesmaro
