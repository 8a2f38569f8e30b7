// The measurements list of a busy company: 1 000 sent measurements of five usable lines each,
// from showing the office view to its first painted frame (the load from the local backend,
// the cards, and the drawings of the cards in view, which are laid out only when first painted).
#ifdef TESMARO_BENCH_BACKEND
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
    backend->tables().insert(QStringLiteral("companies"), Json{{"id", kMeasuresCompany}, {"name", "Dritare Sh.p.k."}});
    backend->auth().addUser(QStringLiteral("owner@example.com"), QStringLiteral("dritare-2026"));
    const test::SignInService::Session session = backend->auth().sessionFor(QStringLiteral("owner@example.com"));
    backend->tables().insert(QStringLiteral("memberships"), Json{{"company_id", kMeasuresCompany},
                                                                 {"user_id", session.userId.toStdString()},
                                                                 {"role", "owner"},
                                                                 {"is_active", true}});
    BackendClient::instance().setSession(session.userId, session.accessToken);
    const char *kinds[] = {"window2", "window1", "fixed", "door", "sliding"};
    for (int i = 0; i < rows; ++i) {
        Json lines = Json::array();
        for (int k = 0; k < 5; ++k) {
            lines.push_back({{"room", "Dhoma " + std::to_string(k + 1)},
                             {"kind", kinds[k]},
                             {"width", 700.0 + (i * 37 + k * 110) % 1500},
                             {"height", 900.0 + (i * 53 + k * 70) % 1300},
                             {"qty", 1 + k % 2},
                             {"shutter", k % 2 == 0},
                             {"notes", ""}});
        }
        backend->tables().insert(QStringLiteral("visits"),
                                 Json{{"company_id", kMeasuresCompany},
                                      {"kind", "measurement"},
                                      {"status", "done"},
                                      {"contact_name", "Klienti " + std::to_string(i)},
                                      {"contact_phone", "044 " + std::to_string(100000 + i)},
                                      {"address", "Rruga " + std::to_string(i % 90) + ", Tiranë"},
                                      {"measurements", lines},
                                      {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    }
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
