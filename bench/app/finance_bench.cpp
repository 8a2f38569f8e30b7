// The finance page over a company of 10 000 invoices of 800 customers, 30 % of them open:
// reading every invoice page by page from the local backend, the debts, and the list's view.
#include "features/finance/finance_figures.h"
#include "features/finance/finance_page.h"
#include "features/finance/finance_reads.h"
#include "features/finance/invoices_view.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <memory>

#ifdef TESMARO_BENCH_BACKEND
#include "data/backend/backend_client.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"
#include "tests/support/await_task.h"
#endif

namespace tesmaro {
namespace {

constexpr int kFinanceInvoices = 10000;
constexpr int kFinanceCustomers = 800;

// The resident memory now, in megabytes.
double financeResidentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

Json financeInvoiceRow(int i, const std::string &company, const Json &customer) {
    const bool open = i % 10 < 3;
    const double total = 150.0 + (i % 97) * 37.25;
    return Json{{"company_id", company},
                {"number", "F-2026-" + std::to_string(i)},
                {"status", i % 50 == 0 ? "cancelled" : "issued"},
                {"customer_id", customer},
                {"issue_date", "2026-02-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)},
                {"due_date", "2026-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)},
                {"lines", Json::array({{{"position", 1}, {"description", "Dritare PVC 1200 × 1400"}, {"qty", 2},
                                        {"unit_price", total / 2}, {"total", total}}})},
                {"subtotal", total},
                {"total", total},
                {"paid", open ? total / 3 : total},
                {"created_at", QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 600)
                                   .toString(Qt::ISODateWithMs).toStdString()}};
}

std::vector<InvoiceRow> financeRows() {
    std::vector<InvoiceRow> rows;
    rows.reserve(kFinanceInvoices);
    for (int i = 0; i < kFinanceInvoices; ++i) {
        Json row = financeInvoiceRow(i, "c", nullptr);
        row["id"] = "inv-" + std::to_string(i);
        row["customers"] = Json{{"name", "Klienti " + std::to_string(i % kFinanceCustomers)}, {"phone", "069 000"}};
        rows.push_back(InvoiceRow::fromJson(row));
    }
    return rows;
}

// The client's part of the read: ten answers of 1000 rows as text, parsed into invoices.
void BM_FinanceParseInvoices(benchmark::State &state) {
    std::vector<std::string> pages(kFinanceInvoices / 1000);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        Json rows = Json::array();
        for (int i = 0; i < 1000; ++i) {
            const int index = static_cast<int>(page) * 1000 + i;
            Json row = financeInvoiceRow(index, "00000000-0000-4000-8000-000000000061", "00000000-0000-4000-8000-000000000062");
            row["id"] = "00000000-0000-4000-8000-" + std::to_string(100000000000 + index);
            row["customers"] = Json{{"name", "Klienti " + std::to_string(index % kFinanceCustomers)}, {"phone", "069 000"}};
            rows.push_back(std::move(row));
        }
        pages[page] = rows.dump();
    }
    for (auto _ : state) {
        std::vector<InvoiceRow> out;
        out.reserve(kFinanceInvoices);
        for (const std::string &text : pages) {
            for (const Json &row : Json::parse(text)) out.push_back(InvoiceRow::fromJson(row));
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FinanceParseInvoices)->Unit(benchmark::kMillisecond);

void BM_FinanceDebts(benchmark::State &state) {
    const std::vector<InvoiceRow> rows = financeRows();
    for (auto _ : state) benchmark::DoNotOptimize(FinanceFigures::debts(rows));
}
BENCHMARK(BM_FinanceDebts)->Unit(benchmark::kMillisecond);

void BM_FinanceSummaryFigures(benchmark::State &state) {
    const std::vector<InvoiceRow> rows = financeRows();
    for (auto _ : state) benchmark::DoNotOptimize(FinanceFigures::summary(rows, {}, {}, 3, QDate(2026, 3, 15)));
}
BENCHMARK(BM_FinanceSummaryFigures)->Unit(benchmark::kMillisecond);

// The list of the newest 1000 invoices built, laid out at 1100 px and its first screen drawn.
void BM_FinanceInvoiceList(benchmark::State &state) {
    const std::vector<InvoiceRow> rows = financeRows();
    FinancePage page(Repo(QStringLiteral("c")), Company(QStringLiteral("c"), QStringLiteral("Dritare"), QStringLiteral("owner"), false));
    for (auto _ : state) {
        std::unique_ptr<QWidget> view(InvoicesView::list(&page, rows, QDate(2026, 3, 15)));
        view->resize(1100, view->heightForWidth(1100) > 0 ? view->heightForWidth(1100) : 800);
        QImage screen(1100, 800, QImage::Format_ARGB32_Premultiplied);
        view->render(&screen, QPoint(), QRegion(0, 0, 1100, 800));
        benchmark::DoNotOptimize(screen.bits());
    }
}
BENCHMARK(BM_FinanceInvoiceList)->Unit(benchmark::kMillisecond);

#ifdef TESMARO_BENCH_BACKEND
// Every invoice read page by page (with its customer) and parsed, from the local backend.
void BM_FinanceReadInvoices(benchmark::State &state) {
    auto backend = std::make_unique<test::BackendServer>();
    if (!backend->start()) state.SkipWithError("the local backend did not start");
    backend->connectClient();
    const std::string company = "00000000-0000-4000-8000-000000000061";
    backend->tables().insert(QStringLiteral("companies"), Json{{"id", company}, {"name", "Dritare Sh.p.k."}});
    backend->auth().addUser(QStringLiteral("owner@example.com"), QStringLiteral("dritare-2026"));
    const test::SignInService::Session session = backend->auth().sessionFor(QStringLiteral("owner@example.com"));
    backend->tables().insert(QStringLiteral("memberships"), Json{{"company_id", company},
                                                                 {"user_id", session.userId.toStdString()},
                                                                 {"role", "owner"},
                                                                 {"is_active", true}});
    BackendClient::instance().setSession(session.userId, session.accessToken);
    Json customers = Json::array();
    for (int i = 0; i < kFinanceCustomers; ++i) {
        customers.push_back({{"company_id", company}, {"name", "Klienti " + std::to_string(i)}, {"phone", "069 000"},
                             {"kind", "person"}});
    }
    const Json stored = backend->tables().insert(QStringLiteral("customers"), customers);
    Json invoices = Json::array();
    for (int i = 0; i < kFinanceInvoices; ++i) {
        invoices.push_back(financeInvoiceRow(i, company, stored[static_cast<std::size_t>(i % kFinanceCustomers)].at("id")));
    }
    backend->tables().insert(QStringLiteral("invoices"), invoices);
    double growth = 0;
    std::size_t read = 0;
    for (auto _ : state) {
        const double before = financeResidentMb();
        const std::vector<InvoiceRow> rows =
            test::awaitTask(FinanceReads::invoices(QString::fromStdString(company)), std::chrono::minutes(2));
        growth = std::max(growth, financeResidentMb() - before);
        read = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(read);
    state.counters["growth_MB"] = growth;
    BackendClient::instance().clearSession();
}
BENCHMARK(BM_FinanceReadInvoices)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace
} // namespace tesmaro
