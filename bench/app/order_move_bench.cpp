// A stage move of an order of 200 units on the order page against the local backend with 50 ms
// added to every call: one `scan_unit` per unit, strictly one after the other, then the reload.
// "stall_ms" is the longest the interface thread went without turning its event loop meanwhile.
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
    backend->tables().insert(QStringLiteral("companies"), Json{{"id", kMoveCompany}, {"name", "Dritare Sh.p.k."}});
    backend->auth().addUser(QStringLiteral("owner@example.com"), QStringLiteral("dritare-2026"));
    const test::SignInService::Session session = backend->auth().sessionFor(QStringLiteral("owner@example.com"));
    backend->tables().insert(QStringLiteral("memberships"), Json{{"company_id", kMoveCompany},
                                                                 {"user_id", session.userId.toStdString()},
                                                                 {"role", "owner"},
                                                                 {"is_active", true}});
    const Json order = backend->tables().insert(QStringLiteral("orders"), Json{{"company_id", kMoveCompany}});
    const Json item = backend->tables().insert(QStringLiteral("order_items"),
                                               Json{{"company_id", kMoveCompany},
                                                    {"order_id", order["id"]},
                                                    {"position", "P1"},
                                                    {"kind", "window"},
                                                    {"name", "Window"},
                                                    {"qty", units},
                                                    {"design", Design::single(1000, 1200).toJson()},
                                                    {"sort", 0}});
    Json rows = Json::array();
    for (int serial = 1; serial <= units; ++serial) {
        rows.push_back({{"company_id", kMoveCompany}, {"order_item_id", item["id"]},
                        {"code", "U-" + std::to_string(serial)}, {"serial", serial}});
    }
    backend->tables().insert(QStringLiteral("units"), rows);
    BackendClient::instance().setSession(session.userId, session.accessToken);
    Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::Contents{}));
    auto page = std::make_unique<OrderPage>(OrderPage::Config{
        .repo = Repo(QString::fromLatin1(kMoveCompany)),
        .company = Company(QString::fromLatin1(kMoveCompany), QStringLiteral("Dritare"), QStringLiteral("owner"), false),
        .orderId = QString::fromStdString(order["id"].get<std::string>())});
    StringsScope window(S(Lang::en), page.release());
    window.resize(1200, 800);
    window.show();
    auto *shown = window.findChild<OrderPage *>();
    (void)test::waitUntil([&] { return shown->order().has_value() && !shown->checking(); }, 10000);
    backend->server().addFault("GET", "/", test::Fault::delay(50));
    backend->server().addFault("POST", "/", test::Fault::delay(50));
    // The event loop's turns while the move runs.
    qint64 stall = 0;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        stall = std::max(stall, sinceTurn.elapsed());
        sinceTurn.restart();
    });
    const QStringList stages{"materials", "new"};
    int round = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
        calls = procedures.callsOf(QStringLiteral("scan_unit")).size();
        sinceTurn.start();
        ticker.start();
        test::awaitTask(shown->_move(stages[round++ % 2]), std::chrono::minutes(2));
        ticker.stop();
    }
    state.counters["scan_calls"] = static_cast<double>(procedures.callsOf(QStringLiteral("scan_unit")).size() - calls);
    state.counters["stall_ms"] = static_cast<double>(stall);
    backend->server().clearFaults();
    BackendClient::instance().clearSession();
}
BENCHMARK(BM_OrderStageMove)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
} // namespace tesmaro
