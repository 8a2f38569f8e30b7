// The profit per job of a company with 1 000 orders, 5 000 positions with costs, 20 000
// consumption moves and 2 000 expenses: the jobs computed from the rows, the tab's view built
// and its first screen drawn, and the reads from the local backend with their request count,
// also beside 95 000 positions of quotes that never became orders (100 000 in all), and with
// 100 000 positions in the orders themselves.
#include "features/finance/finance_reads.h"
#include "features/finance/profit_figures.h"
#include "features/finance/profit_tab.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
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

constexpr int kProfitOrders = 1000;
constexpr int kProfitPositionsPerOrder = 5;
constexpr int kProfitMovesPerOrder = 20;
constexpr int kProfitExpensesPerOrder = 2;
constexpr int kProfitArticles = 200;

std::string profitId(const char *kind, int i) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4%03d-8000-%012d", static_cast<int>(kind[0]) % 1000, i);
    return text;
}

std::string profitTime(int minutes) {
    return QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(minutes) * 60).toString(Qt::ISODateWithMs).toStdString();
}

// The article of an order's k-th move: twenty different ones per order.
int profitArticle(int order, int k) { return (order * 7 + k) % kProfitArticles; }

// The rows as the six reads answer them.
ProfitFigures::Rows profitRows() {
    ProfitFigures::Rows rows;
    for (int a = 0; a < kProfitArticles; ++a) {
        rows.articleCosts.push_back({{"article_id", profitId("a", a)}, {"cost_price", 2.5 + a % 17}});
    }
    for (int o = 0; o < kProfitOrders; ++o) {
        rows.orders.push_back({{"id", profitId("o", o)},
                               {"number", "P-2026-" + std::to_string(o)},
                               {"status", o % 40 == 0 ? "cancelled" : "in_production"},
                               {"quote_id", profitId("q", o)},
                               {"created_at", profitTime(kProfitOrders - o)},
                               {"customers", {{"name", "Klienti " + std::to_string(o % 100)}}},
                               {"quotes", {{"number", "Q-" + std::to_string(o)}, {"subtotal", 2400.0 + o % 300}, {"discount", 50}}}});
        for (int p = 0; p < kProfitPositionsPerOrder; ++p) {
            const int item = o * kProfitPositionsPerOrder + p;
            rows.items.push_back({{"quote_id", profitId("q", o)}, {"qty", 1 + p % 3}, {"quote_item_costs", {{"unit_cost", 180.0 + item % 40}}}});
        }
        for (int k = 0; k < kProfitMovesPerOrder; ++k) {
            rows.moves.push_back({{"id", profitId("m", o * kProfitMovesPerOrder + k)},
                                  {"article_id", profitId("a", profitArticle(o, k))},
                                  {"qty", 1.5 + k % 4},
                                  {"order_id", profitId("o", o)}});
        }
        for (int e = 0; e < kProfitExpensesPerOrder; ++e) {
            rows.expenses.push_back({{"id", profitId("e", o * kProfitExpensesPerOrder + e)}, {"order_id", profitId("o", o)}, {"amount", 35.5}});
        }
    }
    return rows;
}

