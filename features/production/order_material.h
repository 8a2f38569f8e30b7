#pragma once

#include "data/records/order_item.h"
#include "data/records/order_row.h"
#include "data/repo.h"
#include "l10n/s.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tesmaro {

class Catalog;

// What a production order needs of the stock, whether the stock covers it, and the booking of
// that material out of stock, once per order.
class OrderMaterial {
public:
    OrderMaterial() = delete;

    // Article id → quantity, in the order the articles first appear in the positions' bills.
    using Need = std::vector<std::pair<std::string, double>>;

    struct Shortage {
        double have = 0;
        QString name;
        double need = 0;
        QString unit;
    };

    // The order's material was taken from stock before (by this client or another one).
    class AlreadyTaken : public std::runtime_error {
    public:
        AlreadyTaken() : std::runtime_error("the order's material was already taken from stock") {}
    };

    // Shortfalls up to this much are rounding, not missing stock.
    static constexpr double kTolerance = 0.005;

    // Bill quantity × position quantity per article; articles the catalogue lacks, and those
    // needed to less than a thousandth, are left out.
    [[nodiscard]] static Need need(const std::vector<OrderItem> &items, const Catalog &catalog);
    // The articles of the need that the stock does not cover, articles of kind "other" aside;
    // none once the order's material was taken. Reads the levels of the needed articles only.
    [[nodiscard]] static QCoro::Task<std::vector<Shortage>> check(Repo repo, QString orderId, Need need,
                                                                  std::shared_ptr<const Catalog> catalog);
    // Writes one consume move per article of the need, all in one request, so that either all
    // of them are stored or none; answers how many. The moves' ids are made from `pressId`, the
    // press's own id: a press that finds moves of that id (its own earlier request, whose answer
    // was lost, or an earlier press with the same id) answers as if it had written them now.
    // Throws AlreadyTaken when the order's material was taken by another press.
    [[nodiscard]] static QCoro::Task<int> consume(Repo repo, OrderRow order, Need need, QString pressId);
    // The id of a press's consume move of an article: the same for the same press and article.
    [[nodiscard]] static QString moveId(const QString &pressId, const std::string &articleId);

    // The quantity rounded to two decimals: whole numbers bare, others with two decimals and a
    // decimal comma.
    [[nodiscard]] static QString quantityText(double value);
    [[nodiscard]] static QString alreadyTakenText(const S &s);
    [[nodiscard]] static QString takenText(const S &s, int articles);
    // "1 article", "3 articles", in the language of `s`.
    [[nodiscard]] static QString articlesText(const S &s, int articles);
};

} // namespace tesmaro
