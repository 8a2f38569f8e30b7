/*
 * Computes a company's dashboard figures and counts its new measurements, asking the backend
 * directly each time. All queries start from dashboardRows, which restricts them to the company
 * before further filters are added. Orders and customers are counted by the backend, while quotes
 * are fetched with status and total and added up here. Since the reads follow one another, the
 * figures can stem from slightly different moments.
 */
#include "data/repo.h"

#include "data/backend/backend_client.h"

#include <algorithm>

namespace tesmaro {
namespace {

// A missing or non-numeric total adds nothing to the sums, but its quote still counts as open.
double totalOf(const Json &row) {
    const auto found = row.find("total");
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

QueryBuilder dashboardRows(const QString &table, const QString &columns, const QString &companyId) {
    return BackendClient::instance().from(table).select(columns).eq(QStringLiteral("company_id"), companyId.toStdString());
}

// Open and won must stay disjoint, because the summing loop tests open first and would never add a
// shared status to the won value. A quote with a status in neither list is not fetched.
const std::vector<Json> kOpenStatuses{"draft", "sent", "viewed"};
const std::vector<Json> kWonStatuses{"accepted", "converted"};
const std::vector<Json> kFinishedStatuses{"done", "cancelled"};

// Counts on the server and only the totals that are summed, one read after the other: a visit
// reads no row of the customers or orders, and of the quotes only the open and won ones.
QCoro::Task<Json> figures(QString companyId) {
    std::vector<Json> summed = kOpenStatuses;
    summed.insert(summed.end(), kWonStatuses.begin(), kWonStatuses.end());
    const std::vector<Json> quotes =
        co_await dashboardRows(QStringLiteral("quotes"), QStringLiteral("status,total"), companyId).in(QStringLiteral("status"), summed).listAll();
    const int ordersActive = co_await dashboardRows(QStringLiteral("orders"), QStringLiteral("id"), companyId)
                                 .notIn(QStringLiteral("status"), kFinishedStatuses)
                                 .count();
    // Ready is not a finished status, so these orders are counted among the active ones too.
    const int ordersReady =
        co_await dashboardRows(QStringLiteral("orders"), QStringLiteral("id"), companyId).eq(QStringLiteral("status"), "ready").count();
    const int customers = co_await dashboardRows(QStringLiteral("customers"), QStringLiteral("id"), companyId).count();
    int quotesOpen = 0;
    double openValue = 0.0;
    double wonValue = 0.0;
    // A quote without a status compares as null, which is in neither list.
    const auto among = [](const std::vector<Json> &statuses, const Json &quote) {
        return std::find(statuses.begin(), statuses.end(), quote.value("status", Json())) != statuses.end();
    };
    // For example, a draft of 100, a sent quote of 50 and an accepted one of 200 give two open
    // quotes worth 150 and a won value of 200.
    for (const Json &quote : quotes) {
        if (among(kOpenStatuses, quote)) {
            ++quotesOpen;
            openValue += totalOf(quote);
        } else if (among(kWonStatuses, quote)) {
            wonValue += totalOf(quote);
        }
    }
    co_return Json{{"customers", customers},
                   {"quotes_open", quotesOpen},
                   {"quotes_open_value", openValue},
                   {"quotes_won_value", wonValue},
                   {"orders_active", ordersActive},
                   {"orders_ready", ordersReady}};
}

} // namespace

QCoro::Task<Json> Repo::dashboard() const {
    return figures(companyId());
}

QCoro::Task<int> Repo::newMeasurements() const {
    // Counts measurement visits that have been sent but belong to no quote yet; a visit drops out
    // of the count once its quote id is set.
    return dashboardRows(QStringLiteral("visits"), QStringLiteral("id"), companyId())
        .eq(QStringLiteral("kind"), "measurement")
        .notIs(QStringLiteral("sent_at"), nullptr)
        .is(QStringLiteral("quote_id"), nullptr)
        .count();
}

} // namespace tesmaro