void BM_ProfitCompute(benchmark::State &state) {
    const ProfitFigures::Rows rows = profitRows();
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
    const std::vector<ProfitFigures::Job> jobs = ProfitFigures::jobs(profitRows());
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
// A company of kProfitOrders orders on the local backend, signed in as its owner: each order's
// quote holds `perOrder` positions with their cost rows, and `otherPositions` more positions
// (ten to a quote, none an order) sit in quotes that never became orders.
struct ProfitCompany {
    std::unique_ptr<test::BackendServer> backend = std::make_unique<test::BackendServer>();
    std::string company = "00000000-0000-4000-8000-000000000063";

    ProfitCompany(benchmark::State &state, int perOrder, int otherPositions) {
        if (!backend->start()) state.SkipWithError("the local backend did not start");
        backend->connectClient();
        backend->tables().insert(QStringLiteral("companies"), Json{{"id", company}, {"name", "Dritare Sh.p.k."}});
        backend->auth().addUser(QStringLiteral("owner@example.com"), QStringLiteral("dritare-2026"));
        const test::SignInService::Session session = backend->auth().sessionFor(QStringLiteral("owner@example.com"));
        backend->tables().insert(QStringLiteral("memberships"), Json{{"company_id", company},
                                                                     {"user_id", session.userId.toStdString()},
                                                                     {"role", "owner"},
                                                                     {"is_active", true}});
        BackendClient::instance().setSession(session.userId, session.accessToken);
        const ProfitFigures::Rows rows = profitRows();
        Json customers = Json::array();
        for (int c = 0; c < 100; ++c) {
            customers.push_back({{"id", profitId("c", c)}, {"company_id", company}, {"name", "Klienti " + std::to_string(c)}, {"kind", "person"}});
        }
        backend->tables().insert(QStringLiteral("customers"), customers);
        Json articles = Json::array();
        for (int a = 0; a < kProfitArticles; ++a) {
            articles.push_back({{"id", profitId("a", a)}, {"company_id", company}, {"code", "A-" + std::to_string(a)}, {"name", "Profil"}});
        }
        backend->tables().insert(QStringLiteral("articles"), articles);
        backend->tables().insert(QStringLiteral("article_costs"), withCompany(rows.articleCosts));
        Json quotes = Json::array();
        Json orders = Json::array();
        for (int o = 0; o < kProfitOrders; ++o) {
            const Json &order = rows.orders[static_cast<std::size_t>(o)];
            quotes.push_back({{"id", profitId("q", o)}, {"company_id", company}, {"number", order.at("quotes").at("number")},
                              {"status", "accepted"}, {"subtotal", order.at("quotes").at("subtotal")}, {"discount", 50},
                              {"public_token", "t-" + std::to_string(o)}});
            orders.push_back({{"id", order.at("id")}, {"company_id", company}, {"number", order.at("number")},
                              {"status", order.at("status")}, {"quote_id", order.at("quote_id")},
                              {"customer_id", profitId("c", o % 100)}, {"created_at", order.at("created_at")}});
        }
        backend->tables().insert(QStringLiteral("quotes"), quotes);
        backend->tables().insert(QStringLiteral("orders"), orders);
        for (int first = 0; first < kProfitOrders; first += 100) {
            Json items = Json::array();
            Json costs = Json::array();
            for (int o = first; o < first + 100; ++o) {
                for (int p = 0; p < perOrder; ++p) {
                    const int item = o * perOrder + p;
                    items.push_back({{"id", profitId("i", item)}, {"company_id", company}, {"quote_id", profitId("q", o)},
                                     {"qty", 1 + p % 3}, {"position", std::to_string(p + 1)}, {"sort", p}});
                    costs.push_back({{"item_id", profitId("i", item)}, {"company_id", company}, {"unit_cost", 180.0 + item % 40}});
                }
            }
            backend->tables().insert(QStringLiteral("quote_items"), items);
            backend->tables().insert(QStringLiteral("quote_item_costs"), costs);
        }
        constexpr int kPositionsPerOtherQuote = 10;
        for (int start = 0; start < otherPositions; start += 10000) {
            Json otherQuotes = Json::array();
            Json otherItems = Json::array();
            Json otherCosts = Json::array();
            for (int i = start; i < std::min(otherPositions, start + 10000); ++i) {
                const int quote = kProfitOrders + i / kPositionsPerOtherQuote;
                if (i % kPositionsPerOtherQuote == 0) {
                    otherQuotes.push_back({{"id", profitId("q", quote)}, {"company_id", company}, {"number", "Q-" + std::to_string(quote)},
                                           {"status", "sent"}, {"public_token", "t-" + std::to_string(quote)}});
                }
                const int item = kProfitOrders * perOrder + i;
                otherItems.push_back({{"id", profitId("i", item)}, {"company_id", company}, {"quote_id", profitId("q", quote)},
                                      {"qty", 1}, {"position", std::to_string(i % kPositionsPerOtherQuote + 1)},
                                      {"sort", i % kPositionsPerOtherQuote}});
                otherCosts.push_back({{"item_id", profitId("i", item)}, {"company_id", company}, {"unit_cost", 120.0}});
            }
            backend->tables().insert(QStringLiteral("quotes"), otherQuotes);
            backend->tables().insert(QStringLiteral("quote_items"), otherItems);
            backend->tables().insert(QStringLiteral("quote_item_costs"), otherCosts);
        }
        Json moves = withCompany(rows.moves);
        for (Json &move : moves) move["kind"] = "consume";
        backend->tables().insert(QStringLiteral("stock_moves"), moves);
        Json expenses = withCompany(rows.expenses);
        for (Json &expense : expenses) {
            expense["category"] = "materials";
            expense["spent_at"] = "2026-03-01";
        }
        backend->tables().insert(QStringLiteral("expenses"), expenses);
    }
    ~ProfitCompany() { BackendClient::instance().clearSession(); }

    [[nodiscard]] Json withCompany(std::vector<Json> list) const {
        Json out = Json::array();
        for (Json &row : list) {
            row["company_id"] = company;
            out.push_back(std::move(row));
        }
        return out;
    }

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
    ProfitCompany company(state, kProfitPositionsPerOrder, static_cast<int>(state.range(0)));
    company.measure(state);
}
BENCHMARK(BM_ProfitReadAndCompute)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(95000);

// The orders hold the positions: the argument is how many, spread evenly over the 1 000 orders,
// each with its cost row.
void BM_ProfitOfOrders(benchmark::State &state) {
    ProfitCompany company(state, static_cast<int>(state.range(0)) / kProfitOrders, 0);
    company.measure(state);
}
BENCHMARK(BM_ProfitOfOrders)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10000)->Arg(100000);
#endif

} // namespace
} // namespace tesmaro
