/*
 * Works out what an order takes from stock, compares that with the levels on hand and books it as
 * negative "consume" moves. check and consume both begin by looking for consume moves the order
 * already has, which is how a second booking is noticed. Move ids are derived from the press and
 * the article, so a repeated press can recognise moves it stored itself.
 */
#include "features/production/order_material.h"

#include "data/backend/backend_error.h"
#include "data/catalog/catalog.h"
#include "data/replay_verdict.h"
#include "engine/money.h"
#include "l10n/plural.h"

#include <QUuid>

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
    // 23505 is the SQLSTATE of a unique violation: a move with the same key is already stored.
    return e.isRefusal() && e.code() == QLatin1String("23505");
}

} // namespace

// Quantities are summed per article before the small ones are dropped. Two positions of 2.5 × 4
// and 1.5 × 2 give 13, and two lines of 0.0004 stay in, because their sum of 0.0008 rounds to
// 0.001.
OrderMaterial::Need OrderMaterial::need(const std::vector<OrderItem> &items, const Catalog &catalog) {
    std::set<std::string> known;
    for (const CatalogArticle &article : catalog.articles()) known.insert(article.id);
    Need need;
    for (const OrderItem &item : items) {
        for (const BomLine &line : item.bom) {
            if (known.count(line.articleId) == 0) continue;
            // A linear search in the vector keeps the order of first appearance, which a map
            // sorted by id would lose.
            auto found = std::find_if(need.begin(), need.end(), [&](const auto &each) { return each.first == line.articleId; });
            if (found == need.end()) found = need.insert(need.end(), {line.articleId, 0.0});
            found->second += line.qty * item.qty;
        }
    }
    // An article needed to less than the thousandth its move is written with is no need: a move
    // of nothing means nothing, and the backend takes none.
    std::erase_if(need, [](const auto &each) { return roundThousandths(each.second) == 0; });
    return need;
}

QCoro::Task<std::vector<OrderMaterial::Shortage>> OrderMaterial::check(Repo repo, QString orderId, Need need,
                                                                       std::shared_ptr<const Catalog> catalog) {
    const std::vector<Json> taken = co_await repo.rows(kMaterialMoves, materialConsumeMoves(orderId, QStringLiteral("id")));
    // One consume move is enough to stop: the material has left the stock, and comparing the full
    // need again would count it twice.
    if (!taken.empty()) co_return std::vector<Shortage>{};
    std::vector<std::string> ids;
    ids.reserve(need.size());
    for (const auto &[id, qty] : need) ids.push_back(id);
    const std::map<std::string, double> onHand = co_await repo.onHand(std::move(ids));
    std::vector<Shortage> shortages;
    for (const auto &[id, qty] : need) {
        const auto found = onHand.find(id);
        // An article without a stock level counts as zero on hand.
        const double have = found != onHand.end() ? found->second : 0.0;
        // With 10 needed, 9.997 on hand passes (0.003 short) and 9.99 is reported (0.01 short).
        if (!(qty - have > kTolerance)) continue;
        const std::optional<CatalogArticle> article = catalog ? catalog->article(id) : std::nullopt;
        // Without a catalogue entry there is no name or unit to show, so the article is passed
        // over.
        if (!article || article->kind == "other") continue;
        shortages.push_back({.have = have,
                             .name = QString::fromStdString(article->name),
                             .need = qty,
                             .unit = QString::fromStdString(article->unit)});
    }
    co_return shortages;
}

// A version 5 UUID is a hash of namespace and name, so equal input gives an equal id. pressId must
// be a valid UUID: text that does not parse becomes the null UUID, and different presses would
// then share their ids. The form without braces is the one compared with the stored ids.
QString OrderMaterial::moveId(const QString &pressId, const std::string &articleId) {
    return QUuid::createUuidV5(QUuid::fromString(pressId), QByteArray::fromStdString(articleId)).toString(QUuid::WithoutBraces);
}

namespace {

// Whether the order's consume moves are this press's own.
QCoro::Task<bool> takenByPress(Repo repo, QString orderId, std::set<std::string> own) {
    const std::vector<Json> taken = co_await repo.rows(kMaterialMoves, materialConsumeMoves(orderId, QStringLiteral("id")));
    if (taken.empty()) co_return false;
    for (const Json &move : taken) {
        const Json id = move.value("id", Json());
        // One matching id is enough, since a press writes its moves in a single request. Moves of
        // which none match belong to another press and end in the exception below.
        if (id.is_string() && own.count(id.get<std::string>()) > 0) co_return true;
    }
    throw OrderMaterial::AlreadyTaken();
}

} // namespace

QCoro::Task<int> OrderMaterial::consume(Repo repo, OrderRow order, Need need, QString pressId) {
    const QString orderId = QString::fromStdString(order.id);
    std::set<std::string> own;
    for (const auto &[id, qty] : need) own.insert(moveId(pressId, id).toStdString());
    // Taken before: by this press's earlier request (its answer lost), or by someone else.
    if (co_await takenByPress(repo, orderId, own)) co_return static_cast<int>(need.size());
    const std::optional<QString> actor = repo.userId();
    std::vector<Json> moves;
    moves.reserve(need.size());
    for (const auto &[id, qty] : need) {
        // The quantity is negative because the move takes stock away. It is rounded as in need(),
        // which has already dropped whatever would round to zero.
        moves.push_back({{"id", moveId(pressId, id).toStdString()},
                         {"article_id", id},
                         {"kind", "consume"},
                         {"qty", -roundThousandths(qty)},
                         {"order_id", order.id},
                         {"note", order.number},
                         {"actor", actor ? Json(actor->toStdString()) : Json()}});
    }
    if (moves.empty()) co_return 0;
    // The exception is kept and handled after the try block, because co_await is not allowed
    // inside a catch handler.
    std::exception_ptr failure;
    try {
        co_await repo.insertAll(kMaterialMoves, std::move(moves));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return static_cast<int>(need.size());
    // A repeat of the request (the network stack sends one when the first answer was lost) meets
    // the moves of the first: the backend keeps one move per id and one per order and article.
    // Whose they are tells this press's success from another one's.
    bool duplicate = false;
    // Rethrown only to look at its type; errors other than BackendError leave duplicate false.
    try {
        std::rethrow_exception(failure);
    } catch (const BackendError &e) {
        duplicate = materialDuplicate(e);
    } catch (...) {
    }
    // Neither a duplicate nor a request that may have arrived: nothing can have been stored, so
    // the original error goes to the caller.
    if (!duplicate && !ReplayVerdict::mayHaveReached(failure)) std::rethrow_exception(failure);
    bool mine = false;
    try {
        mine = co_await takenByPress(repo, orderId, own);
    } catch (const AlreadyTaken &) {
        throw;
    } catch (...) {
        // Not known whether the moves were stored: the press failed, and its next try tells.
        std::rethrow_exception(failure);
    }
    // Own moves found mean the first request did succeed. With no moves found, a duplicate still
    // counts as taken, and otherwise the original failure stands.
    if (mine) co_return static_cast<int>(need.size());
    if (duplicate) throw AlreadyTaken();
    std::rethrow_exception(failure);
}

QString OrderMaterial::quantityText(double value) {
    // 12.996 rounds to 13 and prints as "13", while 12.5 prints as "12,50".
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
