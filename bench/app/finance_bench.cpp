// The finance page over a company of 10 000 invoices of 800 customers, 30 % of them open:
// reading every invoice page by page from the local backend, the debts, and the list's view.
#include "bench/fixtures/bench_fixtures.h"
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

// Must stay a multiple of 1000, because BM_FinanceParseInvoices cuts the invoices into full pages
// of 1000: 10 000 / 1000 gives ten.
constexpr int kFinanceInvoices = 10000;
constexpr int kFinanceCustomers = 800;

// The resident memory now, in megabytes.
double financeResidentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    // The second field of statm is the resident size in pages, counted here as 4096 bytes each:
    // 2560 pages give 10 MB. Where the file cannot be read the answer is 0.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Builds the rows through the same JSON reading as the backend's answers. Customers repeat every
// 800 invoices, so Klienti 0 has invoices 0, 800, 1600 and so on; the first 400 customers get 13
// invoices and the others 12.
std::vector<InvoiceRow> financeRows() {
    std::vector<InvoiceRow> rows;
    rows.reserve(kFinanceInvoices);
    for (int i = 0; i < kFinanceInvoices; ++i) {
        Json row = bench::financeInvoice(i, "c", nullptr);
        row["id"] = "inv-" + std::to_string(i);
        row["customers"] = Json{{"name", "Klienti " + std::to_string(i % kFinanceCustomers)}, {"phone", "069 000"}};
        rows.push_back(InvoiceRow::fromJson(row));
    }
    return rows;
}

// The client's part of the read: ten answers of 1000 rows as text, parsed into invoices.
void BM_FinanceParseInvoices(benchmark::State &state) {
    // The page texts are prepared before the loop, so the timing covers reading the text and
    // converting the rows, not writing the JSON.
    std::vector<std::string> pages(kFinanceInvoices / 1000);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        Json rows = Json::array();
        for (int i = 0; i < 1000; ++i) {
            const int index = static_cast<int>(page) * 1000 + i;
            Json row = bench::financeInvoice(index, "00000000-0000-4000-8000-000000000061", "00000000-0000-4000-8000-000000000062");
            // Adding the index to a number of twelve digits keeps the last group of the id at its
            // full length without padding: index 3005 gives 100000003005.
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
            // The parsed page lives as long as this inner loop, so one page's JSON is held at a
            // time while the invoices pile up in out.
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
    // A fixed day keeps the figures the same whenever the benchmark is run. The two empty lists
    // leave the invoices as the only large input.
    for (auto _ : state) benchmark::DoNotOptimize(FinanceFigures::summary(rows, {}, {}, 3, QDate(2026, 3, 15)));
}
BENCHMARK(BM_FinanceSummaryFigures)->Unit(benchmark::kMillisecond);

// The list of the newest 1000 invoices built, laid out at 1100 px and its first screen drawn.
void BM_FinanceInvoiceList(benchmark::State &state) {
    const std::vector<InvoiceRow> rows = financeRows();
    // The page is made once and outlives every view: the unique_ptr destroys the view at the end
    // of its iteration, while the page it was given still exists.
    FinancePage page(Repo(QStringLiteral("c")), Company(QStringLiteral("c"), QStringLiteral("Dritare"), QStringLiteral("owner"), false));
    for (auto _ : state) {
        std::unique_ptr<QWidget> view(InvoicesView::list(&page, rows, QDate(2026, 3, 15)));
        // heightForWidth is negative for a widget whose height does not depend on its width; 800
        // is taken then, the height of the screen drawn below.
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
    const test::SignInService::Session session = bench::ownedCompany(*backend, company);
    // The read goes through the shared BackendClient, so the session has to be set before the
    // first read, and it is cleared at the end because that client outlives this benchmark.
    BackendClient::instance().setSession(session.userId, session.accessToken);
    bench::financeInvoices(bench::storeOf(*backend), company, kFinanceInvoices, kFinanceCustomers);
    double growth = 0;
    std::size_t read = 0;
    for (auto _ : state) {
        // The memory is read again below while rows is still alive, so the difference includes the
        // invoices held. The largest growth of the three iterations is kept, since later ones can
        // reuse memory from the first.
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
