// The measurements list of a busy company: 1 000 sent measurements of five usable lines each,
// from showing the office view to its first painted frame (the load from the local backend,
// the cards, and the drawings of the cards in view, which are laid out only when first painted).
#ifdef TESMARO_BENCH_BACKEND
#include "bench/fixtures/bench_fixtures.h"
#include "data/backend/backend_client.h"
#include "features/field/measure_card.h"
#include "features/field/measures_page.h"
#include "l10n/strings_scope.h"
#include "server/local/backend_server.h"
#include "server/local/sign_in_service.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "tests/support/await_task.h"

#include <memory>

namespace tesmaro {
namespace {

const std::string kMeasuresCompany = "00000000-0000-4000-8000-000000000001";

std::unique_ptr<test::BackendServer> measuresBackend(int rows) {
    auto backend = std::make_unique<test::BackendServer>();
    if (!backend->start()) return nullptr;
    backend->connectClient();
    const test::SignInService::Session session = bench::ownedCompany(*backend, kMeasuresCompany);
    BackendClient::instance().setSession(session.userId, session.accessToken);
    bench::sentMeasurements(bench::storeOf(*backend), kMeasuresCompany, rows);
    return backend;
}

void BM_MeasuresListFirstPaint(benchmark::State &state) {
    const int rows = static_cast<int>(state.range(0));
    auto backend = measuresBackend(rows);
    if (!backend) {
        state.SkipWithError("the local backend did not start");
        return;
    }
    int cards = 0;
    int drawn = 0;
    for (auto _ : state) {
        auto *page = new MeasuresPage({.repo = Repo(QString::fromStdString(kMeasuresCompany)), .office = true});
        auto window = std::make_unique<StringsScope>(S(Lang::en), page);
        window->resize(900, 860);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get(), 1000);
        while (page->face() == MeasuresPage::Face::loading) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();
        window->repaint();
        state.PauseTiming();
        cards = static_cast<int>(page->cards().size());
        drawn = 0;
        for (const MeasureCard *card : page->cards()) drawn += card->built();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
    state.counters["drawings_built"] = drawn;
}
BENCHMARK(BM_MeasuresListFirstPaint)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The part of it that is the read of the rows from the local backend alone.
void BM_MeasuresListLoadOnly(benchmark::State &state) {
    auto backend = measuresBackend(static_cast<int>(state.range(0)));
    if (!backend) {
        state.SkipWithError("the local backend did not start");
        return;
    }
    const Repo repo(QString::fromStdString(kMeasuresCompany));
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::awaitTask(repo.measurements(QString::fromLatin1(MeasuresPage::kSelect), std::nullopt)));
    }
}
BENCHMARK(BM_MeasuresListLoadOnly)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace tesmaro
#endif
