// A stage move of an order of 200 units on the order page against the local backend with 50 ms
// added to every call: one `scan_unit` per unit, strictly one after the other, then the reload.
// "stall_ms" is the longest the interface thread went without turning its event loop meanwhile.
#include "bench/fixtures/bench_fixtures.h"
#include "data/catalog/catalog.h"
#include "features/production/order_page.h"
#include "l10n/strings_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef TESMARO_BENCH_BACKEND
#include "data/backend/backend_client.h"
#include "server/local/quote_procedures.h"
#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"
#include "tests/support/await_task.h"
#include "tests/support/wait_until.h"
#endif

namespace tesmaro {
namespace {

#ifdef TESMARO_BENCH_BACKEND
const char *const kMoveCompany = "00000000-0000-4000-8000-000000000001";

void BM_OrderStageMove(benchmark::State &state) {
    const int units = static_cast<int>(state.range(0));
    auto backend = std::make_unique<test::BackendServer>();
    if (!backend->start()) state.SkipWithError("the local backend did not start");
    test::QuoteProcedures procedures(*backend);
    backend->connectClient();
    const test::SignInService::Session session = bench::ownedCompany(*backend, kMoveCompany);
    const std::string order = bench::orderOfUnits(bench::storeOf(*backend), kMoveCompany, units);
    BackendClient::instance().setSession(session.userId, session.accessToken);
    Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::Contents{}));
    auto page = std::make_unique<OrderPage>(OrderPage::Config{
        .repo = Repo(QString::fromLatin1(kMoveCompany)),
        .company = Company(QString::fromLatin1(kMoveCompany), QStringLiteral("Dritare"), QStringLiteral("owner"), false),
        .orderId = QString::fromStdString(order)});
    // The window takes over the released page, which is then found again as its child. Declared
    // after the backend, the window is destroyed before it.
    StringsScope window(S(Lang::en), page.release());
    window.resize(1200, 800);
    window.show();
    auto *shown = window.findChild<OrderPage *>();
    (void)test::waitUntil([&] { return shown->order().has_value() && !shown->checking(); }, 10000);
    // Added only after the wait for the first load, so that the delay slows the move and not the
    // setup.
    backend->server().addFault("GET", "/", test::Fault::delay(50));
    backend->server().addFault("POST", "/", test::Fault::delay(50));
    // The event loop's turns while the move runs.
    qint64 stall = 0;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setInterval(5);
    // Each timeout measures the time since the one before: about 5 ms while the event loop turns
    // freely, about 80 ms if something held the thread that long. The largest gap is kept.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        stall = std::max(stall, sinceTurn.elapsed());
        sinceTurn.restart();
    });
    // Rounds alternate between the two stages, so a further round would not ask for the stage just
    // reached.
    const QStringList stages{"materials", "new"};
    int round = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
        // The count before the round, so that the difference taken after the loop covers the last
        // round's calls alone.
        calls = procedures.callsOf(QStringLiteral("scan_unit")).size();
        sinceTurn.start();
        ticker.start();
        // The delays alone take 200 × 50 ms = 10 s when the calls run one after the other, hence
        // the limit of two minutes.
        test::awaitTask(shown->_move(stages[round++ % 2]), std::chrono::minutes(2));
        ticker.stop();
    }
    state.counters["scan_calls"] = static_cast<double>(procedures.callsOf(QStringLiteral("scan_unit")).size() - calls);
    state.counters["stall_ms"] = static_cast<double>(stall);
    // The client is a process-wide instance, so its session would otherwise carry over into the
    // next benchmark.
    backend->server().clearFaults();
    BackendClient::instance().clearSession();
}
// Wall time is reported because the move mostly waits for delayed answers, which CPU time would
// hardly show.
BENCHMARK(BM_OrderStageMove)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
} // namespace tesmaro
