#include "data/repo.h"

#include "data/backend/backend_client.h"

#include <string_view>

namespace tesmaro {
namespace {

std::string_view statusOf(const Json &row) {
    const auto found = row.find("status");
    return found != row.end() && found->is_string() ? std::string_view(found->get_ref<const std::string &>())
                                                    : std::string_view();
}

double totalOf(const Json &row) {
    const auto found = row.find("total");
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

// The company's rows of a table without a limit: the figures count them all, page by page
// through the service's row cap.
QCoro::Task<std::vector<Json>> allRows(const QString &table, const QString &columns, const QString &companyId) {
    return BackendClient::instance()
        .from(table)
        .select(columns)
        .eq(QStringLiteral("company_id"), companyId.toStdString())
        .listAll();
}

Json figuresOf(const std::vector<Json> &quotes, const std::vector<Json> &orders, const std::vector<Json> &customers) {
    int quotesOpen = 0;
    double openValue = 0.0;
    double wonValue = 0.0;
    for (const Json &quote : quotes) {
        const std::string_view status = statusOf(quote);
        if (status == "draft" || status == "sent" || status == "viewed") {
            ++quotesOpen;
            openValue += totalOf(quote);
        } else if (status == "accepted" || status == "converted") {
            wonValue += totalOf(quote);
        }
    }
    int ordersActive = 0;
    int ordersReady = 0;
    for (const Json &order : orders) {
        const std::string_view status = statusOf(order);
        if (status != "done" && status != "cancelled") ++ordersActive;
        if (status == "ready") ++ordersReady;
    }
    return Json{{"customers", static_cast<int>(customers.size())},
                   {"quotes_open", quotesOpen},
                   {"quotes_open_value", openValue},
                   {"quotes_won_value", wonValue},
                   {"orders_active", ordersActive},
                   {"orders_ready", ordersReady}};
}

// One read after the other, as the backend sees them.
QCoro::Task<Json> figures(QString companyId) {
    const std::vector<Json> quotes =
        co_await allRows(QStringLiteral("quotes"), QStringLiteral("status,total,created_at"), companyId);
    const std::vector<Json> orders = co_await allRows(QStringLiteral("orders"), QStringLiteral("status"), companyId);
    const std::vector<Json> customers = co_await allRows(QStringLiteral("customers"), QStringLiteral("id"), companyId);
    co_return figuresOf(quotes, orders, customers);
}

QCoro::Task<int> countOf(QCoro::Task<std::vector<Json>> reading) {
    co_return static_cast<int>((co_await reading).size());
}

} // namespace

QCoro::Task<Json> Repo::dashboard() const {
    return figures(companyId());
}

QCoro::Task<int> Repo::newMeasurements() const {
    return countOf(BackendClient::instance()
                       .from(QStringLiteral("visits"))
                       .select(QStringLiteral("id"))
                       .eq(QStringLiteral("company_id"), companyId().toStdString())
                       .eq(QStringLiteral("kind"), "measurement")
                       .notIs(QStringLiteral("sent_at"), nullptr)
                       .is(QStringLiteral("quote_id"), nullptr)
                       .listAll());
}

} // namespace tesmaro
