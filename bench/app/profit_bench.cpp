// The profit per job of a company with 1 000 orders, 5 000 positions with costs, 20 000
// consumption moves and 2 000 expenses: the jobs computed from the rows, the tab's view built
// and its first screen drawn, and the reads from the local backend with their request count,
// also beside 95 000 positions of quotes that never became orders (100 000 in all), and with
// 100 000 positions in the orders themselves.
#include "bench/fixtures/bench_fixtures.h"
#include "features/finance/finance_reads.h"
#include "features/finance/profit_figures.h"
#include "features/finance/profit_tab.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

#ifdef TESMARO_BENCH_BACKEND
#include "data/backend/backend_client.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"
#include "tests/support/await_task.h"
#endif

namespace tesmaro {
namespace {

// The company of the benchmarks: 1 000 orders, five positions, twenty moves and two expenses each.
const bench::ProfitSize kProfitSize;

void BM_ProfitCompute(benchmark::State &state) {
    const ProfitFigures::Rows rows = bench::profitRows(kProfitSize);
    std::size_t jobs = 0;
    for (auto _ : state) {
        const std::vector<ProfitFigures::Job> made = ProfitFigures::jobs(rows);
        benchmark::DoNotOptimize(ProfitFigures::totals(made));
        jobs = made.size();
    }
    state.counters["jobs"] = static_cast<double>(jobs);
}
BENCHMARK(BM_ProfitCompute)->Unit(benchmark::kMillisecond);

// The cards, the table of every job and the note built, laid out at 1100 px and the first
// screen drawn.
void BM_ProfitTable(benchmark::State &state) {
    const std::vector<ProfitFigures::Job> jobs = ProfitFigures::jobs(bench::profitRows(kProfitSize));
    const S s(Lang::en);
    for (auto _ : state) {
        std::unique_ptr<QWidget> view(ProfitTab::view(s, jobs));
        const int height = view->heightForWidth(1100);
        view->resize(1100, height > 0 ? height : 800);
        QImage screen(1100, 800, QImage::Format_ARGB32_Premultiplied);
        view->render(&screen, QPoint(), QRegion(0, 0, 1100, 800));
        benchmark::DoNotOptimize(screen.bits());
    }
    state.counters["rows"] = static_cast<double>(jobs.size());
}
BENCHMARK(BM_ProfitTable)->Unit(benchmark::kMillisecond);

#ifdef TESMARO_BENCH_BACKEND
// A company of 1 000 orders on the local backend, signed in as its owner: each order's quote
// holds `perOrder` positions with their cost rows, and `otherPositions` more positions (ten to a
// quote, none an order) sit in quotes that never became orders.
struct ProfitCompany {
    std::unique_ptr<test::BackendServer> backend = std::make_unique<test::BackendServer>();
    std::string company = "00000000-0000-4000-8000-000000000063";

    ProfitCompany(benchmark::State &state, int perOrder, int otherPositions) {
        if (!backend->start()) state.SkipWithError("the local backend did not start");
        backend->connectClient();
        const test::SignInService::Session session = bench::ownedCompany(*backend, company);
        BackendClient::instance().setSession(session.userId, session.accessToken);
        bench::ProfitSize size = kProfitSize;
        size.positionsPerOrder = perOrder;
        bench::profitCompany(bench::storeOf(*backend), company, size, otherPositions);
    }
    ~ProfitCompany() { BackendClient::instance().clearSession(); }

    // The tab's load as it runs: the reads, the jobs made from them and the tab's view built.
    void measure(benchmark::State &state) {
        std::size_t jobs = 0;
        int requests = 0;
        const S s(Lang::en);
        for (auto _ : state) {
            backend->clearRequests();
            const ProfitFigures::Rows read =
                test::awaitTask(FinanceReads::profitRows(QString::fromStdString(company)), std::chrono::minutes(2));
            const std::vector<ProfitFigures::Job> made = ProfitFigures::jobs(read);
            std::unique_ptr<QWidget> view(ProfitTab::view(s, made));
            benchmark::DoNotOptimize(view->heightForWidth(1100));
            jobs = made.size();
            requests = static_cast<int>(backend->requestLines().size());
        }
        state.counters["jobs"] = static_cast<double>(jobs);
        state.counters["requests"] = requests;
    }
};

// Five positions an order; the argument is how many positions of other quotes (ten to a quote,
// none an order) the company holds besides those of its orders.
void BM_ProfitReadAndCompute(benchmark::State &state) {
    ProfitCompany company(state, kProfitSize.positionsPerOrder, static_cast<int>(state.range(0)));
    company.measure(state);
}
BENCHMARK(BM_ProfitReadAndCompute)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(95000);

// The orders hold the positions: the argument is how many, spread evenly over the 1 000 orders,
// each with its cost row.
void BM_ProfitOfOrders(benchmark::State &state) {
    ProfitCompany company(state, static_cast<int>(state.range(0)) / kProfitSize.orders, 0);
    company.measure(state);
}
BENCHMARK(BM_ProfitOfOrders)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10000)->Arg(100000);
#endif

} // namespace
} // namespace tesmaro
