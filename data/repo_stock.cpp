/*
 * Reads stock sums per article, inserts rows in bulk under the current company, and creates
 * purchase orders through a named backend call instead of a table insert. The methods here only
 * prepare their arguments and hand back the task of the call that does the work.
 */
#include "data/repo.h"

#include "data/backend/backend_client.h"
#include "data/backend/once_calls.h"

#include <stdexcept>

namespace tesmaro {
namespace {

// Ids per request: the filter travels in the address, which must stay short.
constexpr std::size_t kIdsPerRead = 100;

// Asks for the ids in batches, one request after another: 250 ids make three requests of 100, 100
// and 50. No ids means no request and an empty map. The ids must be distinct, since one that falls
// into two batches has its rows added twice.
QCoro::Task<std::map<std::string, double>> onHandOf(std::vector<std::string> articleIds, QString companyId) {
    std::map<std::string, double> sums;
    for (std::size_t start = 0; start < articleIds.size(); start += kIdsPerRead) {
        std::vector<Json> ids;
        for (std::size_t i = start; i < std::min(articleIds.size(), start + kIdsPerRead); ++i) ids.emplace_back(articleIds[i]);
        const std::vector<Json> rows = co_await BackendClient::instance()
                                           .from(QStringLiteral("stock_levels"))
                                           .select(QStringLiteral("id,article_id,on_hand"))
                                           .eq(QStringLiteral("company_id"), companyId.toStdString())
                                           .in(QStringLiteral("article_id"), ids)
                                           .listAll();
        for (const Json &row : rows) {
            const auto article = row.find("article_id");
            if (article == row.end() || !article->is_string()) continue;
            const auto qty = row.find("on_hand");
            // An article's rows add up, so 2.5 and 1.5 give 4.0. A missing or non-numeric quantity
            // adds 0 but still creates the entry, while an article without rows stays out of the
            // map.
            sums[article->get<std::string>()] += qty != row.end() && qty->is_number() ? qty->get<double>() : 0.0;
        }
    }
    co_return sums;
}

} // namespace

QCoro::Task<std::map<std::string, double>> Repo::onHand(std::vector<std::string> articleIds) const {
    return onHandOf(std::move(articleIds), companyId());
}

QCoro::Task<> Repo::insertAll(QString table, std::vector<Json> rows) const {
    Json values = Json::array();
    for (Json &row : rows) {
        if (!row.is_object()) throw std::invalid_argument("Row values must be a JSON object");
        // Overwrites any company the caller put in the row.
        row["company_id"] = companyId().toStdString();
        // An id given by the caller is kept; only a missing or null one is generated.
        if (!row.contains("id") || row["id"].is_null()) row["id"] = newId().toStdString();
        values.push_back(std::move(row));
    }
    return BackendClient::instance().from(std::move(table)).insert(values);
}

QCoro::Task<QString> Repo::createPurchaseOrder(QString supplierId) const {
    // The order's id travels as p_id; the company and the supplier name the press.
    const Json params{{"p_company", companyId().toStdString()}, {"p_supplier", supplierId.toStdString()}};
    return repo_detail::convert<QString>(QStringLiteral("create_purchase_order"),
                                         OnceCalls::rpc(QStringLiteral("create_purchase_order"), params, {}, std::nullopt, QStringLiteral("p_id")));
}

} // namespace tesmaro
